// The command line of the real program: what each argument form prints and
// the exit code it ends with.
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <tiffio.h>

#include "support/process.h"
#include "support/temp_dir.h"
#include "support/tiff_fixture.h"
#include "support/x_server.h"

namespace {

const std::string VERSION_LINE = std::string("Hopglobe version ") + HOPGLOBE_VERSION;
const std::string USAGE = VERSION_LINE +
                          "\n\nUsage: hopglobe [--texture <texturename>]\n"
                          "                   [--lod <level-of-detail>]\n"
                          "                   [--stdio | <site> ]\n"
                          "                   [--version]\n"
                          // The program's own option, after those.
                          "                   [--geoip <file.mmdb>]\n"
                          "                   [--wait <seconds>]\n"
                          "                   [--max-silent <hops>]\n"
                          "                   [--report[=text|tsv|json|geojson|kml]]\n";
const std::string TABLE_SIZES = "Known countries: 239\nBuilt-in database: 87\n";

// A two-channel separated (ink) image: a valid TIFF that the RGBA interface
// refuses to convert.
void write_separated_tiff(const std::string &path)
{
    TIFF *tiff = TIFFOpen(path.c_str(), "w");
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, 4);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, 4);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 2);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_SEPARATED);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 4);
    unsigned char data[32] = {};
    TIFFWriteEncodedStrip(tiff, 0, data, sizeof data);
    TIFFClose(tiff);
}

class CommandLine : public testing::Test {
protected:
    void SetUp() override
    {
        write_test_map(dir.file("map.tif"), 64, 32);
        write_test_map(dir.file("other.tif"), 32, 16);
        write_file(dir.file("not-a-tiff.tif"), "this is text, not an image\n");
        write_separated_tiff(dir.file("separated.tif"));
        write_claimed_tiff(dir.file("huge.tif"), 0x7fffffff, 0x7fffffff);
        write_claimed_tiff(dir.file("wide.tif"), 16385, 1);
        write_claimed_tiff(dir.file("tall.tif"), 1, 16385);
        write_claimed_tiff(dir.file("square.tif"), 65535, 65535);
        options.env = {"HOME=" + dir.path(), "LANGUAGE=", "LC_ALL=C", "LANG=C"};
        options.directory = dir.path();
        options.timeout_seconds = 30;
    }

    RunResult run(std::vector<std::string> args)
    {
        for (std::string &arg : args)
            if (arg.rfind("@", 0) == 0)
                arg = dir.file(arg.substr(1));
        return run_hopglobe(args, options);
    }

    TempDir dir;
    RunOptions options;
};

// The arguments as a trace of a case shows them.
std::string shown(const std::vector<std::string> &args)
{
    std::string text;
    for (const std::string &arg : args)
        text += arg.substr(0, 20) + " ";
    return text;
}

struct EndsAtOnce {
    std::vector<std::string> args; // "@name" is a file in the test's directory
    std::string out;
    int exit_code;
};

