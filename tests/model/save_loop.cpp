// save_loop FILE COUNT: replaces FILE COUNT times as the program saves a
// listing, each time with a text of its own, and prints how many saves
// failed ("failures N"). Exit 0 when none did.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include "model/file_replace.h"

int main(int argc, char **argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: save_loop FILE COUNT\n");
        return 2;
    }
    int count = atoi(argv[2]);
    int failures = 0;
    for (int i = 0; i < count; i++) {
        std::string text = "saved by " + std::to_string(getpid()) + " round " + std::to_string(i);
        // A save of some size, so that two savers overlap.
        text += std::string(64 * 1024, 'x') + "\n";
        if (!write_file_atomically(argv[1], text)) {
            fprintf(stderr, "save %d: %s\n", i, strerror(errno));
            failures++;
        }
    }
    printf("failures %d\n", failures);
    return failures == 0 ? 0 : 1;
}
