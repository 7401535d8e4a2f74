// Text recognition against the Tesseract command line with all three models,
// `OMP_THREAD_LIMIT=1 tesseract IMAGE - -l chi_sim+chi_tra+eng`, on pages rendered here:
//  - Screenshot: a fresh ocr_once process against a fresh tesseract process on a 1920x1080
//    screenshot with twenty lines of Chinese and English, light and dark, alternating in every
//    iteration so both meet the same machine load. Model loading is included. Reports wall and
//    CPU time of each and their ratios (target: ours at most 1.2 times the command line's), and
//    the peak memory of each process.
//  - Quality: the character error rate, white space ignored, of both on pages of Simplified,
//    Traditional, English and mixed text, light and dark, 1x and 2x, small text (target: mean at
//    most 2 % and at most half the command line's), and how many outputs have a space between two
//    Chinese characters (target: none).
// ocr_once runs without OMP_THREAD_LIMIT: the recogniser keeps OpenMP to one thread itself.

#include "share-extension/capture/text_recognition.h"
#include "tests/capture/rendered_text.h"

#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <optional>

namespace {

using namespace kavro::testing;

struct Run {
    double wallSeconds = 0;
    double cpuSeconds = 0;
    QString output;
    bool ok = false;
};

double childrenCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

Run runProcess(const QString& program, const QStringList& arguments, bool ompLimit) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (ompLimit) {
        environment.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
    } else {
        environment.remove(QStringLiteral("OMP_THREAD_LIMIT"));
    }
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    const double cpuBefore = childrenCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    process.start(program, arguments);
    Run run;
    run.ok = process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit &&
             process.exitCode() == 0;
    run.wallSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.cpuSeconds = childrenCpuSeconds() - cpuBefore;
    run.output = QString::fromUtf8(process.readAllStandardOutput());
    return run;
}

Run runCommandLine(const QString& image) {
    return runProcess(QStringLiteral("tesseract"),
                      {image, QStringLiteral("-"), QStringLiteral("-l"),
                       QStringLiteral("chi_sim+chi_tra+eng")},
                      true);
}

Run runOurs(const QString& image) {
    return runProcess(QStringLiteral(KAVRO_OCR_ONCE), {image}, false);
}

// Peak resident memory of one process, as /usr/bin/time -v reports it, in MiB.
std::optional<double> peakMemoryMiB(const QString& program, const QStringList& arguments,
                                    bool ompLimit) {
    QTemporaryDir dir;
    const QString report = dir.filePath(QStringLiteral("time.txt"));
    const Run run = runProcess(QStringLiteral("/usr/bin/time"),
                               QStringList{QStringLiteral("-v"), QStringLiteral("-o"), report,
                                           program} +
                                   arguments,
                               ompLimit);
    QFile file(report);
    if (!run.ok || !file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        if (line.contains(QLatin1String("Maximum resident set size"))) {
            return line.section(QLatin1Char(':'), 1).trimmed().toDouble() / 1024.0;
        }
    }
    return std::nullopt;
}

QString ourText(const QString& output) {
    QString text = output.trimmed();
    if (text.startsWith(QLatin1String("[OCR] "))) {
        text.remove(0, 6);
    }
    return text;
}

struct Pages {
    QTemporaryDir dir;
    std::vector<std::pair<SamplePage, QString>> quality;  // page, file
    QString screenshot[2];                                 // light, dark

    Pages() {
        for (const SamplePage& page : qualitySamplePages()) {
            quality.emplace_back(page, save(page));
        }
        for (const bool dark : {false, true}) {
            const SamplePage page = screenshotPage(dark);
            screenshot[dark ? 1 : 0] = save(page);
            quality.emplace_back(page, screenshot[dark ? 1 : 0]);
        }
    }

    QString save(const SamplePage& page) {
        const QString file = dir.filePath(page.name + QStringLiteral(".png"));
        renderPage(page.lines, page.style).save(file);
        return file;
    }
};

Pages& pages() {
    static Pages* const instance = new Pages;
    return *instance;
}

