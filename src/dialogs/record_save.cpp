#include "dialogs/record_save.h"

#include "dialogs/dialogs.h"
#include "dialogs/record_form.h"
#include "widgets/message_box.h"

bool save_dialog_record(GtkWidget *button, const std::string &problem, const DbRecord &record,
                        int *edited, LocationSources &sources, const PersonalTable &personal)
{
    if (!problem.empty()) {
        message_box(problem.c_str());
        g_signal_stop_emission_by_name(button, "clicked");
        return false;
    }
    *edited = 0;
    if (!personal.add((sources.*personal.table).get(), &record))
        message_box(save_failed_text(personal.file_name).c_str());
    return true;
}
