#pragma once
// JournalWindow: the driving journal to look at, read from the unit (or the
// open service dump) with the main window's limits and whole-memory box, on
// the main window's worker thread, with progress and cancel. It never sends
// a write command of its own.
//
//  - the trips in a sortable table (TripTableModel), filtered by a range of
//    start dates and "only trips with findings";
//  - the selected trips on a map over the table's other trips (TripMapView;
//    with none selected, the table's trips fitted), a click on a track
//    selecting its row, and the speed profile (SpeedProfileView) of the
//    current row, or of the topmost selected one;
//  - a summary of the trips shown: count, distance, first and last date and
//    the totals per month;
//  - the repair preview: the repair's checks run on the journal read, the
//    rows and points a repair would drop marked, and how many records it
//    would keep; "Repair now…" asks, then runs the real repair of the main
//    window (with its backup) and reads the journal again;
//  - "Print journal…": exactly the trips the table shows, in its order and
//    with its marks, as an A4 PDF (and to a printer where there is one), on
//    the worker thread with progress and cancel; a journal of more than 50
//    pages asks first, and a date field that cannot be read blocks it.
//
//  - the journal archive: the trips of the unit read (or of a unit chosen
//    from the archive's list, with no unit needed) as the archive keeps
//    them, those the unit no longer holds marked "only in the archive";
//    the current row's month sealed, and values changed after a seal
//    marked with their original value. A damaged or refused archive: the
//    read alone, and the status line says why;
//  - what the archive keeps of each trip (class, purpose, contact, driver,
//    note) in columns of their own, edited in place for every selected
//    trip at once, Ctrl+Z undoing the window's last edit, and filtered by
//    class or a missing purpose (TripFieldEditing); the ends labelled by
//    the named place they lie in;
//  - the logbook: named places drawn on the map and added there with a
//    right-click, the list of places, the chosen unit's vehicle and
//    odometer readings, and the year's figures with the year report
//    (the "Logbook" button's menu).
//
// The window follows its source: when the main window opens or closes a
// service dump, or changes the unit (repair, erase, restore, undo), the
// journal shown is dropped with a line that says why and, while the window
// is open, read again. It opens centred on the main window with the size
// and splitter positions it was last left with. F5 reads again, Ctrl+P
// prints, Ctrl+W closes.

#include <QLocale>
#include <QPointer>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "core/catalogue.h"
#include "core/operation_context.h"
#include "journal/date_range.h"
#include "triplog/operations.h"
#include "journal/logbook/logbook.h"
#include "journal/view/trip_table_model.h"

class QAction;
class QCheckBox;
class QComboBox;
class QItemSelection;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSplitter;
class QTableView;
class QTimer;
class QToolButton;

namespace lumvik {

struct ArchiveLoad;
struct ArchivedUnit;
class CutCellTips;
class JournalArchive;
class DateFields;
struct LogbookAccess;
class OdometerDialog;
class PlaceDialog;
class PlacesDialog;
class VehicleDialog;
class YearPanel;
class SpeedProfileView;
class TripMapView;
class TripFieldEditing;

// What the journal window uses of the main window.
struct JournalHost {
    // Runs an operation on the worker thread; false while another one runs.
    std::function<bool(std::function<Outcome(const OperationContext&)>)> run;
    // Asks the running operation to stop.
    std::function<void()> cancel;
    // The whole-memory box as it stands, and the limits as the fields hold
    // them when the checks begin.
    std::function<RepairOptions()> options;
    // Whether a service dump is open (nothing may be written).
    std::function<bool()> dumpOpen;
    // Starts the real repair as the repair button does; false when it could
    // not start (another operation runs).
    std::function<bool()> repair;
    // The report's file; empty: the save dialog.
    std::function<QString()> chooseReportFile;
    // Answers the question before a repair; empty: a message box.
    std::function<bool(const QString&)> confirm;
};

class JournalWindow : public QWidget {
    Q_OBJECT
public:
    JournalWindow(const Catalogue& catalogue, QLocale locale, JournalHost host, QWidget* parent = nullptr);
    ~JournalWindow() override;

    // Reads the journal again (ignored while an operation runs).
    void Read();
    // Runs the repair's checks with the limits now and marks what a repair
    // would drop.
    void Preview();
    // Asks, then repairs the unit and reads the journal again.
    void RepairNow();
    // Shows the archive's trips of `unit` (none: the one chosen in the list,
    // else the first), beside the unit's read when it is of that unit. A
    // damaged or refused archive: the read alone, and the line says why.
    void ShowArchive(std::optional<uint64_t> unit = std::nullopt);
    // Reads the archive's trips and places of the unit shown again (after
    // places changed): the labels follow, the selection and sort stay.
    void ReloadArchive();
    // Seals the month of the current row's trip for the unit shown.
    void SealMonth();
    // Another archive than LUMVIK_JOURNAL's (or the default), before the window opens.
    void SetArchivePath(std::filesystem::path path) { archivePath_ = std::move(path); }
    // The archive's trip ID of a trip of the journal shown; 0: none.
    int64_t ArchiveIdOf(uint32_t trip) const;
    // Writes the report of the trips shown to a PDF file (and a printer).
    void Print();
    // A report longer than this asks before it is made.
    static constexpr int kPagesWithoutAsking = 50;

    // The logbook: a place added at a spot of the map (its dialog opened),
    // the list of places, the unit's vehicle and odometer readings, and the
    // year's figures with the year report. After a change the archive is
    // shown again, so the trips' labels follow.
    PlaceDialog* AddPlaceAt(GeoPoint at);
    PlacesDialog* OpenPlaces();
    VehicleDialog* OpenVehicle();
    OdometerDialog* OpenOdometer();
    YearPanel* OpenYearFigures();

