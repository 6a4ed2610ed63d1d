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

TForm1::TForm1(WindowConfig config, QWidget* parent)
    : QWidget(parent),
      ui_(std::make_unique<Ui::TForm1>()),
      config_(std::move(config)),
      catalogue_(config_.language ? Catalogue(*config_.language) : Catalogue::ForLocale(config_.locale)),
      anchors_(kDesignedClientSize)
{
    // The form as designed, with its Swedish texts.
    ui_->setupUi(this);
    setWindowTitle(QStringLiteral("Lumvik Logger Repair, " LUMVIK_VERSION));
    setFont(FormFont());
    setWindowIcon(AppIcon());

    // The one device object of the window's life; nothing is connected yet.
    device_ = MakeDevice(config_);

    ApplyLanguage();
    SizeLabels();
    SetUpKeyboardOrder();
    SetUpAnchors();
    setMinimumSize(kMinimumOuterSize - kNominalFrame);
    resize(kDesignedClientSize);

    bridge_ = std::make_unique<WindowBridge>(ui_->Memo1, ui_->ProgressBar1, this, catalogue_);
    deliveryTimer_.setInterval(kDeliveryIntervalMs);
    connect(&deliveryTimer_, &QTimer::timeout, this, &TForm1::DeliverOutput);

    connect(ui_->Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(ui_->Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
    connect(ui_->Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
    connect(ui_->Button4, &QPushButton::clicked, this, &TForm1::Button4Click);
}

TForm1::~TForm1()
{
    // Destroyed with an operation still running (the program is being torn
    // down): open and later questions answer No, and the operation runs to
    // its end (disconnecting the unit) before the device object goes.
    if (worker_.joinable()) {
        bridge_->Abandon();
        worker_.join();
    }
}

void TForm1::ApplyLanguage()
{
    // Only controls whose entry has an English text change; the others, and
    // the caption, keep the Swedish texts they were built with.
    if (catalogue_.language() != Language::English)
        return;
    for (const CatalogueEntry& entry : CatalogueEntries()) {
        if (entry.group != EntryGroup::Form)
            continue;
        const QString key = QString::fromLatin1(entry.key);
        const QString english = Catalogue::EnglishFormText(key);
        if (english.isEmpty())
            continue;
        if (QWidget* control = findChild<QWidget*>(key))
            control->setProperty("text", english);
    }
}

void TForm1::SizeLabels()
{
    for (QLabel* label : findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        label->resize(label->sizeHint().width(), kLabelHeight);
}

void TForm1::SetUpKeyboardOrder()
{
    // The form's order. Qt leaves controls that take no focus (the progress
    // bar) out of the chain, so the order is set over the others.
    QWidget* previous = nullptr;
    for (QWidget* w : std::initializer_list<QWidget*>{
             ui_->Button1, ui_->ProgressBar1, ui_->Memo1, ui_->SpinEdit1, ui_->SpinEdit2, ui_->Button2, ui_->Button3,
             ui_->CheckBox1, ui_->Button4, ui_->CheckBox2, ui_->SpinEdit3}) {
        if (w->focusPolicy() == Qt::NoFocus)
            continue;
        if (previous)
            setTabOrder(previous, w);
        previous = w;
    }
}

void TForm1::SetUpAnchors()
{
    const Anchors leftTop = Anchor::Left | Anchor::Top;
    const Anchors upperBand = leftTop | Anchor::Right;
    const Anchors allEdges = upperBand | Anchor::Bottom;
    const Anchors bottomStrip = Anchor::Left | Anchor::Right | Anchor::Bottom;

    anchors_.Add(ui_->Bevel1, upperBand);
    anchors_.Add(ui_->Bevel2, upperBand);
    anchors_.Add(ui_->Bevel3, leftTop);
    anchors_.Add(ui_->Bevel4, leftTop);
    for (QWidget* w : std::initializer_list<QWidget*>{
             ui_->Button1, ui_->Label1, ui_->SpinEdit1, ui_->Label2, ui_->SpinEdit2, ui_->Label5, ui_->SpinEdit3,
             ui_->CheckBox2, ui_->Button2, ui_->Label3, ui_->Button3, ui_->CheckBox1, ui_->Button4, ui_->Label4})
        anchors_.Add(w, leftTop);
    anchors_.Add(ui_->Memo1, allEdges);
    anchors_.Add(ui_->ProgressBar1, bottomStrip);
}

QSize TForm1::OuterSize() const
{
    return size() + kNominalFrame;
}

void TForm1::resizeEvent(QResizeEvent* event)
{
    anchors_.Apply(size());
    QWidget::resizeEvent(event);
}

void TForm1::closeEvent(QCloseEvent* event)
{
    if (running_) {
        // Deferred: the window closes when the operation has ended.
        closeRequested_ = true;
        event->ignore();
        return;
    }
    FormClose();
    QWidget::closeEvent(event);
}

void TForm1::FormClose()
{
    // Its destructor ends any connection and releases the serial link.
    device_.reset();
}

void TForm1::SetButtonsEnabled(bool enabled)
{
    for (QPushButton* b : {ui_->Button1, ui_->Button2, ui_->Button3, ui_->Button4})
        b->setEnabled(enabled);
}

void TForm1::StartOperation(Operation operation)
{
    if (running_ || !device_)
        return;
    running_ = true;
    workerEnded_ = false;
    SetButtonsEnabled(false);
    deliveryTimer_.start();
    emit OperationStarted();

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
        QMetaObject::invokeMethod(this, &TForm1::WorkerEnded, Qt::QueuedConnection);
    });
}

void TForm1::WorkerEnded()
{
    worker_.join();
    workerEnded_ = true;
    DeliverOutput();
}

void TForm1::DeliverOutput()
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

void TForm1::Button1Click()
{
    // The limits and the option as they stand when the button is pressed.
    RepairOptions options;
    options.minSpeedKmh = ui_->SpinEdit1->value();
    options.minDistanceMetres = ui_->SpinEdit2->value();
    options.maxSpeedKmh = ui_->SpinEdit3->value();
    options.wholeMemory = ui_->CheckBox2->isChecked();
    StartOperation([options](const OperationContext& ctx) { RunRepair(ctx, options); });
}

void TForm1::Button2Click()
{
    auto dump = config_.memoryDump ? config_.memoryDump
                                   : [](const OperationContext& ctx) { return RunMemoryDumpFromSettings(ctx); };
    StartOperation([dump](const OperationContext& ctx) { dump(ctx); });
}

void TForm1::Button3Click()
{
    EraseOptions options;
    options.fullOverwrite = ui_->CheckBox1->isChecked();
    StartOperation([options](const OperationContext& ctx) { RunErase(ctx, options); });
}

void TForm1::Button4Click()
{
    StartOperation([](const OperationContext& ctx) { RunRestore(ctx); });
}

}  // namespace lumvik
