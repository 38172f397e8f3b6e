// Work cut into parts that threads of their own do side by side: how the
// loader reads a large file's lines and indexes a large table.
#pragma once

#include <cstddef>
#include <functional>

// The most threads the loader reads a file's lines and indexes a table
// with. A start-up shares the machine: two threads load a large file in
// well under ten times the time `wc -l` takes to read it, using at most
// twice the processor time of a plain read; more would make the load
// little faster (they wait on each other's page faults) and cost more
// processor time than they save in wall time.
constexpr size_t LOADER_THREADS = 2;

// How many parts to cut an amount of work into: one below threshold or on a
// machine of one core, else one a core, at most most.
size_t parts_for(size_t amount, size_t threshold, size_t most);

// Runs work(part) for every part below parts, each in a thread of its own
// where one can be had, the last (and any whose thread could not be
// started) in this one; returns once every part is done.
void run_in_parts(size_t parts, const std::function<void(size_t part)> &work);
