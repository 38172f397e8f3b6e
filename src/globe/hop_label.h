// What a marker's tooltip says about its hop. Window-free.
#pragma once

#include <string>

#include "model/host_list.h"

// "Hop 2: name (address)", then the place (the record's description, or its
// position when it has none) and where the place came from, one a line.
// The number is the hop list's Nr, the record index (from 0), as every
// number inside the window is; reports and exports keep the listing's.
std::string hop_label(const HostRecord &record, int index);
