// The desktop widget host: one reload of three placed widgets against three renders of the
// same widgets by the render command's logic in the same run, and the host process idling for a
// minute with three widgets placed (it must sleep: CPU time, wake-ups and peak memory).
#include "hosts/widgets/placed_widget_window.h"
#include "hosts/widgets/widget_host.h"
#include "shared/host_contract.h"
#include "shared/shared_store.h"
#include "tests/support/store_fixture.h"
#include "widget-extension/widgets/widget_rendering.h"

#include <benchmark/benchmark.h>

#include <unistd.h>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <map>
#include <thread>

using namespace kavro;
using namespace kavro::host;
using widgetkit::WidgetFamily;

namespace {

struct Placed {
    KavroWidgetKind kind;
    WidgetFamily family;
};
// What `make run` places.
const Placed threeWidgets[] = {{KavroWidgetKind::tasks, WidgetFamily::systemMedium},
                               {KavroWidgetKind::schedule, WidgetFamily::systemSmall},
                               {KavroWidgetKind::habits, WidgetFamily::systemSmall}};

QByteArray exampleSnapshot() {
    QFile file(qEnvironmentVariable("KAVRO_SOURCE_DIR") + "/examples/snapshot.json");
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// The example and a copy with other counts, so that every reload has something to paint.
QByteArray otherSnapshot() {
    QByteArray bytes = exampleSnapshot();
    bytes.replace("\"activeCount\": 5", "\"activeCount\": 6");
    bytes.replace("\"isCompletedToday\": false", "\"isCompletedToday\": true");
    bytes.replace("\"durationMinutes\": 90", "\"durationMinutes\": 95");
    return bytes;
}

void publish(const QByteArray& snapshot) {
    if (!KavroSharedStore::writeData(snapshot, QString::fromLatin1(contract::snapshotKey)))
        std::abort();
}

struct StoreWithExample {
    test::TemporaryStore store;
    StoreWithExample() {
        store.provision();
        publish(exampleSnapshot());
    }
};

HostServices quietServices(const QTemporaryDir& config) {
    HostServices services;
    services.settingsPath = config.filePath("host.ini");
    services.listenForReloads = false;  // nothing from outside during the measurement
    services.followSystemSleep = false;
    services.openApp = [] {};
    services.openUrl = [](const QUrl&) {};
    return services;
}

double windowPixelRatio() {
    return qApp->primaryScreen()->devicePixelRatio();
}

// Baseline: what `kavro-widgets render` does for each of the three widgets, short of encoding
// the PNG: the current entry from the provider, then build, lay out and paint, at the pixel
// ratio of the host's windows, after the same store writes as the reload below.
void BM_RenderCommandThreeWidgets(benchmark::State& state) {
    StoreWithExample fixture;
    const QByteArray snapshots[] = {otherSnapshot(), exampleSnapshot()};
    const KavroSnapshotTimelineProvider provider;
    const double ratio = windowPixelRatio();
    std::size_t turn = 0;
    for (auto _ : state) {
        state.PauseTiming();
        publish(snapshots[turn++ % 2]);
        state.ResumeTiming();
        for (const Placed& widget : threeWidgets) {
            provider.getTimeline(
                {widget.family, widgetkit::widgetSize(widget.family), false},
                [&](WidgetTimeline timeline) {
                    benchmark::DoNotOptimize(
                        renderWidget(widget.kind, widget.family, timeline.entries.front(), ratio));
                });
        }
    }
}

// renderWidget alone, three times, from entries already in hand (no store read).
void BM_RenderThreeWidgets(benchmark::State& state) {
    StoreWithExample fixture;
    KavroWidgetEntry entries[2];
    const KavroSnapshotTimelineProvider provider;
    publish(otherSnapshot());
    provider.getTimeline({}, [&](WidgetTimeline timeline) { entries[0] = timeline.entries[0]; });
    publish(exampleSnapshot());
    provider.getTimeline({}, [&](WidgetTimeline timeline) { entries[1] = timeline.entries[0]; });
    const double ratio = windowPixelRatio();
    std::size_t turn = 0;
    for (auto _ : state) {
        const KavroWidgetEntry& entry = entries[turn++ % 2];
        for (const Placed& widget : threeWidgets)
            benchmark::DoNotOptimize(renderWidget(widget.kind, widget.family, entry, ratio));
    }
}

// A host with the three widgets placed and painted, over a store holding the example.
struct PlacedHost {
    StoreWithExample store;
    QTemporaryDir config;
    WidgetHost host{quietServices(config)};
    PlacedHost() {
        for (const Placed& widget : threeWidgets) host.place(widget.kind, widget.family);
        QApplication::processEvents();
    }
    void reload() {
        host.reloadNow();
        QApplication::processEvents();  // the windows paint and flush here
    }
};

// One reload of three placed widgets: provider (store read), build, layout, paint and the
// window update, with a snapshot that changed since the last reload.
void BM_ReloadThreePlacedWidgets(benchmark::State& state) {
    PlacedHost placed;
    const QByteArray snapshots[] = {otherSnapshot(), exampleSnapshot()};
    std::size_t turn = 0;
    for (auto _ : state) {
        state.PauseTiming();
        publish(snapshots[turn++ % 2]);
        state.ResumeTiming();
        placed.reload();
    }
    int renders = 0;
    for (PlacedWidgetWindow* window : placed.host.placedWidgets()) renders += window->renderCount();
    state.counters["renders_per_reload"] =
        static_cast<double>(renders - 3) / static_cast<double>(state.iterations());
}

// The same reload when nothing changed: the provider runs, nothing is painted.
void BM_ReloadUnchanged(benchmark::State& state) {
    PlacedHost placed;
    for (auto _ : state) placed.reload();
}

struct ProcessFigures {
    double cpuSeconds = 0;
    long contextSwitches = 0;
    long peakKiB = 0;
};

// CPU time, voluntary context switches (each one a wake-up from sleep) and peak resident
// memory of a process, from /proc.
ProcessFigures figuresOf(qint64 pid) {
    ProcessFigures figures;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (stat.open(QIODevice::ReadOnly)) {
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        // utime and stime are fields 14 and 15 of the line, 12 and 13 after the name.
        if (fields.size() > 13)
            figures.cpuSeconds = (fields[11].toDouble() + fields[12].toDouble()) /
                                 static_cast<double>(sysconf(_SC_CLK_TCK));
    }
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            const QByteArray value = line.mid(line.indexOf(':') + 1).trimmed().split(' ').front();
            if (line.startsWith("VmHWM:")) figures.peakKiB = value.toLong();
            if (line.startsWith("voluntary_ctxt_switches:"))
                figures.contextSwitches = value.toLong();
        }
    }
    return figures;
}

