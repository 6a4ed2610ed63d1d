/*
 * Shows one unit's figures for one year and writes that year's report as a PDF on a worker thread.
 * Construction, a new access and a changed year all lead to Reload, which opens the archive
 * afresh. PrintReport gives the worker copies of what it needs; the worker touches no widget
 * itself but queues ShowProgress and ReportEnded to the panel's thread. Printing() rests on
 * worker_ and finished_ together, so UpdateControls has to run after they change.
 */
#include "app/window/year_panel.h"

#include <QDate>
#include <QDateTime>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "device/hex_text.h"
#include "journal/date_input.h"
#include "journal/logbook/logbook_texts.h"
#include "journal/view/logbook_report.h"

namespace lumvik {

namespace {

// Empty when no unit is chosen; Reload takes the empty text as that sign.
QString UnitText(const LogbookAccess& access)
{
    return access.unit ? QString::fromStdString(UnitIdText(*access.unit)) : QString();
}

}  // namespace

YearPanel::YearPanel(LogbookAccess access, std::function<QString()> chooseFile, QWidget* parent)
    : QWidget(parent, Qt::Window), access_(std::move(access)), chooseFile_(std::move(chooseFile))
{
    setObjectName(QStringLiteral("yearPanel"));
    setWindowTitle(access_.Text(Msg::YearTitle));
    resize(640, 460);

    year_ = new QSpinBox(this);
    year_->setObjectName(QStringLiteral("yearBox"));
    year_->setRange(2000, 2100);
    year_->setGroupSeparatorShown(false);
    // Set before the signal is connected: otherwise today's year would count as the user's choice,
    // and Reload would run while the other widgets are still null.
    year_->setValue(QDate::currentDate().year());
    connect(year_, &QSpinBox::valueChanged, this, [this] {
        yearChosen_ = true;
        Reload();
    });
    unit_ = new QLabel(this);
    unit_->setObjectName(QStringLiteral("yearUnit"));
    figures_ = new QPlainTextEdit(this);
    figures_->setObjectName(QStringLiteral("yearFigures"));
    figures_->setReadOnly(true);
    figures_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    print_ = new QPushButton(access_.Text(Msg::YearPrintReport), this);
    print_->setObjectName(QStringLiteral("yearPrintButton"));
    connect(print_, &QPushButton::clicked, this, &YearPanel::PrintReport);
    cancel_ = new QPushButton(access_.Text(Msg::JournalCancel), this);
    cancel_->setObjectName(QStringLiteral("yearCancelButton"));
    connect(cancel_, &QPushButton::clicked, this, &YearPanel::CancelReport);
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("yearProgress"));
    progress_->setFormat(access_.Text(Msg::YearWritingReport));
    progress_->setTextVisible(true);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("yearStatus"));
    status_->setWordWrap(true);
    status_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* top = new QHBoxLayout;
    auto* yearLabel = new QLabel(access_.Text(Msg::YearLabel), this);
    yearLabel->setBuddy(year_);
    top->addWidget(yearLabel);
    top->addWidget(year_);
    top->addSpacing(16);
    top->addWidget(unit_);
    top->addStretch(1);
    top->addWidget(print_);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(progress_, 1);
    bottom->addWidget(cancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(figures_, 1);
    layout->addLayout(bottom);
    layout->addWidget(status_);
    // Comes last because Reload writes to the label, the figures and the controls made above.
    Reload();
}

// Closing can wait here until the report notices the stop. Calls the worker has queued by then are
// dropped with the QObject base, so ReportDone is not emitted.
YearPanel::~YearPanel()
{
    worker_.request_stop();  // the jthread joins as it goes; the file stays as it was
}

// A year already chosen stays for the new unit; otherwise Reload moves to the year of that unit's
// latest trip. A report under way goes on with the access it copied.
void YearPanel::SetAccess(LogbookAccess access)
{
    access_ = std::move(access);
    Reload();
}

void YearPanel::SetYear(int year)
{
    // The box clamps to its range, so 2150 becomes 2100.
    year_->setValue(year);  // read again through valueChanged
    // valueChanged is silent when the box already shows this year, so the choice is noted here as
    // well; without it a later Reload could move to another year.
    yearChosen_ = true;
}

void YearPanel::Reload()
{
    const QString unit = UnitText(access_);
    unit_->setText(unit.isEmpty() ? access_.Text(Msg::LogbookNoUnitChosen)
                                  : access_.Text(Msg::YearUnitLabel).arg(unit));
    // Done before the early returns, so the print button follows the unit even when the archive
    // cannot be read.
    UpdateControls();
    if (unit.isEmpty()) {
        figures_->clear();
        return;
    }
    std::string error;
    Logbook book;
    std::optional<JournalArchive> archive = access_.Open(error);
    if (!archive || !ReadLogbook(*archive, access_.unit, book, error)) {
        // simplified() folds line breaks in the error into single spaces. The year box keeps its
        // value.
        figures_->setPlainText(access_.Text(Msg::JournalArchiveProblem).arg(QString::fromStdString(error).simplified()));
        return;
    }
    if (!yearChosen_ && !book.trips.empty()) {
        // The trips are compared by start time, so their order in the book does not matter. With
        // starts in 2023, 2025 and 2024 the box goes to 2025.
        const auto latest = std::max_element(book.trips.begin(), book.trips.end(), [](const auto& a, const auto& b) {
            return a.start.utcSeconds < b.start.utcSeconds;
        });
        // Without the blocker, setValue would mark the year as chosen and call Reload from within
        // itself.
        const QSignalBlocker quiet(year_);
        year_->setValue(DateOf(StartDay(*latest)).year());
    }
    figures_->setPlainText(
        JournalSummaryLines(book, year_->value(), unit, *access_.catalogue, access_.locale).join(QLatin1Char('\n')));
}

