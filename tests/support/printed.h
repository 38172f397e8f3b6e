// What a piece of code prints on standard output, for the tests of the
// lines the program prints as it loads and saves.
#pragma once

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

// Runs run and returns what it printed on standard output meanwhile.
template <class F> std::string printed(F run)
{
    fflush(stdout);
    testing::internal::CaptureStdout();
    run();
    fflush(stdout);
    return testing::internal::GetCapturedStdout();
}
