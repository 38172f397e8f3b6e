// The command line of the real program: what each argument form prints and
// the exit code it ends with.
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <tiffio.h>

#include "support/process.h"
#include "support/temp_dir.h"
#include "support/tiff_fixture.h"

namespace {

const std::string VERSION_LINE = std::string("Hopglobe version ") + HOPGLOBE_VERSION;
const std::string USAGE = VERSION_LINE +
                          "\n\nUsage: hopglobe [--texture <texturename>]\n"
                          "                   [--lod <level-of-detail>]\n"
                          "                   [--stdio | <site> ]\n"
                          "                   [--version]\n";
const std::string TABLE_SIZES = "Known countries: 239\nBuilt-in database: 87\n";

// Writes a minimal TIFF file whose header claims an image of width x height
// 8-bit grey pixels, with almost no data behind it.
void write_claimed_tiff(const std::string &path, uint32_t width, uint32_t height)
{
    struct Entry { uint16_t tag, type; uint32_t count, value; };
    const Entry entries[] = {{256, 4, 1, width}, {257, 4, 1, height}, {258, 3, 1, 8},
                             {259, 3, 1, 1},     {262, 3, 1, 1},      {273, 4, 1, 8},
                             {277, 3, 1, 1},     {278, 4, 1, height}, {279, 4, 1, 16}};
    std::ofstream out(path, std::ios::binary);
    auto put16 = [&](uint16_t v) { out.put(char(v & 0xff)).put(char(v >> 8)); };
    auto put32 = [&](uint32_t v) { put16(uint16_t(v & 0xffff)); put16(uint16_t(v >> 16)); };
    out.write("II*\0", 4);
    put32(8 + 16);
    for (int i = 0; i < 16; i++)
        out.put(0);
    put16(sizeof entries / sizeof entries[0]);
    for (const Entry &e : entries) {
        put16(e.tag), put16(e.type), put32(e.count), put32(e.value);
    }
    put32(0);
}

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

struct EndsAtOnce {
    std::vector<std::string> args; // "@name" is a file in the test's directory
    std::string out;
    int exit_code;
};

TEST_F(CommandLine, ArgumentsThatEndTheProgramAtOnce)
{
    const std::string long_target(100, 'a');
    const std::vector<EndsAtOnce> cases = {
        {{"--version"}, VERSION_LINE + "\n", 0},
        {{"--help"}, USAGE, 0},
        {{"-h"}, USAGE, 0},
        {{"--version", "--help"}, VERSION_LINE + "\n", 0},
        {{"--help", "--version"}, USAGE, 0},
        // "--stdio" counts as a target: a target after it is one too many.
        {{"--stdio", "host.example"}, USAGE, 0},
        {{"one.example", "two.example"}, USAGE, 0},
        // The usage text says "--lod", but only "--LOD" is the option.
        {{"--lod", "4"}, USAGE, 0},
        // Options are compared whole and with case: these are targets.
        {{"--Version", "x.example"}, USAGE, 0},
        {{"--versionx", "x.example"}, USAGE, 0},
        {{"-H", "x.example"}, USAGE, 0},
        {{"--LODX", "x.example"}, USAGE, 0},
        // An option without its value.
        {{"--texture"}, USAGE, 0},
        {{"-T"}, USAGE, 0},
        {{"--LOD"}, USAGE, 0},
        {{"--LOD", "3", "--LOD"}, USAGE, 0},
        // Options before the end take effect first.
        {{"-T", "@map.tif", "--version"}, VERSION_LINE + "\n", 0},
        {{"--texture", "@map.tif", "-T", "@other.tif", "--version"},
         "Two textures specified! Using second one.\n" + VERSION_LINE + "\n", 0},
        {{"--LOD", "12", "--version"}, "Level of detail 12 is out of range; using 8.\n" +
                                           VERSION_LINE + "\n", 0},
        {{"--LOD", "-1", "--version"}, "Level of detail -1 is out of range; using 0.\n" +
                                           VERSION_LINE + "\n", 0},
        {{"--LOD", "99999999999999999999", "--version"},
         "Level of detail 99999999999999999999 is out of range; using 8.\n" + VERSION_LINE + "\n", 0},
        {{"--LOD", "8", "--LOD", "word", "--version"}, VERSION_LINE + "\n", 0},
        // A cut name would be another host: too long a target is refused whole.
        {{long_target}, "The target is too long (at most 99 characters).\n" + USAGE, 0},
    };
    for (const EndsAtOnce &c : cases) {
        std::string shown;
        for (const std::string &a : c.args)
            shown += a.substr(0, 20) + " ";
        SCOPED_TRACE(shown);
        RunResult r = run(c.args);
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.exit_code, c.exit_code);
    }
}

