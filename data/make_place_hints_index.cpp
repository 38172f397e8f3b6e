// Writes the index beside each place-hint dictionary named (its lines as
// reading them gives, locate/name_hints.h), which start-up then takes
// instead of looking through every line. Set-up runs it on the dictionary
// it made:
//   make_place_hints_index DICTIONARY...
#include <cstdio>

#include "locate/name_hints.h"

int main(int argc, char **argv)
{
    int status = 0;
    for (int i = 1; i < argc; i++)
        if (!write_place_hints_index(argv[i])) {
            fprintf(stderr, "make_place_hints_index: could not index %s\n", argv[i]);
            status = 1;
        }
    return status;
}
