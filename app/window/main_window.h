#pragma once
// MainWindow: the program's one window. A File menu above four bands, one per
// operation, a log pane and a progress bar, built from main_window.ui at fixed
// positions in the client area below the menu bar, with their texts from the
// catalogue; controls keep their distances to the edges they are anchored to
// when the window is resized.
//
// The window owns the one device object from construction until it closes
// (ReleaseDevice), and the store of unit backups. Each button and the menu's
// export and undo run their operation on a worker thread through the same
// operation code as the command-line tool, with a backup kept before every
// write; the window's thread only shows what the worker reports
// (WindowBridge), so it never freezes. While an operation runs the four
// buttons and the menu's entries for operations and dumps are disabled; when
// it has ended the keyboard focus is back on the button that started it.
// Enter and keypad Enter press the focused button, as Space does.
//
// File > Open service dump puts a dump file in the unit's place: the device
// object then talks to a unit played read-only from the dump, the title names
// the file, and the buttons that write (repair, erase, restore) and Undo are
// disabled. The export and the dump button work on it as on the unit (the
// dump button sends the dump's memory to the service server again). Close
// service dump returns to the unit.
//
// File > Stop (Esc) ends a running operation as an interrupt ends the
// command-line tool's: it is enabled while an operation runs and is not in
// a write phase, asks the operation to stop at its next block, and its
// questions meanwhile answer No. A write is never stopped half way.
//
// The repair's three limits are read from their fields when its checks
// begin, after the log has been read: a value typed meanwhile counts.
//
// A close request during an operation is never lost: the log pane says at
// once that the window closes when the operation has ended, and it then
// closes by itself, so the device object is never destroyed under a running
// operation. Should that operation have begun to write and not ended well,
// the window stays open instead and says so in a message box. While the
// operation has not yet begun to write, the window also
// asks whether to cancel it; Yes asks the operation to stop (it disconnects
// and ends, nothing written). Once it writes nothing is offered: a write is
// never stopped half way. A close made while one of the operation's questions
// is open asks nothing more: that question is the chance to say No.
#include <QSize>
#include <QTimer>
#include <QWidget>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <thread>

#include "core/backup_store.h"
#include "core/catalogue.h"
#include "core/operation_context.h"
#include "app/window/window_anchors.h"
#include "app/window/window_bridge.h"
#include "app/window/window_files.h"
#include "app/window/window_style.h"
#include "device/lumvik_device.h"
#include "link/serial_link.h"
#include "triplog/operations.h"
#include "triplog/record_time.h"

class QAction;
class QMenuBar;
class QMessageBox;

namespace Ui {
class MainWindow;
}

namespace lumvik {

// What the window is built with; the defaults are those of a normal start.
struct WindowConfig {
    // The device object's link. Empty: the serial link that finds the unit by
    // its USB identity.
    std::function<std::unique_ptr<SerialLink>()> makeLink;
    // The display language. Empty: chosen from the locale at start-up.
    std::optional<Language> language;
    // Regional settings for numbers and dates in the report.
    QLocale locale = LocaleFromEnvironment();
    // "Now" for the record time correction. Empty: the computer's clock.
    Clock clock;
    // The memory dump and upload behind the dump button. Empty: the dump to
    // the service server named in the settings file.
    std::function<Outcome(const OperationContext&)> memoryDump;
    // The export's file and format. Empty: the save dialog.
    std::function<std::optional<ExportTarget>()> chooseExportFile;
    // The service dump to open; an empty path for none. Empty: the open dialog.
    std::function<QString()> chooseDumpFile;
    // The port given on the command line as an FTDI converter's; empty for
    // none. Where nothing answers on it, the log suggests trying without.
    QString ftdiPort;
    // Whether the desktop can open a folder. Empty: asked of the desktop.
    std::function<bool()> fileManagerAvailable;
    // The journal window's report file and its question before a repair.
    // Empty: the save dialog, a message box.
    std::function<QString()> chooseReportFile;
    std::function<bool(const QString&)> confirmJournalRepair;
    // The file the form font (Tahoma) is loaded from.
    QString formFontFile = QString::fromLatin1(kFormFontFile);
};

class JournalWindow;
class UnitOrDumpLink;
class QtTextsTranslator;
class BackupsDialog;

class MainWindow : public QWidget {
    Q_OBJECT
public:
    // The client area the controls are laid out for, at 96 pixels per inch;
    // the menu bar sits above it.
    static constexpr QSize kDesignedClientSize{665, 508};
    // The smallest outer size of the window, frame included, and the frame
    // (borders and caption) the layout was designed with. The minimum is kept
    // on the client area, 665 × 508, the size the client area is created
    // with: window managers draw frames of their own sizes, and the controls'
    // places are given in client pixels. The menu bar adds its own height.
    static constexpr QSize kMinimumOuterSize{681, 533};
    static constexpr QSize kNominalFrame{16, 25};

