#include "dialogs/record_form.h"

#include <climits>
#include <cstdarg>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <arpa/inet.h>
#include <glib.h>

#include "model/blanks.h"
#include "model/fixed_text.h"
#include "model/i18n.h"

namespace {

// The caption without its trailing colon, as it reads inside a sentence.
std::string entry_name(const FormEntry &entry)
{
    std::string name = entry.caption ? entry.caption : "";
    while (!name.empty() && (name.back() == ':' || name.back() == ' '))
        name.pop_back();
    return name;
}

// A text made by the printf rules, as a string.
std::string printed_text(const char *format, ...) G_GNUC_PRINTF(1, 2);
std::string printed_text(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    gchar *text = g_strdup_vprintf(format, args);
    va_end(args);
    std::string result = text;
    g_free(text);
    return result;
}

std::string refusal(const char *format, const FormEntry &entry)
{
    return printed_text(format, entry_name(entry).c_str());
}

std::string too_long(const FormEntry &entry, int limit)
{
    return printed_text(_("The entry \"%s\" is too long for the database file:\n"
                          "it holds at most %d bytes there (a letter outside\n"
                          "plain ASCII takes two or more).\n"
                          "The record was not stored."),
                        entry_name(entry).c_str(), limit);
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
        if (is_word_space((unsigned char)*c))
            return true;
    return false;
}

// A control character or DEL, which makes a line of the database file no
// record: the record would be stored and read back as nothing.
bool has_binary_byte(const char *text)
{
    for (const char *c = text; *c; c++)
        if (is_binary_byte((unsigned char)*c))
            return true;
    return false;
}

// What every text the file keeps must pass: no control character, and at
// most limit bytes.
std::string check_stored_text(const FormEntry &entry, int limit)
{
    const char *text = text_of(entry);
    if (has_binary_byte(text))
        return refusal(_("The entry \"%s\" holds a control character, which\n"
                         "the database file cannot keep in a record.\n"
                         "The record was not stored."),
                       entry);
    if (strlen(text) > (size_t)limit)
        return too_long(entry, limit);
    return "";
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
    return check_stored_text(entry, limit);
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
    return check_stored_text(entry, STORED_INFO_LENGTH);
}

// A latitude or longitude: a decimal number within -limit..limit.
std::string check_coordinate(const FormEntry &entry, double limit)
{
    double value = 0;
    if (read_coordinate(text_of(entry), &value) && value >= -limit && value <= limit)
        return "";
    return printed_text(_("The entry \"%s\" must hold a number of degrees\n"
                          "from %d to %d, written with a decimal point\n"
                          "(for example 23.456 or -123.45).\n"
                          "The record was not stored."),
                        entry_name(entry).c_str(), -(int)limit, (int)limit);
}

std::string check_position(const RecordForm &form)
{
    std::string problem = check_coordinate(form.latitude, LATITUDE_LIMIT);
    if (problem.empty())
        problem = check_coordinate(form.longitude, LONGITUDE_LIMIT);
    return problem;
}

// An entry that holds text of the wrong form; the text is shown as typed.
std::string not_a(const char *format, const FormEntry &entry)
{
    return printed_text(format, entry_name(entry).c_str(), text_of(entry));
}

std::string check_host_address(const FormEntry &entry, int limit)
{
    std::string problem = check_word(entry, limit);
    if (problem.empty() && !is_ip_address(text_of(entry)))
        problem = not_a(_("The entry \"%s\" holds \"%s\", which is no IPv4 or IPv6 address\n"
                          "(such as 192.0.2.1 or 2001:db8::1).\n"
                          "The record was not stored."),
                        entry);
    return problem;
}

// Empty and white space as for every key; then the form of a network, which
// also bounds its length.
std::string check_network(const FormEntry &entry)
{
    std::string problem = check_word(entry, INT_MAX);
    std::string prefix;
    if (problem.empty() && !read_network(text_of(entry), &prefix))
        problem = not_a(_("The entry \"%s\" holds \"%s\", which is no network:\n"
                          "give a dotted prefix such as 198.51.100, or an address\n"
                          "with a mask of 8, 16 or 24 bits such as 198.51.100.0/24.\n"
                          "The record was not stored."),
                        entry);
    return problem;
}

constexpr int NAME_LENGTH = sizeof(DbRecord::name) - 1;
constexpr int ADDRESS_LENGTH = sizeof(DbRecord::address) - 1;
// The entries from the top of each dialog: the key words, the position,
// then the description. A hop's address is taken as its listing gave it.
std::string check_form(RecordKind kind, const RecordForm &form, bool hop)
{
    std::string problem;
    switch (kind) {
    case HOST_RECORD:
        if ((problem = check_word(form.name, NAME_LENGTH)).empty() &&
            (problem = hop ? check_word(form.address, ADDRESS_LENGTH)
                           : check_host_address(form.address, ADDRESS_LENGTH))
                .empty())
            problem = check_position(form);
        break;
    case NETWORK_RECORD:
        if ((problem = check_network(form.address)).empty() &&
            (problem = check_position(form)).empty())
            problem = check_info(form.info);
        break;
    case GENERIC_RECORD:
        if ((problem = check_word(form.name, NAME_LENGTH)).empty() &&
            (problem = check_position(form)).empty())
            problem = check_info(form.info);
        break;
    }
    return problem;
}

} // namespace

