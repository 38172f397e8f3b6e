#include "support/polling.h"

#include <unistd.h>

bool poll_until(const std::function<bool()> &done, int timeout_ms, int interval_ms)
{
    for (int waited = 0;; waited += interval_ms) {
        if (done())
            return true;
        if (waited >= timeout_ms)
            return false;
        usleep((useconds_t)interval_ms * 1000);
    }
}
