// Keyboard behaviour the windows share.
#pragma once

class QAbstractButton;

namespace brennick::platform {

// A focused push button answers Return and Enter with a click, as it answers
// Space, while it stays neither a default nor an auto-default button: Return
// pressed anywhere else still presses no button. Held keys click once.
void ClickOnReturn(QAbstractButton* button);

}  // namespace brennick::platform
