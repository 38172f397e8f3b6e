// What the core asked of the shell during a window-free test.
#pragma once

#include <string>
#include <vector>

extern std::vector<std::string> recorded_messages; // texts given to message_box
extern int recorded_redraws;                       // calls of redraw_scene

void clear_shell_record();
