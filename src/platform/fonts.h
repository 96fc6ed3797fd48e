// The windows' font: "MS Sans Serif", 11 pixels high (8 points at 96 pixels
// per inch), the font the forms are laid out in pixels for.
#pragma once

#include <QFont>

namespace brennick::platform {

// "MS Sans Serif" where the system has it; elsewhere the first installed
// sans-serif of about the same width and line height, else the desktop's own
// font; always 11 pixels high, regular.
QFont FormFont();

}  // namespace brennick::platform
