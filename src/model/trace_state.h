// Trace engine state shared with the other subsystems (window-free).
#pragma once

#include <ctime>

constexpr int TRACE_TARGET_SIZE = 100;
constexpr int LINE_BUFFER_SIZE = 300;

extern char trace_target[TRACE_TARGET_SIZE]; // target as the user gave it
extern int trace_running;                    // 1 while a trace delivers lines
extern char line_buffer[LINE_BUFFER_SIZE];   // the output line being collected
extern int line_length;                      // characters in line_buffer
extern time_t trace_start_time;              // when the current trace started; 0 before any
