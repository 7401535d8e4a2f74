#pragma once

// Many of our processes writing one store at once: share commits, habit ticks and task
// completions, each a real kavro-share or kavro-widgets process, while a reader polls the
// queues. Every write the group database takes is logged by a trigger (inside the writer's own
// transaction), so the history of each value can be checked afterwards: each version must be
// the one before it plus exactly that process's change. Used by a test and a benchmark.

#include "kavro_config.h"
#include "platform/foundation/key_value_domain.h"
#include "shared/host_contract.h"
#include "tests/support/programs.h"
#include "tests/support/store_fixture.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointF>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <atomic>
#include <map>
#include <set>
#include <thread>
#include <vector>

namespace kavro::test {

struct StressSize {
    int commits = 30;
    int habitTaps = 30;
    int taskTaps = 15;
};

struct StressReport {
    std::vector<std::string> faults;  // empty: nothing was lost, nothing went wrong
    int capturesSeen = 0;             // new captures found in the queue's history
    int togglesQueued = 0;
    int completionsQueued = 0;
    int readerPolls = 0;
    double seconds = 0;
};

namespace stressdetail {

inline QByteArray snapshotWith(int tasks, int habits) {
    QJsonArray topTasks;
    for (int i = 0; i < tasks; ++i) {
        topTasks.append(QJsonObject{{"id", QStringLiteral("task-%1").arg(i)},
                                    {"title", QStringLiteral("Task %1").arg(i)},
                                    {"project", "p"},
                                    {"dueText", "today"},
                                    {"isHighPriority", i % 3 == 0}});
    }
    QJsonArray habitsSummary;
    for (int i = 0; i < habits; ++i) {
        habitsSummary.append(QJsonObject{{"id", QStringLiteral("habit-%1").arg(i)},
                                         {"title", QStringLiteral("Habit %1").arg(i)},
                                         {"streak", i},
                                         {"isCompletedToday", i % 2 == 0}});
    }
    return QJsonDocument(QJsonObject{{"updatedAt", "2025-01-31T08:00:00Z"},
                                     {"isEnglish", true},
                                     {"activeCount", tasks},
                                     {"highPriorityCount", (tasks + 2) / 3},
                                     {"focusMinutesToday", 0},
                                     {"focusSessionsToday", 0},
                                     {"topTasks", topTasks},
                                     {"habitsSummary", habitsSummary}})
        .toJson(QJsonDocument::Compact);
}

inline bool exec(sqlite3* db, const std::string& sql) {
    return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Every version each key had, in the order the group database took them.
inline std::map<std::string, std::vector<QByteArray>> history(const std::filesystem::path& file) {
    std::map<std::string, std::vector<QByteArray>> versions;
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "SELECT key, value FROM stress_log ORDER BY n", -1, &statement, nullptr);
    while (sqlite3_step(statement) == SQLITE_ROW) {
        versions[reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))].push_back(
            QByteArray(static_cast<const char*>(sqlite3_column_blob(statement, 1)),
                       sqlite3_column_bytes(statement, 1)));
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return versions;
}

inline QJsonArray array(const QByteArray& bytes) {
    return QJsonDocument::fromJson(bytes).array();
}

}  // namespace stressdetail

