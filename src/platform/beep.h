// The desktop's default alert sound, played when Convert ends.
#pragma once

#include <functional>

namespace brennick::platform {

// Sounds the platform's bell (QApplication::beep); silent where the platform
// has none.
void MessageBeep();

// Tests count beeps with a handler of their own; an empty one restores the
// bell. Returns the handler that was in place.
std::function<void()> SetBeepHandler(std::function<void()> handler);

}  // namespace brennick::platform
