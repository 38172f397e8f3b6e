#include "locate/data_release.h"

#include <cctype>
#include <cstdio>
#include <fstream>
#include <vector>

#include <sys/stat.h>

#include "locate/location_sources.h"
#include "model/i18n.h"

namespace {

struct Release {
    std::string name, date;
    bool ip;        // IP data: a geolocation database or an IP-to-AS table
    time_t fetched; // when its .about was written: when set-up or an update fetched it
};

// An update fetches the newest release there is: within this time of a
// fetch, an old release is the current one still, and no notice asks for
// another update.
constexpr time_t RECENT_FETCH = 30 * 24 * 3600;

bool is_date(const std::string &text)
{
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return false;
    for (size_t i = 0; i < text.size(); i++)
        if (i != 4 && i != 7 && !isdigit((unsigned char)text[i]))
            return false;
    return true;
}

std::string base_name(const std::string &path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The files in use that name their release, one per name (the newest).
std::vector<Release> releases(const LocationSources &sources)
{
    std::vector<Release> found;
    auto add = [&](const std::string &path, bool ip) {
        std::string date = data_release(path);
        if (date.empty())
            return;
        struct stat about;
        time_t fetched = stat((path + ".about").c_str(), &about) == 0 ? about.st_mtime : 0;
        std::string name = base_name(path);
        for (Release &r : found)
            if (r.name == name) {
                if (date > r.date || (date == r.date && fetched > r.fetched)) {
                    r.date = date;
                    r.fetched = fetched;
                }
                return;
            }
        found.push_back({name, date, ip, fetched});
    };
    for (int i = 0; i < sources.geoip.count(); i++)
        add(sources.geoip.path(i), true);
    if (sources.place_hints)
        add(sources.place_hints->path, false);
    for (int i = 0; i < sources.as_tables.count(); i++)
        add(sources.as_tables.path(i), true);
    return found;
}

} // namespace

std::string data_release(const std::string &path)
{
    std::ifstream about(path + ".about");
    std::string line;
    while (std::getline(about, line))
        if (line.rfind("Released: ", 0) == 0) {
            std::string date = line.substr(10);
            return is_date(date) ? date : "";
        }
    return "";
}

std::string data_release_line(const LocationSources &sources)
{
    std::string list;
    for (const Release &r : releases(sources))
        list += (list.empty() ? "" : ", ") + r.name + " " + r.date;
    if (list.empty())
        return "";
    char line[2048];
    snprintf(line, sizeof line, _("Data released: %s."), list.c_str());
    return line;
}

std::string old_ip_data_notice(const LocationSources &sources, time_t now)
{
    struct tm when;
    if (gmtime_r(&now, &when) == nullptr)
        return "";
    // Six months back, to the same day or the last of a shorter month
    // (31 August: 28 February).
    int year = when.tm_year + 1900, month = when.tm_mon - 6;
    if (month < 0) {
        month += 12;
        year--;
    }
    static const int DAYS[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    int last = DAYS[month] + (month == 1 && leap ? 1 : 0);
    char cutoff[40];
    snprintf(cutoff, sizeof cutoff, "%04d-%02d-%02d", year, month + 1,
             when.tm_mday < last ? when.tm_mday : last);
    std::string oldest;
    for (const Release &r : releases(sources))
        if (r.ip && r.date < cutoff && now - r.fetched >= RECENT_FETCH &&
            (oldest.empty() || r.date < oldest))
            oldest = r.date;
    if (oldest.empty())
        return "";
    char notice[512];
    snprintf(notice, sizeof notice,
             _("The IP location data are more than six months old (released %s): run "
               "hopglobe-update-data to fetch the current release."),
             oldest.c_str());
    return notice;
}
