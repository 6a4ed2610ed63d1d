#pragma once
// The file of `export --output FILE`: written as a temporary file beside
// FILE and renamed over it only once the export has ended well, so that a
// missing unit, a refused read or Ctrl-C leaves the previous FILE as it was
// and no half file behind. A FILE that is a device or a pipe is written
// into directly, and stays what it is.

#include <filesystem>
#include <fstream>
#include <string>

namespace lumvik {

class ExportFile {
public:
    ExportFile() = default;
    ~ExportFile();  // removes the temporary file unless committed
    ExportFile(const ExportFile&) = delete;
    ExportFile& operator=(const ExportFile&) = delete;

    // Makes the temporary file; false with the system's reason in `error`
    // when FILE cannot be written (its folder, or FILE itself).
    bool Open(const std::filesystem::path& target, std::string& error);
    std::ostream& stream() { return stream_; }
    // Flushes, and puts the temporary file in FILE's place (a device or a
    // pipe was written into directly).
    bool Commit(std::string& error);

private:
    std::filesystem::path target_;
    std::filesystem::path temporary_;
    std::ofstream stream_;
};

}  // namespace lumvik
