// Start-up: locale, toolkit, command line, first trace, data, main window.
#pragma once

// Runs the program and returns its exit code.
int run_hopglobe(int argc, char **argv);
