// How fast the journal window commits an edit of what the archive keeps
// about a trip, through the window's own path (the selection, the archive's
// Edit, the model's cells): the class of 1,000 selected trips, goal under
// 200 ms, and one field of one trip, goal under 20 ms, in an archive of
// 4,000 trips (two years of driving). Each the median of several runs.
// Printed as "window-edit-1000-ms: N" and "window-edit-ms: N".
#include <stdlib.h>

#include <QApplication>
#include <QItemSelectionModel>
#include <QTableView>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/window/journal_window.h"
#include "app/window/trip_field_editing.h"
#include "bench/median.h"
#include "bench/two_years.h"
#include "journal/archive/archive.h"
#include "journal/archive/archive_location.h"

using namespace lumvik;
using bench::Median;
using bench::TwoYears;
using Steady = std::chrono::steady_clock;

namespace {

[[noreturn]] void Fail(const std::string& what)
{
    std::fprintf(stderr, "bench-window-edit: %s\n", what.c_str());
    std::exit(1);
}

double Ms(Steady::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Steady::now() - t0).count();
}

int Run()
{
    {
        std::string error;
        std::optional<JournalArchive> archive = JournalArchive::Open(ArchivePathFromEnvironment(), error);
        ImportResult imported;
        if (!archive || !archive->Import(0x0123456789ABCDEFull, 1, 12, TwoYears(), imported, error) ||
            imported.added != 4000)
            Fail("the trips were not kept: " + error);
    }
    const Catalogue catalogue(Language::Swedish);
    JournalWindow window(catalogue, QLocale(QLocale::Swedish, QLocale::Sweden), JournalHost{});
    window.resize(1180, 760);
    window.show();
    QApplication::processEvents();
    TripTableModel& model = window.model();
    if (model.rowCount() != 4000)
        Fail("the window shows " + std::to_string(model.rowCount()) + " trips, not the archive's 4,000");
    QItemSelectionModel& selection = *window.table().selectionModel();
    const auto select = [&](int first, int count) {
        selection.select(QItemSelection(model.index(first, 0), model.index(first + count - 1, TripTableModel::ColumnCount - 1)),
                         QItemSelectionModel::ClearAndSelect);
    };
    // Each run changes every trip it edits: an edit of values already there writes nothing.
    std::vector<double> thousand, one;
    for (int run = 0; run < 5; ++run) {
        select(run * 500, 1000);
        const NoteValue value{run % 2 ? TripClass::Private : TripClass::Business, {}};
        const Steady::time_point t0 = Steady::now();
        if (!window.editing().Apply(model.index(run * 500 + 10, TripTableModel::Class), NoteField::Class, value))
            Fail("the class was not set: " + window.StatusText().toStdString());
        QApplication::processEvents();
        thousand.push_back(Ms(t0));
    }
    for (int run = 0; run < 15; ++run) {
        select(run * 100, 1);
        const NoteValue value{TripClass::Unset, QStringLiteral("Kundbesök %1").arg(run)};
        const Steady::time_point t0 = Steady::now();
        if (!window.editing().Apply(model.index(run * 100, TripTableModel::Purpose), NoteField::Purpose, value))
            Fail("the purpose was not set: " + window.StatusText().toStdString());
        QApplication::processEvents();
        one.push_back(Ms(t0));
    }
    std::string error;
    std::optional<JournalArchive> archive = JournalArchive::Open(ArchivePathFromEnvironment(), error);
    if (!archive || !archive->Verify(error).Intact())
        Fail("the archive does not verify after the edits");
    std::printf("window-edit-1000-ms: %.1f\n", Median(thousand));
    std::printf("window-edit-ms: %.2f\n", Median(one));
    return Median(thousand) >= 200 || Median(one) >= 20 ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The window's archive in a data folder of the run's own, not the user's.
    char folder[] = "/tmp/bench-window-edit-XXXXXX";
    if (!::mkdtemp(folder))
        Fail("no temporary folder");
    setenv("XDG_DATA_HOME", folder, 1);
    int status = 0;
    {
        QApplication app(argc, argv);
        status = Run();
    }
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return status;
}
