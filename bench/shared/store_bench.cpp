// The store paths against the floors they stand on, in the same run: the same bytes read and
// written with plain SQLite calls and parsed with the same JSON library; and the task completion
// and capture append as they were before every read-modify-write became one transaction across
// processes (each read and each write its own connection and statement, unguarded), so the
// price of that guarantee shows as a ratio.
#include "bench/support/realistic_snapshot.h"
#include "platform/widgetkit/widget_center.h"
#include "share-extension/capture/pending_capture.h"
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

// One plain write: open, upsert, close. `asBefore` adds what every write did before edits became
// transactions: make sure of WAL and the table first, and wait for other writers.
void sqliteWrite(const std::string& file, const char* key, const QByteArray& bytes,
                 bool asBefore = false) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (asBefore) {
        sqlite3_busy_timeout(db, 5000);
        sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        sqlite3_exec(db, "CREATE TABLE IF NOT EXISTS kv (key TEXT PRIMARY KEY NOT NULL, value)",
                     nullptr, nullptr, nullptr);
    }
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

// The group domain, then always the private mirror, as writeData did.
void unguardedWriteData(const Fixture& f, const char* key, const QByteArray& bytes) {
    sqliteWrite(f.store.group().file().string(), key, bytes, true);
    sqliteWrite(KavroSharedStore::standardDefaults().file().string(), key, bytes, true);
}

void BM_GetTimeline(benchmark::State& state) {
    Fixture f;
    KavroSnapshotTimelineProvider provider;
    for (auto _ : state) {
        provider.getTimeline(
            {}, [](widgetkit::Timeline<KavroWidgetEntry> t) { benchmark::DoNotOptimize(t); });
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
        if (!CompleteWidgetTaskIntent(QStringLiteral(" task-1\n")).perform().ok()) std::abort();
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
        sqliteWrite(file, KavroSharedStore::snapshotKey,
                    QByteArray::fromStdString(snapshot.dump()));
    }
}

// Task completion as it was: read the queue, write it to both domains, read the snapshot,
// decode, edit, encode, write it to both domains; six connections, four commits.
void BM_CompleteTaskUnguarded(benchmark::State& state) {
    Fixture f;
    const QString snapshotKey = QString::fromLatin1(KavroSharedStore::snapshotKey);
    const char* queueKey = KavroSharedStore::completedTaskIDsKey;
    const std::string group = f.store.group().file().string();
    for (auto _ : state) {
        state.PauseTiming();
        if (!KavroSharedStore::writeData(f.snapshotBytes, snapshotKey)) std::abort();
        if (!KavroSharedStore::writeData("[]", QString::fromLatin1(queueKey))) std::abort();
        state.ResumeTiming();
        const QByteArray queueBytes = sqliteRead(group, queueKey);
        auto queue = nlohmann::json::parse(queueBytes.constBegin(), queueBytes.constEnd());
        queue.push_back("task-1");
        unguardedWriteData(f, queueKey, QByteArray::fromStdString(queue.dump()));
        auto snapshot = decode(sqliteRead(group, KavroSharedStore::snapshotKey));
        snapshot->topTasks.erase(snapshot->topTasks.begin());
        snapshot->activeCount -= 1;
        snapshot->updatedAt = QDateTime::currentDateTimeUtc();
        unguardedWriteData(f, KavroSharedStore::snapshotKey, *encode(*snapshot));
    }
}

// A full queue of forty captures, as the share extension meets it most of the time.
QByteArray fullCaptureQueue() {
    std::vector<KavroExtensionPendingCapture> queue;
    for (int i = 0; i < maxPendingCaptures; ++i) {
        queue.push_back({QUuid::createUuid(),
                         QStringLiteral("A captured note, number %1, with a link "
                                        "https://example.com/%1 in it.")
                             .arg(i),
                         KavroExtensionPendingCapture::Destination::inbox,
                         QDateTime::fromSecsSinceEpoch(1741334709, Qt::UTC)});
    }
    return *encodePendingCaptures(queue);
}

void BM_AppendCapture(benchmark::State& state) {
    Fixture f;
    const QByteArray full = fullCaptureQueue();
    const QString key = QString::fromLatin1(KavroSharedStore::pendingCapturesKey);
    for (auto _ : state) {
        state.PauseTiming();
        if (!KavroSharedStore::writeData(full, key)) std::abort();
        state.ResumeTiming();
        if (!enqueuePendingCapture(QStringLiteral("A new note"),
                                   KavroExtensionPendingCapture::Destination::memory))
            std::abort();
    }
}

// Capture append as it was: read, decode, prepend, cap, encode, write to both domains.
void BM_AppendCaptureUnguarded(benchmark::State& state) {
    Fixture f;
    const QByteArray full = fullCaptureQueue();
    const char* key = KavroSharedStore::pendingCapturesKey;
    const std::string group = f.store.group().file().string();
    for (auto _ : state) {
        state.PauseTiming();
        if (!KavroSharedStore::writeData(full, QString::fromLatin1(key))) std::abort();
        state.ResumeTiming();
        auto queue = decodePendingCaptures(sqliteRead(group, key));
        queue.insert(queue.begin(),
                     {QUuid::createUuid(), QStringLiteral("A new note"),
                      KavroExtensionPendingCapture::Destination::memory,
                      QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch(), Qt::UTC)});
        queue.resize(maxPendingCaptures);
        unguardedWriteData(f, key, *encodePendingCaptures(queue));
        widgetkit::WidgetCenter::shared().reloadAllTimelines();
    }
}

}  // namespace

BENCHMARK(BM_CompleteTaskUnguarded)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AppendCaptureUnguarded)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AppendCapture)->Unit(benchmark::kMicrosecond);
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
            std::printf("%s: %.1f us, %s %.1f us, ratio %.2f\n", ours, reporter.medians[ours], base,
                        reporter.medians[base], reporter.medians[ours] / reporter.medians[base]);
        }
    };
    ratio("BM_GetTimeline", "BM_GetTimelineBaseline");
    ratio("BM_CompleteTask", "BM_CompleteTaskBaseline");
    // The cross-process guarantee's price: at most 1.3 each.
    ratio("BM_CompleteTask", "BM_CompleteTaskUnguarded");
    ratio("BM_AppendCapture", "BM_AppendCaptureUnguarded");
    benchmark::Shutdown();
}
