/*
 * Builds the virtual units, scripted box answers, held links and temporary folders that the window
 * tests run on. Much of it works while the window sits in a modal loop: BoxAnswerer polls from a
 * timer, and DriveFileDialog queues its work before the file dialog exists. LineGate and GatedLink
 * share one mutex and flag pair, so a test can stop an operation at a chosen command and later let
 * it go. The backup and archive helpers follow XDG_DATA_HOME, so a FreshDataHome has to be made
 * before the window or archive that should use it.
 */
#include "tests/window/window_test_support.h"

#include <QFileDialog>

#include <QApplication>
#include <QFile>

#include <QKeyEvent>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <cstdio>
#include <cstdlib>
#include <cstring>


#include "device/eeprom_image.h"
#include "journal/archive/archive_location.h"
#include "tests/support/pty_port.h"

namespace lumvik::window_test {

namespace {

// The temporary XDG_DATA_HOME of the whole test program (see FreshDataHome),
// and its XDG_CONFIG_HOME beside it, where the windows keep their sizes.
struct ProgramDataHome {
    QTemporaryDir dir;
    ProgramDataHome()
    {
        // This runs before main(), where no test can report a failure, so the program stops rather
        // than fall back on the user's own folders.
        if (!dir.isValid()) {
            std::fprintf(stderr, "window tests: cannot make a temporary XDG_DATA_HOME\n");
            std::abort();
        }
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("config"))));
    }
};
const ProgramDataHome kProgramDataHome;

constexpr uint8_t kStart = 0x01;
constexpr uint8_t kEnd = 0x07;

struct When {
    int year, month, day, hour, minute;
};

// A record at `minutes` after `base` (all in 2023, well before any "now").
TripRecord Point(uint8_t flags, float latitude, float longitude, float tripMeter, When base, int minutes)
{
    // Minutes carry into the hour but hours do not carry into the day, so a point must stay within
    // its base day. Base 8:00 plus 75 gives minute 75, then hour 9 and minute 15.
    int minute = base.minute + minutes;
    int hour = base.hour + minute / 60;
    minute %= 60;
    TripRecord r{};
    r.setLatitude(latitude);
    r.setLongitude(longitude);
    r.setTripMeter(tripMeter);
    r.setTimeBytes({static_cast<uint8_t>(base.year - 2000), static_cast<uint8_t>(base.month),
                    static_cast<uint8_t>(base.day), static_cast<uint8_t>(hour), static_cast<uint8_t>(minute), 0});
    r.pointFlags = flags;
    return r;
}

}  // namespace

sim::UnitState UnitWithEarlierLog()
{
    const When now{2023, 9, 1, 8, 0};
    const When before{2023, 3, 2, 7, 0};
    const std::vector<TripRecord> current = {
        Point(kStart, 59.330f, 18.060f, 0, now, 0),
        Point(kEnd, 59.400f, 18.200f, 15000, now, 20),
        Point(kStart, 59.400f, 18.200f, 0, now, 60),
    };
    sim::UnitState state = UnitWithLog(current, Point(kEnd, 59.450f, 18.300f, 9000, now, 75));
    // The earlier log, in the slotCount after the current one: three trips.
    const std::vector<TripRecord> earlier = {
        Point(kStart, 57.700f, 11.970f, 0, before, 0),
        Point(kEnd, 57.750f, 12.050f, 9000, before, 15),
        Point(kStart, 57.750f, 12.050f, 0, before, 40),
        Point(kEnd, 57.800f, 12.200f, 14000, before, 60),
        Point(kStart, 57.800f, 12.200f, 0, before, 90),
        Point(kEnd, 57.720f, 11.990f, 16000, before, 110),
    };
    // Slots count on from the current log: with three stored records, the earlier trips fill slots
    // 3 to 8. Only flash changes here; the stored record count in the EEPROM is left alone.
    for (std::size_t i = 0; i < earlier.size(); ++i)
        earlier[i].ToBytes(state.flash.data() + kLogStart + (current.size() + i) * TripRecord::kSize);
    return state;
}

