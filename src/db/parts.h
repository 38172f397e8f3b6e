// Work cut into parts that threads of their own do side by side: how the
// loader reads a large file's lines and indexes a large table.
#pragma once

#include <cstddef>
#include <functional>

// How many parts to cut an amount of work into: one below threshold or on a
// machine of one core, else one a core, at most most.
size_t parts_for(size_t amount, size_t threshold, size_t most);

// Runs work(part) for every part below parts, each in a thread of its own
// where one can be had, the last (and any whose thread could not be
// started) in this one; returns once every part is done.
void run_in_parts(size_t parts, const std::function<void(size_t part)> &work);