TEST_F(CommandLine, ArgumentsThatEndTheProgramAtOnce)
{
    const std::vector<EndsAtOnce> cases = {
        {{"--version"}, VERSION_LINE + "\n", 0},
        {{"--help"}, USAGE, 0},
        {{"-h"}, USAGE, 0},
        {{"--version", "--help"}, VERSION_LINE + "\n", 0},
        {{"--help", "--version"}, USAGE, 0},
        // "--lod", as the usage text spells it, is the option like "--LOD".
        {{"--lod", "12", "--version"},
         "Level of detail 12 is out of range; using 8.\n" + VERSION_LINE + "\n",
         0},
        // Options before the end take effect first.
        {{"-T", "@map.tif", "--version"}, VERSION_LINE + "\n", 0},
        {{"--texture", "@map.tif", "-T", "@other.tif", "--version"},
         "Two textures specified! Using second one.\n" + VERSION_LINE + "\n",
         0},
        {{"--LOD", "12", "--version"},
         "Level of detail 12 is out of range; using 8.\n" + VERSION_LINE + "\n",
         0},
        {{"--LOD", "-1", "--version"},
         "Level of detail -1 is out of range; using 0.\n" + VERSION_LINE + "\n",
         0},
        {{"--LOD", "99999999999999999999", "--version"},
         "Level of detail 99999999999999999999 is out of range; using 8.\n" + VERSION_LINE + "\n",
         0},
        {{"--LOD", "8", "--LOD", "word", "--version"}, VERSION_LINE + "\n", 0},
        // traceroute's -w: whole seconds from 1 to 60.
        {{"--wait", "1", "--wait", "60", "--version"}, VERSION_LINE + "\n", 0},
        // Silent hops that end a trace: 0 (never) to 30.
        {{"--max-silent", "0", "--max-silent", "30", "--version"}, VERSION_LINE + "\n", 0},
        // Reading ends at --version: what follows is not looked at.
        {{"--version", "--wait", "0", "one.example", "two.example"}, VERSION_LINE + "\n", 0},
    };
    for (const EndsAtOnce &c : cases) {
        SCOPED_TRACE(shown(c.args));
        RunResult r = run(c.args);
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.exit_code, c.exit_code);
    }
}

// A command line that cannot be followed is refused whole before anything
// is done, with or without a display: one line naming what was refused, the
// usage text, status 2.
TEST_F(CommandLine, RefusalsNameWhatIsRefused)
{
    const std::string long_target(100, 'a');
    const std::string too_many = " (a trace has one host, or --stdio).\n";
    const std::string seconds = "--wait takes whole seconds from 1 to 60, not ";
    const std::string hops = "--max-silent takes a number of hops from 0 to 30, not ";
    const struct {
        std::vector<std::string> args; // "@name" is a file in the test's directory
        std::string line;
    } cases[] = {
        // "--stdio" counts as a target: a target after it is one too many.
        {{"--stdio", "host.example"}, "One target too many: host.example" + too_many},
        {{"one.example", "two.example"}, "One target too many: two.example" + too_many},
        // "--lod" takes the 4; the second target is the one too many.
        {{"--lod", "4", "one.example", "two.example"},
         "One target too many: two.example" + too_many},
        // Options are compared whole and with case; a word beginning with
        // "-" that is none is a mistyped option, never a target, wherever
        // it stands.
        {{"--Version", "x.example"}, "Unknown option --Version.\n"},
        {{"--versionx", "x.example"}, "Unknown option --versionx.\n"},
        {{"x.example", "-H"}, "Unknown option -H.\n"},
        {{"--LODX", "3"}, "Unknown option --LODX.\n"},
        {{"--Lod", "3"}, "Unknown option --Lod.\n"},
        {{"--reprot=json", "--stdio"}, "Unknown option --reprot=json.\n"},
        {{"--wait=3", "x.example"}, "Unknown option --wait=3.\n"},
        {{"--stdio", "-"}, "Unknown option -.\n"},
        {{"--", "x.example"}, "Unknown option --.\n"},
        {{"--version=1"}, "Unknown option --version=1.\n"},
        {{"--report", "one.example", "two.example"}, "One target too many: two.example" + too_many},
        // A cut name would be another host: too long a target is refused whole.
        {{long_target}, "The target is too long (at most 99 characters).\n"},
        // An empty word, as a script's unset variable gives, names no host.
        {{""}, "The target is empty: name a host or an address.\n"},
        {{"--report", ""}, "The target is empty: name a host or an address.\n"},
        // An option without its value.
        {{"--texture"}, "--texture needs a value (<texturename>).\n"},
        {{"-T"}, "-T needs a value (<texturename>).\n"},
        {{"--LOD"}, "--LOD needs a value (<level-of-detail>).\n"},
        {{"--lod"}, "--lod needs a value (<level-of-detail>).\n"},
        {{"--LOD", "3", "--LOD"}, "--LOD needs a value (<level-of-detail>).\n"},
        {{"--geoip"}, "--geoip needs a value (<file.mmdb>).\n"},
        {{"--wait"}, "--wait needs a value (<seconds>).\n"},
        // traceroute's -w: whole seconds from 1 to 60, nothing else.
        {{"--wait", "0", "x.example"}, seconds + "\"0\".\n"},
        {{"--wait", "61", "x.example"}, seconds + "\"61\".\n"},
        {{"--wait", "-5", "x.example"}, seconds + "\"-5\".\n"},
        {{"--wait", "3s", "x.example"}, seconds + "\"3s\".\n"},
        {{"--wait", " 3", "x.example"}, seconds + "\" 3\".\n"},
        {{"--wait", "word", "x.example"}, seconds + "\"word\".\n"},
        {{"--wait", "", "x.example"}, seconds + "\"\".\n"},
        {{"--wait", "99999999999999999999", "x.example"}, seconds + "\"99999999999999999999\".\n"},
        {{"--max-silent"}, "--max-silent needs a value (<hops>).\n"},
        {{"--max-silent", "31", "x.example"}, hops + "\"31\".\n"},
        {{"--max-silent", "-1", "x.example"}, hops + "\"-1\".\n"},
        {{"--max-silent", "5 ", "x.example"}, hops + "\"5 \".\n"},
        {{"--report=xml", "--stdio"},
         "Unknown report format \"xml\": use one of text|tsv|json|geojson|kml.\n"},
        {{"--report=", "--stdio"},
         "Unknown report format \"\": use one of text|tsv|json|geojson|kml.\n"},
        {{"--report"}, "--report needs a target or --stdio.\n"},
        // Nothing before the refusal was done: no texture loaded (this one
        // would end the program), no level of detail told, no version.
        {{"-T", "@missing.tif", "--LOD", "12", "--wait", "0"}, seconds + "\"0\".\n"},
        {{"one.example", "two.example", "--version"},
         "One target too many: two.example" + too_many},
        {{"--wait", "0", "--help"}, seconds + "\"0\".\n"},
    };
    for (bool display : {false, true}) {
        if (!display)
            options.env.push_back("DISPLAY");
        else
            options.env.pop_back();
        for (const auto &c : cases) {
            SCOPED_TRACE((display ? "with a display: " : "without a display: ") + shown(c.args));
            RunResult r = run(c.args);
            EXPECT_FALSE(r.timed_out);
            EXPECT_EQ(r.out, c.line + USAGE);
            EXPECT_EQ(r.err, "");
            EXPECT_EQ(r.exit_code, 2);
        }
    }
}