// The count is stored low byte first: bytes 0x2C, 0x01 give 300.
uint16_t StoredCount(const sim::UnitState& state)
{
    return static_cast<uint16_t>(state.eeprom[sim::kEepromStoredRecordCount] |
                                 (state.eeprom[sim::kEepromStoredRecordCount + 1] << 8));
}

QStringList LogLines(const QPlainTextEdit* log)
{
    QStringList lines;
    const QTextDocument* doc = log->document();
    // An empty document still has one block, which would otherwise come back as one empty line.
    if (doc->isEmpty() && doc->blockCount() == 1)
        return lines;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        lines.push_back(b.text());
    return lines;
}

BoxAnswerer::BoxAnswerer(QWidget* window, std::vector<Answer> answers)
    : window_(window), answers_(answers.begin(), answers.end())
{
    timer_.setInterval(20);
    connect(&timer_, &QTimer::timeout, this, &BoxAnswerer::Poll);
    timer_.start();
}

void BoxAnswerer::Poll()
{
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // A box that appears after the last scripted answer is neither recorded nor closed; it stays
    // up for the test to deal with.
    if (!box || !box->isVisible() || answers_.empty())
        return;

    SeenBox s;
    s.icon = box->icon();
    s.title = box->windowTitle();
    s.text = box->text();
    // Without the second test, a box with neither a default nor a Yes button would compare null
    // with null and count as defaulting to Yes.
    s.defaultIsYes = box->defaultButton() == box->button(QMessageBox::Yes) && box->button(QMessageBox::Yes);
    s.defaultIsNo = box->defaultButton() == box->button(QMessageBox::No) && box->button(QMessageBox::No);
    for (QAbstractButton* b : box->buttons())
        s.buttonTexts.push_back(b->text());
    for (const char* name : {"repairButton", "dumpButton", "eraseButton", "restoreButton"}) {
        if (auto* b = window_->findChild<QPushButton*>(QString::fromLatin1(name)); b && b->isEnabled())
            s.windowButtonsEnabled = true;
    }
    seen.push_back(s);
    if (onBox)
        onBox(box);

    // The answer is removed before the click, so Done() already holds for code that the last click
    // sets off.
    const Answer answer = answers_.front();
    answers_.pop_front();
    // Buttons are found by their standard role, not their text, so ClickYes also presses a Yes
    // button labelled "Ångra nu". The box must have the scripted button. Key presses go to the box
    // itself, which decides what they mean.
    switch (answer) {
    case Answer::ClickYes:
        box->button(QMessageBox::Yes)->click();
        break;
    case Answer::ClickNo:
        box->button(QMessageBox::No)->click();
        break;
    case Answer::PressEscape:
        QTest::keyClick(box, Qt::Key_Escape);
        break;
    case Answer::PressEnter:
        QTest::keyClick(box, Qt::Key_Return);
        break;
    case Answer::ClickOk:
        box->button(QMessageBox::Ok)->click();
        break;
    }
}

std::function<std::unique_ptr<SerialLink>()> PortOf(const sim::PtyUnit& unit)
{
    // The path is copied, so the factory keeps no reference to the unit; each call makes a new
    // port on it.
    const std::string path = unit.SlavePath();
    return [path]() -> std::unique_ptr<SerialLink> { return test::PtyPort(path); };
}

bool LineGate::Reached()
{
    std::lock_guard lock(mutex);
    return reached;
}

// The gate never shuts again: once open, later commands with the letter pass without waiting, even
// if none had reached it before.
void LineGate::Open()
{
    std::lock_guard lock(mutex);
    open = true;
    cv.notify_all();
}

