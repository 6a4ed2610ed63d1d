#include "app/cli/backup_listing.h"

#include <ctime>

namespace lumvik {

std::string BackupListingLine(const BackupEntry& entry)
{
    const UnitBackup& h = entry.header;
    const std::time_t t = static_cast<std::time_t>(h.createdUtc);
    std::tm local{};
    localtime_r(&t, &local);
    char when[32];
    std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &local);
    char line[160];
    std::snprintf(line, sizeof line, "%s  %016llX  %-10s  %-11s  %12llu B  ", when,
                  static_cast<unsigned long long>(h.unitId), h.operation.c_str(),
                  h.complete ? "complete" : "interrupted", static_cast<unsigned long long>(entry.fileSize));
    return line + entry.path.string();
}

int ListBackups(const BackupStore& store, std::FILE* out)
{
    const auto entries = store.List();
    if (entries.empty()) {
        std::fprintf(out, "No backups in %s\n", store.folder().c_str());
        return 0;
    }
    for (const BackupEntry& e : entries)
        std::fprintf(out, "%s\n", BackupListingLine(e).c_str());
    return 0;
}

}  // namespace lumvik
