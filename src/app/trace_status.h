// The main window's status line: how the trace on show stands, in words.
#pragma once

#include <string>

class Trace;

// "Tracing <target>: <n> hops so far" while the command runs, "Finished:
// <n> hops, <km> km" once it has ended by itself, "Stopped after <n> hops"
// once the user stopped it, "Read <file>: <n> hops" for a listing; empty
// before any trace, and for a command that ended without a hop (its notice
// says why).
std::string trace_status_text(const Trace &trace);
