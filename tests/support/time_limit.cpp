#include "support/time_limit.h"

#include <csignal>
#include <cstring>
#include <unistd.h>

namespace {

void time_is_up(int)
{
    static const char text[] = "\nTime limit reached: the test blocked and was ended.\n";
    ssize_t ignored = write(STDERR_FILENO, text, sizeof text - 1);
    (void)ignored;
    _exit(1);
}

} // namespace

TimeLimit::TimeLimit(unsigned seconds)
{
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = time_is_up;
    sigaction(SIGALRM, &action, nullptr);
    alarm(seconds);
}

TimeLimit::~TimeLimit()
{
    alarm(0);
    signal(SIGALRM, SIG_DFL);
}
