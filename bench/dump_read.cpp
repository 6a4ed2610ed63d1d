// How fast the device layer reads a whole flash from the virtual unit, next to
// the raw limit of the same pseudo-terminal for the same access pattern (an
// 8-byte request answered by 4097 bytes, with the same purge and drain).
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "device/lumvik_device.h"
#include "link/posix_serial_port.h"
#include "sim/pty_unit.h"
#include "sim/unit_state.h"

using namespace lumvik;
using Clock = std::chrono::steady_clock;

namespace {

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// Bytes per second through the device object for `count` bytes from address 0.
double DeviceRate(uint8_t identByte4, uint32_t count)
{
    sim::PtyUnit unit(sim::MakeLumvik(1, 5, identByte4));
    auto link = std::make_unique<PosixSerialPort>();
    link->SetFixedPort(unit.SlavePath(), false);
    LumvikDevice dev(std::move(link));
    if (dev.Connect({.tryNavimotra = false}) != Status::Ok) {
        std::fprintf(stderr, "connect failed\n");
        std::exit(1);
    }
    std::vector<uint8_t> dump(count);
    auto t0 = Clock::now();
    const Status read = dev.ReadFlash(0, count, nullptr, dump.data());
    auto t1 = Clock::now();
    dev.Disconnect();
    if (read != Status::Ok) {
        std::fprintf(stderr, "read failed: %s %s\n", StatusName(read), dev.failureDetail().c_str());
        std::exit(1);
    }
    return count / Seconds(t0, t1);
}

// The same pattern with no protocol: a responder answers every 8 bytes with 4097.
double RawRate(uint32_t count)
{
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    grantpt(master);
    unlockpt(master);
    std::string slave = ptsname(master);
    int keep = open(slave.c_str(), O_RDWR | O_NOCTTY);  // the pty stays up between opens
    std::atomic<bool> stop{false};
    std::thread responder([&] {
        std::vector<uint8_t> answer(4097, 0x5A);
        uint8_t request[64];
        std::size_t have = 0;
        while (!stop) {
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0)
                continue;
            ssize_t n = read(master, request, sizeof request);
            if (n <= 0)
                break;
            have += static_cast<std::size_t>(n);
            while (have >= 8) {
                have -= 8;
                std::size_t done = 0;
                while (done < answer.size()) {
                    ssize_t w = write(master, answer.data() + done, answer.size() - done);
                    if (w > 0)
                        done += static_cast<std::size_t>(w);
                    else
                        usleep(100);
                }
            }
        }
    });

    PosixSerialPort link;
    link.Open(slave, 9600);
    std::vector<uint8_t> buf(4097);
    const uint8_t request[8] = {0x2A, 'e', 0, 0, 0, 0, 0x10, 0};
    uint32_t done = 0;
    auto t0 = Clock::now();
    while (done < count) {
        uint32_t chunk = std::min<uint32_t>(4096, count - done);
        link.Purge();
        link.Write(request, sizeof request);
        link.Flush();
        if (link.Read(buf.data(), 4097) != 4097) {
            std::fprintf(stderr, "raw read short\n");
            std::exit(1);
        }
        done += chunk;
    }
    auto t1 = Clock::now();
    link.Close();
    stop = true;
    responder.join();
    close(keep);
    close(master);
    return count / Seconds(t0, t1);
}

}  // namespace

int main()
{
    struct Case {
        const char* name;
        uint8_t identByte4;
        uint32_t count;
    } cases[] = {
        {"32Mbit whole flash", 0x00, 4325376},
        {"128Mbit dump read", 0x02, 33554432},
    };
    double worst = 1e9;
    for (const Case& c : cases) {
        // Best of three runs each, alternating, so neither side profits from
        // a warm cache or a quiet moment alone.
        double raw = 0, device = 0;
        for (int run = 0; run < 3; ++run) {
            raw = std::max(raw, RawRate(c.count));
            device = std::max(device, DeviceRate(c.identByte4, c.count));
        }
        double ratio = device / raw;
        worst = std::min(worst, ratio);
        std::printf("%-20s %10u bytes  device %7.2f MB/s (%.2f s)  raw %7.2f MB/s (%.2f s)  ratio %.3f\n", c.name,
                    c.count, device / 1e6, c.count / device, raw / 1e6, c.count / raw, ratio);
    }
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    std::printf("peak memory: %.1f MiB\n", ru.ru_maxrss / 1024.0);
    std::printf("ratio: %.2f\n", worst);
    return 0;
}