// The kavro-widgets process that dbus-run-session started.
qint64 hostUnder(qint64 parent) {
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (!numeric) continue;
        QFile stat("/proc/" + entry + "/stat");
        if (!stat.open(QIODevice::ReadOnly)) continue;
        const QByteArray line = stat.readAll();
        const QList<QByteArray> rest = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (line.contains("(kavro-widgets)") && rest.size() > 1 && rest[1].toLongLong() == parent)
            return pid;
    }
    return 0;
}

// The real host, started as a user would on its own session bus, with three widgets placed,
// left alone for a minute (KAVRO_IDLE_SECONDS to change it).
void BM_IdleHostThreePlacedWidgets(benchmark::State& state) {
    const int seconds = qEnvironmentVariableIntValue("KAVRO_IDLE_SECONDS") > 0
                            ? qEnvironmentVariableIntValue("KAVRO_IDLE_SECONDS")
                            : 60;
    StoreWithExample fixture;
    QTemporaryDir config;
    for (auto _ : state) {
        QProcess host;
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", config.path());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        host.setProcessEnvironment(env);
        host.start("dbus-run-session",
                   {"--", qEnvironmentVariable("KAVRO_BINARY_DIR") + "/hosts/widgets/kavro-widgets",
                    "--place", "tasks:medium,schedule:small,habits:small"});
        qint64 pid = 0;
        for (int i = 0; i < 100 && pid == 0; ++i) {
            QThread::msleep(50);
            pid = hostUnder(host.processId());
        }
        if (pid == 0) {
            state.SkipWithError("the host did not start");
            return;
        }
        std::this_thread::sleep_for(std::chrono::seconds(2));  // let it settle
        const ProcessFigures start = figuresOf(pid);
        const auto began = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        const ProcessFigures end = figuresOf(pid);
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        // dbus-run-session ends with the host and takes its bus daemon with it.
        ::kill(static_cast<pid_t>(pid), SIGTERM);
        if (!host.waitForFinished(10000)) host.kill();

        state.SetIterationTime(wall);
        state.counters["idle_s"] = wall;
        state.counters["cpu_ms"] = (end.cpuSeconds - start.cpuSeconds) * 1000;
        state.counters["cpu_percent"] = (end.cpuSeconds - start.cpuSeconds) / wall * 100;
        state.counters["wakeups_per_s"] =
            static_cast<double>(end.contextSwitches - start.contextSwitches) / wall;
        state.counters["peak_MiB"] = static_cast<double>(end.peakKiB) / 1024;
    }
}

}  // namespace

