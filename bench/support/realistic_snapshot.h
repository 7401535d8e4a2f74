#pragma once

#include "shared/snapshot.h"

namespace kavro::bench {

// A full day as the host app might publish it: 3 tasks, 5 time blocks and 6 habits with long
// Chinese titles. Shared by the benchmarks so their figures describe the same content.
inline KavroWidgetSnapshot realisticSnapshot() {
    KavroWidgetSnapshot s;
    s.updatedAt = QDateTime::currentDateTimeUtc();
    s.activeCount = 12;
    s.highPriorityCount = 3;
    s.focusMinutesToday = 125;
    s.focusSessionsToday = 5;
    const QString longTitle =
        QStringLiteral("完成季度产品规划评审并整理跨团队依赖与风险清单（第二轮）");
    for (int i = 0; i < 3; ++i) {
        s.topTasks.push_back({QStringLiteral("task-%1").arg(i), longTitle, QStringLiteral("工作台"),
                              QStringLiteral("今天 16:00"), i == 0});
    }
    for (int i = 0; i < 5; ++i) {
        s.scheduledEventsToday.push_back({QStringLiteral("block-%1").arg(i), longTitle,
                                          QStringLiteral("%1:00").arg(9 + i), 45,
                                          QStringLiteral("记忆库")});
    }
    for (int i = 0; i < 6; ++i) {
        s.habitsSummary.push_back({QStringLiteral("habit-%1").arg(i),
                                   QStringLiteral("每日阅读三十分钟与复盘笔记整理"), i * 3,
                                   i % 2 == 0});
    }
    return s;
}

}  // namespace kavro::bench
