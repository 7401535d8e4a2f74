// Text recognition on the evaluation corpus (ocr_corpus.h), against the Tesseract command line
// with all three models, `OMP_THREAD_LIMIT=1 tesseract IMAGE - -l chi_sim+chi_tra+eng`, on the
// same pages in the same run. Ours is the whole `kavro-share --print IMAGE` process, started
// without OMP_THREAD_LIMIT (the recogniser keeps OpenMP to one thread itself).
//
// For every page: the character error rate of each (ocr_metric.h), characters produced from
// nothing, a space between two ideographs, and the CPU time and peak memory of each process and
// their ratios. Then the same per category. Targets: mean error at most 1 % in every category, no
// page above 5 %, no space between ideographs, nothing from empty space; CPU at most 1.0 and peak
// memory at most 1.2 times the command line's on every page.
//
// KAVRO_OCR_SEED picks another corpus (default 14); KAVRO_OCR_CORPUS_DIR keeps the pages and
// both outputs there; KAVRO_OCR_SHARE measures another kavro-share program (an earlier build,
// to compare with) in place of this build's; KAVRO_OCR_PAGES, a regular expression, measures only
// the pages whose names it matches; KAVRO_OCR_RUNS runs each program that many times on each page
// (default 3) and keeps the least CPU time and memory: on a shared machine other work only ever
// adds to them, and one run's figure moves by half between runs. KAVRO_OCR_OURS_ONLY=1 leaves the
// command line out (no ratios, its error shown as 0), for quick comparisons while developing.

#include "bench/capture/ocr_corpus.h"
#include "bench/capture/ocr_metric.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

extern char** environ;

namespace {

using kavro::bench::CorpusPage;

struct Run {
    bool ok = false;
    double cpuSeconds = 0;
    double peakMiB = 0;
    QString output;
};

// Programs are started by a small process forked before this one loads Qt and draws the corpus.
// A process started from a large one inherits its peak resident memory: the kernel keeps the
// larger of the old and the new peak across exec, so every program measured from here would
// seem to need at least the memory of the hundred-odd megabytes of pages this process holds.
class Launcher {
  public:
    // Call first thing in main.
    static void start() {
        int requests[2];
        int replies[2];
        if (pipe(requests) != 0 || pipe(replies) != 0) {
            std::perror("pipe");
            std::exit(1);
        }
        const pid_t pid = fork();
        if (pid < 0) {
            std::perror("fork");
            std::exit(1);
        }
        if (pid == 0) {
            close(requests[1]);
            close(replies[0]);
            serve(requests[0], replies[1]);
            _exit(0);
        }
        close(requests[0]);
        close(replies[1]);
        instance().requests_ = requests[1];
        instance().replies_ = replies[0];
    }

    // Runs `argv` with exactly `env` to its end, its standard output into `outputFile`, and
    // measures it with wait4: CPU time (user and system) and peak resident memory.
    static bool run(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                    const std::string& outputFile, double* cpuSeconds, double* peakMiB) {
        std::string message;
        const auto add = [&](const std::string& s) { message.append(s).push_back('\0'); };
        add(std::to_string(argv.size()));
        for (const auto& a : argv) {
            add(a);
        }
        add(std::to_string(env.size()));
        for (const auto& e : env) {
            add(e);
        }
        add(outputFile);
        const auto size = static_cast<uint32_t>(message.size());
        if (!writeAll(instance().requests_, &size, sizeof size) ||
            !writeAll(instance().requests_, message.data(), message.size())) {
            return false;
        }
        Reply reply{};
        if (!readAll(instance().replies_, &reply, sizeof reply)) {
            return false;
        }
        *cpuSeconds = reply.cpuSeconds;
        *peakMiB = reply.peakMiB;
        return reply.ok != 0;
    }

  private:
    struct Reply {
        int ok;
        double cpuSeconds;
        double peakMiB;
    };