BENCHMARK(BM_RenderCommandThreeWidgets)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderThreeWidgets)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReloadThreePlacedWidgets)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReloadUnchanged)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IdleHostThreePlacedWidgets)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    struct Collector : benchmark::ConsoleReporter {
        std::map<std::string, Run> runs;
        void ReportRuns(const std::vector<Run>& reported) override {
            for (const Run& run : reported) runs[run.benchmark_name()] = run;
            ConsoleReporter::ReportRuns(reported);
        }
    } reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    struct Times {
        double real;
        double cpu;
    };
    const auto time = [&](const char* name) -> std::optional<Times> {
        const auto it = reporter.runs.find(name);
        if (it == reporter.runs.end()) return std::nullopt;
        return Times{it->second.GetAdjustedRealTime(), it->second.GetAdjustedCPUTime()};
    };
    // Real time is what the user waits for; CPU time is steadier on a busy machine.
    const auto ratio = [&](const char* name, const char* baseline, const char* what,
                           const char* target) {
        const auto ours = time(name);
        const auto base = time(baseline);
        if (ours && base)
            std::printf("%s: %.2f ms, %s %.2f ms, ratio %.2f%s (CPU time %.2f / %.2f ms, %.2f)\n",
                        name, ours->real, what, base->real, ours->real / base->real, target,
                        ours->cpu, base->cpu, ours->cpu / base->cpu);
    };
    ratio("BM_ReloadThreePlacedWidgets", "BM_RenderCommandThreeWidgets",
          "three renders by the render command's logic", " (target at most 2)");
    ratio("BM_ReloadThreePlacedWidgets", "BM_RenderThreeWidgets",
          "three renderWidget calls without a store read", "");
    ratio("BM_ReloadUnchanged", "BM_RenderCommandThreeWidgets",
          "three renders by the render command's logic", "");
    if (const auto it =
            reporter.runs.find("BM_IdleHostThreePlacedWidgets/iterations:1/manual_time");
        it != reporter.runs.end()) {
        auto& counters = it->second.counters;
        std::printf(
            "idle host, three widgets, %.0f s: %.1f ms CPU (%.3f%% of one core), %.2f wake-ups/s, "
            "peak %.1f MiB\n",
            double(counters["idle_s"]), double(counters["cpu_ms"]), double(counters["cpu_percent"]),
            double(counters["wakeups_per_s"]), double(counters["peak_MiB"]));
    }
    benchmark::Shutdown();
}
