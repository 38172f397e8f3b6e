// Writes the index beside each place-hint dictionary named (its lines as
// reading them gives, locate/name_hints.h), which start-up then takes
// instead of looking through every line. Set-up runs it on the dictionary
// it made:
//   make_place_hints_index DICTIONARY...
#include <cstdio>

#include <sys/stat.h>
#include <time.h>

#include "locate/name_hints.h"

int main(int argc, char **argv)
{
    int status = 0;
    for (int i = 1; i < argc; i++) {
        // A dictionary just written (set-up writes it right before) is
        // indexed once its time would show a later change, so that a
        // start-up can take the index by its size and time alone.
        struct stat file;
        for (int waited = 0; waited < 40 && stat(argv[i], &file) == 0 && !dictionary_settled(file);
             waited++) {
            struct timespec pause = {0, 50 * 1000 * 1000};
            nanosleep(&pause, nullptr);
        }
        if (!write_place_hints_index(argv[i])) {
            fprintf(stderr, "make_place_hints_index: could not index %s\n", argv[i]);
            status = 1;
        }
    }
    return status;
}
