// What the record dialogs accept and refuse, and the records they build.
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "dialogs/record_form.h"
#include "support/temp_dir.h"

namespace {

RecordForm form(const char *name, const char *address, const char *latitude, const char *longitude,
                const char *info)
{
    return {{"Hostname:", name},
            {"IP number:", address},
            {"Latitude:", latitude},
            {"Longitude:", longitude},
            {"Info:", info}};
}

const std::string name49(49, 'n');

TEST(RecordForm, AcceptsWhatTheFilesCanHoldAndFillsTheKindsFields)
{
    DbRecord record;
    ASSERT_EQ(build_db_record(HOST_RECORD,
                              form("gw.example.net", "192.0.2.1", "57.7", "-123.45", "not stored"),
                              &record),
              "");
    EXPECT_STREQ(record.name, "gw.example.net");
    EXPECT_STREQ(record.address, "192.0.2.1");
    EXPECT_DOUBLE_EQ(record.latitude, 57.7);
    EXPECT_DOUBLE_EQ(record.longitude, -123.45);

    ASSERT_EQ(build_db_record(NETWORK_RECORD,
                              form("ignored name", "10.1", "57.5", "12", "Gothenburg, Sweden"),
                              &record),
              "");
    EXPECT_STREQ(record.address, "10.1");
    EXPECT_STREQ(record.name, "");
    EXPECT_STREQ(record.info, "Gothenburg, Sweden");

    ASSERT_EQ(build_db_record(GENERIC_RECORD,
                              form("chalmers", "ignored address", " 57.69 ", "11.97", "Campus"),
                              &record),
              "");
    EXPECT_STREQ(record.name, "chalmers");
    EXPECT_STREQ(record.address, "");
    EXPECT_STREQ(record.info, "Campus");
    EXPECT_DOUBLE_EQ(record.latitude, 57.69);
}

TEST(RecordForm, TextsAtTheirLimitsFit)
{
    DbRecord record;
    std::string info50(50, 'i');
    EXPECT_EQ(build_db_record(HOST_RECORD,
                              form(name49.c_str(), "255.255.255.255", "90", "-180", ""), &record),
              "");
    EXPECT_EQ(std::string(record.name), name49);
    EXPECT_STREQ(record.address, "255.255.255.255");
    const char *longest_ipv6 = "ffff:ffff:ffff:ffff:ffff:ffff:255.255.255.255";
    EXPECT_EQ(build_db_record(HOST_RECORD, form("h6", longest_ipv6, "1", "2", ""), &record), "");
    EXPECT_STREQ(record.address, longest_ipv6);
    EXPECT_EQ(build_db_record(GENERIC_RECORD,
                              form(name49.c_str(), "", "-90", "180", info50.c_str()), &record),
              "");
    EXPECT_EQ(std::string(record.info), info50);
    // The info of a host is never written, so its length does not matter.
    std::string long_info(300, 'x');
    EXPECT_EQ(
        build_db_record(HOST_RECORD, form("h", "1.2.3.4", "0", "0", long_info.c_str()), &record),
        "");
}

TEST(RecordForm, RefusesTextsTheFilesCannotHoldNamingTheEntry)
{
    std::string name50(50, 'n');
    std::string address46(46, '1');
    std::string info51(51, 'i');
    struct Case {
        RecordKind kind;
        RecordForm form;
        const char *entry;  // named in the message
        const char *reason; // part of the message
    } cases[] = {
        {HOST_RECORD, form("", "1.2.3.4", "1", "2", ""), "\"Hostname\"", "empty"},
        {HOST_RECORD, form(nullptr, "1.2.3.4", "1", "2", ""), "\"Hostname\"", "empty"},
        {HOST_RECORD, form("my host", "1.2.3.4", "1", "2", ""), "\"Hostname\"", "white space"},
        {HOST_RECORD, form("host\t", "1.2.3.4", "1", "2", ""), "\"Hostname\"", "white space"},
        {HOST_RECORD, form(name50.c_str(), "1.2.3.4", "1", "2", ""), "\"Hostname\"", "at most 49"},
        {HOST_RECORD, form("host", "", "1", "2", ""), "\"IP number\"", "empty"},
        {HOST_RECORD, form("host", "1.2.3.4 ", "1", "2", ""), "\"IP number\"", "white space"},
        {HOST_RECORD, form("host", address46.c_str(), "1", "2", ""), "\"IP number\"", "at most 45"},
        {NETWORK_RECORD, form("", "", "1", "2", "x"), "\"IP number\"", "empty"},
        {NETWORK_RECORD, form("", "10.1\n", "1", "2", "x"), "\"IP number\"", "white space"},
        {NETWORK_RECORD, form("", "10.1", "1", "2", "two\nlines"), "\"Info\"", "line feed"},
        {NETWORK_RECORD, form("", "10.1", "1", "2", info51.c_str()), "\"Info\"", "at most 50"},
        {GENERIC_RECORD, form("", "", "1", "2", "x"), "\"Hostname\"", "empty"},
        {GENERIC_RECORD, form("a b", "", "1", "2", "x"), "\"Hostname\"", "white space"},
        {GENERIC_RECORD, form("ab", "", "1", "2", "x\n"), "\"Info\"", "line feed"},
        {GENERIC_RECORD, form(name50.c_str(), "", "1", "2", ""), "\"Hostname\"", "at most 49"},
        {HOST_RECORD, form("ho\x01st", "1.2.3.4", "1", "2", ""), "\"Hostname\"", "control"},
        {NETWORK_RECORD,
         form("", "10.1", "1", "2",
              "a\x01"
              "b"),
         "\"Info\"", "control"},
        {GENERIC_RECORD, form("ab\x7f", "", "1", "2", "x"), "\"Hostname\"", "control"},
        {GENERIC_RECORD, form("ab", "", "1", "2", "\x1bx"), "\"Info\"", "control"},
        {HOST_RECORD, form("host", "1.2.3.4", "abc", "2", ""), "\"Latitude\"", "from -90 to 90"},
        {NETWORK_RECORD, form("", "10.1", "1", "", "x"), "\"Longitude\"", "from -180 to 180"},
        {GENERIC_RECORD, form("ab", "", "1", "181", "x"), "\"Longitude\"", "decimal point"},
    };
    for (const Case &c : cases) {
        DbRecord record;
        std::string message = build_db_record(c.kind, c.form, &record);
        SCOPED_TRACE(message);
        EXPECT_NE(message.find(c.entry), std::string::npos);
        EXPECT_NE(message.find(c.reason), std::string::npos);
        EXPECT_NE(message.find("not stored"), std::string::npos);
    }
}

// Add net takes the dotted prefix the network files match, typed as such or
// as an address with a mask of whole numbers; Add host takes an address.
// What is refused names the entry and the text, and nothing is built.
TEST(RecordForm, NetworksArePrefixesOrWholeNumberMasksAndHostsAddresses)
{
    struct Case {
        RecordKind kind;
        const char *typed;
        const char *stored; // null: refused
    } cases[] = {
        {NETWORK_RECORD, "198.51.100", "198.51.100"},
        {NETWORK_RECORD, "10", "10"},
        {NETWORK_RECORD, "10.1", "10.1"},
        {NETWORK_RECORD, "198.51.100.0/24", "198.51.100"},
        {NETWORK_RECORD, "172.16.0.0/16", "172.16"},
        {NETWORK_RECORD, "10.0.0.0/8", "10"},
        {NETWORK_RECORD, "198.51.100.77/24", "198.51.100"},
        {NETWORK_RECORD, "010.001", "10.1"},
        {NETWORK_RECORD, "255.255.255", "255.255.255"},
        {NETWORK_RECORD, "198.51.100.0/23", nullptr},
        {NETWORK_RECORD, "198.51.100.0/32", nullptr},
        {NETWORK_RECORD, "198.51.100.0/", nullptr},
        {NETWORK_RECORD, "198.51.100/24", nullptr},
        {NETWORK_RECORD, "hello", nullptr},
        {NETWORK_RECORD, "999.1", nullptr},
        {NETWORK_RECORD, "198.256", nullptr},
        {NETWORK_RECORD, "198.51.100.9", nullptr},
        {NETWORK_RECORD, "198..100", nullptr},
        {NETWORK_RECORD, "198.51.", nullptr},
        {NETWORK_RECORD, "-1.2", nullptr},
        {NETWORK_RECORD, "2001:db8::/32", nullptr},
        {NETWORK_RECORD, "10.100.200.250.999", nullptr},
        {HOST_RECORD, "192.0.2.1", "192.0.2.1"},
        {HOST_RECORD, "2001:db8::1", "2001:db8::1"},
        {HOST_RECORD, "::ffff:192.0.2.1", "::ffff:192.0.2.1"},
        {HOST_RECORD, "999.1.1.1", nullptr},
        {HOST_RECORD, "192.0.2", nullptr},
        {HOST_RECORD, "hello", nullptr},
        {HOST_RECORD, "192.0.2.1/24", nullptr},
        {HOST_RECORD, "2001:db8::g", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        DbRecord record;
        std::string message = build_db_record(c.kind, form("h", c.typed, "1", "2", ""), &record);
        if (c.stored) {
            EXPECT_EQ(message, "");
            EXPECT_STREQ(record.address, c.stored);
        } else {
            EXPECT_NE(message.find("\"IP number\""), std::string::npos) << message;
            EXPECT_NE(message.find(std::string("\"") + c.typed + "\""), std::string::npos)
                << message;
            EXPECT_NE(message.find("not stored"), std::string::npos) << message;
        }
    }
    // A hop is stored under the address its listing gave, whatever it is.
    DbRecord record;
    EXPECT_EQ(build_hop_record(form("gateway", "gateway", "1", "2", ""), true, &record), "");
    EXPECT_STREQ(record.address, "gateway");
}

TEST(RecordForm, FirstBadEntryFromTheTopIsTheOneNamed)
{
    DbRecord record;
    std::string message = build_db_record(HOST_RECORD, form("a b", "", "", "", ""), &record);
    EXPECT_NE(message.find("Hostname"), std::string::npos);
    EXPECT_EQ(message.find("IP number"), std::string::npos);
    // The position comes after the keys and before the description.
    message = build_db_record(NETWORK_RECORD, form("", "10.1", "", "x", "two\nlines"), &record);
    EXPECT_NE(message.find("\"Latitude\""), std::string::npos) << message;
    message = build_db_record(NETWORK_RECORD, form("", "", "north", "x", ""), &record);
    EXPECT_NE(message.find("\"IP number\""), std::string::npos) << message;
}

// The whole entry is the number: nothing but blanks may stand around it.
TEST(RecordForm, CoordinatesAreWholeDecimalNumbers)
{
    struct Case {
        const char *text;
        bool number;
        double value;
    } cases[] = {
        {"59.33", true, 59.33},   {" -123.45 ", true, -123.45},
        {"\t57.5\t", true, 57.5}, {"90", true, 90},
        {"-180", true, -180},     {"+12.5", true, 12.5},
        {".5", true, 0.5},        {"5.", true, 5},
        {"-0", true, 0},          {"", false, 0},
        {"   ", false, 0},        {nullptr, false, 0},
        {"abc", false, 0},        {"12,5x", false, 0},
        {"12,5", false, 0},       {"12abc", false, 0},
        {"1.2.3", false, 0},      {"-", false, 0},
        {".", false, 0},          {"--5", false, 0},
        {"5 5", false, 0},        {"1e2", false, 0},
        {"1e999", false, 0},      {"0x1A", false, 0},
        {"nan", false, 0},        {"-inf", false, 0},
        {"57.5\n", false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        double value = -999;
        EXPECT_EQ(read_coordinate(c.text, &value), c.number);
        if (c.number)
            EXPECT_DOUBLE_EQ(value, c.value);
        else
            EXPECT_EQ(value, -999) << "left as it was";
    }
}

// Numbers within range in every kind of record, the bounds included; one
// step past a bound is refused.
TEST(RecordForm, PositionsMustLieOnTheEarth)
{
    struct Case {
        const char *latitude, *longitude;
        const char *refused; // the entry named, or null when accepted
    } cases[] = {
        {"90", "180", nullptr},       {"-90", "-180", nullptr},     {"90.000001", "0", "Latitude"},
        {"-91", "0", "Latitude"},     {"0", "-180.5", "Longitude"}, {"0", "180.0001", "Longitude"},
        {"1000", "1000", "Latitude"},
    };
    for (RecordKind kind : {HOST_RECORD, NETWORK_RECORD, GENERIC_RECORD})
        for (const Case &c : cases) {
            SCOPED_TRACE(std::to_string(kind) + " " + c.latitude + " " + c.longitude);
            DbRecord record;
            std::string message =
                build_db_record(kind,
                                form("key", kind == HOST_RECORD ? "192.0.2.1" : "10.1", c.latitude,
                                     c.longitude, ""),
                                &record);
            if (c.refused == nullptr)
                EXPECT_EQ(message, "");
            else
                EXPECT_NE(message.find(std::string("\"") + c.refused + "\""), std::string::npos)
                    << message;
        }
}

TEST(RecordForm, SilentHopIsRefusedWithItsOwnReason)
{
    DbRecord record;
    std::string message = build_hop_record({{"Hostname:", "No response"},
                                            {"IP address:", "No response"},
                                            {"Latitude:", "1"},
                                            {"Longitude:", "2"},
                                            {"Info:", "There were no response from this machine."}},
                                           false, &record);
    EXPECT_NE(message.find("did not answer"), std::string::npos);
    EXPECT_EQ(build_hop_record(form("r1.example.net", "192.0.2.7", "1", "2", ""), true, &record),
              "");
    EXPECT_STREQ(record.name, "r1.example.net");
}

TEST(RecordForm, SaveFailureNamesThePersonalFile)
{
    TempDir home;
    ScopedHome scoped(home.path().c_str());
    EXPECT_NE(save_failed_text("user_networks.cache")
                  .find(home.path() + "/.hopglobe/user_networks.cache"),
              std::string::npos);
    ScopedHome unset(nullptr);
    EXPECT_EQ(personal_file_path("user_hosts.cache"), "user_hosts.cache");
}

} // namespace