bool read_coordinate(const char *text, double *value)
{
    if (text == nullptr)
        return false;
    const char *p = text;
    while (*p == ' ' || *p == '\t')
        p++;
    const char *start = p;
    if (*p == '-' || *p == '+')
        p++;
    int digits = 0, points = 0;
    for (; (*p >= '0' && *p <= '9') || *p == '.'; p++) {
        if (*p == '.')
            points++;
        else
            digits++;
    }
    const char *end = p;
    while (*p == ' ' || *p == '\t')
        p++;
    if (digits == 0 || points > 1 || *p != '\0')
        return false;
    // Read in the C locale's form whatever the user's language is.
    std::string number(start, end);
    double read = g_ascii_strtod(number.c_str(), nullptr);
    if (!std::isfinite(read))
        return false;
    *value = read;
    return true;
}

const char *host_info_not_kept_text()
{
    return _("Host records keep no description: this text is not stored.");
}

bool read_network(const char *text, std::string *prefix)
{
    if (text == nullptr)
        return false;
    const char *slash = strchr(text, '/');
    std::string dotted = slash ? std::string(text, slash) : std::string(text);
    int mask_parts = 0;
    if (slash) {
        const char *mask = slash + 1;
        if (strcmp(mask, "8") == 0)
            mask_parts = 1;
        else if (strcmp(mask, "16") == 0)
            mask_parts = 2;
        else if (strcmp(mask, "24") == 0)
            mask_parts = 3;
        else
            return false;
    }
    std::vector<int> numbers;
    size_t at = 0;
    for (;;) {
        size_t end = dotted.find('.', at);
        std::string part =
            dotted.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (part.empty() || part.size() > 3 ||
            part.find_first_not_of("0123456789") != std::string::npos)
            return false;
        int value = atoi(part.c_str());
        if (value > 255)
            return false;
        numbers.push_back(value);
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    // A mask goes with a whole address; a prefix alone has one to three
    // numbers (a network line never matches all four of an address).
    if (slash ? numbers.size() != 4 : numbers.size() > 3)
        return false;
    if (slash)
        numbers.resize(mask_parts);
    std::string result;
    for (size_t i = 0; i < numbers.size(); i++)
        result += (i ? "." : "") + std::to_string(numbers[i]);
    *prefix = result;
    return true;
}

bool is_ip_address(const char *text)
{
    unsigned char address[sizeof(struct in6_addr)];
    return text != nullptr &&
           (inet_pton(AF_INET, text, address) == 1 || inet_pton(AF_INET6, text, address) == 1);
}

namespace {

std::string build_record(RecordKind kind, const RecordForm &form, DbRecord *record, bool hop)
{
    std::string problem = check_form(kind, form, hop);
    if (!problem.empty())
        return problem;
    memset(record, 0, sizeof *record);
    read_coordinate(form.latitude.text, &record->latitude);
    read_coordinate(form.longitude.text, &record->longitude);
    std::string network;
    if (kind == NETWORK_RECORD && read_network(form.address.text, &network))
        copy_text(record->address, network.c_str());
    else if (kind != GENERIC_RECORD)
        copy_text(record->address, form.address.text);
    if (kind != NETWORK_RECORD)
        copy_text(record->name, form.name.text);
    // A host line has no description: what the Info entry of a host holds is
    // never written, so it is only cut to the field, not refused.
    copy_text(record->info, form.info.text);
    return "";
}

} // namespace

std::string build_db_record(RecordKind kind, const RecordForm &form, DbRecord *record)
{
    return build_record(kind, form, record, false);
}

std::string build_hop_record(const RecordForm &form, bool answered, DbRecord *record)
{
    if (!answered)
        return _("This hop did not answer: it has no host name or address\n"
                 "under which its position could be stored.\n"
                 "The record was not stored.");
    return build_record(HOST_RECORD, form, record, true);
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
    return printed_text(_("The record could not be written to the database file\n%s.\n"
                          "It is used until the program ends, but it is not stored."),
                        personal_file_path(name).c_str());
}
