#include "app/window/journal_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSettings>
#include <QShortcut>
#include <QSplitter>
#include <QTableView>
#include <QToolButton>
#include <QAction>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <atomic>
#include <utility>

#include "app/window/cut_cell_tips.h"
#include "app/window/date_fields.h"
#include "app/window/journal_archive_view.h"
#include "app/window/logbook_access.h"
#include "app/window/odometer_dialog.h"
#include "app/window/place_dialog.h"
#include "app/window/places_dialog.h"
#include "app/window/vehicle_dialog.h"
#include "app/window/year_panel.h"
#include "app/window/speed_profile_view.h"
#include "app/window/trip_field_editing.h"
#include "app/window/trip_map_view.h"
#include "app/window/window_mnemonics.h"
#include "core/locale_format.h"
#include "device/hex_text.h"
#include "journal/archive/archive.h"
#include "journal/archive/archive_location.h"
#include "journal/view/journal_report.h"
#include "journal/journal_summary.h"
#include "journal/repair_preview.h"
#include "triplog/unit_read.h"

namespace lumvik {

// One read, preview or report on the worker thread and what it brings back;
// the window's thread looks at the results only after the operation ended.
struct JournalWindow::Job {
    enum Kind { Read, Preview, Report } kind = Read;
    RepairOptions options;  // with the limits asked for when the checks begin
    PreviewMarks marksAfter = PreviewMarks::Hidden;  // a read: show the preview after it
    std::atomic<int64_t> maximum{0}, position{0};
    std::atomic<int> phase{static_cast<int>(ProgressPhase::Reading)};
    bool ok = false;
    Reason reason = Reason::None;
    std::shared_ptr<Journal> journal;
    std::shared_ptr<const std::vector<TripRecord>> asRead;
    std::shared_ptr<RepairPreview> checks;
    RepairLimits limits;  // the limits the checks ran with
    QString unitId;
    std::optional<uint64_t> unitNumber;
    // The archive's trips of the unit read, beside the read: read and merged
    // by the job, not on the window's thread.
    std::filesystem::path archivePath;
    std::optional<ArchiveLoad> archive;
    std::vector<TripRow> rows;  // the read's table rows when it is shown alone
    QString reportPath;  // the PDF a report job writes
    QString error;
    bool stopped = false;  // a report stopped before it was whole
};

namespace {

// The main window's report with the progress also kept for the journal
// window's own bar.
class ProgressKeepingUi : public OperationUi {
public:
    ProgressKeepingUi(OperationUi& inner, std::atomic<int64_t>& maximum, std::atomic<int64_t>& position,
                      std::atomic<int>& phase)
        : inner_(inner), maximum_(maximum), position_(position), phase_(phase)
    {
    }
    void ClearLog() override { inner_.ClearLog(); }
    void AddLine(const QString& line) override { inner_.AddLine(line); }
    bool AskYesNo(const QString& text, QuestionKind kind, bool defaultYes) override
    {
        return inner_.AskYesNo(text, kind, defaultYes);
    }
    void ShowError(const QString& text) override { inner_.ShowError(text); }
    void WritePhaseChanged(bool writing) override { inner_.WritePhaseChanged(writing); }
    bool OfferUndo(const QString& text) override { return inner_.OfferUndo(text); }
    bool OffersUndoButton() const override { return inner_.OffersUndoButton(); }
    void SetProgressMaximum(int64_t maximum) override
    {
        maximum_ = maximum;
        inner_.SetProgressMaximum(maximum);
    }
    void SetProgressPosition(int64_t position) override
    {
        position_ = position;
        inner_.SetProgressPosition(position);
    }
    void SetProgressPhase(ProgressPhase phase) override
    {
        phase_ = static_cast<int>(phase);
        inner_.SetProgressPhase(phase);
    }

private:
    OperationUi& inner_;
    std::atomic<int64_t>& maximum_;
    std::atomic<int64_t>& position_;
    std::atomic<int>& phase_;
};

Msg PhaseText(ProgressPhase phase)
{
    return phase == ProgressPhase::Building ? Msg::ProgressBuildingJournal : Msg::ProgressReading;
}

// Where the window's size and splitters are kept between runs.
const QString kSizeKey = QStringLiteral("journalWindow/size");
const QString kTableSplitKey = QStringLiteral("journalWindow/tableSplit");
const QString kSideSplitKey = QStringLiteral("journalWindow/sideSplit");

RepairLimits LimitsOf(const RepairOptions& o)
{
    return o.limits;
}

}  // namespace

JournalWindow::JournalWindow(const Catalogue& catalogue, QLocale locale, JournalHost host, QWidget* parent)
    : QWidget(parent, Qt::Window), catalogue_(catalogue), locale_(std::move(locale)), host_(std::move(host)),
      archivePath_(ArchivePathFromEnvironment())
{
    setObjectName(QStringLiteral("journalWindow"));
    setWindowTitle(Text(Msg::ReportTitle));
    resize(1180, 760);

    MakeViews();
    MakeControls();
    LayOut();

    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this, &JournalWindow::SelectionChanged);
    connect(table_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &JournalWindow::UpdateProfile);
    connect(model_, &QAbstractItemModel::modelReset, this, &JournalWindow::UpdateSummary);
    connect(model_, &QAbstractItemModel::modelReset, this, &JournalWindow::CollectTableTrips);
    connect(map_, &TripMapView::TripClicked, this, &JournalWindow::SelectTrip);
    SetUpKeys();
    RestoreSettings();

    progressTimer_ = new QTimer(this);
    progressTimer_->setInterval(50);
    connect(progressTimer_, &QTimer::timeout, this, [this] {
        if (!job_)
            return;
        progress_->setMaximum(static_cast<int>(std::min<int64_t>(job_->maximum, INT32_MAX)));
        progress_->setValue(static_cast<int>(std::min<int64_t>(job_->position, INT32_MAX)));
        progress_->setFormat(Text(PhaseText(static_cast<ProgressPhase>(job_->phase.load()))));
    });
    UpdateControls();
}

