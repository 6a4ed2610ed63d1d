#pragma once
// Trips made record by record, an archive in a folder of the test's own, and
// plain SQL on the file as another program would run it.

#include <sqlite3.h>

#include "journal/archive/archive.h"
#include "tests/support/env_guard.h"
#include "tests/support/march_trips.h"
#include "tests/support/temp_folder.h"
#include "triplog/repair.h"

namespace lumvik::test {

// A trip in March 2024: start, one special point, end `km` later, 30 minutes on.
inline void AddTrip(std::vector<TripRecord>& records, int day, int hour, float lat, float lon, float km)
{
    records.push_back(Point(day, hour, 0, lat, lon, 0, 0x00));
    records.push_back(Point(day, hour, 10, lat + 0.01f, lon + 0.01f, km * 300, 0x0C));
    records.push_back(Point(day, hour, 30, lat + 0.02f, lon + 0.03f, km * 1000, 0x06));
}

// Three trips on 4, 5 and 6 March 2024.
inline std::vector<TripRecord> ThreeTrips()
{
    std::vector<TripRecord> records;
    AddTrip(records, 4, 8, 59.30f, 18.00f, 12);
    AddTrip(records, 5, 9, 59.40f, 18.10f, 25);
    AddTrip(records, 6, 17, 59.50f, 18.20f, 4);
    return records;
}

class ArchiveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        env.Set("XDG_DATA_HOME", (folder.path / "data").c_str());
        env.Set("TZ", "Europe/Stockholm");
        file = folder.path / "data" / "lumvik-repair" / "journal.sqlite";
    }
    JournalArchive OpenArchive()
    {
        std::string error;
        std::optional<JournalArchive> a = JournalArchive::Open(file, error);
        EXPECT_TRUE(a) << error;
        return std::move(*a);
    }
    // Runs SQL on the file through a connection of its own.
    static void RawSql(const std::filesystem::path& db, const std::string& sql)
    {
        sqlite3* h = nullptr;
        ASSERT_EQ(sqlite3_open(db.c_str(), &h), SQLITE_OK);
        char* message = nullptr;
        const int rc = sqlite3_exec(h, sql.c_str(), nullptr, nullptr, &message);
        EXPECT_EQ(rc, SQLITE_OK) << (message ? message : "");
        sqlite3_free(message);
        sqlite3_close(h);
    }

    TempFolder folder;
    EnvGuard env;
    std::filesystem::path file;
};

}  // namespace lumvik::test
