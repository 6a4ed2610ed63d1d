#pragma once
// MainWindow: the program's one window. Four bands, one per operation, a log
// pane and a progress bar, built from main_window.ui at fixed positions, with
// their texts from the catalogue; controls keep their distances to the edges
// they are anchored to when the window is resized.
//
// The window owns the one device object from construction until it closes
// (ReleaseDevice). Each button runs its operation on a worker thread through
// the same operation code as the command-line tool; the window's thread only
// shows what the worker reports (WindowBridge), so it never freezes. While an
// operation runs the four buttons are disabled, and a close request is
// deferred: the window stays open until the operation has ended and then
// closes by itself, so the device object is never destroyed under a running
// operation.

#include <QSize>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "core/catalogue.h"
#include "core/operation_context.h"
#include "app/window/window_anchors.h"
#include "app/window/window_bridge.h"
#include "device/lumvik_device.h"
#include "link/serial_link.h"
#include "triplog/record_time.h"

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
    std::function<OperationResult(const OperationContext&)> memoryDump;
};

class MainWindow : public QWidget {
    Q_OBJECT
public:
    // The client area the controls are laid out for, at 96 pixels per inch.
    static constexpr QSize kDesignedClientSize{665, 508};
    // The smallest outer size of the window, frame included, and the frame
    // (borders and caption) the layout was designed with. The minimum is kept
    // on the client area, 665 × 508, the size the window is created with:
    // window managers draw frames of their own sizes, and the controls'
    // places are given in client pixels.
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

signals:
    // An operation has ended and everything it reported is on screen.
    void OperationFinished();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    using Operation = std::function<void(const OperationContext&)>;

    void ApplyTexts();
    void SizeLabels();
    void SetUpKeyboardOrder();
    void SetUpAnchors();
    void StartOperation(Operation operation);
    void WorkerEnded();
    void DeliverOutput();
    void SetButtonsEnabled(bool enabled);
    // Destroys the device object; runs once, when the window closes.
    void ReleaseDevice();

    std::unique_ptr<Ui::MainWindow> ui_;
    WindowConfig config_;
    Catalogue catalogue_;
    std::unique_ptr<LumvikDevice> device_;
    std::unique_ptr<WindowBridge> bridge_;
    AnchorSet anchors_;

    std::thread worker_;
    bool running_ = false;
    bool workerEnded_ = false;
    bool closeRequested_ = false;
    QTimer deliveryTimer_;
};

}  // namespace lumvik