JournalWindow::~JournalWindow() = default;

// The trip table, the map, the speed profile and the summary.
void JournalWindow::MakeViews()
{
    model_ = new TripTableModel(catalogue_, locale_, this);
    table_ = new QTableView(this);
    table_->setObjectName(QStringLiteral("tripTable"));
    table_->setModel(model_);
    table_->setSortingEnabled(true);
    table_->sortByColumn(TripTableModel::Number, Qt::AscendingOrder);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 6);
    table_->horizontalHeader()->setStretchLastSection(true);
    // The header paints each column as selected or not, asking the selection
    // of every row for each: with a full log's trips selected, most of a
    // second per paint. Its own selection, always empty, answers at once.
    table_->horizontalHeader()->setSelectionModel(new QItemSelectionModel(model_, table_));
    // Widths from the font, not from the rows: a journal may have 200,000.
    const int digit = table_->fontMetrics().horizontalAdvance(QLatin1Char('0'));
    const int widths[] = {6, 11, 9, 9, 8, 9, 9, 9, 6};
    for (int column = 0; column < TripTableModel::Check; ++column)
        table_->setColumnWidth(column, std::max(widths[column] * digit + 12,
                                                table_->fontMetrics().horizontalAdvance(
                                                    model_->headerData(column, Qt::Horizontal).toString()) + 24));
    table_->setWordWrap(false);
    cellTips_ = new CutCellTips(table_);
    table_->setItemDelegate(cellTips_);
    // What the archive keeps of a trip is edited in its cells, through the archive.
    editing_ = new TripFieldEditing(
        catalogue_, *table_, *model_, [this] { return archivePath_; },
        [this](const QString& line) { status_->setText(line); }, this);
    auto* fieldEditors = new TripFieldDelegate(catalogue_, *editing_, table_);
    for (const int column : TripTableModel::kNoteColumns)
        table_->setItemDelegateForColumn(column, fieldEditors);
    table_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::AnyKeyPressed);
    addAction(editing_->undoAction());
    table_->addAction(editing_->undoAction());
    table_->setContextMenuPolicy(Qt::ActionsContextMenu);

    map_ = new TripMapView(this);
    map_->SetLocale(locale_);
    map_->SetDescriber([this](uint32_t trip) { return DescribeTrip(trip); });
    fitSelection_ = new QAction(Text(Msg::JournalFitSelection), this);
    fitSelection_->setObjectName(QStringLiteral("fitSelectionAction"));
    connect(fitSelection_, &QAction::triggered, map_, &TripMapView::FitToSelection);
    fitAll_ = new QAction(Text(Msg::JournalFitAll), this);
    fitAll_->setObjectName(QStringLiteral("fitAllAction"));
    connect(fitAll_, &QAction::triggered, map_, &TripMapView::FitToAll);
    addPlace_ = new QAction(Text(Msg::MapAddPlaceHere), this);
    addPlace_->setObjectName(QStringLiteral("addPlaceAction"));
    connect(addPlace_, &QAction::triggered, this, [this] { AddPlaceAt(map_->MenuPosition()); });
    auto* separator = new QAction(this);
    separator->setSeparator(true);
    map_->addActions({fitSelection_, fitAll_, separator, addPlace_});
    map_->setContextMenuPolicy(Qt::ActionsContextMenu);
    profile_ = new SpeedProfileView(this);
    profile_->SetTexts(Text(Msg::JournalSpeedProfile), Text(Msg::JournalNoTripSelected),
                       {Text(Msg::ProfileMinutes), Text(Msg::ProfileHours), Text(Msg::ProfileDays)});
    profile_->SetLocale(locale_);
    summary_ = new QPlainTextEdit(this);
    summary_->setObjectName(QStringLiteral("journalSummary"));
    summary_->setReadOnly(true);
    summary_->setMaximumHeight(110);
}

// The date filter, the buttons, the progress bar and the status line.
void JournalWindow::MakeControls()
{
    dates_ = new DateFields(catalogue_, locale_, this);
    connect(dates_, &DateFields::Changed, this, &JournalWindow::ApplyFilter);
    onlyFindings_ = new QCheckBox(Text(Msg::JournalOnlyFindings), this);
    onlyFindings_->setObjectName(QStringLiteral("onlyFindings"));
    connect(onlyFindings_, &QCheckBox::toggled, this, &JournalWindow::ApplyFilter);
    classFilter_ = MakeClassFilterBox(catalogue_, this);
    connect(classFilter_, &QComboBox::currentIndexChanged, this, &JournalWindow::ApplyFilter);

    const auto button = [this](Msg text, const char* name, void (JournalWindow::*slot)()) {
        auto* b = new QPushButton(Text(text), this);
        b->setObjectName(QString::fromLatin1(name));
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    unitBox_ = new QComboBox(this);
    unitBox_->setObjectName(QStringLiteral("archiveUnits"));
    unitBox_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    connect(unitBox_, &QComboBox::activated, this, [this] { ShowArchive(); });
    sealButton_ = button(Msg::JournalSealMonth, "sealButton", &JournalWindow::SealMonth);
    // The logbook's dialogs, for the unit chosen in the list.
    logbookButton_ = new QToolButton(this);
    logbookButton_->setObjectName(QStringLiteral("logbookButton"));
    logbookButton_->setText(Text(Msg::LogbookMenu));
    logbookButton_->setPopupMode(QToolButton::InstantPopup);
    logbookButton_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto* logbookMenu = new QMenu(logbookButton_);
    const auto entry = [&](Msg text, const char* name, auto open) {
        QAction* action = logbookMenu->addAction(Text(text), this, [this, open] { (this->*open)(); });
        action->setObjectName(QString::fromLatin1(name));
    };
    entry(Msg::PlacesMenu, "placesAction", &JournalWindow::OpenPlaces);
    entry(Msg::VehicleMenu, "vehicleAction", &JournalWindow::OpenVehicle);
    entry(Msg::OdometerMenu, "odometerAction", &JournalWindow::OpenOdometer);
    entry(Msg::YearMenu, "yearFiguresAction", &JournalWindow::OpenYearFigures);
    logbookButton_->setMenu(logbookMenu);
    connect(unitBox_, &QComboBox::currentIndexChanged, this, [this] {
        if (yearPanel_)
            yearPanel_->SetAccess(Access());
    });
    readButton_ = button(Msg::JournalReadAgain, "readButton", &JournalWindow::Read);
    previewButton_ = button(Msg::JournalPreviewRepair, "previewButton", &JournalWindow::Preview);
    repairButton_ = button(Msg::JournalRepairNow, "repairNowButton", &JournalWindow::RepairNow);
    printButton_ = button(Msg::JournalPrint, "printButton", &JournalWindow::Print);
    cancelButton_ = new QPushButton(Text(Msg::JournalCancel), this);
    cancelButton_->setObjectName(QStringLiteral("cancelButton"));
    connect(cancelButton_, &QPushButton::clicked, this, [this] {
        if (host_.cancel)
            host_.cancel();
    });
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("journalProgress"));
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("journalStatus"));
    status_->setWordWrap(true);

    // Alt + a letter for each button, in either language.
    const QList<QAbstractButton*> buttons{readButton_, previewButton_, repairButton_, printButton_,
                                          sealButton_, cancelButton_, onlyFindings_, dates_->quickRanges(),
                                          logbookButton_};
    // The map's two fitting actions show as buttons over the map too.
    const QList<QAction*> actions{fitSelection_, fitAll_};
    QStringList texts;
    for (QAbstractButton* b : buttons)
        texts << b->text();
    for (QAction* a : actions)
        texts << a->text();
    const QStringList marked = WithMnemonics(texts);
    for (qsizetype i = 0; i < buttons.size(); ++i)
        buttons[i]->setText(marked[i]);
    for (qsizetype i = 0; i < actions.size(); ++i)
        actions[i]->setText(marked[buttons.size() + i]);
}

