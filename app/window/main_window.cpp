#include "app/window/main_window.h"

#include "upload/memory_dump.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QMetaObject>
#include <QPushButton>
#include <QSpinBox>
#include <exception>

#include "app/window/window_style.h"
#include "lumvik_version.h"
#include "triplog/operations.h"
#include "ui_main_window.h"

namespace lumvik {

namespace {

// Labels size themselves to their text: one line, 13 pixels high.
constexpr int kLabelHeight = 13;
// How long one delivery of queued output may hold the event loop, and how
// often it runs while an operation is going on.
constexpr std::chrono::milliseconds kDeliverySlice{8};
constexpr int kDeliveryIntervalMs = 15;

std::unique_ptr<LumvikDevice> MakeDevice(const WindowConfig& config)
{
    if (config.makeLink)
        return std::make_unique<LumvikDevice>(config.makeLink());
    return std::make_unique<LumvikDevice>();
}

}  // namespace

MainWindow::MainWindow(WindowConfig config, QWidget* parent)
    : QWidget(parent),
      ui_(std::make_unique<Ui::MainWindow>()),
      config_(std::move(config)),
      catalogue_(config_.language ? Catalogue(*config_.language) : Catalogue::ForLocale(config_.locale)),
      anchors_(kDesignedClientSize)
{
    // The form's layout; the texts follow from the catalogue.
    ui_->setupUi(this);
    setFont(FormFont());
    setWindowIcon(AppIcon());

    // The one device object of the window's life; nothing is connected yet.
    device_ = MakeDevice(config_);

    ApplyTexts();
    SizeLabels();
    SetUpKeyboardOrder();
    SetUpAnchors();
    setMinimumSize(kMinimumOuterSize - kNominalFrame);
    resize(kDesignedClientSize);

    bridge_ = std::make_unique<WindowBridge>(ui_->logPane, ui_->progressBar, this, catalogue_);
    deliveryTimer_.setInterval(kDeliveryIntervalMs);
    connect(&deliveryTimer_, &QTimer::timeout, this, &MainWindow::DeliverOutput);

    connect(ui_->repairButton, &QPushButton::clicked, this, &MainWindow::StartRepair);
    connect(ui_->dumpButton, &QPushButton::clicked, this, &MainWindow::StartMemoryDump);
    connect(ui_->eraseButton, &QPushButton::clicked, this, &MainWindow::StartErase);
    connect(ui_->restoreButton, &QPushButton::clicked, this, &MainWindow::StartRestore);
}

MainWindow::~MainWindow()
{
    // Destroyed with an operation still running (the program is being torn
    // down): open and later questions answer No, and the operation runs to
    // its end (disconnecting the unit) before the device object goes.
    if (worker_.joinable()) {
        bridge_->Abandon();
        worker_.join();
    }
}

void MainWindow::ApplyTexts()
{
    // Every form entry names the window or one of its controls; a control
    // without an English text shows its Swedish one in both languages.
    for (const CatalogueEntry& entry : CatalogueEntries()) {
        if (entry.group != EntryGroup::Form)
            continue;
        const QString key = QString::fromLatin1(entry.key);
        const QString text = catalogue_.FormText(key);
        if (key == objectName())
            setWindowTitle(text.arg(QStringLiteral(LUMVIK_VERSION)));
        else if (QWidget* control = findChild<QWidget*>(key))
            control->setProperty("text", text);
    }
}

void MainWindow::SizeLabels()
{
    for (QLabel* label : findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        label->resize(label->sizeHint().width(), kLabelHeight);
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

void MainWindow::resizeEvent(QResizeEvent* event)
{
    anchors_.Apply(size());
    QWidget::resizeEvent(event);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (running_) {
        // Deferred: the window closes when the operation has ended.
        closeRequested_ = true;
        event->ignore();
        return;
    }
    ReleaseDevice();
    QWidget::closeEvent(event);
}

void MainWindow::ReleaseDevice()
{
    // Its destructor ends any connection and releases the serial link.
    device_.reset();
}

void MainWindow::SetButtonsEnabled(bool enabled)
{
    for (QPushButton* b : {ui_->repairButton, ui_->dumpButton, ui_->eraseButton, ui_->restoreButton})
        b->setEnabled(enabled);
}

void MainWindow::StartOperation(Operation operation)
{
    if (running_ || !device_)
        return;
    running_ = true;
    workerEnded_ = false;
    SetButtonsEnabled(false);
    deliveryTimer_.start();

    // The worker has the device object to itself until it ends; the window's
    // thread does not touch it meanwhile.
    worker_ = std::thread([this, operation = std::move(operation), locale = config_.locale,
                           clock = config_.clock ? config_.clock : SystemClock()] {
        OperationContext ctx{*device_, *bridge_, catalogue_, locale, clock};
        try {
            operation(ctx);
        } catch (const std::exception& e) {
            bridge_->ShowError(QString::fromLocal8Bit(e.what()));
        } catch (...) {
            bridge_->ShowError(QString());
        }
        QMetaObject::invokeMethod(this, &MainWindow::WorkerEnded, Qt::QueuedConnection);
    });
}

void MainWindow::WorkerEnded()
{
    worker_.join();
    workerEnded_ = true;
    DeliverOutput();
}

void MainWindow::DeliverOutput()
{
    const bool delivered = bridge_->Deliver(kDeliverySlice);
    if (!workerEnded_ || !delivered || !running_)
        return;

    // The operation has ended and all it reported is on screen.
    deliveryTimer_.stop();
    running_ = false;
    SetButtonsEnabled(true);
    emit OperationFinished();
    if (closeRequested_) {
        closeRequested_ = false;
        close();
    }
}

void MainWindow::StartRepair()
{
    // The limits and the option as they stand when the button is pressed.
    RepairOptions options;
    options.minSpeedKmh = ui_->minSpeedField->value();
    options.minDistanceMetres = ui_->minDistanceField->value();
    options.maxSpeedKmh = ui_->maxSpeedField->value();
    options.wholeMemory = ui_->wholeMemoryCheck->isChecked();
    StartOperation([options](const OperationContext& ctx) { RunRepair(ctx, options); });
}

void MainWindow::StartMemoryDump()
{
    auto dump = config_.memoryDump ? config_.memoryDump
                                   : [](const OperationContext& ctx) { return RunMemoryDumpFromSettings(ctx); };
    StartOperation([dump](const OperationContext& ctx) { dump(ctx); });
}

void MainWindow::StartErase()
{
    EraseOptions options;
    options.fullOverwrite = ui_->fullEraseCheck->isChecked();
    StartOperation([options](const OperationContext& ctx) { RunErase(ctx, options); });
}

void MainWindow::StartRestore()
{
    StartOperation([](const OperationContext& ctx) { RunRestore(ctx); });
}

}  // namespace lumvik
