#pragma once
// What the window's tests share: units with a trip log for the virtual unit,
// a user interface that records what an operation shows (the reference the
// window's log pane is compared with), and a helper that answers the window's
// message boxes as a person would.

#include <QMessageBox>
#include <QObject>
#include <QPlainTextEdit>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "core/operation_ui.h"
#include "journal/archive/archive.h"
#include "tests/support/damaged_unit.h"
#include "tests/support/env_guard.h"
#include "tests/support/recording_ui.h"
#include "link/serial_link.h"
#include "sim/pty_unit.h"
#include "sim/unit_state.h"
#include "triplog/trip_record.h"

class QFileDialog;

namespace lumvik::window_test {

// ---- units ---------------------------------------------------------------

constexpr uint32_t kLogStart = 0x1000;
constexpr uint32_t kLogSlots = 2000;

static_assert(kLogStart == test::kDamagedLogStart);

// A Lumvik 1.5 whose trip log holds these stored records (from kLogStart)
// and this current point; the rest of the area of `slotCount` records is
// erased (tests/support/damaged_unit.h).
inline sim::UnitState UnitWithLog(const std::vector<TripRecord>& stored, const TripRecord& current,
                                  uint32_t slotCount = kLogSlots)
{
    return test::UnitWithLog(stored, current, slotCount);
}

// The damaged unit: every check the limits and the option govern has
// something to find (tests/support/damaged_unit.h).
inline sim::UnitState DamagedUnit(uint32_t slotCount = kLogSlots)
{
    return test::DamagedUnit(slotCount);
}

// Three stored records and the current point, followed in flash by an
// earlier, longer log that a normal erase left behind.
sim::UnitState UnitWithEarlierLog();

uint16_t StoredCount(const sim::UnitState& state);

// ---- the reference user interface ----------------------------------------

using test::RecordingUi;

// The lines of a log pane; an empty pane has none.
QStringList LogLines(const QPlainTextEdit* log);

// ---- answering message boxes ----------------------------------------------

// What a message box showed when it was answered.
struct SeenBox {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title;
    QString text;
    bool defaultIsYes = false;
    bool defaultIsNo = false;
    QStringList buttonTexts;
    bool windowButtonsEnabled = false;  // any of the window's four buttons usable meanwhile
};

enum class Answer { ClickYes, ClickNo, PressEscape, PressEnter, ClickOk };

// Watches for application-modal message boxes and answers them in order,
// one scripted answer each, recording what each showed.
class BoxAnswerer : public QObject {
public:
    BoxAnswerer(QWidget* window, std::vector<Answer> answers);
    std::vector<SeenBox> seen;
    // Called with each box before it is answered.
    std::function<void(QMessageBox*)> onBox;
    bool Done() const { return answers_.empty(); }

private:
    void Poll();
    QWidget* window_;
    std::deque<Answer> answers_;
    QTimer timer_;
};

// A link factory for the window: the virtual unit's serial port, its waits
// scaled down as in every test over a pseudo-terminal (tests/support/pty_port.h).
std::function<std::unique_ptr<SerialLink>()> PortOf(const sim::PtyUnit& unit);

// Holds every command with one letter at the line until the test opens the
// gate: at a flash read (`e`) an operation is reading the unit and has not
// written anything yet; at a flash programming (`d`) it is in its write phase.
struct LineGate {
    explicit LineGate(char held) : letter(held) {}
    const char letter;
    std::mutex mutex;
    std::condition_variable cv;
    bool reached = false;
    bool open = false;

    bool Reached();
    void Open();
};

// A link that passes everything on to `inner`, holding commands at the gate.
class GatedLink : public SerialLink {
public:
    GatedLink(std::unique_ptr<SerialLink> inner, std::shared_ptr<LineGate> gate)
        : inner_(std::move(inner)), gate_(std::move(gate))
    {
    }
    bool Write(const uint8_t* src, std::size_t n) override;
    bool FindAndOpen(uint32_t baud) override { return inner_->FindAndOpen(baud); }
    void Close() override { inner_->Close(); }
    bool IsOpen() const override { return inner_->IsOpen(); }
    bool ViaFtdi() const override { return inner_->ViaFtdi(); }
    Status OpenError() const override { return inner_->OpenError(); }
    std::size_t Read(uint8_t* dst, std::size_t n) override { return inner_->Read(dst, n); }
    bool Purge() override { return inner_->Purge(); }
    bool Flush() override { return inner_->Flush(); }
    std::size_t BytesWaiting() override { return inner_->BytesWaiting(); }
    bool SetBaud(uint32_t baud) override { return inner_->SetBaud(baud); }
    void Sleep(int ms) override { inner_->Sleep(ms); }
    void Note(const std::string& text) override { inner_->Note(text); }

private:
    std::unique_ptr<SerialLink> inner_;
    std::shared_ptr<LineGate> gate_;
};

// ---- service dumps ----------------------------------------------------------

// The unit's ID, from its identity block.
uint64_t UnitId(const sim::UnitState& state);

// Writes the service dump the memory dump would store for this Lumvik 1.5
// (its flash, then its EEPROM padded to 256 bytes) into `folder`, under the
// name the dump gives it; returns the file's path.
QString WriteServiceDump(const sim::UnitState& state, const QString& folder);

// The bytes of a file; empty when it cannot be read.
QByteArray FileBytes(const QString& path);

// ---- the environment --------------------------------------------------------

// Every window test program keeps unit backups in a temporary XDG_DATA_HOME
// of its own, and window settings in a temporary XDG_CONFIG_HOME, both set
// before main() runs, so no test writes to the user's home.
// A test that needs an empty backup store makes one with FreshDataHome; the
// window reads the variable when it is built.
class FreshDataHome {
public:
    FreshDataHome();
    QString path() const { return dir_.path(); }
    // The backup folder a window built now uses.
    QString BackupFolder() const;

private:
    QTemporaryDir dir_;
    test::EnvGuard variable_;
};

// Runs `prepare` on the modal file dialog once it is up, then accepts or
// cancels it.
void DriveFileDialog(std::function<void(QFileDialog*)> prepare, bool accept);

// ---- the journal archive ----------------------------------------------------

// The archive at the place the window opens it (under XDG_DATA_HOME); a test
// that cannot open it stops.
JournalArchive OpenArchive();

// Keeps `journal` in the archive as a read of `unit`; a refusal fails the test.
void ImportJournal(JournalArchive& archive, uint64_t unit, const Journal& journal);

}  // namespace lumvik::window_test