    static Launcher& instance() {
        static Launcher launcher;
        return launcher;
    }

    // All `size` bytes through `io` (read or write), across short transfers and signals.
    template <typename Io, typename Byte>
    static bool transferAll(Io io, int fd, Byte* p, size_t size) {
        while (size > 0) {
            const ssize_t n = io(fd, p, size);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                return false;
            }
            p += n;
            size -= static_cast<size_t>(n);
        }
        return true;
    }

    static bool writeAll(int fd, const void* data, size_t size) {
        return transferAll(::write, fd, static_cast<const char*>(data), size);
    }

    static bool readAll(int fd, void* data, size_t size) {
        return transferAll(::read, fd, static_cast<char*>(data), size);
    }

    static void serve(int requests, int replies) {
        for (;;) {
            uint32_t size = 0;
            if (!readAll(requests, &size, sizeof size)) {
                return;
            }
            std::string message(size, '\0');
            if (!readAll(requests, message.data(), size)) {
                return;
            }
            std::vector<std::string> fields;
            for (size_t at = 0; at < message.size();) {
                const size_t end = message.find('\0', at);
                fields.push_back(message.substr(at, end - at));
                at = end + 1;
            }
            size_t at = 0;
            std::vector<char*> argp, envp;
            const size_t argc = std::stoul(fields[at++]);
            for (size_t i = 0; i < argc; ++i) {
                argp.push_back(fields[at++].data());
            }
            argp.push_back(nullptr);
            const size_t envc = std::stoul(fields[at++]);
            for (size_t i = 0; i < envc; ++i) {
                envp.push_back(fields[at++].data());
            }
            envp.push_back(nullptr);
            const std::string& output = fields[at];

            Reply reply{0, 0, 0};
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init(&actions);
            posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                             O_WRONLY | O_CREAT | O_TRUNC, 0600);
            posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
            pid_t pid = 0;
            const int spawned =
                posix_spawnp(&pid, argp[0], &actions, nullptr, argp.data(), envp.data());
            posix_spawn_file_actions_destroy(&actions);
            if (spawned == 0) {
                int status = 0;
                rusage usage{};
                while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
                }
                const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
                reply.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
                reply.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
                reply.peakMiB = usage.ru_maxrss / 1024.0;
            }
            if (!writeAll(replies, &reply, sizeof reply)) {
                return;
            }
        }
    }

    int requests_ = -1;
    int replies_ = -1;
};

// Runs a program to its end through the launcher `runs` times and measures it: the least CPU
// time and peak memory of the runs, and the output of the first.
Run measure(const std::vector<std::string>& argv, const std::map<std::string, std::string>& set,
            const std::vector<std::string>& unset, const QString& outputFile, int runs) {
    std::map<std::string, std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry(*e);
        const auto eq = entry.find('=');
        if (eq != std::string::npos) {
            env[entry.substr(0, eq)] = entry.substr(eq + 1);
        }
    }
    for (const auto& name : unset) {
        env.erase(name);
    }
    for (const auto& [name, value] : set) {
        env[name] = value;
    }
    std::vector<std::string> envStrings;
    for (const auto& [name, value] : env) {
        envStrings.push_back(name + '=' + value);
    }
    Run run;
    for (int i = 0; i < runs; ++i) {
        double cpuSeconds = 0;
        double peakMiB = 0;
        const bool ok =
            Launcher::run(argv, envStrings, outputFile.toStdString(), &cpuSeconds, &peakMiB);
        QFile output(outputFile);
        if (i == 0) {
            run.ok = ok;
            run.cpuSeconds = cpuSeconds;
            run.peakMiB = peakMiB;
            if (output.open(QIODevice::ReadOnly)) {
                run.output = QString::fromUtf8(output.readAll());
            }
        } else if (ok) {
            run.cpuSeconds = std::min(run.cpuSeconds, cpuSeconds);
            run.peakMiB = std::min(run.peakMiB, peakMiB);
        }
        output.remove();
    }
    return run;
}