void BM_Screenshot1080p(benchmark::State& state) {
    const bool dark = state.range(0) != 0;
    const QString image = pages().screenshot[dark ? 1 : 0];
    double cliWall = 0, cliCpu = 0, oursWall = 0, oursCpu = 0;
    for (auto _ : state) {
        const Run cli = runCommandLine(image);
        const Run ours = runOurs(image);
        if (!cli.ok || !ours.ok) {
            state.SkipWithError("a recognition process failed");
            return;
        }
        cliWall += cli.wallSeconds;
        cliCpu += cli.cpuSeconds;
        oursWall += ours.wallSeconds;
        oursCpu += ours.cpuSeconds;
        state.SetIterationTime(ours.wallSeconds);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["cli_wall_s"] = cliWall / n;
    state.counters["ours_wall_s"] = oursWall / n;
    state.counters["wall_ratio"] = oursWall / cliWall;
    state.counters["cli_cpu_s"] = cliCpu / n;
    state.counters["ours_cpu_s"] = oursCpu / n;
    state.counters["cpu_ratio"] = oursCpu / cliCpu;
    if (const auto peak = peakMemoryMiB(QStringLiteral(KAVRO_OCR_ONCE), {image}, false)) {
        state.counters["ours_peak_MiB"] = *peak;
    }
    if (const auto peak = peakMemoryMiB(QStringLiteral("tesseract"),
                                        {image, QStringLiteral("-"), QStringLiteral("-l"),
                                         QStringLiteral("chi_sim+chi_tra+eng")},
                                        true)) {
        state.counters["cli_peak_MiB"] = *peak;
    }
    std::printf("1080p %s: ours %.2f s wall, %.2f s CPU; command line %.2f s wall, %.2f s CPU; "
                "ratio %.2f wall, %.2f CPU (target at most 1.2)\n",
                dark ? "dark" : "light", oursWall / n, oursCpu / n, cliWall / n, cliCpu / n,
                oursWall / cliWall, oursCpu / cliCpu);
}
BENCHMARK(BM_Screenshot1080p)
    ->ArgName("dark")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_CharacterErrorRate(benchmark::State& state) {
    double oursTotal = 0, cliTotal = 0;
    int spacedOurs = 0, spacedCli = 0;
    for (auto _ : state) {
        oursTotal = cliTotal = 0;
        spacedOurs = spacedCli = 0;
        std::printf("%-28s %9s %9s\n", "page", "ours CER", "cli CER");
        for (const auto& [page, file] : pages().quality) {
            const QString ours = ourText(kavro::runTextRecognition(QImage(file)).value_or(QString()));
            const Run cli = runCommandLine(file);
            const double oursRate = characterErrorRate(page.expectedText(), ours);
            const double cliRate = characterErrorRate(page.expectedText(), cli.output);
            oursTotal += oursRate;
            cliTotal += cliRate;
            spacedOurs += hasSpaceBetweenIdeographs(ours);
            spacedCli += hasSpaceBetweenIdeographs(cli.output);
            std::printf("%-28s %8.2f%% %8.2f%%%s\n", qPrintable(page.name), oursRate * 100,
                        cliRate * 100,
                        hasSpaceBetweenIdeographs(ours) ? "  (space between ideographs)" : "");
        }
    }
    const double count = static_cast<double>(pages().quality.size());
    state.counters["pages"] = count;
    state.counters["ours_cer_pct"] = oursTotal / count * 100;
    state.counters["cli_cer_pct"] = cliTotal / count * 100;
    state.counters["cer_ratio"] = cliTotal > 0 ? oursTotal / cliTotal : 0;
    state.counters["ours_spaced"] = spacedOurs;
    state.counters["cli_spaced"] = spacedCli;
    std::printf("mean CER over %d pages: ours %.2f%%, command line %.2f%%, ratio %.2f "
                "(target at most 2%% and at most 0.5); outputs with a space between ideographs: "
                "ours %d, command line %d (target 0)\n",
                static_cast<int>(count), oursTotal / count * 100, cliTotal / count * 100,
                cliTotal > 0 ? oursTotal / cliTotal : 0.0, spacedOurs, spacedCli);
}
BENCHMARK(BM_CharacterErrorRate)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // Rendering the pages needs fonts, so a GUI application (offscreen is enough).
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