    explicit MainWindow(WindowConfig config = {}, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The bridge to the operations, for a scripted run that answers questions.
    WindowBridge& Bridge() { return *bridge_; }

    // What the four buttons run, with the limits and options the controls
    // hold at that moment. Ignored while an operation runs.
    void StartRepair();
    void StartMemoryDump();
    void StartErase();
    void StartRestore();
    // File > Undo last change: puts the connected unit back as its newest
    // backup holds it, after asking.
    void StartUndo(const QString& backupFile = QString());
    // File > Backups: the Backups window, whose "Undo this one…" puts the
    // chosen backup back after asking.
    void ShowBackups();
    // The backup folder in the desktop's file manager.
    void OpenBackupFolder();
    // File > Export journal: asks for the file and exports the journal to it
    // with the limits and the option the controls hold.
    void StartExport();
    // File > Open service dump: asks for the file and reads it; a file that
    // is no dump is named in an error box and nothing changes.
    void OpenServiceDump();
    // File > Close service dump: back to the unit.
    void CloseServiceDump();
    bool ServiceDumpOpen() const;
    // File > View journal: opens (or raises) the journal window and reads
    // the journal into it.
    void ShowJournal();
    JournalWindow* JournalView() const;
    // File > Stop: asks the running operation to stop; ignored in a write phase.
    void StopOperation();

signals:
    // An operation has ended and everything it reported is on screen.
    void OperationFinished();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using Operation = std::function<Outcome(const OperationContext&)>;

    QString Text(Msg msg) const;
    void SetUpMenu();
    void ShowAbout();
    void ApplyTexts();
    void SizeLabels();
    void SetUpKeyboardOrder();
    void SetUpAnchors();
    // `origin` gets the keyboard focus back when the operation has ended;
    // null: the widget that has it now.
    void StartOperation(Operation operation, QWidget* origin = nullptr);
    void WorkerEnded(const Outcome& outcome);
    // On the worker, after an operation that did not end normally: why no
    // unit was found, as the outcome tells it, under the report's last line.
    void ReportWhyNoUnit(const OperationContext& ctx, const Outcome& outcome) const;
    void DeliverOutput();
    // Enables what may be used now: nothing of the operations while one
    // runs, nothing that writes while a dump is open.
    void UpdateControls();
    void UpdateTitle();
    // Gives the three limit fields their ranges and defaults.
    void SetUpLimitFields();
    // The three limits as their fields hold them.
    RepairLimits LimitsInFields() const;
    // The limits in the fields when an operation asks for them, read on the
    // window's thread.
    std::function<RepairLimits()> LimitsWhenAsked();
    RepairOptions RepairOptionsInControls() const;
    // The running operation began or ended a write phase.
    void WritingChanged(bool writing);
    // Asks whether to cancel the running operation, without blocking.
    void AskToCancel();
    // Closes the cancel question unanswered (nothing is stopped).
    void WithdrawCancelQuestion();
    // Destroys the device object; runs once, when the window closes.
    void ReleaseDevice();

    std::unique_ptr<Ui::MainWindow> ui_;
    WindowConfig config_;
    std::unique_ptr<QtTextsTranslator> qtTexts_;
    Catalogue catalogue_;
    std::unique_ptr<LumvikDevice> device_;
    std::unique_ptr<WindowBridge> bridge_;
    BackupStore backups_;
    AnchorSet anchors_;
    QMenuBar* menuBar_ = nullptr;
    QWidget* clientArea_ = nullptr;  // the form, below the menu bar
    QAction* exportAction_ = nullptr;
    QAction* openDumpAction_ = nullptr;
    QAction* closeDumpAction_ = nullptr;
    QAction* undoAction_ = nullptr;
    QAction* backupsAction_ = nullptr;
    QAction* quitAction_ = nullptr;
    QAction* stopAction_ = nullptr;
    QAction* aboutAction_ = nullptr;
    QPointer<BackupsDialog> backupsDialog_;
    QAction* journalAction_ = nullptr;
    QPointer<JournalWindow> journal_;
    UnitOrDumpLink* link_ = nullptr;  // owned by the device object
    QString dumpName_;                // the open dump's file name
    QPointer<QWidget> focusOrigin_;   // where the focus goes back after the operation

    std::thread worker_;
    std::stop_source stop_;  // the running operation's
    bool running_ = false;
    bool workerEnded_ = false;
    Outcome outcome_;  // the ended operation's
    bool closeRequested_ = false;
    bool wroteToUnit_ = false;  // the running operation has entered a write phase
    bool writingNow_ = false;   // ... and is in it now
    bool journalStale_ = false; // the unit changed since the journal window read it
    bool undoAfter_ = false;    // Undo now was chosen: undo when the operation has ended
    QPointer<QMessageBox> cancelQuestion_;
    QTimer deliveryTimer_;
};

}  // namespace lumvik
