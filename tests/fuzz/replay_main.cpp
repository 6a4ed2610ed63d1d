// Runs a fuzz target over files and folders of inputs, without the fuzzer:
// keeps every target building with the ordinary compiler and replays the
// seed corpus and every past finding as a regression test.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace fs = std::filesystem;

static void RunFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
}

// A folder of findings carries a note on how inputs get there; it is not an
// input.
static bool IsNote(const fs::path& p)
{
    return p.filename() == "README.md";
}

int main(int argc, char** argv)
{
    int files = 0;
    for (int i = 1; i < argc; ++i) {
        fs::path p(argv[i]);
        if (fs::is_directory(p)) {
            for (const auto& e : fs::recursive_directory_iterator(p)) {
                if (e.is_regular_file() && !IsNote(e.path())) {
                    RunFile(e.path());
                    ++files;
                }
            }
        } else if (fs::is_regular_file(p)) {
            RunFile(p);
            ++files;
        } else {
            // A misspelt folder would otherwise replay nothing and pass.
            std::fprintf(stderr, "no such input or folder: %s\n", argv[i]);
            return 1;
        }
    }
    std::printf("replayed %d inputs\n", files);
    return files > 0 ? 0 : 1;
}
