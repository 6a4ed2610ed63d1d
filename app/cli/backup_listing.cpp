#include "app/cli/backup_listing.h"

#include <ctime>

#include "core/backup_texts.h"
#include "device/hex_text.h"

namespace lumvik {

namespace {

constexpr std::size_t kOperationColumn = 12;

// `text` padded with blanks to `width` characters (UTF-8 counted by
// character, not byte).
std::string Padded(const std::string& text, std::size_t width)
{
    std::size_t characters = 0;
    for (unsigned char c : text)
        characters += (c & 0xC0) != 0x80;
    return characters >= width ? text : text + std::string(width - characters, ' ');
}

}  // namespace

std::string BackupListingLine(const BackupEntry& entry)
{
    const UnitBackup& h = entry.header;
    // Split so that no "??-" reads as a trigraph.
    std::string when = "????" "-??" "-??" " ??:??:??";
    std::string unit(16, '?');
    std::string operation = "?";
    if (entry.headerRead) {
        const std::time_t t = static_cast<std::time_t>(h.createdUtc);
        std::tm local{};
        char text[32];
        if (localtime_r(&t, &local) && std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local))
            when = text;
        unit = UnitIdText(h.unitId);
        operation = PrintableField(h.operation, kOperationColumn);
    }
    char size[32];
    std::snprintf(size, sizeof size, "%12llu B", static_cast<unsigned long long>(entry.fileSize));
    return when + "  " + unit + "  " + Padded(operation, kOperationColumn) + "  " +
           Padded(BackupStateName(entry.state), 12) + "  " + size + "  " + PrintableField(entry.path.string());
}

int ListBackups(const BackupStore& store, std::FILE* out, std::FILE* err)
{
    if (store.BlockedByFile()) {
        std::fprintf(err, "lumvik-cli: %s is not a folder: a file stands where the backups should be kept\n",
                     PrintableField(store.folder().string()).c_str());
        return 1;
    }
    // A folder that cannot be read is not an empty one.
    if (const std::string problem = store.ReadProblem(); !problem.empty()) {
        std::fprintf(err, "lumvik-cli: %s\n", PrintableField(problem).c_str());
        return 1;
    }
    const std::string distrust = store.FolderProblem();
    if (!distrust.empty())
        std::fprintf(err, "lumvik-cli: no backup in it is used: %s\n", PrintableField(distrust).c_str());
    const auto entries = store.List();
    if (entries.empty()) {
        std::fprintf(out, "No backups in %s\n", PrintableField(store.folder().string()).c_str());
        return 0;
    }
    for (const BackupEntry& e : entries)
        std::fprintf(out, "%s\n", BackupListingLine(e).c_str());
    return 0;
}

}  // namespace lumvik
