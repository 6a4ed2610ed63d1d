// How fast an edit of the journal archive is committed: one field of one
// trip, and the class of 1,000 trips at once (a selection classified in the
// journal window or by `journal set`), in an archive of 4,000 trips (two
// years of driving). Each is the median of several runs, so a stray flush
// of the machine does not decide it.
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <numeric>
#include <string>
#include <vector>

#include "bench/median.h"
#include "bench/two_years.h"
#include "journal/archive/archive.h"

using namespace lumvik;
using bench::Median;
using bench::TwoYears;
using Steady = std::chrono::steady_clock;

namespace {

[[noreturn]] void Fail(const std::string& what)
{
    std::fprintf(stderr, "bench-archive-edit: %s\n", what.c_str());
    std::exit(1);
}

}  // namespace

int main()
{
    char folderName[] = "/tmp/bench-archive-edit-XXXXXX";
    if (!mkdtemp(folderName))
        Fail("no temporary folder");
    const std::filesystem::path folder = folderName;
    int status = 0;
    {
        std::string error;
        std::optional<JournalArchive> archive = JournalArchive::Open(folder / "journal.sqlite", error);
        if (!archive)
            Fail(error);
        ImportResult imported;
        if (!archive->Import(0x0123456789ABCDEFull, 1, 12, TwoYears(), imported, error) || imported.added != 4000)
            Fail("the trips were not kept: " + error);

        const auto ms = [](Steady::time_point t0) {
            return std::chrono::duration<double, std::milli>(Steady::now() - t0).count();
        };
        std::vector<double> one, thousand;
        for (int run = 0; run < 15; ++run) {
            TripEdit edit;
            edit.purpose = "Kundbesök " + std::to_string(run);
            const int64_t id[] = {1 + run * 100};
            const Steady::time_point t0 = Steady::now();
            if (!archive->Edit(id, edit, error))
                Fail(error);
            one.push_back(ms(t0));
        }
        for (int run = 0; run < 5; ++run) {
            std::vector<int64_t> ids(1000);
            std::iota(ids.begin(), ids.end(), 1 + run * 500);
            TripEdit edit;
            edit.tripClass = run % 2 ? TripClass::Private : TripClass::Business;
            const Steady::time_point t0 = Steady::now();
            if (!archive->Edit(ids, edit, error))
                Fail(error);
            thousand.push_back(ms(t0));
        }
        if (!archive->Verify(error).Intact())
            Fail("the archive does not verify after the edits");
        std::printf("edit-ms: %.2f\n", Median(one));
        std::printf("edit-1000-ms: %.1f\n", Median(thousand));
        if (Median(one) >= 20 || Median(thousand) >= 200)
            status = 1;
    }
    std::filesystem::remove_all(folder);
    return status;
}