    // The main window's operation has ended.
    void OperationEnded();
    // Shows a journal read and checked with `limits`, the first trip selected.
    // `rows`: the journal's table rows when made already (TripTableModel::SetJournal).
    void ShowJournal(std::shared_ptr<const Journal> journal, std::shared_ptr<const RepairPreview> checks,
                     const RepairLimits& limits, std::vector<TripRow> rows = {});
    // Shows the verdicts of a preview run with `limits`: what a repair would drop marked.
    void ShowPreview(std::shared_ptr<const RepairPreview> checks, const RepairLimits& limits);
    // What the journal was read from has changed (`why` says how): the
    // journal shown is dropped and, while the window is open, read again.
    void SourceChanged(Msg why);
    // The local days of the journal's first and last trip; the whole range
    // when no journal is shown.
    DateRange JournalDays() const;

    TripTableModel& model() { return *model_; }
    TripMapView& map() { return *map_; }
    SpeedProfileView& profile() { return *profile_; }
    QTableView& table() { return *table_; }
    CutCellTips& cellTips() { return *cellTips_; }
    DateFields& dates() { return *dates_; }
    TripFieldEditing& editing() { return *editing_; }
    // The line under the table: the preview's result, or a failed read.
    QString StatusText() const;
    bool Busy() const { return job_ != nullptr; }

signals:
    // A read or a preview has been shown.
    void JournalShown();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void MakeViews();
    void MakeControls();
    void LayOut();
    struct Job;
    void Start(std::shared_ptr<Job> job, std::function<Outcome(const OperationContext&, Job&)> work);
    // Reads the journal; `marks` shown: the preview's marks and line after it.
    void ReadJournal(PreviewMarks marks);
    void ShowReadFailure(const Job& job);
    void DropRead();
    // The units of the archive in the list, `unit` chosen when it is there.
    void FillUnits(const std::vector<ArchivedUnit>& units, std::optional<uint64_t> chosen);
    // What LoadArchiveView read, shown.
    void ShowArchiveLoad(ArchiveLoad load);
    void SetUpKeys();
    void RestoreSettings();
    void SaveSettings() const;
    // A count as the window writes counts: grouped from 1,000 on.
    QString Count(std::size_t value) const;
    void ApplyFilter();
    void SelectionChanged();
    void CollectTableTrips();
    std::vector<uint32_t> SelectedTrips() const;
    void UpdateProfile();
    void SelectTrip(uint32_t trip);
    QString DescribeTrip(uint32_t trip) const;
    void UpdateSummary();
    void UpdateControls();
    // Asks whether to print all `pages`; no: narrow the filter first.
    bool PrintAllPages(int pages, std::size_t trips);
    QString Text(Msg msg) const;
    LogbookAccess Access() const;
    // The archive's places onto the map (ShowArchive puts them there too).
    void LoadPlaces();
    void LogbookChanged();

    const Catalogue& catalogue_;
    QLocale locale_;
    JournalHost host_;
    std::shared_ptr<const Journal> journal_;
    std::shared_ptr<const RepairPreview> checks_;
    // The records as the unit gave them, for the preview's count.
    std::shared_ptr<const std::vector<TripRecord>> asRead_;
    std::shared_ptr<Job> job_;
    bool repairing_ = false;  // the main window's repair runs; read when it ends
    PreviewMarks marks_ = PreviewMarks::Hidden;
    RepairLimits limits_;  // the limits the verdicts were made with
    QString unitId_;       // as the last read found it
    // The unit's own read, which the preview and the repair are of; the
    // table may show it with the archive's trips added.
    std::shared_ptr<const Journal> readJournal_;
    std::shared_ptr<const RepairPreview> readChecks_;
    std::vector<TripRow> readRows_;  // the read's table rows from its job; taken by the first show
    std::optional<uint64_t> readUnit_;
    std::filesystem::path archivePath_;
    std::vector<int64_t> archiveIds_;  // per trip of journal_
    bool archiveShown_ = false;
    bool placed_ = false;  // centred on the main window once

    TripTableModel* model_ = nullptr;
    QTableView* table_ = nullptr;
    TripMapView* map_ = nullptr;
    QAction* fitSelection_ = nullptr;
    QAction* fitAll_ = nullptr;
    std::vector<uint32_t> tableTrips_;  // the table's trips in log order
    bool keepMapView_ = false;          // a selection made on the map does not move it
    SpeedProfileView* profile_ = nullptr;
    QPlainTextEdit* summary_ = nullptr;
    CutCellTips* cellTips_ = nullptr;
    TripFieldEditing* editing_ = nullptr;
    QComboBox* classFilter_ = nullptr;
    DateFields* dates_ = nullptr;
    QSplitter* split_ = nullptr;
    QSplitter* side_ = nullptr;
    QCheckBox* onlyFindings_ = nullptr;
    QComboBox* unitBox_ = nullptr;
    QPushButton* sealButton_ = nullptr;
    QToolButton* logbookButton_ = nullptr;
    QAction* addPlace_ = nullptr;
    QPointer<YearPanel> yearPanel_;
    QPushButton* readButton_ = nullptr;
    QPushButton* previewButton_ = nullptr;
    QPushButton* repairButton_ = nullptr;
    QPushButton* printButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* status_ = nullptr;
    QTimer* progressTimer_ = nullptr;
};

}  // namespace lumvik