// The recognised lines of a `kavro-share --print` note: the marker and the counters go.
QString recognisedText(const QString& printed) {
    QStringList lines = printed.split(QLatin1Char('\n'));
    QStringList kept;
    for (QString line : lines) {
        if (line.startsWith(QLatin1String("sources: ")) ||
            line.startsWith(QLatin1String("ocr lines: "))) {
            continue;
        }
        if (line.startsWith(QLatin1String("[OCR] "))) {
            line.remove(0, 6);
        }
        kept << line;
    }
    return kept.join(QLatin1Char('\n'));
}

struct PageResult {
    CorpusPage page;
    kavro::bench::TextScore ours, cli;
    bool oursSpaced = false, cliSpaced = false;
    Run oursRun, cliRun;
};

struct Evaluation {
    std::vector<PageResult> pages;
    QStringList categories;
};

Evaluation evaluate() {
    bool seedOk = false;
    const uint seed = qEnvironmentVariable("KAVRO_OCR_SEED").toUInt(&seedOk);
    QTemporaryDir temporary;
    const QString keep = qEnvironmentVariable("KAVRO_OCR_CORPUS_DIR");
    const QString dir = keep.isEmpty() ? temporary.path() : keep;
    QDir().mkpath(dir);
    QTemporaryDir data;  // kavro-share's data directory: never the user's store

    const QString other = qEnvironmentVariable("KAVRO_OCR_SHARE");
    const QString share = other.isEmpty() ? QStringLiteral(KAVRO_SHARE_BINARY) : other;
    const QRegularExpression only(qEnvironmentVariable("KAVRO_OCR_PAGES"));
    bool runsSet = false;
    const int runs = qEnvironmentVariable("KAVRO_OCR_RUNS").toInt(&runsSet);
    const int timesEach = runsSet ? std::max(1, runs) : 3;
    const bool oursOnly = qEnvironmentVariable("KAVRO_OCR_OURS_ONLY") == QLatin1String("1");
    Evaluation evaluation;
    for (CorpusPage& page : kavro::bench::generateCorpus(seedOk ? seed : 14)) {
        if (!only.match(page.name).hasMatch()) {
            continue;
        }
        const QString file = dir + QLatin1Char('/') + page.name + QStringLiteral(".png");
        page.image.save(file);
        PageResult result;
        if (!oursOnly) {
            result.cliRun =
                measure({"tesseract", file.toStdString(), "-", "-l", "chi_sim+chi_tra+eng"},
                        {{"OMP_THREAD_LIMIT", "1"}}, {}, file + QStringLiteral(".out"), timesEach);
        } else {
            result.cliRun.ok = true;
        }
        result.oursRun = measure(
            {share.toStdString(), "--print", file.toStdString()},
            {{"QT_QPA_PLATFORM", "offscreen"}, {"XDG_DATA_HOME", data.path().toStdString()}},
            {"OMP_THREAD_LIMIT"}, file + QStringLiteral(".out"), timesEach);
        const QString ours = recognisedText(result.oursRun.output);
        result.ours = kavro::bench::scoreText(page.truth, ours);
        result.cli = kavro::bench::scoreText(page.truth, result.cliRun.output);
        result.oursSpaced = kavro::bench::hasSpaceBetweenIdeographs(ours);
        result.cliSpaced = kavro::bench::hasSpaceBetweenIdeographs(result.cliRun.output);
        if (!keep.isEmpty()) {
            QFile truth(dir + QLatin1Char('/') + page.name + QStringLiteral(".truth.txt"));
            truth.open(QIODevice::WriteOnly);
            truth.write(page.truth.join(QLatin1Char('\n')).toUtf8());
            QFile oursFile(dir + QLatin1Char('/') + page.name + QStringLiteral(".ours.txt"));
            oursFile.open(QIODevice::WriteOnly);
            oursFile.write(ours.toUtf8());
            QFile cliFile(dir + QLatin1Char('/') + page.name + QStringLiteral(".cli.txt"));
            cliFile.open(QIODevice::WriteOnly);
            cliFile.write(result.cliRun.output.toUtf8());
        }
        if (!evaluation.categories.contains(page.category)) {
            evaluation.categories << page.category;
        }
        result.page = std::move(page);
        result.page.image = QImage();
        evaluation.pages.push_back(std::move(result));
    }

    std::printf("%-30s %8s %8s %6s %6s %6s %9s %9s\n", "page", "ours", "cli", "extra", "cpu", "mem",
                "ours_cpu", "ours_MiB");
    for (const PageResult& r : evaluation.pages) {
        std::printf("%-30s %7.2f%% %7.2f%% %6lld %6.2f %6.2f %8.2fs %9.0f%s%s\n",
                    qPrintable(r.page.name), r.ours.errorRate() * 100, r.cli.errorRate() * 100,
                    static_cast<long long>(r.ours.extra),
                    r.oursRun.cpuSeconds / std::max(r.cliRun.cpuSeconds, 1e-3),
                    r.oursRun.peakMiB / std::max(r.cliRun.peakMiB, 1e-3), r.oursRun.cpuSeconds,
                    r.oursRun.peakMiB, r.oursSpaced ? "  space between ideographs" : "",
                    r.oursRun.ok && r.cliRun.ok ? "" : "  a process failed");
    }
    return evaluation;
}

