// `lumvik-cli backups`: every file with its state, fields from the file
// never printed raw and the columns holding whatever the file says, and a
// file in the folder's place named as such.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <cstring>
#include <fstream>
#include <sstream>

#include "app/cli/backup_listing.h"

namespace lumvik {
namespace {

namespace fs = std::filesystem;

struct Listing {
    std::string out, err;
    int status = 0;
};

Listing List(const BackupStore& store)
{
    char* outText = nullptr;
    char* errText = nullptr;
    std::size_t outSize = 0, errSize = 0;
    std::FILE* out = open_memstream(&outText, &outSize);
    std::FILE* err = open_memstream(&errText, &errSize);
    Listing l;
    l.status = ListBackups(store, out, err);
    std::fclose(out);
    std::fclose(err);
    l.out.assign(outText, outSize);
    l.err.assign(errText, errSize);
    std::free(outText);
    std::free(errText);
    return l;
}

UnitBackup Backup(const std::string& operation, int64_t created)
{
    UnitBackup b;
    b.operation = operation;
    b.createdUtc = created;
    b.unitId = 0x1122334455667788ull;
    b.eeprom.assign(128, 0);
    return b;
}

TEST(BackupListing, ShowsEachStateWithoutRawControlCharactersInFixedColumns)
{
    const fs::path root = fs::temp_directory_path() / ("lumvik-listing-" + std::to_string(::getpid()));
    fs::remove_all(root);
    BackupStore store(root / "backups");
    std::string error;
    const auto complete = [&](const UnitBackup& b) {
        const auto path = store.Save(b, error);
        ASSERT_TRUE(path && store.MarkComplete(*path, error)) << error;
    };
    complete(Backup("repair", 1'700'000'000));
    ASSERT_TRUE(store.Save(Backup("restore", 1'700'000'100), error));  // interrupted
    complete(Backup("erase-full", 1'700'000'200));
    complete(Backup("evil\x1b[2J\r\nname that is far too long for its column", 1'700'000'300));
    const auto damaged = store.Save(Backup("repair", 1'700'000'400), error);
    ASSERT_TRUE(damaged) << error;
    fs::resize_file(*damaged, fs::file_size(*damaged) - 3);

    const Listing l = List(store);
    EXPECT_EQ(l.status, 0);
    EXPECT_EQ(l.out.find_first_of("\x1b\r"), std::string::npos) << l.out;
    std::vector<std::string> lines;
    std::istringstream in(l.out);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 5u) << l.out;
    const char* states[] = {"damaged", "complete", "not undoable", "interrupted", "complete"};  // newest first
    const std::size_t column = lines[0].find("damaged");
    ASSERT_NE(column, std::string::npos) << l.out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The state stands in the same column on every line (character
        // count, for the cut name's ellipsis).
        const std::string& line = lines[i];
        std::size_t characters = 0, at = 0;
        for (; at < line.size() && characters < column; ++at)
            characters += (static_cast<unsigned char>(line[at]) & 0xC0) != 0x80;
        EXPECT_EQ(line.compare(at, std::strlen(states[i]), states[i]), 0) << line;
    }
    EXPECT_NE(lines[1].find("evil?[2J??"), std::string::npos) << lines[1];

    // Others may change the folder: every backup in it is not trusted.
    fs::permissions(store.folder(), fs::perms(0777));
    const Listing open = List(store);
    EXPECT_NE(open.err.find("chmod 700 " + store.folder().string()), std::string::npos) << open.err;
    EXPECT_EQ(open.out.find("complete"), std::string::npos) << open.out;
    EXPECT_NE(open.out.find("not trusted"), std::string::npos) << open.out;

    // A file in the folder's place.
    fs::remove_all(store.folder());
    std::ofstream(store.folder()) << "x";
    const Listing blocked = List(store);
    EXPECT_EQ(blocked.status, 1);
    EXPECT_EQ(blocked.out, "");
    EXPECT_NE(blocked.err.find(store.folder().string() + " is not a folder"), std::string::npos) << blocked.err;
    fs::remove_all(root);
}

}  // namespace
}  // namespace lumvik
