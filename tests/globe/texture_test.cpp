// The texture loader on files whose headers claim more pixels than a texture
// can hold: each is refused from its header, before the loader asks for the
// memory the claim would need.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "globe/texture.h"
#include "support/temp_dir.h"
#include "support/tiff_fixture.h"

namespace {

struct Loaded {
    int status;      // exit status of the child, 0 when the loader returned
    bool has_pixels; // the texture came back with its raster
    std::string err; // what the loader printed on standard error
};

// Loads path in a child whose address space may grow by at most 64 MB over
// what it holds now, so that an allocation sized from the header fails
// there and does not return a texture with pixels.
Loaded load_in_small_child(const TempDir &dir, const std::string &path,
                           int side_limit = TEXTURE_SIDE_LIMIT)
{
    std::string err_path = dir.file("err.txt");
    pid_t pid = fork();
    if (pid == 0) {
        int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(err, 2);
        unsigned long pages = 0;
        FILE *statm = fopen("/proc/self/statm", "r");
        if (statm == nullptr || fscanf(statm, "%lu", &pages) != 1)
            _exit(100);
        fclose(statm);
        rlim_t cap = (rlim_t)pages * sysconf(_SC_PAGESIZE) + (64u << 20);
        struct rlimit limit = {cap, cap};
        if (setrlimit(RLIMIT_AS, &limit) != 0)
            _exit(101);
        EarthTexture *texture = load_earth_texture(path.c_str(), side_limit);
        _exit(texture != nullptr && texture->pixels != nullptr ? 0 : 50);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    Loaded result;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.has_pixels = result.status == 0;
    result.err = read_file(err_path);
    return result;
}

TEST(TextureLoader, RefusesHeadersAboveTheLimitBeforeAllocating)
{
    TempDir dir;
    struct Case {
        uint32_t width, height;
        const char *claim;
    } cases[] = {
        {16385, 1, "16385 x 1"},
        {1, 16385, "1 x 16385"},
        {16385, 16385, "16385 x 16385"},
        {65535, 65535, "65535 x 65535"}, // 16 GB of pixels from 198 bytes
        {0xffffffffu, 2, "4294967295 x 2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.claim);
        std::string path = dir.file("claims.tif");
        write_claimed_tiff(path, c.width, c.height);
        Loaded loaded = load_in_small_child(dir, path);
        EXPECT_EQ(loaded.status, 1) << loaded.err;
        EXPECT_NE(loaded.err.find(path + ": Image of " + c.claim + " pixels is too large"),
                  std::string::npos)
            << loaded.err;
        EXPECT_EQ(loaded.err.find("allocate"), std::string::npos) << loaded.err;
    }
}

TEST(TextureLoader, LoadsAnImageWithinTheLimitInTheSameChild)
{
    // The child's memory cap is no refusal of its own: a real map loads.
    TempDir dir;
    ASSERT_TRUE(write_test_map(dir.file("map.tif"), 512, 256));
    Loaded loaded = load_in_small_child(dir, dir.file("map.tif"));
    EXPECT_EQ(loaded.status, 0) << loaded.err;
    EXPECT_TRUE(loaded.has_pixels);
}

TEST(TextureLoader, DriverLimitOnlyLowersTheLimit)
{
    EXPECT_EQ(texture_side_for(0), TEXTURE_SIDE_LIMIT) << "no answer from the driver";
    EXPECT_EQ(texture_side_for(32768), TEXTURE_SIDE_LIMIT);
    EXPECT_EQ(texture_side_for(8192), 8192);

    TempDir dir;
    write_claimed_tiff(dir.file("wide.tif"), 8193, 16);
    Loaded loaded = load_in_small_child(dir, dir.file("wide.tif"), texture_side_for(8192));
    EXPECT_EQ(loaded.status, 1);
    EXPECT_NE(loaded.err.find("at most 8192 pixels a side"), std::string::npos) << loaded.err;
}

} // namespace
