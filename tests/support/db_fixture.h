// The fixture of the database file tests: a temporary HOME and data
// directory, the personal files' folder in it, and the tables a test loads,
// freed with it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "db/db_files.h"
#include "db/db_paths.h"
#include "support/temp_dir.h"

class DbFixture : public testing::Test {
protected:
    void SetUp() override { set_data_directory(data.path().c_str()); }
    void TearDown() override { set_data_directory(HOPGLOBE_DATA_DIR); }

    std::string user_dir() const { return home.path() + "/.hopglobe"; }
    std::string user_file(const char *name) const { return user_dir() + "/" + name; }
    void make_user_dir() const { mkdir(user_dir().c_str(), 0700); }

    // Takes a table the test loaded, to be freed with the test.
    DbCache *keep(DbCache *table)
    {
        kept_.emplace_back(table);
        return table;
    }

    TempDir home;
    TempDir data;
    ScopedHome scoped_home{home.path().c_str()};
    std::vector<std::unique_ptr<DbCache>> kept_;
};
