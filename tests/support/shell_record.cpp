// The shell's two entry points for tests that run the core without a window:
// the texts and redraws are recorded instead of shown.
#include "support/shell_record.h"

#include "app/message_box.h"
#include "globe/scene.h"

std::vector<std::string> recorded_messages;
int recorded_redraws;

void clear_shell_record()
{
    recorded_messages.clear();
    recorded_redraws = 0;
}

void message_box(const char *text) { recorded_messages.push_back(text); }
void redraw_scene() { recorded_redraws++; }