void YearPanel::showEvent(QShowEvent* event)
{
    // Only the first showing centres the panel, so a place the user has moved it to is kept when
    // it is shown again. Without a parent the position is left alone.
    if (!placed_ && parentWidget()) {
        placed_ = true;
        QRect frame = frameGeometry();
        frame.moveCenter(parentWidget()->window()->frameGeometry().center());
        move(frame.topLeft());
    }
    QWidget::showEvent(event);
}

QString YearPanel::FiguresText() const
{
    return figures_->toPlainText();
}

QString YearPanel::StatusText() const
{
    return status_->text();
}

// The year is locked while a report is written, so the figures on screen stay on the year being
// printed unless SetYear is called.
void YearPanel::UpdateControls()
{
    const bool printing = Printing();
    print_->setEnabled(!printing && access_.unit.has_value());
    year_->setEnabled(!printing);
    progress_->setVisible(printing);
    cancel_->setVisible(printing);
}

void YearPanel::PrintReport()
{
    if (Printing() || !access_.unit)
        return;
    // Taken before the dialog opens, so the suggested name and the report's period agree.
    const int year = year_->value();
    const QString suggested = QStringLiteral("korjournal-%1-%2.pdf").arg(UnitText(access_)).arg(year);
    const QString path = chooseFile_ ? chooseFile_()
                                     : QFileDialog::getSaveFileName(this, access_.Text(Msg::YearPrintReport), suggested,
                                                                    access_.Text(Msg::ReportPdfFilter));
    // An empty path means the dialog was cancelled; the earlier status text then stays.
    if (path.isEmpty())
        return;
    LogbookReportRequest request;
    request.unit = UnitText(access_);
    request.period = YearRange(year);
    request.made = QDateTime::currentDateTime();
    status_->clear();
    // Cleared before the thread starts; Printing() turns true once worker_ holds the thread.
    finished_ = false;
    progress_->setRange(0, 0);  // until the report knows its pages
    progress_->setValue(0);
    // The archive is read again on the report's thread, with a connection of its own.
    worker_ = std::jthread([this, access = access_, request, path](std::stop_token stop) {
        // Runs on the worker thread. It uses its own copy of the access, since SetAccess may
        // replace access_ meanwhile, but the catalogue is reached through a pointer and must
        // outlive the report.
        std::string error;
        Logbook book;
        QString why;
        ReportWrite outcome = ReportWrite::Failed;
        std::optional<JournalArchive> archive = access.Open(error);
        if (archive && ReadLogbook(*archive, access.unit, book, error))
            outcome = WriteLogbookReportPdf(path, book, request, *access.catalogue, access.locale, stop, why,
                                            [this](int done, int pages) {
                                                // Widgets may be touched only on their own thread,
                                                // so each page count is copied and queued there.
                                                QMetaObject::invokeMethod(
                                                    this, [this, done, pages] { ShowProgress(done, pages); },
                                                    Qt::QueuedConnection);
                                            });
        else
            why = QString::fromStdString(error).simplified();
        // The thread's last step, which keeps the join in ReportEnded short. Path and reason are
        // captured by value because the thread's locals are gone when the call runs.
        QMetaObject::invokeMethod(
            this, [this, outcome, path, why] { ReportEnded(static_cast<int>(outcome), path, why); },
            Qt::QueuedConnection);
    });
    UpdateControls();
}

void YearPanel::ShowProgress(int done, int pages)
{
    if (finished_)
        return;
    // A total above zero ends the busy display: 3 of 12 pages fills a quarter of the bar.
    progress_->setRange(0, pages);
    progress_->setValue(done);
}

void YearPanel::CancelReport()
{
    // This only asks. The controls stay in their printing state until ReportEnded arrives with the
    // outcome.
    if (Printing())
        worker_.request_stop();
}

void YearPanel::ReportEnded(int outcome, const QString& path, const QString& error)
{
    // Joining makes worker_ free for the next report.
    worker_.join();
    finished_ = true;
    switch (static_cast<ReportWrite>(outcome)) {
    case ReportWrite::Written: status_->setText(access_.Text(Msg::YearReportSaved).arg(path)); break;
    case ReportWrite::Stopped: status_->setText(access_.Text(Msg::ReportStopped).arg(path)); break;
    case ReportWrite::Failed: status_->setText(access_.Text(Msg::ReportWriteFailed).arg(error)); break;
    }
    UpdateControls();
    // Emitted after the status and controls are set, so a slot may read StatusText or call
    // PrintReport again at once.
    emit ReportDone();
}

}  // namespace lumvik