TEST_F(CommandLine, UnreadableTexturesEndTheProgram)
{
    struct Case {
        std::vector<std::string> args;
        int exit_code;
        std::string err_contains;
    };
    // Every texture that cannot be shown is a fatal error: status 1.
    const std::vector<Case> cases = {
        {{"-T", "@missing.tif", "--version"}, 1, "Couldn't load texture file "},
        {{"--texture", "@not-a-tiff.tif", "--version"}, 1, "Couldn't load texture file "},
        // Opens as a TIFF, but libtiff cannot convert it to RGBA.
        {{"-T", "@separated.tif", "--version"}, 1, "separated.tif: "},
        // Headers claiming more than a texture can hold, refused by the
        // header alone, with the file named.
        {{"-T", "@huge.tif", "--version"}, 1, "huge.tif: Image of 2147483647 x 2147483647"},
        {{"-T", "@wide.tif", "--version"}, 1, "wide.tif: Image of 16385 x 1 pixels is too large"},
        {{"-T", "@tall.tif", "--version"}, 1, "tall.tif: Image of 1 x 16385 pixels is too large"},
        {{"-T", "@square.tif", "--version"}, 1, "square.tif: Image of 65535 x 65535"},
        // The textures are loaded in turn: the first fails before the second.
        {{"-T", "@missing.tif", "-T", "@map.tif", "--version"}, 1, "missing.tif"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args[1]);
        RunResult r = run(c.args);
        EXPECT_EQ(r.exit_code, c.exit_code);
        EXPECT_EQ(r.out, "") << "nothing after the texture failed";
        EXPECT_NE(r.err.find(c.err_contains), std::string::npos) << r.err;
    }
    RunResult missing = run({"-T", "@missing.tif"});
    EXPECT_NE(missing.err.find("Couldn't load texture file " + dir.file("missing.tif") + "\n"),
              std::string::npos);
}

