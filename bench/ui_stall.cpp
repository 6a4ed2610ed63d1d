// bench-ui-stall: how long the window's event loop is held while operations
// run. A 5 ms timer records the longest gap between its turns while the
// window, on the offscreen platform, runs against the virtual unit:
//   1. paced line (answers at the line's real speed): a repair with the
//      whole-memory search, then a full erase (overwrite of the whole area);
//   2. unpaced line, large trip-log area: a repair with the whole-memory
//      search, whose check phase reports every one of the 20000 erased slots
//      in one burst of lines.
// Goal: under 50 ms. The last line is `max-stall-ms: <value>`.

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>

#include "app/window/main_window.h"
#include "bench/damaged_unit.h"
#include "link/posix_serial_port.h"
#include "sim/pty_unit.h"

using namespace lumvik;

namespace {

// Records the longest interval between turns of a 5 ms timer.
class StallMeter {
public:
    StallMeter()
    {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const qint64 now = clock_.nsecsElapsed();
            if (last_ >= 0)
                maxGapNs_ = std::max(maxGapNs_, now - last_);
            last_ = now;
        });
    }
    void Start()
    {
        last_ = -1;
        maxGapNs_ = 0;
        clock_.start();
        timer_.start();
    }
    double StopMs()
    {
        timer_.stop();
        return maxGapNs_ / 1e6;
    }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = -1;
    qint64 maxGapNs_ = 0;
};

struct Phase {
    const char* name;
    std::function<void(MainWindow&)> start;
};

// Runs one operation on a fresh window against `unit`, measuring the stall.
double Measure(sim::PtyUnit& unit, const Phase& phase, int& lines)
{
    WindowConfig config;
    const std::string path = unit.SlavePath();
    config.makeLink = [path] {
        auto link = std::make_unique<PosixSerialPort>();
        link->SetFixedPort(path, false);
        return link;
    };
    config.language = Language::Swedish;
    MainWindow window(std::move(config));
    window.Bridge().SetQuestionHook([](const QString&, QuestionKind, bool) { return true; });
    window.show();

    StallMeter meter;
    QEventLoop loop;
    QObject::connect(&window, &MainWindow::OperationFinished, &loop, &QEventLoop::quit);
    meter.Start();
    phase.start(window);
    loop.exec();
    const double ms = meter.StopMs();
    lines = window.findChild<QPlainTextEdit*>("logPane")->document()->blockCount();
    return ms;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The repairs and the erase keep backups: never in the user's home.
    const bench::TemporaryDataHome dataHome;

    auto repairWholeMemory = [](MainWindow& w) {
        w.findChild<QCheckBox*>("wholeMemoryCheck")->setChecked(true);
        w.StartRepair();
    };
    auto fullErase = [](MainWindow& w) {
        w.findChild<QCheckBox*>("fullEraseCheck")->setChecked(true);
        w.StartErase();
    };

    double worst = 0;
    {
        // Paced: 300 slots are 5700 bytes, about 6 s at the unit's 9600 bit/s.
        sim::PtyOptions paced;
        paced.lineSpeed = true;
        sim::PtyUnit unit(bench::DamagedUnit(300), paced);
        for (const Phase& phase : {Phase{"paced repair, whole memory", repairWholeMemory},
                                   Phase{"paced full erase", fullErase}}) {
            int lines = 0;
            const double ms = Measure(unit, phase, lines);
            std::printf("%-36s max stall %7.1f ms  (%d lines)\n", phase.name, ms, lines);
            worst = std::max(worst, ms);
        }
    }
    {
        sim::PtyUnit unit(bench::DamagedUnit(20000));
        const Phase phase{"unpaced repair, 20000 slots", repairWholeMemory};
        int lines = 0;
        const double ms = Measure(unit, phase, lines);
        std::printf("%-36s max stall %7.1f ms  (%d lines)\n", phase.name, ms, lines);
        worst = std::max(worst, ms);
    }
    std::printf("goal: under 50 ms\n");
    std::printf("max-stall-ms: %.1f\n", worst);
    return 0;
}
