#include "app/window/journal_window.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <atomic>

#include "app/window/speed_profile_view.h"
#include "app/window/trip_map_view.h"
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
    std::atomic<int64_t> maximum{0}, position{0};
    bool ok = false;
    std::shared_ptr<Journal> journal;
    std::shared_ptr<RepairPreview> checks;
    RepairLimits limits;  // the limits the checks ran with
    QString unitId;
    QString reportPath;  // the PDF a report job writes
    QString error;
    bool stopped = false;  // a report stopped before it was whole
};

namespace {

// The main window's report with the progress also kept for the journal
// window's own bar.
class ProgressKeepingUi : public OperationUi {
public:
    ProgressKeepingUi(OperationUi& inner, std::atomic<int64_t>& maximum, std::atomic<int64_t>& position)
        : inner_(inner), maximum_(maximum), position_(position)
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
    void SetProgressPhase(ProgressPhase phase) override { inner_.SetProgressPhase(phase); }

private:
    OperationUi& inner_;
    std::atomic<int64_t>& maximum_;
    std::atomic<int64_t>& position_;
};

RepairLimits LimitsOf(const RepairOptions& o)
{
    return o.limits;
}

}  // namespace

JournalWindow::JournalWindow(const Catalogue& catalogue, QLocale locale, JournalHost host, QWidget* parent)
    : QWidget(parent, Qt::Window), catalogue_(catalogue), locale_(std::move(locale)), host_(std::move(host))
{
    setObjectName(QStringLiteral("journalWindow"));
    setWindowTitle(Text(Msg::ReportTitle));
    resize(1180, 760);

    MakeViews();
    MakeControls();
    LayOut();

    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this, &JournalWindow::SelectionChanged);
    connect(table_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &JournalWindow::SelectionChanged);
    connect(model_, &QAbstractItemModel::modelReset, this, &JournalWindow::UpdateSummary);

    progressTimer_ = new QTimer(this);
    progressTimer_->setInterval(50);
    connect(progressTimer_, &QTimer::timeout, this, [this] {
        if (!job_)
            return;
        progress_->setMaximum(static_cast<int>(std::min<int64_t>(job_->maximum, INT32_MAX)));
        progress_->setValue(static_cast<int>(std::min<int64_t>(job_->position, INT32_MAX)));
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
    // Widths from the font, not from the rows: a journal may have 200,000.
    const int digit = table_->fontMetrics().horizontalAdvance(QLatin1Char('0'));
    const int widths[] = {6, 11, 9, 9, 8, 9, 9, 9, 6};
    for (int column = 0; column < TripTableModel::Check; ++column)
        table_->setColumnWidth(column, std::max(widths[column] * digit + 12,
                                                table_->fontMetrics().horizontalAdvance(
                                                    model_->headerData(column, Qt::Horizontal).toString()) + 24));
    table_->setWordWrap(false);

    map_ = new TripMapView(this);
    profile_ = new SpeedProfileView(this);
    profile_->SetTexts(Text(Msg::JournalSpeedProfile), Text(Msg::JournalNoTripSelected));
    summary_ = new QPlainTextEdit(this);
    summary_->setObjectName(QStringLiteral("journalSummary"));
    summary_->setReadOnly(true);
    summary_->setMaximumHeight(110);
}

// The date filter, the buttons, the progress bar and the status line.
void JournalWindow::MakeControls()
{
    from_ = new QLineEdit(this);
    from_->setObjectName(QStringLiteral("fromDate"));
    to_ = new QLineEdit(this);
    to_->setObjectName(QStringLiteral("toDate"));
    for (QLineEdit* date : {from_, to_}) {
        date->setPlaceholderText(Text(Msg::JournalDatePlaceholder));
        date->setMaximumWidth(110);
        connect(date, &QLineEdit::textChanged, this, &JournalWindow::ApplyFilter);
    }
    onlyFindings_ = new QCheckBox(Text(Msg::JournalOnlyFindings), this);
    onlyFindings_->setObjectName(QStringLiteral("onlyFindings"));
    connect(onlyFindings_, &QCheckBox::toggled, this, &JournalWindow::ApplyFilter);

    const auto button = [this](Msg text, const char* name, void (JournalWindow::*slot)()) {
        auto* b = new QPushButton(Text(text), this);
        b->setObjectName(QString::fromLatin1(name));
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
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
}

// The filter row over the table beside the map, profile and summary, and
// the progress row and status line below.
void JournalWindow::LayOut()
{
    auto* filters = new QHBoxLayout;
    filters->addWidget(new QLabel(Text(Msg::JournalFrom), this));
    filters->addWidget(from_);
    filters->addWidget(new QLabel(Text(Msg::JournalTo), this));
    filters->addWidget(to_);
    filters->addWidget(onlyFindings_);
    filters->addStretch(1);
    filters->addWidget(readButton_);
    filters->addWidget(previewButton_);
    filters->addWidget(repairButton_);
    filters->addWidget(printButton_);

    auto* right = new QSplitter(Qt::Vertical, this);
    right->addWidget(map_);
    right->addWidget(profile_);
    right->addWidget(summary_);
    right->setStretchFactor(0, 3);
    right->setStretchFactor(1, 1);
    auto* split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(table_);
    split->addWidget(right);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    split->setSizes({860, 380});

    auto* progressRow = new QHBoxLayout;
    progressRow->addWidget(progress_, 1);
    progressRow->addWidget(cancelButton_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(split, 1);
    layout->addLayout(progressRow);
    layout->addWidget(status_);
}

QString JournalWindow::Text(Msg msg) const
{
    return catalogue_.Text(msg);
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
        ProgressKeepingUi ui(ctx.ui, job->maximum, job->position);
        OperationContext mine{ctx.device, ui, ctx.catalogue, ctx.locale, ctx.clock};
        mine.stop = ctx.stop;
        mine.backups = nullptr;  // nothing here writes
        Outcome outcome = work(mine, *job);
        job->ok = outcome.completed();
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
    auto job = std::make_shared<Job>();
    job->kind = Job::Read;
    Start(job, [](const OperationContext& ctx, Job& job) {
        UnitRead read;
        if (Outcome outcome = ReadUnit(ctx, {ExtentFor(job.options.wholeMemory), UnitIdQuery::Ask}, read);
            !outcome.completed())
            return outcome;
        if (read.unitId)
            job.unitId = QString::fromStdString(UnitIdText(*read.unitId));
        const RepairOptions limits = WithLimitsNow(job.options);
        Journal journal = BuildJournal(std::move(read.records), limits, ctx.clock);
        job.checks = std::make_shared<RepairPreview>(
            PreviewRepairInPlace(journal, limits, ctx.catalogue, ctx.locale, ctx.clock));
        job.journal = std::make_shared<Journal>(std::move(journal));
        job.limits = LimitsOf(limits);
        ctx.Log(Msg::Done);
        return Outcome::Done();
    });
}

void JournalWindow::Preview()
{
    if (!journal_)
        return;
    auto job = std::make_shared<Job>();
    job->kind = Job::Preview;
    Start(job, [journal = journal_](const OperationContext& ctx, Job& job) {
        const RepairOptions limits = WithLimitsNow(job.options);
        job.checks = std::make_shared<RepairPreview>(PreviewRepair(*journal, limits, ctx.catalogue, ctx.locale, ctx.clock));
        job.limits = LimitsOf(limits);
        ctx.ui.AddLine(ctx.Text(Msg::JournalPreviewResult)
                           .arg(job.checks->kept)
                           .arg(journal->records.size())
                           .arg(job.checks->errorCount));
        return Outcome::Done();
    });
}

void JournalWindow::RepairNow()
{
    if (!journal_ || !checks_ || job_ || (host_.dumpOpen && host_.dumpOpen()) || !host_.repair)
        return;
    const QString question =
        Text(Msg::JournalRepairQuestion).arg(checks_->kept).arg(journal_->records.size());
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
    if (!dateProblem_.isEmpty()) {
        status_->setText(Text(Msg::ReportBlockedByDate).arg(dateProblem_));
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
        from_->setFocus();
        from_->selectAll();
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
        if (repairing_) {
            // The repair has ended: show what the unit holds now.
            repairing_ = false;
            Read();
        }
        return;
    }
    const std::shared_ptr<Job> job = std::move(job_);
    progressTimer_->stop();
    progress_->setValue(progress_->maximum());
    switch (job->kind) {
    case Job::Read:
        if (job->ok) {
            journal_ = job->journal;
            checks_ = job->checks;
            unitId_ = job->unitId;
            setWindowTitle(Text(Msg::JournalWindowTitle).arg(job->unitId.isEmpty() ? Text(Msg::ReportTitle) : job->unitId));
            marks_ = PreviewMarks::Hidden;
            model_->SetJournal(journal_, checks_);
            limits_ = job->limits;
            status_->clear();
            // The first trip on the map until the driver picks others.
            if (model_->rowCount() > 0)
                table_->selectRow(0);
            SelectionChanged();
        } else {
            status_->setText(Text(Msg::JournalReadFailed));
        }
        break;
    case Job::Preview:
        checks_ = job->checks;
        limits_ = job->limits;
        marks_ = PreviewMarks::Shown;
        model_->SetChecks(checks_);
        model_->SetMarks(PreviewMarks::Shown);
        status_->setText(Text(Msg::JournalPreviewResult)
                             .arg(checks_->kept)
                             .arg(journal_->records.size())
                             .arg(checks_->errorCount));
        SelectionChanged();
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

void JournalWindow::ApplyFilter()
{
    dateProblem_.clear();
    const auto day = [this](QLineEdit* field, bool& ok) -> std::optional<LocalDay> {
        const std::string text = field->text().trimmed().toStdString();
        if (text.empty())
            return std::nullopt;
        const std::optional<LocalDay> d = ParseLocalDay(text);
        if (!d && ok)
            dateProblem_ = Text(Msg::ReportDateUnreadable).arg(field->text().trimmed());
        ok = ok && d.has_value();
        return d;
    };
    bool ok = true;
    TripFilter filter;
    filter.dates = {day(from_, ok), day(to_, ok)};
    if (ok && !filter.dates.IsValid())
        dateProblem_ = Text(Msg::ReportDatesReversed).arg(from_->text().trimmed(), to_->text().trimmed());
    ok = ok && filter.dates.IsValid();
    for (QLineEdit* field : {from_, to_})
        field->setStyleSheet(ok ? QString() : QStringLiteral("background: #f8d0d0"));
    if (!ok)
        return;
    filter.findings = onlyFindings_->isChecked() ? FindingsFilter::OnlyWithFindings : FindingsFilter::AllTrips;
    model_->SetFilter(filter);
    SelectionChanged();
}

void JournalWindow::SelectionChanged()
{
    std::vector<uint32_t> trips;
    const QModelIndexList rows = table_->selectionModel()->selectedRows();
    trips.reserve(static_cast<std::size_t>(rows.size()));
    for (const QModelIndex& index : rows)
        trips.push_back(model_->RowAt(index.row()).trip);
    std::sort(trips.begin(), trips.end());
    const RepairPreview* marks = marks_ == PreviewMarks::Shown ? checks_.get() : nullptr;
    map_->SetTrips(journal_.get(), trips, marks);
    const QModelIndex current = table_->selectionModel()->currentIndex();
    std::optional<std::size_t> trip;
    if (current.isValid() && current.row() < model_->rowCount())
        trip = model_->RowAt(current.row()).trip;
    profile_->SetTrip(journal_.get(), trip, limits_);
}

void JournalWindow::UpdateSummary()
{
    const TripTotals totals = TotalOf(model_->AllRows(), model_->ShownRows());
    const auto day = [&](const std::optional<LocalDay>& d) {
        return d ? locale_.toString(QDate(1970, 1, 1).addDays(*d), QLocale::ShortFormat) : QStringLiteral("–");
    };
    QStringList lines{Text(Msg::JournalSummary)
                          .arg(totals.trips)
                          .arg(locale_.toString(totals.km, 'f', 2))
                          .arg(day(totals.first), day(totals.last))};
    for (const MonthTotal& m : totals.months) {
        const QString month = m.year == 0 ? QStringLiteral("–")
                                          : locale_.standaloneMonthName(m.month) + QLatin1Char(' ') +
                                                QString::number(m.year);
        lines << Text(Msg::JournalMonthSummary).arg(month).arg(m.trips).arg(locale_.toString(m.km, 'f', 2));
    }
    summary_->setPlainText(lines.join(QLatin1Char('\n')));
}

void JournalWindow::UpdateControls()
{
    const bool busy = job_ != nullptr || repairing_;
    const bool loaded = journal_ != nullptr;
    readButton_->setEnabled(!busy);
    previewButton_->setEnabled(!busy && loaded);
    repairButton_->setEnabled(!busy && loaded && !(host_.dumpOpen && host_.dumpOpen()));
    printButton_->setEnabled(!busy && loaded);
    cancelButton_->setEnabled(job_ != nullptr && job_->kind != Job::Preview);
    progress_->setVisible(job_ != nullptr);
    cancelButton_->setVisible(job_ != nullptr);
}

}  // namespace lumvik
