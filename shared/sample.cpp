/*
 * Builds the made-up snapshot that previews show, without touching the store or the decoder. All
 * content is literal except updatedAt, read from the clock at the first call. Callers share one
 * const object by reference; the schedule and habit lists are not set and keep their defaults.
 */
#include "shared/snapshot.h"

namespace kavro {

const KavroWidgetSnapshot& KavroWidgetSnapshot::sample() {
    // Made once, on first use, so every preview of the process shows the same instant.
    static const KavroWidgetSnapshot preview = [] {
        KavroWidgetSnapshot s;
        s.updatedAt = QDateTime::currentDateTimeUtc();
        s.isEnglish = false;
        s.activeCount = 4;
        s.highPriorityCount = 2;
        s.focusMinutesToday = 50;
        s.focusSessionsToday = 2;
        // Two of these three rows are flagged true, in step with highPriorityCount above.
        s.topTasks = {
            {QStringLiteral("preview-1"), QStringLiteral("完成季度产品规划评审"),
             QStringLiteral("KAVRO"), QStringLiteral("今天 16:00"), true},
            {QStringLiteral("preview-2"), QStringLiteral("整理系统扩展与端侧推理摘要"),
             QStringLiteral("工作台"), QStringLiteral("今天"), true},
            {QStringLiteral("preview-3"), QStringLiteral("复盘本周长期记忆索引"),
             QStringLiteral("记忆库"), QStringLiteral("明天"), false},
        };
        return s;
    }();
    return preview;
}

}  // namespace kavro
