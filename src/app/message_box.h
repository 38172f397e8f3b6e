// The one way a notice reaches the user while the program runs: the core's
// notice hook (model/core_hooks.h) is this box.
#pragma once

// Shows text, unchanged, in a new non-modal box with an OK button and returns
// at once. Any number of boxes may be open.
void message_box(const char *text);