inline StressReport runStoreStress(const StressSize& size) {
    using namespace stressdetail;
    StressReport report;
    auto fault = [&](std::string what) { report.faults.push_back(std::move(what)); };

    TemporaryStore store;
    QTemporaryDir dir;
    store.provision();
    const int taskCount = size.taskTaps + 3;
    const int habitCount = 4;
    const QByteArray published = snapshotWith(taskCount, habitCount);
    if (runProgram("kavro-store", {"publish", "-"}, published).status != 0) {
        fault("the snapshot was not published");
        return report;
    }
    const std::vector<QPointF> habitRows = widgetButtonCentres(QStringLiteral("habits"), dir);
    const std::vector<QPointF> taskCircles = widgetButtonCentres(QStringLiteral("tasks"), dir);
    if (habitRows.size() < 2 || taskCircles.empty()) {
        fault("the widgets show no buttons");
        return report;
    }

    // Log every version of every key, in the writers' own transactions.
    const std::filesystem::path group = store.group().file();
    {
        sqlite3* db = nullptr;
        sqlite3_open(group.c_str(), &db);
        exec(db,
             "CREATE TABLE stress_log (n INTEGER PRIMARY KEY, key TEXT, value BLOB);"
             "CREATE TRIGGER stress_insert AFTER INSERT ON kv BEGIN "
             "  INSERT INTO stress_log (key, value) VALUES (new.key, new.value); END;"
             "CREATE TRIGGER stress_update AFTER UPDATE ON kv BEGIN "
             "  INSERT INTO stress_log (key, value) VALUES (new.key, new.value); END;");
        sqlite3_close(db);
    }

    // The reader: never an unreadable read, and never a queue shorter than one seen before.
    std::atomic<bool> writing{true};
    std::vector<std::string> readerFaults;
    std::thread reader([&] {
        const foundation::KeyValueDomain domain(group);
        std::map<QString, qsizetype> longest;
        while (writing) {
            for (const char* key : {contract::pendingCapturesKey, contract::toggledHabitIDsKey,
                                    contract::completedTaskIDsKey}) {
                const foundation::ReadResult read = domain.read(QString::fromLatin1(key));
                ++report.readerPolls;
                if (read.unreadable()) {
                    readerFaults.push_back("a reader could not read " + std::string(key) + ": " +
                                           read.message.toStdString());
                    continue;
                }
                const qsizetype length = read.found() ? array(read.bytes).size() : 0;
                if (length < longest[QString::fromLatin1(key)]) {
                    readerFaults.push_back("a reader saw " + std::string(key) + " get shorter");
                }
                longest[QString::fromLatin1(key)] =
                    std::max(longest[QString::fromLatin1(key)], length);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });

    const auto start = std::chrono::steady_clock::now();
    struct Started {
        std::unique_ptr<QProcess> process;
        QString what;
    };
    std::vector<Started> processes;
    std::set<QString> notes;
    std::map<QString, int> habitTapsAt;
    for (int i = 0; i < std::max({size.commits, size.habitTaps, size.taskTaps}); ++i) {
        if (i < size.commits) {
            const QString note = QStringLiteral("stress note %1").arg(i);
            notes.insert(note);
            processes.push_back({startProgram("kavro-share", {"--commit", "--destination", "inbox",
                                                              "--text", note}),
                                 note});
        }
        if (i < size.habitTaps) {
            const QPointF row = habitRows[static_cast<size_t>(i) % habitRows.size()];
            processes.push_back(
                {startProgram("kavro-widgets",
                              {"tap", "--kind", "habits", "--family", "medium", "--x",
                               QString::number(row.x()), "--y", QString::number(row.y())}),
                 QStringLiteral("habit tap")});
        }
        if (i < size.taskTaps) {
            const QPointF circle = taskCircles[static_cast<size_t>(i) % taskCircles.size()];
            processes.push_back(
                {startProgram("kavro-widgets",
                              {"tap", "--kind", "tasks", "--family", "medium", "--x",
                               QString::number(circle.x()), "--y", QString::number(circle.y())}),
                 QStringLiteral("task tap")});
        }
    }
    std::map<QString, int> togglesRun;  // habit id → taps that said they ran
    std::set<QString> completionsRun;   // task ids that taps said they completed
    static const QRegularExpression ran(QStringLiteral(R"((\w+Intent)\(([^)]*)\) ran)"));
    for (Started& started : processes) {
        const ProgramResult result = finishProgram(*started.process, 240000);
        if (result.status != 0) {
            fault(started.what.toStdString() + " exited " + std::to_string(result.status) + ": " +
                  result.err.trimmed().toStdString());
            continue;
        }
        const auto match = ran.match(QString::fromUtf8(result.out));
        if (match.hasMatch() && match.captured(1) == QLatin1String("ToggleWidgetHabitIntent")) {
            ++togglesRun[match.captured(2)];
        } else if (match.hasMatch()) {
            completionsRun.insert(match.captured(2));
        }
    }
    writing = false;
    reader.join();
    report.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (auto& f : readerFaults) {
        fault(f);
    }

    const auto versions = history(group);
    auto versionsOf = [&](const char* key) {
        const auto it = versions.find(key);
        return it == versions.end() ? std::vector<QByteArray>{} : it->second;
    };

    // Captures: each version is the one before with one new record in front, capped at 40.
    QJsonArray previous;
    std::set<QString> captured;
    for (const QByteArray& bytes : versionsOf(contract::pendingCapturesKey)) {
        const QJsonArray queue = array(bytes);
        QJsonArray expected{queue.isEmpty() ? QJsonValue() : queue.first()};
        for (const auto& record : previous) {
            if (expected.size() < 40) expected.append(record);
        }
        if (queue.isEmpty() || queue != expected) {
            fault("a capture write did not build on the queue before it");
        }
        captured.insert(queue.first().toObject()[QStringLiteral("text")].toString());
        previous = queue;
    }
    report.capturesSeen = static_cast<int>(captured.size());
    if (captured != notes) {
        fault(std::to_string(notes.size() - captured.size()) + " captures lost");
    }

    // Toggles: each version is the one before plus one id; as many per habit as taps ran.
    QJsonArray toggles;
    for (const QByteArray& bytes : versionsOf(contract::toggledHabitIDsKey)) {
        QJsonArray queue = array(bytes);
        if (queue.size() != toggles.size() + 1 || (queue.removeLast(), queue != toggles)) {
            fault("a toggle write did not build on the queue before it");
        }
        toggles = array(bytes);
    }
    report.togglesQueued = static_cast<int>(toggles.size());
    std::map<QString, int> togglesQueued;
    for (const auto& id : toggles) ++togglesQueued[id.toString()];
    if (togglesQueued != togglesRun) {
        fault("the toggle queue does not match the taps that ran");
    }

    // Completions: every id a tap completed is queued once.
    std::set<QString> completed;
    const auto completions = versionsOf(contract::completedTaskIDsKey);
    const QJsonArray completedQueue =
        completions.empty() ? QJsonArray() : array(completions.back());
    for (const auto& id : completedQueue) {
        if (!completed.insert(id.toString()).second) fault("a task id queued twice");
    }
    report.completionsQueued = static_cast<int>(completed.size());
    if (completed != completionsRun) {
        fault("the completion queue does not match the taps that ran");
    }

    // The snapshot agrees with the queues.
    const QJsonObject original = QJsonDocument::fromJson(published).object();
    const QJsonObject snapshot =
        QJsonDocument::fromJson(
            store.group().data(QString::fromLatin1(contract::snapshotKey)).value_or(QByteArray()))
            .object();
    for (const auto& habit : snapshot[QStringLiteral("habitsSummary")].toArray()) {
        const QString id = habit[QStringLiteral("id")].toString();
        bool done = false;
        for (const auto& before : original[QStringLiteral("habitsSummary")].toArray()) {
            if (before[QStringLiteral("id")].toString() == id) {
                done = before[QStringLiteral("isCompletedToday")].toBool();
            }
        }
        if (habit[QStringLiteral("isCompletedToday")].toBool() !=
            (done != (togglesQueued[id] % 2 == 1))) {
            fault("habit " + id.toStdString() + " does not match its toggles");
        }
    }
    qsizetype remaining = 0;
    for (const auto& task : snapshot[QStringLiteral("topTasks")].toArray()) {
        ++remaining;
        if (completed.count(task[QStringLiteral("id")].toString()) != 0) {
            fault("a completed task is still in the snapshot");
        }
    }
    if (remaining != taskCount - static_cast<qsizetype>(completed.size()) ||
        snapshot[QStringLiteral("activeCount")].toInt() !=
            taskCount - static_cast<int>(completed.size())) {
        fault("the snapshot's tasks and counts do not match the completions");
    }
    return report;
}

}  // namespace kavro::test