TEST_F(CommandLine, UnreadableTexturesEndTheProgram)
{
    struct Case {
        std::vector<std::string> args;
        int exit_code;
        std::string err_contains;
    };
    const std::vector<Case> cases = {
        {{"-T", "@missing.tif", "--version"}, 0, "Couldn't load texture file "},
        {{"--texture", "@not-a-tiff.tif", "--version"}, 0, "Couldn't load texture file "},
        // Opens as a TIFF, but libtiff cannot convert it to RGBA.
        {{"-T", "@separated.tif", "--version"}, 1, "separated.tif: "},
        // A header whose width x height x 4 does not fit in memory.
        {{"-T", "@huge.tif", "--version"}, 1, "too large"},
        // The first texture is loaded (and fails) before the second is named.
        {{"-T", "@missing.tif", "-T", "@map.tif", "--version"}, 0, "missing.tif"},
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

// These start the program for real; it is stopped once it has printed its
// start-up lines.
TEST_F(CommandLine, TargetThenStdioReadsStandardInput)
{
    options.timeout_seconds = 4;
    options.input = " 1  gw.example (127.0.0.1)  0.123 ms  0.101 ms\n";
    RunResult r = run({"-T", "@map.tif", "host.example", "--stdio"});
    EXPECT_TRUE(r.timed_out) << "the program should be running its window: " << r.out;
    EXPECT_EQ(r.out.find("Usage:"), std::string::npos);
    EXPECT_NE(r.out.find(TABLE_SIZES), std::string::npos) << r.out;
}

TEST_F(CommandLine, TranslatedUnderSwedish)
{
    options.env = {"HOME=" + dir.path(), "LC_ALL=", "LANG=C.UTF-8", "LANGUAGE=sv"};
    RunResult r = run({"--help"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_NE(r.out.find("Användning: hopglobe"), std::string::npos) << r.out;
}

} // namespace

namespace {

// An X server of the test's own without the GLX extension.
class DisplayWithoutOpenGL {
public:
    DisplayWithoutOpenGL()
    {
        for (int n = 150; n < 200 && name_.empty(); n++) {
            std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
            if (file_exists(socket) || file_exists("/tmp/.X" + std::to_string(n) + "-lock"))
                continue;
            pid_ = fork();
            if (pid_ == 0) {
                int null = open("/dev/null", O_WRONLY);
                dup2(null, 1), dup2(null, 2);
                std::string display = ":" + std::to_string(n);
                execlp("Xvfb", "Xvfb", display.c_str(), "-extension", "GLX", "-nolisten", "tcp",
                       (char *)nullptr);
                _exit(127);
            }
            for (int i = 0; i < 100 && !file_exists(socket); i++)
                usleep(50000);
            if (file_exists(socket))
                name_ = ":" + std::to_string(n);
        }
    }
    ~DisplayWithoutOpenGL()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    const std::string &name() const { return name_; }

private:
    pid_t pid_ = -1;
    std::string name_;
};

TEST(CommandLineWithoutOpenGL, RefusesBeforeReadingOptions)
{
    DisplayWithoutOpenGL display;
    ASSERT_FALSE(display.name().empty()) << "could not start Xvfb";
    RunOptions options;
    options.env = {"DISPLAY=" + display.name(), "LANGUAGE=", "LC_ALL=C"};
    for (const char *option : {"--version", "--help"}) {
        RunResult r = run_hopglobe({option}, options);
        EXPECT_EQ(r.out, "OpenGL not supported\n") << option;
        EXPECT_EQ(r.exit_code, 0);
    }
}

} // namespace
