// The widget extension's store paths against the floor they stand on: the same bytes read and
// written with plain SQLite calls and parsed with the same JSON library, in the same run.
#include "bench/support/realistic_snapshot.h"
#include "shared/shared_store.h"
#include "tests/support/store_fixture.h"
#include "widget-extension/actions/widget_actions.h"
#include "widget-extension/timeline/snapshot_timeline_provider.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <nlohmann/json.hpp>

using namespace kavro;

namespace {

struct Fixture {
    test::TemporaryStore store;
    QByteArray snapshotBytes;
    Fixture() {
        store.provision();
        snapshotBytes = *encode(bench::realisticSnapshot());
        if (!KavroSharedStore::writeData(snapshotBytes,
                                         QString::fromLatin1(KavroSharedStore::snapshotKey)))
            std::abort();
    }
};

// One plain read: open, select, copy, close.
QByteArray sqliteRead(const std::string& file, const char* key) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT value FROM kv WHERE key = ?1", -1, &st, nullptr);
    sqlite3_bind_text(st, 1, key, -1, SQLITE_STATIC);
    QByteArray out;
    if (sqlite3_step(st) == SQLITE_ROW) {
        out = QByteArray(static_cast<const char*>(sqlite3_column_blob(st, 0)),
                         sqlite3_column_bytes(st, 0));
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

// One plain write: open, upsert, close.
void sqliteWrite(const std::string& file, const char* key, const QByteArray& bytes) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO kv (key, value) VALUES (?1, ?2) "
                       "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                       -1, &st, nullptr);
    sqlite3_bind_text(st, 1, key, -1, SQLITE_STATIC);
    sqlite3_bind_blob(st, 2, bytes.constData(), static_cast<int>(bytes.size()), SQLITE_STATIC);
    sqlite3_step(st);
    sqlite3_finalize(st);
    sqlite3_close(db);
}

void BM_GetTimeline(benchmark::State& state) {
    Fixture f;
    KavroSnapshotTimelineProvider provider;
    for (auto _ : state) {
        provider.getTimeline({}, [](widgetkit::Timeline<KavroWidgetEntry> t) {
            benchmark::DoNotOptimize(t);
        });
    }
}

void BM_GetTimelineBaseline(benchmark::State& state) {
    Fixture f;
    const std::string file = f.store.group().file().string();
    for (auto _ : state) {
        const QByteArray bytes = sqliteRead(file, KavroSharedStore::snapshotKey);
        auto json = nlohmann::json::parse(bytes.constBegin(), bytes.constEnd());
        benchmark::DoNotOptimize(json);
    }
}

void BM_CompleteTask(benchmark::State& state) {
    Fixture f;
    const QString snapshotKey = QString::fromLatin1(KavroSharedStore::snapshotKey);
    const QString queueKey = QString::fromLatin1(KavroSharedStore::completedTaskIDsKey);
    for (auto _ : state) {
        state.PauseTiming();
        if (!KavroSharedStore::writeData(f.snapshotBytes, snapshotKey)) std::abort();
        if (!KavroSharedStore::writeData("[]", queueKey)) std::abort();
        state.ResumeTiming();
        CompleteWidgetTaskIntent(QStringLiteral(" task-1\n")).perform();
    }
}

void BM_CompleteTaskBaseline(benchmark::State& state) {
    Fixture f;
    const std::string file = f.store.group().file().string();
    const char* queueKey = KavroSharedStore::completedTaskIDsKey;
    for (auto _ : state) {
        state.PauseTiming();
        sqliteWrite(file, KavroSharedStore::snapshotKey, f.snapshotBytes);
        sqliteWrite(file, queueKey, "[]");
        state.ResumeTiming();
        const QByteArray queueBytes = sqliteRead(file, queueKey);
        auto queue = nlohmann::json::parse(queueBytes.constBegin(), queueBytes.constEnd());
        queue.push_back("task-1");
        sqliteWrite(file, queueKey, QByteArray::fromStdString(queue.dump()));
        const QByteArray snapshotBytes = sqliteRead(file, KavroSharedStore::snapshotKey);
        auto snapshot = nlohmann::json::parse(snapshotBytes.constBegin(), snapshotBytes.constEnd());
        snapshot["activeCount"] = 11;
        sqliteWrite(file, KavroSharedStore::snapshotKey, QByteArray::fromStdString(snapshot.dump()));
    }
}

}  // namespace

BENCHMARK(BM_GetTimelineBaseline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetTimeline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CompleteTaskBaseline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CompleteTask)->Unit(benchmark::kMicrosecond);

// Prints each measured path as a ratio of its baseline from this same run.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    struct Collector : benchmark::ConsoleReporter {
        std::map<std::string, double> medians;
        void ReportRuns(const std::vector<Run>& runs) override {
            for (const Run& run : runs) {
                medians[run.benchmark_name()] = run.GetAdjustedRealTime();
            }
            ConsoleReporter::ReportRuns(runs);
        }
    } reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto ratio = [&](const char* ours, const char* base) {
        if (reporter.medians.count(ours) && reporter.medians.count(base)) {
            std::printf("%s: %.1f us, baseline %.1f us, ratio %.2f\n", ours, reporter.medians[ours],
                        reporter.medians[base], reporter.medians[ours] / reporter.medians[base]);
        }
    };
    ratio("BM_GetTimeline", "BM_GetTimelineBaseline");
    ratio("BM_CompleteTask", "BM_CompleteTaskBaseline");
    benchmark::Shutdown();
}