const Evaluation& evaluation() {
    static const Evaluation* const instance = new Evaluation(evaluate());
    return *instance;
}

void BM_Category(benchmark::State& state, const QString& category) {
    double ours = 0, cli = 0, worst = 0, cpu = 0, mem = 0, maxCpu = 0, maxMem = 0;
    int pages = 0, spaced = 0, failed = 0;
    long long extra = 0;
    for (auto _ : state) {
        for (const PageResult& r : evaluation().pages) {
            if (category != QLatin1String("all") && r.page.category != category) {
                continue;
            }
            ++pages;
            ours += r.ours.errorRate();
            cli += r.cli.errorRate();
            worst = std::max(worst, r.ours.errorRate());
            extra += r.ours.extra;
            spaced += r.oursSpaced;
            failed += !(r.oursRun.ok && r.cliRun.ok);
            const double cpuRatio = r.oursRun.cpuSeconds / std::max(r.cliRun.cpuSeconds, 1e-3);
            const double memRatio = r.oursRun.peakMiB / std::max(r.cliRun.peakMiB, 1e-3);
            cpu += cpuRatio;
            mem += memRatio;
            maxCpu = std::max(maxCpu, cpuRatio);
            maxMem = std::max(maxMem, memRatio);
        }
    }
    if (pages == 0) {
        state.SkipWithError("no pages");
        return;
    }
    state.counters["pages"] = pages;
    state.counters["ours_cer_pct"] = ours / pages * 100;
    state.counters["cli_cer_pct"] = cli / pages * 100;
    state.counters["worst_page_pct"] = worst * 100;
    state.counters["extra_chars"] = static_cast<double>(extra);
    state.counters["spaced_pages"] = spaced;
    state.counters["cpu_ratio"] = cpu / pages;
    state.counters["max_cpu_ratio"] = maxCpu;
    state.counters["mem_ratio"] = mem / pages;
    state.counters["max_mem_ratio"] = maxMem;
    state.counters["failed"] = failed;
}

}  // namespace

int main(int argc, char** argv) {
    Launcher::start();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // Drawing the pages needs fonts, so a GUI application (offscreen is enough).
    QGuiApplication app(argc, argv);
    evaluation();
    for (const QString& category : evaluation().categories + QStringList{QStringLiteral("all")}) {
        benchmark::RegisterBenchmark(("OcrCorpus/" + category.toStdString()).c_str(), BM_Category,
                                     category)
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
