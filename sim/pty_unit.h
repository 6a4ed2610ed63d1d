#pragma once
// PtyUnit: a VirtualUnit behind a pseudo-terminal. The client opens the slave
// path like any serial port; a background thread reads what the client wrote
// from the master in large blocks, feeds the unit and writes its answers back
// in large blocks.
//
// Line speed: on Linux the master's TCGETS2 returns the slave's termios,
// custom speeds (BOTHER, e.g. 250000) included. Before each block it feeds,
// the thread reads the client's current speed that way and hands it to the
// unit, so a unit that listens only at its own speed hears only frames sent at
// that speed. Where the query fails the speed stays unknown (0) and the unit
// hears everything; its own speed then changes only through `C` commands.
//
// The runner keeps one slave descriptor open itself, so the line does not
// hang up between client sessions. For the same reason a client that dies
// would leave the port in exclusive mode (TIOCEXCL) for good, shutting out
// every later client but root: once the client's lock on the port is gone,
// the runner clears that mode. Unplug() closes the master: the client's
// reads end and its writes fail. Replug() opens a new pseudo-terminal (a new
// slave path) for the same unit.

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sim/virtual_unit.h"

namespace lumvik::sim {

struct PtyOptions {
    // Pace answers like a real line at the client's current speed (10 bits per
    // byte). Off: as fast as the pseudo-terminal takes them.
    bool lineSpeed = false;
    // An incomplete frame is dropped after the line has been quiet this long.
    std::chrono::milliseconds partialFrameTimeout{100};
};

class PtyUnit {
public:
    explicit PtyUnit(UnitState state = MakeLumvik(), PtyOptions options = {});
    ~PtyUnit();
    PtyUnit(const PtyUnit&) = delete;
    PtyUnit& operator=(const PtyUnit&) = delete;

    // The path the client opens (e.g. /dev/pts/7); empty while unplugged.
    std::string SlavePath() const;
    bool IsPlugged() const;
    // Why the last plug-in failed, if it did.
    std::string LastError() const;

    // Closes the line (joins the thread, closes every descriptor). A no-op
    // when already unplugged.
    void Unplug();
    // Unplugs if needed, then opens a new pseudo-terminal for the same unit.
    bool Replug();

    // Runs fn(VirtualUnit&) under the unit's lock and returns its result.
    template <class F>
    auto WithUnit(F&& fn)
    {
        std::lock_guard lock(unitMutex_);
        return fn(unit_);
    }

    void SetFaults(Faults faults);
    std::vector<ReceivedCommand> Log() const;
    void ClearLog();
    UnitState StateCopy() const;

    void SetLineSpeed(bool on) { lineSpeed_ = on; }

    // Called on the line's thread with the letter of every command the unit
    // takes, right after it took it (before its answer goes out). Set it
    // before the client starts.
    void OnCommand(std::function<void(char)> fn)
    {
        std::lock_guard lock(unitMutex_);
        onCommand_ = std::move(fn);
    }

private:
    struct Line {
        int master = -1;
        int slave = -1;
        std::string path;
    };
    bool OpenLine(Line& line);
    bool Start(Line& line);
    bool Plug();
    void Run();
    bool WriteAll(const uint8_t* data, std::size_t n);
    bool WaitWritable();
    void WaitUntilClientRead();
    bool SleepInterruptible(std::chrono::steady_clock::time_point until);
    void CloseDescriptors();
    uint32_t QueryClientBaud() const;
    // Clears an exclusive mode whose client has gone (no lock on the port);
    // true while a client holding the lock keeps it.
    bool ClearStaleExclusive();

    VirtualUnit unit_;
    mutable std::mutex unitMutex_;
    std::function<void(char)> onCommand_;  // guarded by unitMutex_

    PtyOptions options_;
    std::atomic<bool> lineSpeed_;

    mutable std::mutex lineMutex_;  // guards the descriptors, the path and the error text
    int master_ = -1;
    int slaveKeep_ = -1;
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    std::string slavePath_;
    std::string error_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
};

}  // namespace lumvik::sim
