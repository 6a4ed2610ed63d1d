#pragma once
// A folder of the test's own under GoogleTest's temporary folder, removed
// with everything in it (also what a test made unreadable), and the two
// ways the file tests read and write whole files.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

namespace lumvik::test {

struct TempFolder {
    explicit TempFolder(const char* name = "lumvik-test")
    {
        std::string templ = (std::filesystem::path(::testing::TempDir()) / (std::string(name) + "-XXXXXX")).string();
        path = ::mkdtemp(templ.data()) ? templ : std::string();
    }
    ~TempFolder()
    {
        std::error_code ec;
        std::filesystem::permissions(path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The names in `under`, sorted.
    static std::vector<std::string> Names(const std::filesystem::path& under)
    {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(under))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    std::filesystem::path path;
};

inline std::string ReadWhole(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteWhole(const std::filesystem::path& file, const std::string& text)
{
    std::ofstream(file, std::ios::binary) << text;
}

}  // namespace lumvik::test
