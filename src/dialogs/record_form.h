// What the record dialogs typed, checked and turned into a DbRecord. No
// toolkit here: the dialogs read their widgets into a RecordForm and show the
// texts these functions return.
#pragma once

#include <string>

#include "db/db_files.h"

// Which personal database a record is meant for; decides which texts are
// keys (single words in the file) and which are stored at all.
enum RecordKind {
    HOST_RECORD,    // name and address are words; info is not stored
    NETWORK_RECORD, // address (the network) is the key; info is stored
    GENERIC_RECORD, // name (the match string) is the key; info is stored
};

// One entry of a dialog: the caption the user sees ("Hostname:", translated)
// and the text as typed. A null text stands for an empty entry.
struct FormEntry {
    const char *caption;
    const char *text;
};

// The five texts a record is built from. Entries the kind does not use are
// ignored, whatever they hold.
struct RecordForm {
    FormEntry name;
    FormEntry address;
    FormEntry latitude;
    FormEntry longitude;
    FormEntry info;
};

// Longest info the file reader gives back whole (it stores at most 50
// characters of a line's description, one less than DbRecord::info holds).
constexpr int STORED_INFO_LENGTH = 50;

// A coordinate as typed: true when the whole text, blanks and tabs around it
// allowed, is a decimal number (an optional sign, digits with at most one
// decimal point, which is a point in every language); *value is then that
// number. Anything else ("", "abc", "12,5x", "1e2", "nan") gives false.
bool read_coordinate(const char *text, double *value);

// A network as the Add net dialog takes it: a dotted prefix of one to three
// numbers 0..255 ("198.51.100") or an IPv4 address with a mask of 8, 16 or
// 24 bits ("198.51.100.0/24"). True with *prefix set to the dotted prefix
// the network files hold and match ("198.51.100"), its numbers written
// without leading zeros as listings print addresses; false for anything
// else (other masks, words, numbers above 255, four numbers without a mask).
bool read_network(const char *text, std::string *prefix);

// True when text is an IPv4 or IPv6 address as text ("192.0.2.1",
// "2001:db8::1").
bool is_ip_address(const char *text);

// The ranges a typed position must lie in, bounds included.
constexpr double LATITUDE_LIMIT = 90.0;
constexpr double LONGITUDE_LIMIT = 180.0;

// The translated notice that a host record keeps no description: the Info
// entries of the host dialogs say so instead of taking text that is lost.
const char *host_info_not_kept_text();

// Checks the texts of kind against what its database file can hold (and the
// coordinates against read_coordinate and their ranges; a host's address
// against is_ip_address, a network against read_network) and fills record
// (all fields; the unused texts empty). Returns the empty text when
// the record may be stored; otherwise a translated message that names the
// first entry, from the top, that cannot be stored and why, and record is
// left in an unspecified state.
std::string build_db_record(RecordKind kind, const RecordForm &form, DbRecord *record);

// The same for the hop shown in the Record info dialog, stored as a host
// record under the address its listing gave (which a numeric-less listing
// may have left a name). A hop that did not answer (answered false; the
// form then shows "No response") is refused with a message that says so.
std::string build_hop_record(const RecordForm &form, bool answered, DbRecord *record);

// The path under which a personal database file name is kept, for messages:
// $HOME/.hopglobe/name, or the bare name when HOME is not set.
std::string personal_file_path(const char *name);

// The translated notice that a record could not be written to the personal
// file name; it names the file's path.
std::string save_failed_text(const char *name);
