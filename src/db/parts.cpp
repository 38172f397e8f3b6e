#include "db/parts.h"

#include <vector>

#include <pthread.h>
#include <unistd.h>

size_t parts_for(size_t amount, size_t threshold, size_t most)
{
    long cores = sysconf(_SC_NPROCESSORS_ONLN);
    if (amount < threshold || cores < 2)
        return 1;
    return (size_t)cores < most ? (size_t)cores : most;
}

namespace {

struct Job {
    const std::function<void(size_t)> *work;
    size_t part;
};

void *run_job(void *data)
{
    Job *job = (Job *)data;
    (*job->work)(job->part);
    return nullptr;
}

} // namespace

void run_in_parts(size_t parts, const std::function<void(size_t part)> &work)
{
    std::vector<Job> jobs(parts);
    std::vector<pthread_t> threads(parts);
    std::vector<char> started(parts, 0);
    for (size_t p = 0; p < parts; p++)
        jobs[p] = Job{&work, p};
    for (size_t p = 0; p + 1 < parts; p++)
        started[p] = pthread_create(&threads[p], nullptr, run_job, &jobs[p]) == 0;
    for (size_t p = 0; p < parts; p++)
        if (p + 1 == parts || !started[p])
            work(p);
    for (size_t p = 0; p + 1 < parts; p++)
        if (started[p])
            pthread_join(threads[p], nullptr);
}
