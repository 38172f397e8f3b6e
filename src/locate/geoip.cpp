#include "locate/geoip.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <maxminddb.h>

#include "db/db_files.h"
#include "db/db_paths.h"
#include "db/mapped_files.h"
#include "locate/geo_math.h"
#include "model/fixed_text.h"
#include "model/i18n.h"

struct GeoipFile {
    MMDB_s mmdb;
    dev_t device;
    ino_t inode;
    char name[256];
    std::string path;
    std::string description;
    int watch = -1;       // its mapping, watched (db/mapped_files.h)
    bool opened = false;  // MMDB_open took the file
    bool dropped = false; // changed under the program: closed, never asked
    // The layout of its records asked first (geoip.cpp's Layout): the one
    // its last answer had. Lookups of any thread update it.
    std::atomic<int> layout{0};

    GeoipFile() = default;
    GeoipFile(const GeoipFile &) = delete;
    GeoipFile &operator=(const GeoipFile &) = delete;
    // Closed with the database, however it goes (its owner destroyed, or
    // replaced by another set).
    ~GeoipFile()
    {
        if (opened && !dropped) {
            forget_mapped_file(watch);
            MMDB_close(&mmdb);
        }
    }
};

namespace {

// The names of the "*.mmdb" files in directory, in name order.
std::vector<std::string> database_names(const std::string &directory)
{
    std::vector<std::string> names;
    DIR *dir = opendir(directory.c_str());
    if (dir == nullptr)
        return names;
    while (struct dirent *entry = readdir(dir)) {
        size_t length = strlen(entry->d_name);
        if (length > 5 && strcmp(entry->d_name + length - 5, ".mmdb") == 0)
            names.push_back(entry->d_name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

// The databases begin_opens opened ahead: each for the file its status
// says, the same before and after the library opened it.
struct GeoipOpening {
    struct Opened {
        std::string path;
        struct stat file;
        MMDB_s mmdb;
        bool taken = false;
    };
    std::vector<Opened> opened;
    std::thread thread;

    ~GeoipOpening()
    {
        if (thread.joinable())
            thread.join();
        for (Opened &each : opened)
            if (!each.taken)
                MMDB_close(&each.mmdb);
    }

    // Opens every "*.mmdb" of directory that is a regular file.
    void open_directory(const std::string &directory)
    {
        for (const std::string &name : database_names(directory)) {
            Opened each;
            each.path = directory + "/" + name;
            struct stat after;
            if (stat(each.path.c_str(), &each.file) != 0 || !S_ISREG(each.file.st_mode))
                continue;
            if (MMDB_open(each.path.c_str(), MMDB_MODE_MMAP, &each.mmdb) != MMDB_SUCCESS)
                continue;
            if (stat(each.path.c_str(), &after) != 0 || !same_file_stamp(each.file, after)) {
                MMDB_close(&each.mmdb);
                continue;
            }
            opened.push_back(each);
        }
    }

    // The database opened ahead for the file at path as info says it is
    // now, into *mmdb; false when none was.
    bool take(const char *path, const struct stat &info, MMDB_s *mmdb)
    {
        if (thread.joinable())
            thread.join();
        for (Opened &each : opened)
            if (!each.taken && each.path == path && same_file_stamp(each.file, info)) {
                each.taken = true;
                *mmdb = each.mmdb;
                return true;
            }
        return false;
    }
};

namespace {

const char *base_name(const char *path)
{
    const char *slash = strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
}

// A database without a description of its own may have one in a text file
// beside it, "<file>.about" (its first line): the set-up script writes one
// for the default database, whose licence asks for an attribution.
std::string describe_beside(const char *path)
{
    std::string about = std::string(path) + ".about";
    FILE *file = fopen(about.c_str(), "r");
    if (file == nullptr)
        return "";
    char line[256] = "";
    if (fgets(line, sizeof line, file) == nullptr)
        line[0] = '\0';
    fclose(file);
    line[strcspn(line, "\r\n")] = '\0';
    return line;
}

std::string describe(const MMDB_s &mmdb, const char *path)
{
    const MMDB_description_s *const *list = mmdb.metadata.description.descriptions;
    size_t count = mmdb.metadata.description.count;
    const char *chosen = nullptr;
    for (size_t i = 0; i < count && list != nullptr; i++) {
        if (list[i] == nullptr || list[i]->description == nullptr)
            continue;
        if (chosen == nullptr)
            chosen = list[i]->description;
        if (list[i]->language != nullptr && strcmp(list[i]->language, "en") == 0) {
            chosen = list[i]->description;
            break;
        }
    }
    if (chosen == nullptr || chosen[0] == '\0') {
        std::string beside = describe_beside(path);
        if (!beside.empty())
            return beside;
        chosen = mmdb.metadata.database_type != nullptr ? mmdb.metadata.database_type : "";
    }
    return chosen;
}

// A number stored as either floating type.
bool read_number(const MMDB_entry_data_s &data, double *value)
{
    if (!data.has_data)
        return false;
    if (data.type == MMDB_DATA_TYPE_DOUBLE)
        *value = data.double_value;
    else if (data.type == MMDB_DATA_TYPE_FLOAT)
        *value = data.float_value;
    else
        return false;
    return std::isfinite(*value);
}

// A text of the record into out (cut to fit, never inside a character);
// false when the path holds no text. Allocates nothing: it reads the
// mapping (read_mapped).
bool read_text(const MMDB_entry_data_s &data, char *out, size_t size)
{
    if (!data.has_data || data.type != MMDB_DATA_TYPE_UTF8_STRING)
        return false;
    char text[64];
    size_t length = std::min<size_t>({data.data_size, size - 1, sizeof text - 1});
    memcpy(text, data.utf8_string, length);
    text[length] = '\0';
    copy_text(out, size, text);
    return out[0] != '\0';
}

bool get(MMDB_entry_s *entry, MMDB_entry_data_s *data, const char *const *path)
{
    return MMDB_aget_value(entry, data, path) == MMDB_SUCCESS && data->has_data;
}

// The two layouts of a record: MaxMind's nested one and the flat one. A
// database mostly holds one of them, so the one that gave the last
// record's first value is asked first; the other is asked for what it
// lacks.
enum Layout { NESTED = 0, FLAT = 1 };

struct LayoutPaths {
    const char *const *latitude, *const *longitude, *const *city, *const *country;
};

const char *const NESTED_LATITUDE[] = {"location", "latitude", nullptr};
const char *const NESTED_LONGITUDE[] = {"location", "longitude", nullptr};
const char *const NESTED_CITY[] = {"city", "names", "en", nullptr};
const char *const NESTED_COUNTRY[] = {"country", "iso_code", nullptr};
const char *const FLAT_LATITUDE[] = {"latitude", nullptr};
const char *const FLAT_LONGITUDE[] = {"longitude", nullptr};
const char *const FLAT_CITY[] = {"city", nullptr};
const char *const FLAT_COUNTRY[] = {"country_code", nullptr};

const LayoutPaths LAYOUTS[2] = {
    {NESTED_LATITUDE, NESTED_LONGITUDE, NESTED_CITY, NESTED_COUNTRY},
    {FLAT_LATITUDE, FLAT_LONGITUDE, FLAT_CITY, FLAT_COUNTRY},
};

// One field of the record: the value at its path in the layout asked
// first, else in the other, that take(data) finds of use; layout becomes
// the one that had it.
template <class Take>
bool read_field(MMDB_entry_s *entry, const char *const *const LayoutPaths::*path, int &layout,
                Take take)
{
    MMDB_entry_data_s data;
    for (int asked : {layout, 1 - layout})
        if (get(entry, &data, LAYOUTS[asked].*path) && take(data)) {
            layout = asked;
            return true;
        }
    return false;
}

// Reads the record, asking layout first; layout becomes the one that had
// the last value found.
void read_record(MMDB_entry_s *entry, GeoipAnswer *answer, int &layout)
{
    double latitude = 0, longitude = 0;
    bool have_latitude =
        read_field(entry, &LayoutPaths::latitude, layout,
                   [&](const MMDB_entry_data_s &data) { return read_number(data, &latitude); });
    bool have_longitude =
        read_field(entry, &LayoutPaths::longitude, layout,
                   [&](const MMDB_entry_data_s &data) { return read_number(data, &longitude); });
    if (have_latitude && have_longitude && on_earth(latitude, longitude)) {
        answer->has_position = 1;
        answer->latitude = latitude;
        answer->longitude = longitude;
    }
    if (!read_field(entry, &LayoutPaths::city, layout, [&](const MMDB_entry_data_s &data) {
            return read_text(data, answer->city, sizeof answer->city);
        }))
        answer->city[0] = '\0';
    // A code that does not fit is no ISO code: it is dropped, not cut.
    char code[8];
    if (read_field(entry, &LayoutPaths::country, layout, [&](const MMDB_entry_data_s &data) {
            return read_text(data, code, sizeof code);
        })) {
        if (!copy_text(answer->country, code))
            answer->country[0] = '\0';
    }
}

// own: the per-user directory, whose files are used only when they are the
// user's own (db/db_paths.h).
// One lookup in one database, all of it reading the mapping.
struct Lookup {
    MMDB_s *mmdb;
    const struct sockaddr *address;
    int layout; // asked first
    GeoipAnswer found;
};

void look_up(void *data)
{
    Lookup &lookup = *(Lookup *)data;
    int error = MMDB_SUCCESS;
    // An IPv6 address in an IPv4-only database gives an error: no answer.
    MMDB_lookup_result_s result = MMDB_lookup_sockaddr(lookup.mmdb, lookup.address, &error);
    if (error == MMDB_SUCCESS && result.found_entry)
        read_record(&result.entry, &lookup.found, lookup.layout);
}

// The database's file changed under the program: it is closed (its line has
// been printed) and never asked again; its name stays for the hops it placed.
void drop_database(GeoipFile *db)
{
    forget_mapped_file(db->watch);
    MMDB_close(&db->mmdb);
    db->dropped = true;
}

void open_directory(GeoipDatabases &databases, const std::string &directory, bool own)
{
    if (own && !is_own_directory(directory)) {
        if (errno == EPERM)
            report_not_own(directory);
        return;
    }
    for (const std::string &name : database_names(directory)) {
        std::string path = directory + "/" + name;
        struct stat info;
        // Only plain files: a directory or a pipe named *.mmdb is no database.
        if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
            continue;
        if (own && !is_own_personal_file(path)) {
            printf("Can't open the IP geolocation database %s!\n", path.c_str());
            continue;
        }
        databases.open(path.c_str());
    }
}

} // namespace

GeoipDatabases::GeoipDatabases() = default;
GeoipDatabases::GeoipDatabases(GeoipDatabases &&) noexcept = default;
GeoipDatabases &GeoipDatabases::operator=(GeoipDatabases &&) noexcept = default;

GeoipDatabases::~GeoipDatabases() = default;

int GeoipDatabases::open(const char *path)
{
    struct stat info;
    // Only a regular file is a database: the library would wait for ever
    // on a pipe named here, and read a directory as a broken file.
    if (stat(path, &info) != 0 || !S_ISREG(info.st_mode)) {
        printf("Can't open the IP geolocation database %s!\n", path);
        return 0;
    }
    for (const std::unique_ptr<GeoipFile> &db : databases_)
        if (db->device == info.st_dev && db->inode == info.st_ino)
            return 0; // named twice: one copy answers
    if (databases_.size() == GEOIP_MAX_DATABASES) {
        printf("Skipped the IP geolocation database %s: at most %d are used.\n", path,
               GEOIP_MAX_DATABASES);
        return 0;
    }
    std::unique_ptr<GeoipFile> db(new GeoipFile());
    int status = ahead_ != nullptr && ahead_->take(path, info, &db->mmdb)
                     ? MMDB_SUCCESS
                     : MMDB_open(path, MMDB_MODE_MMAP, &db->mmdb);
    if (status != MMDB_SUCCESS) {
        printf("Skipped %s: it is not a valid IP geolocation database (%s).\n", path,
               MMDB_strerror(status));
        return 0;
    }
    db->opened = true;
    db->device = info.st_dev;
    db->inode = info.st_ino;
    copy_text(db->name, base_name(path));
    db->path = path;
    db->description = describe(db->mmdb, path);

    char built[32] = "?";
    time_t epoch = (time_t)db->mmdb.metadata.build_epoch;
    struct tm when;
    if (gmtime_r(&epoch, &when) != nullptr)
        strftime(built, sizeof built, "%Y-%m-%d", &when);
    const char *type = db->mmdb.metadata.database_type;
    printf("Found a %s (IP geolocation, %s) built %s.\n", path, type != nullptr ? type : "", built);
    db->watch = watch_mapped_file(path, _("IP geolocation database"), db->mmdb.file_content,
                                  (size_t)db->mmdb.file_size);
    databases_.push_back(std::move(db));
    return 1;
}

void GeoipDatabases::open_all(const std::vector<std::string> &named)
{
    for (const std::string &path : named)
        open(path.c_str());
    std::string own;
    if (user_directory(own))
        open_directory(*this, own, true);
    open_directory(*this, data_directory(), false);
    ahead_.reset(); // those not taken are closed
    fflush(stdout);
}

void GeoipDatabases::begin_opens()
{
    auto ahead = std::make_unique<GeoipOpening>();
    GeoipOpening *opening = ahead.get();
    try {
        ahead->thread = std::thread([opening] { opening->open_directory(data_directory()); });
    } catch (const std::system_error &) {
        return;
    }
    ahead_ = std::move(ahead);
}

int GeoipDatabases::count() const
{
    return (int)databases_.size();
}

const char *GeoipDatabases::name(int index) const
{
    return index >= 0 && index < count() ? databases_[index]->name : "";
}

const char *GeoipDatabases::path(int index) const
{
    return index >= 0 && index < count() ? databases_[index]->path.c_str() : "";
}

const char *GeoipDatabases::description(int index) const
{
    return index >= 0 && index < count() ? databases_[index]->description.c_str() : "";
}

int GeoipDatabases::lookup(const char *address, GeoipAnswer *answer, int first) const
{
    if (databases_.empty() || address == nullptr || answer == nullptr)
        return 0;
    struct sockaddr_in6 v6 = {};
    struct sockaddr_in v4 = {};
    const struct sockaddr *socket_address;
    if (inet_pton(AF_INET, address, &v4.sin_addr) == 1) {
        v4.sin_family = AF_INET;
        socket_address = reinterpret_cast<const struct sockaddr *>(&v4);
    } else if (inet_pton(AF_INET6, address, &v6.sin6_addr) == 1) {
        v6.sin6_family = AF_INET6;
        socket_address = reinterpret_cast<const struct sockaddr *>(&v6);
    } else {
        return 0;
    }
    for (int i = first < 0 ? 0 : first; i < count(); i++) {
        GeoipFile *db = databases_[i].get();
        // A file changed under the program is noticed here, or its fault
        // caught during the lookup: it is dropped and the next one asked.
        if (!db->dropped && !mapped_file_usable(db->watch))
            drop_database(db);
        if (db->dropped)
            continue;
        Lookup lookup = {&db->mmdb, socket_address, db->layout.load(std::memory_order_relaxed), {}};
        if (!read_mapped(db->watch, look_up, &lookup)) {
            drop_database(db);
            continue;
        }
        db->layout.store(lookup.layout, std::memory_order_relaxed);
        GeoipAnswer &found = lookup.found;
        if (found.has_position || found.country[0] != '\0') {
            found.database = i;
            *answer = found;
            return 1;
        }
    }
    return 0;
}

bool GeoipDatabases::changed() const
{
    bool any = false;
    for (const std::unique_ptr<GeoipFile> &each : databases_) {
        GeoipFile *db = each.get();
        if (!db->dropped && !mapped_file_usable(db->watch))
            drop_database(db);
        any = any || db->dropped;
    }
    return any;
}

int GeoipDatabases::dropped(int index) const
{
    if (index < 0 || index >= count())
        return 0;
    const GeoipFile &db = *databases_[index];
    return db.dropped || mapped_file_dropped(db.watch);
}

std::vector<std::string> GeoipDatabases::dropped_lines() const
{
    std::vector<std::string> lines;
    for (int i = 0; i < count(); i++)
        if (dropped(i))
            lines.push_back(dropped_file_line(_("IP geolocation database"), databases_[i]->path));
    return lines;
}
