// Start-up of the share window: from the moment the process is started to the end of the first
// paint of the composer (offscreen), against the same for two programs. The floor paints only
// the composer's visible texts and symbols in its faces and sizes in a 440x340 window: what the
// fonts cost, which no composer can avoid ("ratio_to_floor", held within 1.2). The bare window
// paints an empty 440x340 window ("ratio_to_bare", reported beside it). One run of each per
// iteration, so all three see the same machine. The shared image is a 1920x1080 screenshot: the
// composer must be painted while its text is still being recognised ("extracting_at_paint" = 1),
// not after the recogniser has loaded. Times and their ratio are medians over the runs. A second
// benchmark reports the peak memory of kavro-share committing that screenshot (one recognition, the
// language data loaded once).

#include "tests/capture/rendered_text.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

struct Run {
    long long startNs = 0;
    std::string output;
    long maxRssKb = 0;
    int status = -1;
};

long long nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

// Starts `argv` with this process's environment, collects its standard output, and waits.
Run spawnAndWait(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    int out[2];
    if (::pipe(out) != 0) {
        std::abort();
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    Run run;
    pid_t pid = 0;
    run.startNs = nowNs();
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        std::abort();
    }
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    char buffer[256];
    ssize_t n = 0;
    while ((n = ::read(out[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
        if (n > 0) {
            run.output.append(buffer, static_cast<std::size_t>(n));
        }
    }
    ::close(out[0]);
    struct rusage usage {};
    int status = 0;
    while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.maxRssKb = usage.ru_maxrss;
    return run;
}

// Seconds from the start to the paint, and the probe's detail flag.
std::pair<double, int> startToPaint(const std::vector<std::string>& arguments) {
    const Run run = spawnAndWait(arguments);
    long long paintedNs = 0;
    int detail = 0;
    if (std::sscanf(run.output.c_str(), "%lld %d", &paintedNs, &detail) != 2) {
        std::abort();
    }
    return {static_cast<double>(paintedNs - run.startNs) / 1e9, detail};
}

struct Fixture {
    QTemporaryDir dir;
    std::string screenshot;

    Fixture() {
        ::setenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toLocal8Bit().constData(),
                 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::setenv("OMP_THREAD_LIMIT", "1", 1);
        const QString path = dir.filePath(QStringLiteral("screenshot.png"));
        const auto page = kavro::testing::screenshotPage(false);
        kavro::testing::renderPage(page.lines, page.style).save(path);
        screenshot = path.toStdString();
    }
};

Fixture& fixture() {
    static Fixture instance;
    return instance;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The figures are medians: on a shared machine a neighbour's burst lands on a few runs of
// either program and would swing a mean by more than the difference being measured.
void startUp(benchmark::State& state, const std::vector<std::string>& shareArguments) {
    std::vector<std::string> composer = {KAVRO_COMPOSER_PROBE};
    composer.insert(composer.end(), shareArguments.begin(), shareArguments.end());
    const std::vector<std::string> minimal = {KAVRO_MINIMAL_PROBE};
    const std::vector<std::string> texts = {KAVRO_TEXTS_PROBE};
    std::vector<double> baseline, floor, composerSeconds;
    int extracting = 0;
    for (auto _ : state) {
        baseline.push_back(startToPaint(minimal).first);
        floor.push_back(startToPaint(texts).first);
        const auto [seconds, stillExtracting] = startToPaint(composer);
        composerSeconds.push_back(seconds);
        extracting += stillExtracting;
        state.SetIterationTime(seconds);
    }
    const double baselineMedian = median(baseline);
    const double floorMedian = median(floor);
    const double composerMedian = median(composerSeconds);
    state.counters["bare_ms"] = baselineMedian * 1e3;
    state.counters["floor_ms"] = floorMedian * 1e3;
    state.counters["composer_ms"] = composerMedian * 1e3;
    state.counters["ratio_to_floor"] = composerMedian / floorMedian;
    state.counters["ratio_to_bare"] = composerMedian / baselineMedian;
    state.counters["floor_to_bare"] = floorMedian / baselineMedian;
    state.counters["extracting_at_paint"] = extracting / static_cast<double>(state.iterations());
}

void BM_StartToComposerPainted_Screenshot(benchmark::State& state) {
    startUp(state, {fixture().screenshot});
}
BENCHMARK(BM_StartToComposerPainted_Screenshot)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(25);

void BM_StartToComposerPainted_Text(benchmark::State& state) {
    startUp(state, {"--text", "a short note", "https://example.com/page"});
}
BENCHMARK(BM_StartToComposerPainted_Text)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(25);

void BM_PeakMemoryCommittingScreenshot(benchmark::State& state) {
    long peakKb = 0;
    for (auto _ : state) {
        const Run run = spawnAndWait(
            {KAVRO_SHARE_BINARY, "--commit", "--destination", "inbox", fixture().screenshot});
        if (run.status != 0) {
            state.SkipWithError("kavro-share --commit failed");
            return;
        }
        peakKb = std::max(peakKb, run.maxRssKb);
    }
    state.counters["peak_rss_mb"] = static_cast<double>(peakKb) / 1024.0;
}
BENCHMARK(BM_PeakMemoryCommittingScreenshot)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    fixture();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
