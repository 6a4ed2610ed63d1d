#include "app/window/main_window.h"
#include "app/window/journal_window.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMetaObject>
#include <QPushButton>
#include <QSpinBox>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <exception>

#include "app/window/backups_dialog.h"
#include "app/window/window_link.h"
#include "app/window/window_mnemonics.h"
#include "app/window/window_operations.h"
#include "app/window/window_style.h"
#include "app/window/window_translations.h"
#include "core/undo.h"
#include "link/link_factory.h"
#include "lumvik_version.h"
#include "journal/archive/archive_keeper.h"
#include "journal/archive/archive_location.h"
#include "journal/export.h"
#include "triplog/operations.h"
#include "ui_main_window.h"
#include "upload/dump_unit_link.h"
#include "upload/service_dump.h"

namespace lumvik {

namespace {

// Labels size themselves to their text: one line, 13 pixels high.
constexpr int kLabelHeight = 13;
// How long one delivery of queued output may hold the event loop, and how
// often it runs while an operation is going on.
constexpr std::chrono::milliseconds kDeliverySlice{8};
constexpr int kDeliveryIntervalMs = 15;

// The window's title without a dump open.
const QString kTitle = QStringLiteral("Lumvik Logger Repair, " LUMVIK_VERSION);

std::unique_ptr<SerialLink> MakeUnitLink(const WindowConfig& config)
{
    if (config.makeLink)
        return config.makeLink();
    // The port found by the unit's USB identity, untraced.
    return MakeLink({}).link;
}

}  // namespace

MainWindow::MainWindow(WindowConfig config, QWidget* parent)
    : QWidget(parent),
      ui_(std::make_unique<Ui::MainWindow>()),
      config_(std::move(config)),
      catalogue_(config_.language ? Catalogue(*config_.language) : Catalogue::ForLocale(config_.locale)),
      backups_(BackupStore::DefaultFolder()),
      anchors_(kDesignedClientSize)
{
    // The menu bar on top; below it the form's layout at its designed places,
    // its texts following from the catalogue.
    setObjectName(QStringLiteral("MainWindow"));
    clientArea_ = new QWidget(this);
    clientArea_->setObjectName(QStringLiteral("clientArea"));
    ui_->setupUi(clientArea_);
    SetUpLimitFields();
    menuBar_ = new QMenuBar(this);
    menuBar_->setObjectName(QStringLiteral("menuBar"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(menuBar_);
    layout->addWidget(clientArea_);
    // The form's own font request (Tahoma) gives way to the form font as
    // found: the face loaded from its file, or the fallback.
    const QFont font = FormFont(config_.formFontFile);
    setFont(font);
    clientArea_->setFont(font);
    setWindowIcon(AppIcon());
    // Qt's own texts (Yes/No, the file dialog, context menus) follow the
    // window's language.
    qtTexts_ = InstallQtTexts(config_.language ? *config_.language : LanguageForLocale(config_.locale));

    // The one device object of the window's life; nothing is connected yet.
    auto link = std::make_unique<UnitOrDumpLink>(MakeUnitLink(config_));
    link_ = link.get();
    device_ = std::make_unique<LumvikDevice>(std::move(link));

    SetUpMenu();
    AssignMnemonics(*menuBar_);
    ApplyTexts();
    SizeLabels();
    SetUpKeyboardOrder();
    SetUpAnchors();
    clientArea_->setMinimumSize(kMinimumOuterSize - kNominalFrame);
    clientArea_->installEventFilter(this);
    resize(kDesignedClientSize.width(), kDesignedClientSize.height() + menuBar_->sizeHint().height());

    bridge_ = std::make_unique<WindowBridge>(ui_->logPane, ui_->progressBar, this, catalogue_);
    connect(bridge_.get(), &WindowBridge::WritingChanged, this, &MainWindow::WritingChanged);
    connect(bridge_.get(), &WindowBridge::UndoRequested, this, [this] { undoAfter_ = true; });
    deliveryTimer_.setInterval(kDeliveryIntervalMs);
    connect(&deliveryTimer_, &QTimer::timeout, this, &MainWindow::DeliverOutput);

    connect(ui_->repairButton, &QPushButton::clicked, this, &MainWindow::StartRepair);
    connect(ui_->dumpButton, &QPushButton::clicked, this, &MainWindow::StartMemoryDump);
    connect(ui_->eraseButton, &QPushButton::clicked, this, &MainWindow::StartErase);
    connect(ui_->restoreButton, &QPushButton::clicked, this, &MainWindow::StartRestore);
    connect(exportAction_, &QAction::triggered, this, &MainWindow::StartExport);
    connect(journalAction_, &QAction::triggered, this, &MainWindow::ShowJournal);
    connect(openDumpAction_, &QAction::triggered, this, &MainWindow::OpenServiceDump);
    connect(closeDumpAction_, &QAction::triggered, this, &MainWindow::CloseServiceDump);
    connect(undoAction_, &QAction::triggered, this, [this] { StartUndo(); });
    connect(backupsAction_, &QAction::triggered, this, &MainWindow::ShowBackups);
    connect(quitAction_, &QAction::triggered, this, &MainWindow::close);
    connect(stopAction_, &QAction::triggered, this, &MainWindow::StopOperation);
    connect(aboutAction_, &QAction::triggered, this, &MainWindow::ShowAbout);
    // Enter presses the focused button (eventFilter).
    for (QPushButton* b : {ui_->repairButton, ui_->dumpButton, ui_->eraseButton, ui_->restoreButton})
        b->installEventFilter(this);
    UpdateControls();
}

MainWindow::~MainWindow()
{
    // The cancel question goes first, while what its answer touches exists.
    delete cancelQuestion_.data();
    // Destroyed with an operation still running (the program is being torn
    // down): open and later questions answer No, and the operation runs to
    // its end (disconnecting the unit) before the device object goes.
    if (worker_.joinable()) {
        bridge_->Abandon();
        worker_.join();
    }
}

QString MainWindow::Text(Msg msg) const
{
    return catalogue_.Text(msg);
}

void MainWindow::SetUpMenu()
{
    QMenu* file = menuBar_->addMenu(Text(Msg::FileMenu));
    file->setObjectName(QStringLiteral("fileMenu"));
    exportAction_ = file->addAction(Text(Msg::ExportJournalMenu));
    exportAction_->setObjectName(QStringLiteral("exportAction"));
    journalAction_ = file->addAction(Text(Msg::MenuViewJournal));
    journalAction_->setObjectName(QStringLiteral("journalAction"));
    file->addSeparator();
    openDumpAction_ = file->addAction(Text(Msg::OpenServiceDumpMenu));
    openDumpAction_->setObjectName(QStringLiteral("openDumpAction"));
    closeDumpAction_ = file->addAction(Text(Msg::CloseServiceDumpMenu));
    closeDumpAction_->setObjectName(QStringLiteral("closeDumpAction"));
    file->addSeparator();
    undoAction_ = file->addAction(Text(Msg::UndoLastChangeMenu));
    undoAction_->setObjectName(QStringLiteral("undoAction"));
    backupsAction_ = file->addAction(Text(Msg::BackupsMenu));
    backupsAction_->setObjectName(QStringLiteral("backupsAction"));
    file->addSeparator();
    stopAction_ = file->addAction(Text(Msg::MenuStop));
    stopAction_->setObjectName(QStringLiteral("stopAction"));
    file->addSeparator();
    quitAction_ = file->addAction(Text(Msg::MenuQuit));
    quitAction_->setObjectName(QStringLiteral("quitAction"));

    QMenu* help = menuBar_->addMenu(Text(Msg::MenuHelp));
    help->setObjectName(QStringLiteral("helpMenu"));
    aboutAction_ = help->addAction(Text(Msg::MenuAbout));
    aboutAction_->setObjectName(QStringLiteral("aboutAction"));

    exportAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    openDumpAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    quitAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    journalAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_J));
    stopAction_->setShortcut(QKeySequence(Qt::Key_Escape));
    // The menus' entries are attached to the window, so their shortcuts work
    // wherever the focus is in it.
    for (QAction* action : {exportAction_, journalAction_, openDumpAction_, stopAction_, quitAction_})
        action->setShortcutContext(Qt::WindowShortcut);
    addActions({exportAction_, journalAction_, openDumpAction_, stopAction_, quitAction_});
}

void MainWindow::ShowAbout()
{
    auto* box = new QMessageBox(QMessageBox::Information, Text(Msg::MenuAbout),
                                Text(Msg::AboutText).arg(QStringLiteral(LUMVIK_VERSION),
                                                       QFile::decodeName(backups_.folder().c_str()).toHtmlEscaped()),
                                QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("aboutBox"));
    box->setTextFormat(Qt::RichText);
    box->setIconPixmap(AppIcon().pixmap(64, 64));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void MainWindow::ApplyTexts()
{
    // The controls of the form file, by object name, and what each shows; a
    // control without an English text shows its Swedish one in both languages.
    struct ControlText {
        const char* objectName;
        Msg text;
    };
    static constexpr ControlText kControlTexts[] = {
        {"repairButton", Msg::RepairLogButton},
        {"dumpButton", Msg::SendMemoryToServiceButton},
        {"eraseButton", Msg::EraseLogButton},
        {"restoreButton", Msg::RestoreEarlierLogButton},
        {"fullEraseCheck", Msg::FullEraseCheck},
        {"wholeMemoryCheck", Msg::SearchWholeMemoryCheck},
        {"minSpeedLabel", Msg::LowestAverageSpeedLabel},
        {"minDistanceLabel", Msg::ShortestDistanceLabel},
        {"dumpNote", Msg::DumpButtonNote},
        {"restoreNote", Msg::RestoreButtonNote},
        {"maxSpeedLabel", Msg::HighestAverageSpeedLabel},
    };
    // The title names the version of this build.
    UpdateTitle();
    for (const ControlText& c : kControlTexts) {
        if (QWidget* control = findChild<QWidget*>(QLatin1String(c.objectName)))
            control->setProperty("text", Text(c.text));
    }
}

void MainWindow::SizeLabels()
{
    for (QLabel* label : clientArea_->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        label->resize(label->sizeHint().width(), kLabelHeight);

    // A label whose wording would reach the field it names (a longer text in
    // the other language) ends a gap before that field instead, starting no
    // further left than a gap after the control before it.
    constexpr int kGap = 4;
    const struct {
        QLabel* label;
        QWidget* field;
        QWidget* before;
    } rows[] = {{ui_->minSpeedLabel, ui_->minSpeedField, ui_->repairButton},
                {ui_->minDistanceLabel, ui_->minDistanceField, ui_->minSpeedField},
                {ui_->maxSpeedLabel, ui_->maxSpeedField, ui_->repairButton}};
    for (const auto& row : rows) {
        const int end = row.field->x() - kGap;
        if (row.label->x() + row.label->width() <= end)
            continue;
        const int start = row.before->geometry().right() + 1 + kGap;
        // Still too long there: its letters move closer together, by as
        // little as makes the text fit.
        const int excess = row.label->width() - (end - start);
        if (excess > 0) {
            QFont font = row.label->font();
            const qreal perLetter = std::ceil(10.0 * excess / std::max<qsizetype>(1, row.label->text().size())) / 10.0;
            font.setLetterSpacing(QFont::AbsoluteSpacing, -perLetter);
            row.label->setFont(font);
        }
        const int width = std::min(row.label->sizeHint().width(), end - start);
        row.label->setGeometry(std::max(start, end - width), row.label->y(), width, kLabelHeight);
    }
}

void MainWindow::SetUpKeyboardOrder()
{
    // The form's order. Qt leaves controls that take no focus (the progress
    // bar) out of the chain, so the order is set over the others.
    QWidget* previous = nullptr;
    for (QWidget* w : std::initializer_list<QWidget*>{
             ui_->repairButton, ui_->progressBar, ui_->logPane, ui_->minSpeedField, ui_->minDistanceField,
             ui_->dumpButton, ui_->eraseButton, ui_->fullEraseCheck, ui_->restoreButton, ui_->wholeMemoryCheck,
             ui_->maxSpeedField}) {
        if (w->focusPolicy() == Qt::NoFocus)
            continue;
        if (previous)
            setTabOrder(previous, w);
        previous = w;
    }
}

void MainWindow::SetUpAnchors()
{
    const Anchors leftTop = Anchor::Left | Anchor::Top;
    const Anchors upperBand = leftTop | Anchor::Right;
    const Anchors allEdges = upperBand | Anchor::Bottom;
    const Anchors bottomStrip = Anchor::Left | Anchor::Right | Anchor::Bottom;

    anchors_.Add(ui_->repairBand, upperBand);
    anchors_.Add(ui_->dumpBand, upperBand);
    anchors_.Add(ui_->eraseBand, leftTop);
    anchors_.Add(ui_->restoreBand, leftTop);
    for (QWidget* w : std::initializer_list<QWidget*>{
             ui_->repairButton, ui_->minSpeedLabel, ui_->minSpeedField, ui_->minDistanceLabel, ui_->minDistanceField,
             ui_->maxSpeedLabel, ui_->maxSpeedField, ui_->wholeMemoryCheck, ui_->dumpButton, ui_->dumpNote,
             ui_->eraseButton, ui_->fullEraseCheck, ui_->restoreButton, ui_->restoreNote})
        anchors_.Add(w, leftTop);
    anchors_.Add(ui_->logPane, allEdges);
    anchors_.Add(ui_->progressBar, bottomStrip);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == clientArea_ && event->type() == QEvent::Resize)
        anchors_.Apply(clientArea_->size());
    if (event->type() == QEvent::KeyPress) {
        // Enter and keypad Enter press the focused button, as Space does.
        const auto* key = static_cast<QKeyEvent*>(event);
        auto* button = qobject_cast<QPushButton*>(watched);
        if (button && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            if (!key->isAutoRepeat() && button->isEnabled())
                button->click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (running_) {
        // The window closes when the operation has ended; said at once.
        event->ignore();
        if (!closeRequested_) {
            closeRequested_ = true;
            bridge_->ShowNote(Text(Msg::WindowClosesWhenDone));
        }
        if (!wroteToUnit_ && !stop_.stop_requested() && !cancelQuestion_ && !bridge_->ShowingBox())
            AskToCancel();
        return;
    }
    ReleaseDevice();
    QWidget::closeEvent(event);
}

void MainWindow::AskToCancel()
{
    auto* box = new QMessageBox(QMessageBox::Question, Text(Msg::DialogTitleConfirm), Text(Msg::CancelBeforeWriteQuestion),
                                QMessageBox::Yes | QMessageBox::No, this);
    box->setObjectName(QStringLiteral("cancelQuestion"));
    box->setDefaultButton(QMessageBox::Yes);
    box->setEscapeButton(QMessageBox::No);
    box->setAttribute(Qt::WA_DeleteOnClose);
    cancelQuestion_ = box;
    // The operation's own boxes wait until this one is answered.
    bridge_->HoldBoxes();
    connect(box, &QDialog::finished, this, [this, box] {
        cancelQuestion_ = nullptr;
        const bool cancel = box->clickedButton() && box->clickedButton() == box->button(QMessageBox::Yes);
        if (cancel && running_ && !wroteToUnit_) {
            // The device ends at its next block; the operation disconnects and
            // ends, and its questions meanwhile answer No.
            stop_.request_stop();
            bridge_->DeclineQuestions(true);
        }
        bridge_->ReleaseBoxes();
    });
    // Not blocking: the operation and the window's output go on meanwhile.
    box->open();
}

void MainWindow::WithdrawCancelQuestion()
{
    if (cancelQuestion_)
        cancelQuestion_->done(QMessageBox::No);
}

void MainWindow::WritingChanged(bool writing)
{
    if (!running_)
        return;
    writingNow_ = writing;
    UpdateControls();
    if (!writing)
        return;
    // From here on the operation runs to its end: no cancel is offered.
    wroteToUnit_ = true;
    WithdrawCancelQuestion();
}

void MainWindow::StopOperation()
{
    if (!running_ || writingNow_ || stop_.stop_requested())
        return;
    // The device ends at its next block; the operation disconnects and
    // ends, and its questions meanwhile answer No.
    stop_.request_stop();
    bridge_->DeclineQuestions(true);
    WithdrawCancelQuestion();
    UpdateControls();
}

void MainWindow::ReleaseDevice()
{
    // Its destructor ends any connection and releases the serial link (and
    // the dump, when one is open).
    link_ = nullptr;
    device_.reset();
}

void MainWindow::UpdateControls()
{
    const bool idle = !running_;
    const bool unit = !ServiceDumpOpen();
    for (QPushButton* b : {ui_->repairButton, ui_->eraseButton, ui_->restoreButton})
        b->setEnabled(idle && unit);
    ui_->dumpButton->setEnabled(idle);
    undoAction_->setEnabled(idle && unit);
    exportAction_->setEnabled(idle);
    journalAction_->setEnabled(idle);
    openDumpAction_->setEnabled(idle);
    closeDumpAction_->setEnabled(idle && !unit);
    stopAction_->setEnabled(running_ && !writingNow_ && !stop_.stop_requested());
    if (backupsDialog_)
        backupsDialog_->SetUndoAllowed(idle && unit);
}

void MainWindow::UpdateTitle()
{
    setWindowTitle(ServiceDumpOpen() ? Text(Msg::ServiceDumpWindowTitle).arg(kTitle, dumpName_) : kTitle);
}

bool MainWindow::ServiceDumpOpen() const
{
    return link_ && link_->UsingDump();
}

void MainWindow::StartOperation(Operation operation, QWidget* origin)
{
    if (running_ || !device_)
        return;
    running_ = true;
    workerEnded_ = false;
    wroteToUnit_ = false;
    writingNow_ = false;
    undoAfter_ = false;
    stop_ = std::stop_source();
    focusOrigin_ = origin ? origin : QApplication::focusWidget();
    bridge_->ClearNote();
    bridge_->DeclineQuestions(false);
    bridge_->ResetProgress(true);
    UpdateControls();
    deliveryTimer_.start();

    // The worker has the device object to itself until it ends; the window's
    // thread does not touch it meanwhile. The worker keeps its backups in the
    // window's store; the window's thread uses no more of it than its folder.
    // A dump is never written to, and its unit is not one whose backups
    // are kept here.
    worker_ = std::thread([this, operation = std::move(operation), locale = config_.locale,
                           clock = config_.clock ? config_.clock : SystemClock(), stop = stop_.get_token(),
                           backups = ServiceDumpOpen() ? nullptr : &backups_] {
        OperationContext ctx{*device_, *bridge_, catalogue_, locale, clock};
        ctx.stop = stop;
        ctx.backups = backups;
        // An operation that throws has stopped, for no reason it could name.
        Outcome outcome;
        outcome.ending = Ending::Stopped;
        try {
            outcome = operation(ctx);
        } catch (const std::exception& e) {
            bridge_->ShowError(QString::fromLocal8Bit(e.what()));
        } catch (...) {
            bridge_->ShowError(QString());
        }
        if (!outcome.completed())
            ReportWhyNoUnit(ctx, outcome);
        QMetaObject::invokeMethod(this, [this, outcome] { WorkerEnded(outcome); }, Qt::QueuedConnection);
    });
}

void MainWindow::ReportWhyNoUnit(const OperationContext& ctx, const Outcome& outcome) const
{
    // The same causes lumvik-cli names on standard error, in the report's
    // language; the outcome carries all of them.
    const QString port = QString::fromStdString(outcome.detail);
    if (outcome.reason == Reason::PortInUse && !outcome.detail.empty()) {
        ctx.ui.AddLine(Text(Msg::NoUnitPortInUse).arg(port));
    } else if (outcome.reason == Reason::PortNotOpenable) {
        switch (outcome.portFault) {
        case PortFault::Missing: ctx.ui.AddLine(Text(Msg::NoUnitPortMissing).arg(port)); break;
        case PortFault::NotPermitted: ctx.ui.AddLine(Text(Msg::NoUnitNoPermission).arg(port)); break;
        case PortFault::None:
        case PortFault::Other:
            ctx.ui.AddLine(Text(Msg::NoUnitCannotOpen).arg(port, QString::fromStdString(outcome.systemReason)));
            break;
        }
    } else if (outcome.reason == Reason::NoUnit && outcome.nothingAnswered && !config_.ftdiPort.isEmpty()) {
        ctx.ui.AddLine(Text(Msg::NoUnitNothingBehindFtdi).arg(config_.ftdiPort));
    }
}

void MainWindow::WorkerEnded(const Outcome& outcome)
{
    worker_.join();
    outcome_ = outcome;
    workerEnded_ = true;
    DeliverOutput();
}

void MainWindow::DeliverOutput()
{
    const bool delivered = bridge_->Deliver(kDeliverySlice);
    if (!workerEnded_ || !delivered || !running_)
        return;

    // The operation has ended and all it reported is on screen; the bar is
    // empty again however it ended.
    deliveryTimer_.stop();
    running_ = false;
    writingNow_ = false;
    // What the unit holds has changed: the journal window reads it again
    // once no other operation follows.
    journalStale_ = journalStale_ || wroteToUnit_;
    bridge_->ResetProgress(false);
    WithdrawCancelQuestion();
    UpdateControls();
    if (focusOrigin_ && focusOrigin_->isEnabled())
        focusOrigin_->setFocus(Qt::OtherFocusReason);
    emit OperationFinished();
    if (closeRequested_) {
        closeRequested_ = false;
        undoAfter_ = false;
        bridge_->ClearNote();
        if (wroteToUnit_ && !outcome_.completed()) {
            // A write that did not end well: the window stays, so the user
            // learns that the unit needs attention.
            bridge_->ShowErrorBox(Text(Msg::WriteFailedWhileClosing));
            return;
        }
        // Closing wins over an undo asked for meanwhile: the interrupted
        // write is offered again at the next start.
        close();
        return;
    }
    if (undoAfter_) {
        // Undo now: the interrupted write the offer named, without asking again.
        undoAfter_ = false;
        StartOperation(
            [](const OperationContext& ctx) {
                UndoOptions options;
                options.interrupted = true;
                return RunUndo(ctx, options);
            },
            focusOrigin_);
    }
    if (journalStale_ && !running_) {
        journalStale_ = false;
        if (journal_)
            journal_->SourceChanged(Msg::JournalUnitChanged);
    }
}

void MainWindow::SetUpLimitFields()
{
    // The ranges and defaults are those of the command line, whatever the form says.
    const struct {
        QSpinBox* field;
        LimitRange range;
    } fields[] = {{ui_->minSpeedField, kMinSpeedKmhRange},
                  {ui_->minDistanceField, kMinDistanceMetresRange},
                  {ui_->maxSpeedField, kMaxSpeedKmhRange}};
    for (const auto& f : fields) {
        f.field->setRange(f.range.min, f.range.max);
        f.field->setValue(f.range.def);
    }
}

RepairLimits MainWindow::LimitsInFields() const
{
    return {ui_->minSpeedField->value(), ui_->minDistanceField->value(), ui_->maxSpeedField->value()};
}

RepairOptions MainWindow::RepairOptionsInControls() const
{
    RepairOptions options;
    options.limits = LimitsInFields();
    options.wholeMemory = ui_->wholeMemoryCheck->isChecked();
    // Every read is kept in the journal archive (LUMVIK_JOURNAL, else the default).
    options.keepRead = MakeArchiveKeeper(ArchivePathFromEnvironment(), options, SystemClock());
    return options;
}

std::function<RepairLimits()> MainWindow::LimitsWhenAsked()
{
    // Read on the window's thread when the operation asks. Should the window
    // go away first, the values at the press stand.
    const RepairLimits atPress = LimitsInFields();
    return [this, atPress] {
        auto read = std::make_shared<RepairLimits>(atPress);
        if (!bridge_->CallOnWindowThread([this, read] { *read = LimitsInFields(); }))
            return atPress;
        return *read;
    };
}

void MainWindow::StartRepair()
{
    if (ServiceDumpOpen())
        return;
    // The option as it stands when the button is pressed; the limits as they
    // stand when the checks begin.
    RepairOptions options = RepairOptionsInControls();
    options.limitsAtCheck = LimitsWhenAsked();
    StartOperation([options](const OperationContext& ctx) { return RunRepair(ctx, options); }, ui_->repairButton);
}

void MainWindow::StartMemoryDump()
{
    auto dump = config_.memoryDump ? config_.memoryDump
                                   : [](const OperationContext& ctx) { return RunWindowMemoryDump(ctx); };
    StartOperation([dump](const OperationContext& ctx) { return dump(ctx); }, ui_->dumpButton);
}

void MainWindow::StartErase()
{
    if (ServiceDumpOpen())
        return;
    EraseOptions options;
    options.fullOverwrite = ui_->fullEraseCheck->isChecked();
    options.keepJournal = MakeArchiveKeeper(ArchivePathFromEnvironment(), RepairOptions{}, SystemClock());
    StartOperation([options](const OperationContext& ctx) { return RunErase(ctx, options); }, ui_->eraseButton);
}

void MainWindow::StartRestore()
{
    if (ServiceDumpOpen())
        return;
    StartOperation([](const OperationContext& ctx) { return RunRestore(ctx); }, ui_->restoreButton);
}

void MainWindow::StartUndo(const QString& backupFile)
{
    if (ServiceDumpOpen())
        return;
    StartOperation([file = QFile::encodeName(backupFile).toStdString()](const OperationContext& ctx) {
        UndoOptions options;
        options.file = file;
        options.confirm = true;
        return RunUndo(ctx, options);
    });
}

void MainWindow::StartExport()
{
    if (running_ || !device_)
        return;
    const std::optional<ExportTarget> target =
        config_.chooseExportFile ? config_.chooseExportFile()
                                 : AskExportTarget(this, catalogue_, config_.locale,
                                                   journal_ ? journal_->JournalDays() : DateRange{});
    if (!target || target->path.isEmpty())
        return;
    // The option as it stands now, the limits as they stand when the checks
    // for the check column begin, as for the repair.
    ExportOptions options;
    options.format = target->format;
    options.creator = "lumvik-repair";
    options.range = target->range;
    options.limits = RepairOptionsInControls();
    options.limits.limitsAtCheck = LimitsWhenAsked();
    StartOperation([options, path = target->path](const OperationContext& ctx) {
        return RunExportToFile(ctx, options, path);
    });
}

void MainWindow::OpenServiceDump()
{
    if (running_ || !device_)
        return;
    const QString path = config_.chooseDumpFile ? config_.chooseDumpFile() : AskServiceDumpFile(this, catalogue_);
    if (path.isEmpty())
        return;
    ServiceDump dump;
    std::string error;
    if (!ReadServiceDumpFile(QFile::encodeName(path).toStdString(), dump, error)) {
        bridge_->ShowErrorBox(Text(Msg::ServiceDumpCannotBeOpened).arg(QFileInfo(path).fileName(), QString::fromStdString(error)));
        return;
    }
    link_->UseDump(std::make_unique<DumpUnitLink>(std::move(dump)));
    dumpName_ = QFileInfo(path).fileName();
    UpdateTitle();
    UpdateControls();
    if (journal_)
        journal_->SourceChanged(Msg::JournalSourceDumpOpened);
}

void MainWindow::CloseServiceDump()
{
    if (running_ || !device_ || !ServiceDumpOpen())
        return;
    link_->UseUnit();
    dumpName_.clear();
    UpdateTitle();
    UpdateControls();
    if (journal_)
        journal_->SourceChanged(Msg::JournalSourceDumpClosed);
}

void MainWindow::ShowBackups()
{
    if (!backupsDialog_) {
        const bool folderOpens = config_.fileManagerAvailable ? config_.fileManagerAvailable() : FileManagerAvailable();
        backupsDialog_ = new BackupsDialog(backups_, catalogue_, config_.locale,
                                           folderOpens ? FolderButton::Shown : FolderButton::Hidden, this);
        backupsDialog_->setAttribute(Qt::WA_DeleteOnClose);
        connect(backupsDialog_, &BackupsDialog::OpenFolderRequested, this, &MainWindow::OpenBackupFolder);
        connect(backupsDialog_, &BackupsDialog::UndoRequested, this, [this](const QString& file) {
            // The undo's report and question belong to the main window.
            backupsDialog_->close();
            StartUndo(file);
        });
        connect(this, &MainWindow::OperationFinished, backupsDialog_, &BackupsDialog::Reload);
    } else {
        backupsDialog_->Reload();
    }
    UpdateControls();
    backupsDialog_->show();
    backupsDialog_->raise();
    backupsDialog_->activateWindow();
}

void MainWindow::OpenBackupFolder()
{
    // The folder is made as the store makes it (mode 0700): a file manager
    // cannot show one that does not exist.
    const QString folder = QFile::decodeName(backups_.folder().c_str());
    std::string error;
    if (!backups_.EnsureFolder(error)) {
        bridge_->ShowErrorBox(Text(Msg::BackupFolderUnopenable).arg(QString::fromStdString(error)));
        return;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(folder)))
        bridge_->ShowErrorBox(Text(Msg::BackupFolderUnopenable).arg(folder));
}

JournalWindow* MainWindow::JournalView() const
{
    return journal_;
}

void MainWindow::ShowJournal()
{
    if (running_ || !device_)
        return;
    if (!journal_) {
        JournalHost host;
        host.run = [this](Operation operation) {
            if (running_ || !device_)
                return false;
            StartOperation(std::move(operation));
            return true;
        };
        host.cancel = [this] { stop_.request_stop(); };
        host.options = [this] {
            RepairOptions options = RepairOptionsInControls();
            options.limitsAtCheck = LimitsWhenAsked();
            return options;
        };
        host.dumpOpen = [this] { return ServiceDumpOpen(); };
        host.repair = [this] {
            if (running_ || ServiceDumpOpen())
                return false;
            StartRepair();
            return running_;
        };
        host.chooseReportFile = config_.chooseReportFile;
        host.confirm = config_.confirmJournalRepair;
        journal_ = new JournalWindow(catalogue_, config_.locale, std::move(host), this);
        connect(this, &MainWindow::OperationFinished, journal_, &JournalWindow::OperationEnded);
    }
    journal_->show();
    journal_->raise();
    journal_->activateWindow();
    journal_->Read();
}

}  // namespace lumvik
