// A bound on how long a test may block: a call that never returns fails its
// test instead of stopping the suite.
#pragma once

class TimeLimit {
public:
    // Ends the process with status 1 and a line on standard error if the
    // object still lives after seconds.
    explicit TimeLimit(unsigned seconds);
    ~TimeLimit();
    TimeLimit(const TimeLimit &) = delete;
    TimeLimit &operator=(const TimeLimit &) = delete;
};
