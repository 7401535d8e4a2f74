// kavro-share --screen: from the moment the user releases the mouse on a region to the end of
// the first paint of the composer showing the text read from it, against reading the same
// region from an image file with `kavro-share --print`, start to exit. One run of each per
// iteration, so both see the same machine; medians over the runs. The screen is a 1920x1080
// screenshot of about twenty lines of mixed Chinese and English; the regions are the whole
// screen and its top-left quarter. The capture may cost at most 100 ms more than the print:
// "over_print_ms" must stay at or below 100.

#include "tests/capture/rendered_text.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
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

struct Run {
    long long startNs = 0;
    long long endNs = 0;
    std::string output;
    int status = -1;
};

long long nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Starts `arguments` with this process's environment, collects its standard output, and waits.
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
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ::read(out[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
        if (n > 0) {
            run.output.append(buffer, static_cast<std::size_t>(n));
        }
    }
    ::close(out[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    run.endNs = nowNs();
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

struct Region {
    int x, y, width, height;
};

struct Fixture {
    QTemporaryDir dir;
    std::string screen;

    Fixture() {
        ::setenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toLocal8Bit().constData(),
                 1);
        const auto page = kavro::testing::screenshotPage(false);
        const QImage image = kavro::testing::renderPage(page.lines, page.style);
        screen = dir.filePath(QStringLiteral("screen.png")).toStdString();
        image.save(QString::fromStdString(screen));
    }

    // The region as the picker crops it, saved for --print.
    std::string regionFile(const Region& region) {
        const QString path =
            dir.filePath(QStringLiteral("region-%1x%2.png").arg(region.width).arg(region.height));
        QImage(QString::fromStdString(screen))
            .copy(region.x, region.y, region.width, region.height)
            .save(path);
        return path.toStdString();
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

void releaseToText(benchmark::State& state, Region region) {
    const std::string file = fixture().regionFile(region);
    const std::vector<std::string> print = {KAVRO_SHARE_BINARY, "--print", file};
    const std::vector<std::string> probe = {
        KAVRO_SCREEN_PROBE,           fixture().screen,
        std::to_string(region.x),     std::to_string(region.y),
        std::to_string(region.width), std::to_string(region.height)};
    std::vector<double> printSeconds, captureSeconds;
    int lines = 0;
    for (auto _ : state) {
        const Run printed = spawnAndWait(print);
        const Run captured = spawnAndWait(probe);
        long long releasedNs = 0, paintedNs = 0;
        if (printed.status != 0 || std::sscanf(captured.output.c_str(), "%lld %lld %d", &releasedNs,
                                               &paintedNs, &lines) != 3) {
            state.SkipWithError("a run failed");
            return;
        }
        printSeconds.push_back(static_cast<double>(printed.endNs - printed.startNs) / 1e9);
        const double seconds = static_cast<double>(paintedNs - releasedNs) / 1e9;
        captureSeconds.push_back(seconds);
        state.SetIterationTime(seconds);
    }
    const double printMedian = median(printSeconds);
    const double captureMedian = median(captureSeconds);
    state.counters["print_ms"] = printMedian * 1e3;
    state.counters["release_to_text_ms"] = captureMedian * 1e3;
    state.counters["over_print_ms"] = (captureMedian - printMedian) * 1e3;
    state.counters["ratio"] = captureMedian / printMedian;
    state.counters["ocr_lines"] = lines;
}

void BM_ReleaseToRecognisedText_WholeScreen(benchmark::State& state) {
    releaseToText(state, {0, 0, 1920, 1080});
}
BENCHMARK(BM_ReleaseToRecognisedText_WholeScreen)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(9);

void BM_ReleaseToRecognisedText_Quarter(benchmark::State& state) {
    releaseToText(state, {0, 0, 960, 540});
}
BENCHMARK(BM_ReleaseToRecognisedText_Quarter)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(9);

}  // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("OMP_THREAD_LIMIT", "1", 1);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    fixture();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
