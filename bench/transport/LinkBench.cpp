// Cost and speed of the network and serial links against the emulated processor, with the real timing:
// the application's CPU while it idles (polling the meters without pause) and the delay from an edit in
// the working image to the emulator receiving its short command.
//
// The idle run lasts KELVANE_LINK_BENCH_SECONDS (default 60) per link; its emulator runs in a child
// process, so the CPU figure is the polling application's alone.
#include "LinkBenchKit.h"
#include "support/TestSession.h"
#include "emulator/DeviceEngine.h"
#include "emulator/PtyServer.h"
#include "emulator/UdpServer.h"
#include "model/AppHooks.h"
#include "model/Model.h"
#include "model/Sections.h"
#include "model/Timing.h"
#include "protocol/CommandTables.h"
#include "protocol/Protocol.h"
#include "model/LinkSettings.h"
#include "transport/NetPort.h"
#include "transport/SerialPort.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace kel;
using namespace benchkit;

// Starts an emulator in a child process; its port or path comes back through a pipe. The child serves
// until it is terminated.
pid_t StartEmulatorProcess(Link link, std::string& where) {
    // On pipe failure the function returns -1 and leaves `where` untouched.
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) {
        return -1;
    }
    const pid_t child = ::fork();
    // The child builds its own engine and servers and writes one line, the UDP port or the pty
    // path, or just a newline if the server did not start; then it waits in pause until a signal
    // ends it.
    if (child == 0) {
        ::close(pipeFds[0]);
        DeviceEngine engine;
        UdpServer udp(engine);
        PtyServer pty(engine);
        std::string error;
        std::string answer;
        if (link == LINK_UDP && udp.Start("127.0.0.1", 0, &error)) {
            answer = std::to_string(udp.Port());
        } else if (link == LINK_PTY && pty.Start(&error)) {
            answer = pty.Path();
        }
        answer += '\n';
        [[maybe_unused]] const ssize_t n = ::write(pipeFds[1], answer.data(), answer.size());
        ::close(pipeFds[1]);
        for (;;) {
            ::pause();
        }
    }
    ::close(pipeFds[1]);
    char buffer[256] = {};
    // Blocks until the child writes its line; a single read of at most 255 bytes, and the zeroed
    // buffer keeps the text terminated.
    const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer - 1);
    ::close(pipeFds[0]);
    where.assign(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
    // An empty result means the child's server did not start, which the caller treats as no
    // emulator.
    while (!where.empty() && where.back() == '\n') {
        where.pop_back();
    }
    return child;
}

// Polls against an emulator in a child process and reports this process's CPU share while the link
// idles.
void BM_IdlePollingCpu(benchmark::State& state) {
    const auto link = static_cast<Link>(state.range(0));
    const char* env = std::getenv("KELVANE_LINK_BENCH_SECONDS");
    // At least 1 s, 60 s when the variable is unset.
    const int seconds = env != nullptr ? std::max(1, std::atoi(env)) : 60;
    for (auto _ : state) {
        std::string where;
        const pid_t emulator = StartEmulatorProcess(link, where);
        // Also catches a failed fork, which returns -1.
        if (emulator <= 0 || where.empty()) {
            state.SkipWithError("no emulator");
            return;
        }
        PrepareModel(link);
        AppLink app;
        if (!app.Open(link, where)) {
            state.SkipWithError("the link did not open");
        } else {
            std::this_thread::sleep_for(std::chrono::seconds(2)); // settled into polling
            const double cpu0 = CpuSeconds();
            const auto wall0 = Clock::now();
            std::this_thread::sleep_for(std::chrono::seconds(seconds));
            const double cpu = CpuSeconds() - cpu0;
            const double wall = std::chrono::duration<double>(Clock::now() - wall0).count();
            // CPU time over wall time; both run in the same sleep window.
            state.counters["cpu_percent"] = 100.0 * cpu / wall;
            state.counters["seconds"] = wall;
        }
        // Closed even when Open failed; the child is then terminated and reaped so no emulator
        // outlives the iteration.
        app.Close();
        ::kill(emulator, SIGTERM);
        ::waitpid(emulator, nullptr, 0);
    }
    TheModel().link.Reset();
}

// Makes 100 gain edits in the working image and times each until the in-process emulator stamps
// the matching EQ-band frame.
void BM_EditToDeviceLatency(benchmark::State& state) {
    const auto link = static_cast<Link>(state.range(0));
    constexpr int kEdits = 100;
    for (auto _ : state) {
        StampingEmulator emulator(link, CMD_EQ_BAND);
        PrepareModel(link);
        AppLink app;
        if (emulator.Where().empty() || !app.Open(link, emulator.Where())) {
            state.SkipWithError("the link did not open");
            return;
        }
        std::this_thread::sleep_for(std::chrono::seconds(1));
        std::mt19937 random(11);
        std::vector<double> latencies;
        for (int i = 0; i < kEdits; ++i) {
            // At a random point of the exchange cycle.
            std::this_thread::sleep_for(std::chrono::milliseconds(100 + random() % 300));
            // Cycles through bands 0 to 14; the band number is the index ArrivalOf matches.
            const int band = i % 15;
            Clock::time_point edited;
            {
                ImageLockGuard lock(ImageLock());
                EqBand& b = TheModel().image.musicL.eq[band];
                // Toggles between 120 and 121 so each edit changes the band, and the time is taken
                // while the lock is still held, right after the write.
                b.gain = static_cast<std::uint8_t>(b.gain == 120 ? 121 : 120);
                edited = Clock::now();
            }
            if (const auto arrived = emulator.ArrivalOf(band, edited)) {
                latencies.push_back(std::chrono::duration<double, std::milli>(*arrived - edited).count());
            }
        }
        app.Close();
        // A missing sample would shift the percentile indexes below, so the run is rejected.
        if (latencies.size() != kEdits) {
            state.SkipWithError("an edit never reached the emulator");
            return;
        }
        std::sort(latencies.begin(), latencies.end());
        // With 100 sorted samples, index 50 is the upper middle value and index 90 the 90th
        // percentile.
        state.counters["median_ms"] = latencies[kEdits / 2];
        state.counters["min_ms"] = latencies.front();
        state.counters["p90_ms"] = latencies[kEdits * 9 / 10];
        state.counters["max_ms"] = latencies.back();
    }
    // Runs once after all iterations to reset the model's link state.
    TheModel().link.Reset();
}

// The argument is the Link value, 0 for UDP and 1 for the pseudo-terminal; one iteration, since
// each run is timed by wall clock.
BENCHMARK(BM_IdlePollingCpu)
    ->ArgName("pty")
    ->Arg(LINK_UDP)
    ->Arg(LINK_PTY)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_EditToDeviceLatency)
    ->ArgName("pty")
    ->Arg(LINK_UDP)
    ->Arg(LINK_PTY)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