void JournalWindow::SetUpKeys()
{
    const struct {
        QKeySequence keys;
        const char* name;
        std::function<void()> run;
    } keys[] = {
        {QKeySequence(Qt::Key_F5), "readShortcut", [this] { if (readButton_->isEnabled()) Read(); }},
        {QKeySequence(Qt::CTRL | Qt::Key_P), "printShortcut", [this] { if (printButton_->isEnabled()) Print(); }},
        {QKeySequence(Qt::CTRL | Qt::Key_W), "closeShortcut", [this] { close(); }},
    };
    for (const auto& k : keys) {
        auto* shortcut = new QShortcut(k.keys, this);
        shortcut->setObjectName(QString::fromLatin1(k.name));
        connect(shortcut, &QShortcut::activated, this, k.run);
    }
}

void JournalWindow::RestoreSettings()
{
    const QSettings settings;
    if (const QSize size = settings.value(kSizeKey).toSize(); size.isValid())
        resize(size);
    split_->restoreState(settings.value(kTableSplitKey).toByteArray());
    side_->restoreState(settings.value(kSideSplitKey).toByteArray());
}

void JournalWindow::SaveSettings() const
{
    QSettings settings;
    settings.setValue(kSizeKey, size());
    settings.setValue(kTableSplitKey, split_->saveState());
    settings.setValue(kSideSplitKey, side_->saveState());
}

void JournalWindow::showEvent(QShowEvent* event)
{
    // The first time: centred on the main window, on its screen.
    if (!placed_ && parentWidget()) {
        placed_ = true;
        QRect frame = frameGeometry();
        frame.moveCenter(parentWidget()->window()->frameGeometry().center());
        if (const QScreen* screen = parentWidget()->screen()) {
            const QRect room = screen->availableGeometry();
            frame.moveLeft(std::clamp(frame.left(), room.left(), std::max(room.left(), room.right() - frame.width())));
            frame.moveTop(std::clamp(frame.top(), room.top(), std::max(room.top(), room.bottom() - frame.height())));
        }
        move(frame.topLeft());
    }
    // Opening needs no unit: the archive's trips until a read brings the
    // unit's (and with either, the places).
    if (!journal_ && !job_)
        ShowArchive();
    QWidget::showEvent(event);
}

void JournalWindow::hideEvent(QHideEvent* event)
{
    SaveSettings();
    QWidget::hideEvent(event);
}

QString JournalWindow::Count(std::size_t value) const
{
    return FormatGroupedCount(locale_, static_cast<int64_t>(value));
}

