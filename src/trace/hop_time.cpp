#include "trace/hop_time.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "model/fixed_text.h"

bool is_time_text(const char *start, const char *end)
{
    int digits = 0, points = 0;
    for (const char *c = start; c < end; c++) {
        if (*c >= '0' && *c <= '9')
            digits++;
        else if (*c == '.')
            points++;
        else
            return false;
    }
    return digits > 0 && points <= 1;
}

void offer_best_time(HostRecord &record, const char *start, const char *end)
{
    if (!is_time_text(start, end))
        return;
    std::string text(start, end);
    if (text.size() >= sizeof record.listing.best_time)
        return;
    if (record.listing.best_time[0] != '\0' &&
        strtod(record.listing.best_time, nullptr) <= strtod(text.c_str(), nullptr))
        return;
    copy_text(record.listing.best_time, text.c_str());
}
