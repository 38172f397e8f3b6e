#include "dialogs/record_form.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include <glib.h>

#include "app/fixed_text.h"
#include "app/i18n.h"

namespace {

// The caption without its trailing colon, as it reads inside a sentence.
std::string entry_name(const FormEntry &entry)
{
    std::string name = entry.caption ? entry.caption : "";
    while (!name.empty() && (name.back() == ':' || name.back() == ' '))
        name.pop_back();
    return name;
}

std::string refusal(const char *format, const FormEntry &entry)
{
    gchar *text = g_strdup_printf(format, entry_name(entry).c_str());
    std::string result = text;
    g_free(text);
    return result;
}

std::string too_long(const FormEntry &entry, int limit)
{
    gchar *text = g_strdup_printf(_("The entry \"%s\" is too long for the database file:\n"
                                    "it holds at most %d bytes there (a letter outside\n"
                                    "plain ASCII takes two or more).\n"
                                    "The record was not stored."),
                                  entry_name(entry).c_str(), limit);
    std::string result = text;
    g_free(text);
    return result;
}

const char *text_of(const FormEntry &entry)
{
    return entry.text ? entry.text : "";
}

// The white space that ends a word when the file is read back (as fscanf's
// "%s" sees it).
bool has_white_space(const char *text)
{
    for (const char *c = text; *c; c++)
        if (strchr(" \t\n\r\v\f", *c))
            return true;
    return false;
}

// A key, or the address of a host line: one non-empty word that fits limit.
std::string check_word(const FormEntry &entry, int limit)
{
    const char *text = text_of(entry);
    if (*text == '\0')
        return refusal(_("The entry \"%s\" is empty.\nThe record was not stored."), entry);
    if (has_white_space(text))
        return refusal(_("The entry \"%s\" holds a blank or other white space.\n"
                         "The database file keeps it as one word, so it cannot be stored.\n"
                         "The record was not stored."),
                       entry);
    if (strlen(text) > (size_t)limit)
        return too_long(entry, limit);
    return "";
}

// A description: the rest of one line, so no line feed, and no longer than
// the reader gives back.
std::string check_info(const FormEntry &entry)
{
    const char *text = text_of(entry);
    if (strchr(text, '\n'))
        return refusal(_("The entry \"%s\" holds a line feed, which would split\n"
                         "the record in the database file.\n"
                         "The record was not stored."),
                       entry);
    if (strlen(text) > (size_t)STORED_INFO_LENGTH)
        return too_long(entry, STORED_INFO_LENGTH);
    return "";
}

constexpr int NAME_LENGTH = sizeof(DbRecord::name) - 1;
constexpr int ADDRESS_LENGTH = sizeof(DbRecord::address) - 1;

std::string check_form(RecordKind kind, const RecordForm &form)
{
    std::string problem;
    switch (kind) {
    case HOST_RECORD:
        if ((problem = check_word(form.name, NAME_LENGTH)).empty())
            problem = check_word(form.address, ADDRESS_LENGTH);
        break;
    case NETWORK_RECORD:
        if ((problem = check_word(form.address, ADDRESS_LENGTH)).empty())
            problem = check_info(form.info);
        break;
    case GENERIC_RECORD:
        if ((problem = check_word(form.name, NAME_LENGTH)).empty())
            problem = check_info(form.info);
        break;
    }
    return problem;
}

} // namespace

double read_coordinate(const char *text)
{
    if (text == nullptr)
        return 0.0;
    double value = atof(text);
    return std::isfinite(value) ? value : 0.0;
}

std::string build_db_record(RecordKind kind, const RecordForm &form, DbRecord *record)
{
    std::string problem = check_form(kind, form);
    if (!problem.empty())
        return problem;
    memset(record, 0, sizeof *record);
    record->latitude = read_coordinate(form.latitude.text);
    record->longitude = read_coordinate(form.longitude.text);
    if (kind != GENERIC_RECORD)
        copy_text(record->address, form.address.text);
    if (kind != NETWORK_RECORD)
        copy_text(record->name, form.name.text);
    // A host line has no description: what the Info entry of a host holds is
    // never written, so it is only cut to the field, not refused.
    copy_text(record->info, form.info.text);
    return "";
}

std::string build_hop_record(const RecordForm &form, DbRecord *record)
{
    // The parser names a hop without an answer this way (the list may show
    // it translated).
    const char *name = text_of(form.name);
    if (strcmp(name, "No response") == 0 || strcmp(name, _("No response")) == 0)
        return _("This hop did not answer: it has no host name or address\n"
                 "under which its position could be stored.\n"
                 "The record was not stored.");
    return build_db_record(HOST_RECORD, form, record);
}

std::string personal_file_path(const char *name)
{
    const char *home = getenv("HOME");
    if (home == nullptr || *home == '\0')
        return name;
    return std::string(home) + "/.hopglobe/" + name;
}

std::string save_failed_text(const char *name)
{
    gchar *text = g_strdup_printf(_("The record could not be written to the database file\n%s.\n"
                                    "It is used until the program ends, but it is not stored."),
                                  personal_file_path(name).c_str());
    std::string result = text;
    g_free(text);
    return result;
}