// The filter row over the table beside the map, profile and summary, and
// the progress row and status line below.
void JournalWindow::LayOut()
{
    // Two rows: where the trips come from and what can be done with them,
    // then which of them the table shows. One row cut the unit's number
    // short at the window's usual width.
    auto* source = new QHBoxLayout;
    auto* unitLabel = new QLabel(Text(Msg::JournalArchiveUnit), this);
    unitLabel->setBuddy(unitBox_);
    source->addWidget(unitLabel);
    source->addWidget(unitBox_);
    source->addWidget(logbookButton_);
    source->addWidget(sealButton_);
    source->addStretch(1);
    source->addWidget(readButton_);
    source->addWidget(previewButton_);
    source->addWidget(repairButton_);
    source->addWidget(printButton_);

    auto* filters = new QHBoxLayout;
    filters->addWidget(new QLabel(Text(Msg::JournalFrom), this));
    filters->addWidget(dates_->from());
    filters->addWidget(new QLabel(Text(Msg::JournalTo), this));
    filters->addWidget(dates_->to());
    filters->addWidget(dates_->quickRanges());
    filters->addWidget(onlyFindings_);
    auto* classLabel = new QLabel(Text(Msg::JournalClassFilterLabel), this);
    classLabel->setBuddy(classFilter_);
    filters->addWidget(classLabel);
    filters->addWidget(classFilter_);
    filters->addStretch(1);

    // The map with its two fitting buttons over it.
    auto* mapPanel = new QWidget(this);
    auto* mapButtons = new QHBoxLayout;
    for (QAction* action : {fitSelection_, fitAll_}) {
        auto* button = new QToolButton(mapPanel);
        button->setDefaultAction(action);
        // A tool button shows the action's icon text, which drops the mnemonic.
        button->setText(action->text());
        mapButtons->addWidget(button);
    }
    mapButtons->addStretch(1);
    auto* mapLayout = new QVBoxLayout(mapPanel);
    mapLayout->setContentsMargins(0, 0, 0, 0);
    mapLayout->addLayout(mapButtons);
    mapLayout->addWidget(map_, 1);
    auto* right = new QSplitter(Qt::Vertical, this);
    right->setObjectName(QStringLiteral("sideSplitter"));
    side_ = right;
    right->addWidget(mapPanel);
    right->addWidget(profile_);
    right->addWidget(summary_);
    right->setStretchFactor(0, 3);
    right->setStretchFactor(1, 1);
    auto* split = new QSplitter(Qt::Horizontal, this);
    split->setObjectName(QStringLiteral("tableSplitter"));
    split_ = split;
    split->addWidget(table_);
    split->addWidget(right);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    split->setSizes({860, 380});

    auto* progressRow = new QHBoxLayout;
    progressRow->addWidget(progress_, 1);
    progressRow->addWidget(cancelButton_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(source);
    layout->addLayout(filters);
    layout->addWidget(dates_->problem());
    layout->addWidget(split, 1);
    layout->addLayout(progressRow);
    layout->addWidget(status_);
}

QString JournalWindow::Text(Msg msg) const
{
    return catalogue_.Text(msg);
}

LogbookAccess JournalWindow::Access() const
{
    LogbookAccess access;
    access.catalogue = &catalogue_;
    access.locale = locale_;
    access.archive = archivePath_;
    if (unitBox_->currentIndex() >= 0)
        access.unit = unitBox_->currentData().toULongLong();
    access.confirm = host_.confirm;
    return access;
}

void JournalWindow::LoadPlaces()
{
    std::string error;
    std::optional<JournalArchive> archive = JournalArchive::Open(archivePath_, error);
    std::vector<Place> places;
    if (archive)
        places = archive->Places(error);
    map_->SetPlaces(std::move(places));  // an archive's problem is on the status line already
}

void JournalWindow::LogbookChanged()
{
    // The map's places at once, also while a read runs (the archive is shown
    // again only when it has ended); then the labels and classes the change
    // gave, with the view, sort and selection kept.
    LoadPlaces();
    ReloadArchive();
    if (yearPanel_)
        yearPanel_->SetAccess(Access());
}

PlaceDialog* JournalWindow::AddPlaceAt(GeoPoint at)
{
    Place place;
    place.position = at;
    auto* dialog = new PlaceDialog(Access(), place, QString(), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &PlaceDialog::Saved, this, [this](const QString& name) {
        LogbookChanged();
        status_->setText(Text(Msg::JournalPlaceSaved).arg(name));
    });
    dialog->open();
    return dialog;
}

PlacesDialog* JournalWindow::OpenPlaces()
{
    auto* dialog = new PlacesDialog(Access(), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &PlacesDialog::Changed, this, &JournalWindow::LogbookChanged);
    dialog->open();
    return dialog;
}

VehicleDialog* JournalWindow::OpenVehicle()
{
    auto* dialog = new VehicleDialog(Access(), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &VehicleDialog::Changed, this, &JournalWindow::LogbookChanged);
    dialog->open();
    return dialog;
}

OdometerDialog* JournalWindow::OpenOdometer()
{
    auto* dialog = new OdometerDialog(Access(), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &OdometerDialog::Changed, this, &JournalWindow::LogbookChanged);
    dialog->open();
    return dialog;
}

YearPanel* JournalWindow::OpenYearFigures()
{
    if (!yearPanel_)
        yearPanel_ = new YearPanel(Access(), host_.chooseReportFile, this);
    else
        yearPanel_->SetAccess(Access());
    yearPanel_->show();
    yearPanel_->raise();
    yearPanel_->activateWindow();
    return yearPanel_;
}

QString JournalWindow::StatusText() const
{
    return status_->text();
}

void JournalWindow::Start(std::shared_ptr<Job> job, std::function<Outcome(const OperationContext&, Job&)> work)
{
    if (job_ || !host_.run)
        return;
    job->options = host_.options ? host_.options() : RepairOptions{};
    job_ = job;
    const bool started = host_.run([job, work = std::move(work)](const OperationContext& ctx) {
        ProgressKeepingUi ui(ctx.ui, job->maximum, job->position, job->phase);
        OperationContext mine{ctx.device, ui, ctx.catalogue, ctx.locale, ctx.clock};
        mine.stop = ctx.stop;
        mine.backups = nullptr;  // nothing here writes
        Outcome outcome = work(mine, *job);
        job->ok = outcome.completed();
        job->reason = outcome.reason;
        return outcome;
    });
    if (!started) {
        job_.reset();
        return;
    }
    progress_->setValue(0);
    progressTimer_->start();
    UpdateControls();
}

void JournalWindow::Read()
{
    ReadJournal(PreviewMarks::Hidden);
}

void JournalWindow::ReadJournal(PreviewMarks marks)
{
    auto job = std::make_shared<Job>();
    job->kind = Job::Read;
    job->marksAfter = marks;
    job->archivePath = archivePath_;
    Start(job, [](const OperationContext& ctx, Job& job) {
        UnitRead read;
        if (Outcome outcome = ReadUnit(ctx, {ExtentFor(job.options.wholeMemory), UnitIdQuery::Ask, AfterRead::Disconnect, &job.options.keepRead}, read);
            !outcome.completed())
            return outcome;
        if (read.unitId) {
            job.unitId = QString::fromStdString(UnitIdText(*read.unitId));
            job.unitNumber = read.unitId;
        }
        const RepairOptions limits = WithLimitsNow(job.options);
        // The journal's build, the repair's count and the archive's trips
        // beside them after the read: a phase of the bar of their own.
        ctx.ui.SetProgressPhase(ProgressPhase::Building);
        ctx.ui.SetProgressMaximum(3);
        ctx.ui.SetProgressPosition(0);
        auto asRead = std::make_shared<const std::vector<TripRecord>>(std::move(read.records));
        Journal journal = BuildJournal(*asRead, limits, ctx.clock);
        ctx.ui.SetProgressPosition(1);
        job.checks = std::make_shared<RepairPreview>(PreviewRepair(journal, *asRead, limits, ctx.catalogue, ctx.locale, ctx.clock));
        ctx.ui.SetProgressPosition(2);
        job.journal = std::make_shared<Journal>(std::move(journal));
        // The read is in the archive now (the read's keeper): the archive's
        // trips of the unit beside it.
        if (read.unitId)
            job.archive = LoadArchiveView(job.archivePath, read.unitId,
                                          {job.journal.get(), job.checks, read.unitId}, ctx.catalogue);
        // Else the read alone: its table rows made here too.
        if (!job.archive || !job.archive->chosen)
            job.rows = MakeTripRows(*job.journal, *job.checks);
        ctx.ui.SetProgressPosition(3);
        job.asRead = std::move(asRead);
        job.limits = LimitsOf(limits);
        ctx.Log(Msg::Done);
        return Outcome::Done();
    });
}

void JournalWindow::Preview()
{
    if (!readJournal_ || !asRead_)
        return;
    // The count is the repair's for the whole-memory choice as it stands:
    // another choice than the journal's needs another read.
    if (host_.options && host_.options().wholeMemory != readJournal_->wholeMemory) {
        ReadJournal(PreviewMarks::Shown);
        return;
    }
    auto job = std::make_shared<Job>();
    job->kind = Job::Preview;
    Start(job, [journal = readJournal_, asRead = asRead_](const OperationContext& ctx, Job& job) {
        const RepairOptions limits = WithLimitsNow(job.options);
        job.checks = std::make_shared<RepairPreview>(PreviewRepair(*journal, *asRead, limits, ctx.catalogue, ctx.locale, ctx.clock));
        job.limits = LimitsOf(limits);
        const RepairPreview& c = *job.checks;
        const QLocale& l = ctx.locale;
        ctx.ui.AddLine(ctx.Text(Msg::JournalPreviewResult)
                           .arg(FormatGroupedCount(l, static_cast<int64_t>(c.kept)),
                                FormatGroupedCount(l, static_cast<int64_t>(c.records)),
                                FormatGroupedCount(l, static_cast<int64_t>(c.DroppedCount())),
                                FormatGroupedCount(l, static_cast<int64_t>(c.errorCount))));
        return Outcome::Done();
    });
}

void JournalWindow::RepairNow()
{
    if (!readJournal_ || !checks_ || job_ || (host_.dumpOpen && host_.dumpOpen()) || !host_.repair)
        return;
    const QString question = Text(Msg::JournalRepairQuestion).arg(Count(checks_->kept), Count(checks_->records));
    const bool yes = host_.confirm ? host_.confirm(question)
                                   : QMessageBox::question(this, Text(Msg::JournalRepairNow), question,
                                                           QMessageBox::Yes | QMessageBox::No,
                                                           QMessageBox::No) == QMessageBox::Yes;
    if (!yes)
        return;
    repairing_ = host_.repair();
    UpdateControls();
}

void JournalWindow::Print()
{
    if (!journal_ || job_)
        return;
    // A red date field: the table does not show what the fields ask for.
    if (!dates_->Input().Accepted()) {
        status_->setText(Text(Msg::ReportBlockedByDate).arg(dates_->problem()->text()));
        return;
    }
    // Exactly the trips the table shows, in its order, marked as it marks them.
    std::vector<std::size_t> trips;
    ReportExtras extras;
    trips.reserve(model_->ShownRows().size());
    for (const uint32_t i : model_->ShownRows()) {
        const TripRow& row = model_->AllRows()[i];
        trips.push_back(row.trip);
        if (marks_ == PreviewMarks::Shown)
            extras.marks.push_back(row.verdict);
    }
    const int pages = ReportPageCount(model_->AllRows(), model_->ShownRows());
    if (pages > kPagesWithoutAsking && !PrintAllPages(pages, trips.size())) {
        dates_->from()->setFocus();
        dates_->from()->selectAll();
        return;
    }
    const QString path = host_.chooseReportFile
                             ? host_.chooseReportFile()
                             : QFileDialog::getSaveFileName(this, Text(Msg::JournalPrint), QStringLiteral("korjournal.pdf"),
                                                            Text(Msg::ReportPdfFilter));
    if (path.isEmpty())
        return;
    // Where a printer exists, the same pages go to it too, after the file.
    std::shared_ptr<QPrinter> printer;
    if (!QPrinterInfo::availablePrinterNames().isEmpty()) {
        printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
        QPrintDialog dialog(printer.get(), this);
        if (dialog.exec() != QDialog::Accepted)
            printer.reset();
    }
    ReportHeader header{unitId_, model_->Filter().dates, QDateTime::currentDateTime()};
    auto job = std::make_shared<Job>();
    job->kind = Job::Report;
    job->reportPath = path;
    Start(job, [journal = journal_, trips = std::move(trips), extras = std::move(extras), header, path,
                printer](const OperationContext& ctx, Job& job) {
        ReportExtras withProgress = extras;
        withProgress.progress = &ctx.ui;
        switch (WriteJournalReportPdf(path, *journal, trips, header, ctx.catalogue, ctx.locale, ctx.stop, job.error,
                                      withProgress)) {
        case ReportWrite::Written: break;
        case ReportWrite::Stopped:
            job.stopped = true;
            ctx.ui.AddLine(ctx.Text(Msg::ReportStopped).arg(path));
            return Outcome::Because(Reason::Interrupted);
        case ReportWrite::Failed:
            ctx.ui.AddLine(ctx.Text(Msg::ReportWriteFailed).arg(job.error));
            return Outcome::Because(Reason::OutputNotWritten, job.error.toStdString());
        }
        ctx.ui.AddLine(ctx.Text(Msg::ReportSaved).arg(path));
        if (printer)
            PaintJournalReport(*printer, *journal, trips, header, ctx.catalogue, ctx.locale, ctx.stop, withProgress);
        return Outcome::Done();
    });
}

bool JournalWindow::PrintAllPages(int pages, std::size_t trips)
{
    const QString question =
        Text(Msg::ReportPagesQuestion).arg(locale_.toString(pages), locale_.toString(static_cast<qulonglong>(trips)));
    QMessageBox box(QMessageBox::Question, Text(Msg::JournalPrint), question, QMessageBox::Yes | QMessageBox::No, this);
    box.button(QMessageBox::Yes)->setText(Text(Msg::ReportPrintAllPages).arg(locale_.toString(pages)));
    box.button(QMessageBox::No)->setText(Text(Msg::ReportNarrowFilter));
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void JournalWindow::OperationEnded()
{
    if (!job_) {
        // The repair has ended; when it changed the unit the main window
        // says so (SourceChanged).
        if (repairing_) {
            repairing_ = false;
            UpdateControls();
        }
        return;
    }
    const std::shared_ptr<Job> job = std::move(job_);
    progressTimer_->stop();
    progress_->setValue(progress_->maximum());
    switch (job->kind) {
    case Job::Read:
        if (job->ok) {
            archiveIds_.clear();
            readJournal_ = job->journal;
            readChecks_ = job->checks;
            readUnit_ = job->unitNumber;
            asRead_ = job->asRead;
            readRows_ = std::move(job->rows);
            unitId_ = job->unitId;
            limits_ = job->limits;
            setWindowTitle(Text(Msg::JournalWindowTitle).arg(job->unitId.isEmpty() ? Text(Msg::ReportTitle) : job->unitId));
            status_->clear();
            // The read is in the archive now (the read's keeper): the
            // archive's trips of the unit beside it.
            if (job->archive)
                ShowArchiveLoad(std::move(*job->archive));
            else if (readUnit_)
                ShowArchive(readUnit_);
            else
                ShowJournal(readJournal_, readChecks_, job->limits, std::exchange(readRows_, {}));
            if (job->marksAfter == PreviewMarks::Shown)
                ShowPreview(readChecks_, job->limits);
        } else {
            ShowReadFailure(*job);
        }
        break;
    case Job::Preview:
        readChecks_ = job->checks;
        ShowPreview(job->checks, job->limits);
        break;
    case Job::Report:
        status_->setText(job->ok        ? Text(Msg::ReportSaved).arg(job->reportPath)
                         : job->stopped ? Text(Msg::ReportStopped).arg(job->reportPath)
                                        : Text(Msg::ReportWriteFailed).arg(job->error));
        break;
    }
    UpdateControls();
    emit JournalShown();
}

void JournalWindow::ShowReadFailure(const Job& job)
{
    // No journal is shown rather than one of another source. A log with
    // nothing in it is said as the main window says it.
    journal_.reset();
    checks_.reset();
    DropRead();
    setWindowTitle(Text(Msg::ReportTitle));
    model_->SetJournal(nullptr, nullptr);
    // Without the unit the archive's trips are still there to look at; a
    // problem with the archive goes on the line after the failed read.
    status_->clear();
    ShowArchive();
    SelectionChanged();
    const QString failed = Text(job.reason == Reason::NoData ? Msg::NoLoggerData : Msg::JournalReadFailed);
    status_->setText(status_->text().isEmpty() ? failed : failed + QLatin1Char(' ') + status_->text());
}

void JournalWindow::DropRead()
{
    readJournal_.reset();
    readChecks_.reset();
    readRows_.clear();
    readUnit_.reset();
    asRead_.reset();
    unitId_.clear();
}

int64_t JournalWindow::ArchiveIdOf(uint32_t trip) const
{
    return trip < archiveIds_.size() ? archiveIds_[trip] : 0;
}

void JournalWindow::FillUnits(const std::vector<ArchivedUnit>& units, std::optional<uint64_t> chosen)
{
    unitBox_->clear();
    for (const ArchivedUnit& u : units)
        unitBox_->addItem(Text(Msg::JournalArchiveUnitItem)
                              .arg(QString::fromStdString(UnitIdText(u.unitId)), Count(u.trips)),
                          QVariant::fromValue<qulonglong>(u.unitId));
    unitBox_->setCurrentIndex(chosen ? unitBox_->findData(QVariant::fromValue<qulonglong>(*chosen)) : -1);
}

void JournalWindow::ShowArchive(std::optional<uint64_t> unit)
{
    if (!unit && unitBox_->currentIndex() >= 0)
        unit = unitBox_->currentData().toULongLong();
    ShowArchiveLoad(LoadArchiveView(archivePath_, unit, {readJournal_.get(), readChecks_, readUnit_}, catalogue_));
}

void JournalWindow::ShowArchiveLoad(ArchiveLoad load)
{
    archiveShown_ = false;
    archiveIds_.clear();
    // The places label the ends of every trip shown, the read's too, and
    // lie on the map: one reading of them for both.
    if (load.opened) {
        map_->SetPlaces(load.places);
        model_->SetPlaces(std::move(load.places));
    }
    const auto showRead = [this] {
        if (readJournal_)
            ShowJournal(readJournal_, readChecks_, limits_, std::exchange(readRows_, {}));
        UpdateControls();
    };
    if (!load.error.empty()) {
        // Never the archive's problem in the way of the unit: one line, and the read as it is.
        unitBox_->clear();
        status_->setText(Text(Msg::JournalArchiveProblem).arg(QString::fromStdString(load.error).simplified()));
        showRead();
        return;
    }
    if (load.opened)
        FillUnits(load.units, load.chosen);
    // The unit asked for is not in the archive (its read was not kept), or
    // the archive is empty: the read alone.
    if (!load.chosen) {
        showRead();
        return;
    }
    ShowJournal(load.view.journal, load.view.checks, limits_, std::move(load.rows));
    model_->SetArchiveMarks(std::move(load.view.marks));
    model_->SetNotes(std::move(load.view.notes));
    archiveIds_ = std::move(load.view.archiveIds);
    archiveShown_ = true;
    UpdateControls();
}

void JournalWindow::ReloadArchive()
{
    if (job_)
        return;
    // The selection and the current row by archive id: trip numbers may
    // change when the archive has new trips.
    const auto idOf = [this](int row) { return ArchiveIdOf(model_->RowAt(row).trip); };
    std::vector<int64_t> selected;
    for (const QItemSelectionRange& range : table_->selectionModel()->selection())
        for (int row = std::max(range.top(), 0); row <= std::min(range.bottom(), model_->rowCount() - 1); ++row)
            if (const int64_t id = idOf(row))
                selected.push_back(id);
    const QModelIndex current = table_->currentIndex();
    const int64_t currentId = current.isValid() && current.row() < model_->rowCount() ? idOf(current.row()) : 0;
    const int currentColumn = current.isValid() ? current.column() : 0;
    const int scroll = table_->verticalScrollBar()->value();
    ShowArchive(unitBox_->currentIndex() >= 0 ? std::optional<uint64_t>(unitBox_->currentData().toULongLong())
                                              : std::nullopt);
    // The rows of those trips now, as ranges of neighbouring rows.
    std::vector<int> rowOfTrip(model_->AllRows().size(), -1);
    for (std::size_t i = 0; i < model_->ShownRows().size(); ++i)
        if (const uint32_t trip = model_->AllRows()[model_->ShownRows()[i]].trip; trip < rowOfTrip.size())
            rowOfTrip[trip] = static_cast<int>(i);
    const auto rowOf = [&](int64_t id) -> std::optional<int> {
        const std::optional<uint32_t> trip = model_->Notes().TripOf(id);
        if (!trip || *trip >= rowOfTrip.size() || rowOfTrip[*trip] < 0)
            return std::nullopt;
        return rowOfTrip[*trip];
    };
    std::vector<int> rows;
    for (const int64_t id : selected)
        if (const std::optional<int> row = rowOf(id))
            rows.push_back(*row);
    std::sort(rows.begin(), rows.end());
    QItemSelection selection;
    for (std::size_t i = 0; i < rows.size();) {
        std::size_t j = i;
        while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1)
            ++j;
        selection.select(model_->index(rows[i], 0), model_->index(rows[j], TripTableModel::ColumnCount - 1));
        i = j + 1;
    }
    QItemSelectionModel* selectionModel = table_->selectionModel();
    if (const std::optional<int> row = currentId ? rowOf(currentId) : std::nullopt)
        selectionModel->setCurrentIndex(model_->index(*row, currentColumn), QItemSelectionModel::NoUpdate);
    if (!rows.empty())
        selectionModel->select(selection, QItemSelectionModel::ClearAndSelect);
    table_->verticalScrollBar()->setValue(scroll);
    SelectionChanged();
}

void JournalWindow::SealMonth()
{
    const QModelIndex current = table_->currentIndex();
    if (!archiveShown_ || !current.isValid() || unitBox_->currentIndex() < 0)
        return;
    const TripRow& row = model_->RowAt(current.row());
    if (!row.start)
        return;
    const QDate day =
        QDateTime::fromSecsSinceEpoch(row.start->utcSeconds + row.start->offsetSeconds, Qt::UTC).date();
    const QString month = day.toString(QStringLiteral("yyyy-MM"));
    std::string error, hash;
    std::optional<JournalArchive> archive = JournalArchive::Open(archivePath_, error);
    if (archive && archive->Seal(day.year(), day.month(), unitBox_->currentData().toULongLong(), hash, error))
        status_->setText(Text(Msg::JournalMonthSealed).arg(month, QString::fromStdString(hash)));
    else
        status_->setText(Text(Msg::JournalSealFailed).arg(month, QString::fromStdString(error).simplified()));
}

void JournalWindow::SourceChanged(Msg why)
{
    if (job_)
        return;  // its own read is of the source as it is now
    journal_.reset();
    checks_.reset();
    DropRead();
    setWindowTitle(Text(Msg::ReportTitle));
    marks_ = PreviewMarks::Hidden;
    model_->SetJournal(nullptr, nullptr);
    SelectionChanged();
    status_->setText(Text(why));
    UpdateControls();
    if (isVisible())
        Read();
}

DateRange JournalWindow::JournalDays() const
{
    if (!journal_)
        return {};
    std::optional<LocalDay> first, last;
    for (const TripRow& row : model_->AllRows()) {
        if (!row.start)
            continue;
        const LocalDay day = LocalDayOf(*row.start);
        first = first ? std::min(*first, day) : day;
        last = last ? std::max(*last, day) : day;
    }
    return {first, last};
}

void JournalWindow::ApplyFilter()
{
    const RangeInput dates = dates_->Input();
    // A refused date leaves the table as it was; the fields say why.
    if (!dates.Accepted())
        return;
    TripFilter filter;
    filter.dates = dates.range;
    filter.findings = onlyFindings_->isChecked() ? FindingsFilter::OnlyWithFindings : FindingsFilter::AllTrips;
    filter.classes = ClassFilterOf(*classFilter_);
    model_->SetFilter(filter);
    SelectionChanged();
}

void JournalWindow::ShowPreview(std::shared_ptr<const RepairPreview> checks, const RepairLimits& limits)
{
    if (!journal_)
        return;
    checks_ = ChecksFor(std::move(checks), journal_->records.size());
    limits_ = limits;
    marks_ = PreviewMarks::Shown;
    model_->SetChecks(checks_);
    model_->SetMarks(PreviewMarks::Shown);
    map_->SetMarks(checks_);
    status_->setText(Text(Msg::JournalPreviewResult)
                         .arg(Count(checks_->kept), Count(checks_->records), Count(checks_->DroppedCount()),
                              Count(checks_->errorCount)));
    SelectionChanged();
}

void JournalWindow::ShowJournal(std::shared_ptr<const Journal> journal, std::shared_ptr<const RepairPreview> checks,
                                const RepairLimits& limits, std::vector<TripRow> rows)
{
    journal_ = std::move(journal);
    checks_ = std::move(checks);
    limits_ = limits;
    marks_ = PreviewMarks::Hidden;
    map_->SetJournal(journal_, nullptr);
    model_->SetJournal(journal_, checks_, std::move(rows));
    // The first trip on the map until the driver picks others.
    if (model_->rowCount() > 0)
        table_->selectRow(0);
    SelectionChanged();
}

// The trips of the table, in log order, for the map: made again only when
// the rows change, so that a selection need not walk them.
void JournalWindow::CollectTableTrips()
{
    // Sized by the model's rows: the model may be given a journal directly.
    std::vector<uint8_t> shown(model_->AllRows().size(), 0);
    for (const uint32_t i : model_->ShownRows())
        if (const uint32_t trip = model_->AllRows()[i].trip; trip < shown.size())
            shown[trip] = 1;
    tableTrips_.clear();
    for (uint32_t k = 0; k < shown.size(); ++k)
        if (shown[k])
            tableTrips_.push_back(k);
}

// The selected trips in log order, from the selection's ranges of rows:
// a selection of every row is one range, not a list of rows.
std::vector<uint32_t> JournalWindow::SelectedTrips() const
{
    std::vector<uint8_t> picked(journal_ ? journal_->TripCount() : 0, 0);
    const int rows = model_->rowCount();
    for (const QItemSelectionRange& range : table_->selectionModel()->selection())
        for (int row = std::max(range.top(), 0); row <= std::min(range.bottom(), rows - 1); ++row)
            picked[model_->RowAt(row).trip] = 1;
    std::vector<uint32_t> trips;
    for (uint32_t k = 0; k < picked.size(); ++k)
        if (picked[k])
            trips.push_back(k);
    return trips;
}

void JournalWindow::SelectionChanged()
{
    map_->SetTrips(tableTrips_, SelectedTrips(), keepMapView_ ? TripMapView::Fit::Keep : TripMapView::Fit::ToShown);
    fitSelection_->setEnabled(map_->HasSelection());
    UpdateProfile();
}

// The profile follows the selection: the current row when it is selected,
// else the topmost selected row; nothing selected, nothing shown.
void JournalWindow::UpdateProfile()
{
    const QItemSelectionModel* selection = table_->selectionModel();
    std::optional<int> row;
    const QModelIndex current = selection->currentIndex();
    if (current.isValid() && current.row() < model_->rowCount() && selection->isRowSelected(current.row(), {}))
        row = current.row();
    for (const QItemSelectionRange& range : selection->selection())
        if (!row || range.top() < *row)
            row = range.top();
    if (row && *row >= model_->rowCount())
        row.reset();
    std::optional<std::size_t> trip;
    if (row)
        trip = model_->RowAt(*row).trip;
    profile_->SetTrip(journal_.get(), trip, limits_);
}

// A track clicked on the map: its row selected and scrolled to, the map left as it is.
void JournalWindow::SelectTrip(uint32_t trip)
{
    const std::optional<int> row = model_->RowOfTrip(trip);
    if (!row)
        return;
    const QModelIndex index = model_->index(*row, 0);
    keepMapView_ = true;
    table_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    keepMapView_ = false;
    table_->scrollTo(index);
}

// What the map's tooltip says of a trip: as its row in the table says it.
QString JournalWindow::DescribeTrip(uint32_t trip) const
{
    const std::optional<int> row = model_->RowOfTrip(trip);
    if (!row)
        return {};
    const auto cell = [&](int column) { return model_->index(*row, column).data().toString(); };
    return Text(Msg::JournalTripTip)
        .arg(cell(TripTableModel::Number), cell(TripTableModel::Date), cell(TripTableModel::Start),
             cell(TripTableModel::End), cell(TripTableModel::Distance));
}

void JournalWindow::UpdateSummary()
{
    const TripTotals totals = TotalOf(model_->AllRows(), model_->ShownRows());
    const auto day = [&](const std::optional<LocalDay>& d) {
        return d ? locale_.toString(QDate(1970, 1, 1).addDays(*d), QLocale::ShortFormat) : QStringLiteral("–");
    };
    QStringList lines{Text(Msg::JournalSummary)
                          .arg(Count(totals.trips))
                          .arg(locale_.toString(totals.km, 'f', 2))
                          .arg(day(totals.first), day(totals.last))};
    for (const MonthTotal& m : totals.months) {
        const QString month = m.year == 0 ? QStringLiteral("–")
                                          : locale_.standaloneMonthName(m.month) + QLatin1Char(' ') +
                                                QString::number(m.year);
        lines << Text(Msg::JournalMonthSummary).arg(month).arg(Count(m.trips)).arg(locale_.toString(m.km, 'f', 2));
    }
    summary_->setPlainText(lines.join(QLatin1Char('\n')));
}

void JournalWindow::UpdateControls()
{
    const bool busy = job_ != nullptr || repairing_;
    const bool loaded = journal_ != nullptr;
    readButton_->setEnabled(!busy);
    previewButton_->setEnabled(!busy && loaded);
    // A dump is never written to: the button says why it is off.
    const bool dump = host_.dumpOpen && host_.dumpOpen();
    repairButton_->setEnabled(!busy && loaded && !dump);
    repairButton_->setToolTip(dump ? Text(Msg::JournalRepairNeedsUnit) : QString());
    printButton_->setEnabled(!busy && loaded);
    unitBox_->setEnabled(!busy && unitBox_->count() > 0);
    sealButton_->setEnabled(!busy && archiveShown_ && model_->rowCount() > 0);
    cancelButton_->setEnabled(job_ != nullptr && job_->kind != Job::Preview);
    progress_->setVisible(job_ != nullptr);
    cancelButton_->setVisible(job_ != nullptr);
}

}  // namespace lumvik
