// The one way a notice reaches the user while the program runs.
#pragma once

// Shows text, unchanged, in a new non-modal box with an OK button and returns
// at once. Any number of boxes may be open. Defined by the toolkit layer.
void message_box(const char *text);