// These start the program for real; it is stopped once it shows its main
// window.
TEST_F(CommandLine, TargetThenStdioReadsStandardInput)
{
    options.stop_when = shows_main_window;
    options.input = " 1  gw.example (127.0.0.1)  0.123 ms  0.101 ms\n";
    RunResult r = run({"-T", "@map.tif", "host.example", "--stdio"});
    EXPECT_TRUE(r.stopped) << "the program should be running its window: " << r.out;
    EXPECT_EQ(r.out.find("Usage:"), std::string::npos);
    EXPECT_NE(r.out.find(TABLE_SIZES), std::string::npos) << r.out;
}

// --help and --version need no display (over ssh, in a package check): they
// never start the toolkit, whose own options are still taken out.
TEST_F(CommandLine, HelpAndVersionWithoutADisplay)
{
    options.env.push_back("DISPLAY");
    const std::vector<EndsAtOnce> cases = {
        {{"--version"}, VERSION_LINE + "\n", 0},
        {{"--help"}, USAGE, 0},
        {{"-h"}, USAGE, 0},
        {{"--display", ":99", "--sync", "--version"}, VERSION_LINE + "\n", 0},
        {{"-T", "@map.tif", "--LOD", "12", "--help"},
         "Level of detail 12 is out of range; using 8.\n" + USAGE,
         0},
    };
    for (const EndsAtOnce &c : cases) {
        SCOPED_TRACE(c.args[0]);
        RunResult r = run(c.args);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.exit_code, c.exit_code);
    }
    // A run that needs the window still says why it cannot have one.
    RunResult window = run({"host.example"});
    EXPECT_EQ(window.exit_code, 1);
    EXPECT_NE(window.err.find("cannot open display"), std::string::npos) << window.err;
}

TEST_F(CommandLine, TranslatedUnderSwedish)
{
    options.env = {"HOME=" + dir.path(), "LC_ALL=", "LANG=C.UTF-8", "LANGUAGE=sv"};
    RunResult r = run({"--help"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_NE(r.out.find("Användning: hopglobe"), std::string::npos) << r.out;
    // A refusal names the value as the usage text does.
    RunResult refused = run({"--wait"});
    EXPECT_EQ(refused.exit_code, 2);
    EXPECT_EQ(refused.out.rfind("--wait behöver ett värde (<sekunder>).\nHopglobe version", 0), 0u)
        << refused.out;
}

} // namespace

namespace {

TEST(CommandLineWithoutOpenGL, RefusesBeforeReadingOptions)
{
    // An X server of the test's own without the GLX extension.
    XServer display({"-extension", "GLX"});
    ASSERT_FALSE(display.display().empty()) << display.log();
    RunOptions options;
    options.env = {"DISPLAY=" + display.display(), "LANGUAGE=", "LC_ALL=C"};
    // The window's runs refuse before reading their options; --help and
    // --version, which need no window, answer all the same.
    for (const char *option : {"host.example", "--stdio"}) {
        RunResult r = run_hopglobe({option}, options);
        EXPECT_EQ(r.out, "OpenGL not supported\n") << option;
        EXPECT_EQ(r.exit_code, 1) << "no OpenGL is a fatal error";
    }
    RunResult version = run_hopglobe({"--version"}, options);
    EXPECT_EQ(version.out, std::string("Hopglobe version ") + HOPGLOBE_VERSION + "\n");
    EXPECT_EQ(version.exit_code, 0);
}

} // namespace
