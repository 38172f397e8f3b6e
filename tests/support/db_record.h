// Records of the location tables as the tests write them.
#pragma once

#include "db/db_files.h"

// A record with these fields and every other one zero.
DbRecord make_record(const char *address, const char *name, double latitude, double longitude,
                     const char *info = "");