bool GatedLink::Write(const uint8_t* src, std::size_t n)
{
    // The wait blocks the calling thread, so Open() must come from another one. Waiting releases
    // the mutex, which lets Reached() and Open() in meanwhile. The inner link gets no byte of the
    // held command until the gate opens.
    if (n >= 2 && src[0] == 0x2A && src[1] == gate_->letter) {
        std::unique_lock lock(gate_->mutex);
        gate_->reached = true;
        gate_->cv.wait(lock, [&] { return gate_->open; });
    }
    return inner_->Write(src, n);
}

// Byte 0 of the block is the lowest: a block of 11 22 followed by zeros gives 0x2211.
uint64_t UnitId(const sim::UnitState& state)
{
    uint64_t id = 0;
    for (int i = 7; i >= 0; --i)
        id = (id << 8) | state.idBlock[static_cast<std::size_t>(i)];
    return id;
}

QString WriteServiceDump(const sim::UnitState& state, const QString& folder)
{
    const QString id = QStringLiteral("%1").arg(UnitId(state), 16, 16, QLatin1Char('0')).toUpper();
    const QString path = folder + QLatin1Char('/') + id + QStringLiteral("_1.5c0_0001.LumvikEEFlash");
    QByteArray bytes(reinterpret_cast<const char*>(state.flash.data()), static_cast<qsizetype>(state.flash.size()));
    bytes.append(reinterpret_cast<const char*>(state.eeprom.data()), static_cast<qsizetype>(state.eeprom.size()));
    // The EEPROM image must not exceed 256 bytes; one of 128 bytes gets 128 zeros after it.
    bytes.append(QByteArray(256 - static_cast<qsizetype>(state.eeprom.size()), '\0'));
    QFile file(path);
    // A failed open or a short write gives an empty path, which the caller has to check.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return path;
}

QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The variable takes its value from dir_, so dir_ must stay declared before variable_ in the
// class.
FreshDataHome::FreshDataHome() : variable_("XDG_DATA_HOME", QFile::encodeName(dir_.path()).constData())
{
    if (!dir_.isValid()) {
        std::fprintf(stderr, "window tests: cannot make a temporary XDG_DATA_HOME\n");
        std::abort();
    }
}

QString FreshDataHome::BackupFolder() const
{
    return dir_.path() + QStringLiteral("/lumvik-repair/backups");
}

// Waits for the modal file dialog, runs `prepare` on it, then accepts or
// cancels it. Each wait is a new timer, so nothing holds on to itself.
void PollForFileDialog(std::function<void(QFileDialog*)> prepare, bool accept)
{
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog) {
        // There is no limit on the retries: polling goes on every 10 ms for as long as events are
        // processed and no file dialog is up.
        QTimer::singleShot(10, [prepare = std::move(prepare), accept] { PollForFileDialog(prepare, accept); });
        return;
    }
    prepare(dialog);
    // accept() is protected in QFileDialog, so it is called by name through the meta-object;
    // reject() is public.
    if (accept)
        QMetaObject::invokeMethod(dialog, "accept");
    else
        dialog->reject();
}

// Runs `prepare` on the modal file dialog once it is up, then accepts or
// cancels it.
void DriveFileDialog(std::function<void(QFileDialog*)> prepare, bool accept)
{
    // Returns at once, so call it before the action that opens the dialog; the dialog's own event
    // loop then runs the timer.
    QTimer::singleShot(0, [prepare = std::move(prepare), accept] { PollForFileDialog(prepare, accept); });
}

JournalArchive OpenArchive()
{
    std::string error;
    std::optional<JournalArchive> archive = JournalArchive::Open(ArchivePathFromEnvironment(), error);
    if (!archive)
        qFatal("archive: %s", error.c_str());
    return std::move(*archive);
}

void ImportJournal(JournalArchive& archive, uint64_t unit, const Journal& journal)
{
    ImportResult result;
    std::string error;
    // A failed check returns only from this helper: the test is marked as failed, but its body
    // carries on after the call.
    QVERIFY2(archive.Import(unit, 1, 12, journal, result, error), error.c_str());
}

}  // namespace lumvik::window_test
