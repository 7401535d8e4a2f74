/*
 * Pins down the JSON form of the widget snapshot and its behaviour as a value. The decoding tests
 * start from one valid document, override single keys and check whether decode accepts the result
 * and which values it yields. The encoding test sends a snapshot through encode and decode and
 * expects it back, apart from the fraction of a second. The last test covers the empty snapshot,
 * exact equality and use in hash sets.
 */
#include "shared/snapshot.h"
#include "platform/foundation/iso8601.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <unordered_set>

using namespace kavro;

namespace {

// A valid document with every key; `extra` is spliced in before the closing brace.
QByteArray document(const QString& overrides = {}) {
    QString text = QStringLiteral(R"({
        "updatedAt": "2025-01-31T08:00:00Z", "isEnglish": true,
        "activeCount": 4, "highPriorityCount": 2, "focusMinutesToday": 50, "focusSessionsToday": 2,
        "topTasks": [{"id": "t1", "title": "Write", "project": "P", "dueText": "Today",
                      "isHighPriority": true}],
        "scheduledEventsToday": [{"id": "s1", "title": "Standup", "timeLabel": "09:00",
                                  "durationMinutes": 15, "project": "P"}],
        "habitsSummary": [{"id": "h1", "title": "Run", "streak": 3, "isCompletedToday": false}]
    })");
    // Later keys win when a snapshot is decoded, so overrides replace the defaults above.
    if (!overrides.isEmpty()) {
        // The last `}` is the one that closes the outer object. Overriding with `"activeCount":
        // -3` therefore gives a document that holds activeCount twice, first 4 and then -3, and
        // the decoder must take -3.
        text.insert(text.lastIndexOf(u'}'), QStringLiteral(",") + overrides);
    }
    return text.toUtf8();
}

}  // namespace

TEST(SnapshotDecoding, FollowsTheReadingRules) {
    // One bad part makes the whole snapshot unreadable: a habit without its streak is not skipped
    // but fails the document. Unknown keys are ignored, both at the top level and inside a row.
    // Null is accepted for scheduledEventsToday and habitsSummary, but not for topTasks or a
    // count.
    struct Case {
        const char* name;
        QString overrides;
        bool readable;
    };
    // Counts are judged by their exact value, not by how they are spelled: 4.0, 1e3 and 1.5e1 (15)
    // are whole and pass, while 4.5 and 1e-1 fail. 4.0000000000000000001 would round to 4 as a
    // double, so converting first and testing afterwards would wrongly accept it. The limits are
    // those of a signed 64-bit integer, and one step beyond either end is refused.
    const Case cases[] = {
        {"complete", {}, true},
        {"optional lists null", R"("scheduledEventsToday": null, "habitsSummary": null)", true},
        {"unknown keys", R"("version": 2, "topTasks": [{"id": "a", "title": "", "project": "",
            "dueText": "", "isHighPriority": false, "colour": "red"}])",
         true},
        {"negative count", R"("activeCount": -3)", true},
        {"offset timestamp", R"("updatedAt": "2025-01-31T16:00:00+08:00")", true},
        {"int64 max", R"("focusMinutesToday": 9223372036854775807)", true},
        {"int64 min", R"("focusMinutesToday": -9223372036854775808)", true},
        {"integral float", R"("activeCount": 4.0)", true},
        {"exponent integral", R"("activeCount": 1e3)", true},
        {"float at int64 min", R"("focusMinutesToday": -9223372036854775808.0)", true},
        {"integral with fraction and exponent", R"("activeCount": 1.5e1)", true},
        {"beyond int64 max", R"("focusMinutesToday": 9223372036854775808)", false},
        {"beyond int64 min", R"("focusMinutesToday": -9223372036854775809)", false},
        {"fractional float", R"("activeCount": 4.5)", false},
        {"fraction below double precision", R"("activeCount": 4.0000000000000000001)", false},
        {"negative exponent", R"("activeCount": 1e-1)", false},
        {"huge exponent", R"("activeCount": 1e400)", false},
        {"count as string", R"("activeCount": "4")", false},
        {"fractional seconds", R"("updatedAt": "2025-01-31T08:00:00.250Z")", false},
        {"no zone", R"("updatedAt": "2025-01-31T08:00:00")", false},
        {"isEnglish as 1", R"("isEnglish": 1)", false},
        {"required null", R"("activeCount": null)", false},
        {"topTasks null", R"("topTasks": null)", false},
        {"habit missing streak", R"("habitsSummary": [{"id": "h", "title": "t",
            "isCompletedToday": true}])",
         false},
        {"schedule row not an object", R"("scheduledEventsToday": [1])", false},
        {"list not an array", R"("habitsSummary": {})", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decode(document(c.overrides)).has_value(), c.readable) << c.name;
    }
    // In turn: no input, two roots that are not objects, a truncated object, an object with a
    // wrong type and missing keys, and bytes that are not UTF-8.
    for (const char* bytes : {"", "[]", "null", "{", "{\"updatedAt\": 1}", "\xff\xfe"}) {
        EXPECT_FALSE(decode(bytes)) << bytes;
    }
}

TEST(SnapshotDecoding, ReadsValuesAsTheyCome) {
    const auto without = QJsonDocument::fromJson(document()).object();
    QJsonObject minimal = without;
    // Here the optional lists are missing altogether, where the cases above set them to null. Both
    // forms are readable, and a missing list becomes an empty one.
    minimal.remove(QStringLiteral("scheduledEventsToday"));
    minimal.remove(QStringLiteral("habitsSummary"));
    const auto s = decode(QJsonDocument(minimal).toJson());
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->scheduledEventsToday.empty());
    EXPECT_TRUE(s->habitsSummary.empty());
    EXPECT_EQ(s->topTasks,
              (std::vector<KavroWidgetTaskPreview>{{"t1", "Write", "P", "Today", true}}));
    EXPECT_EQ(s->updatedAt, *foundation::parseInternetDateTime(u"2025-01-31T08:00:00Z"));

    // A double cannot hold 9223372036854775807 and would round it up to 9223372036854775808, so
    // the exact match below requires integer parsing.
    const auto extremes = decode(document(
        R"("activeCount": -3, "focusMinutesToday": 9223372036854775807, "highPriorityCount": 1e3)"));
    ASSERT_TRUE(extremes);
    EXPECT_EQ(extremes->activeCount, -3);
    EXPECT_EQ(extremes->focusMinutesToday, std::numeric_limits<qint64>::max());
    EXPECT_EQ(extremes->highPriorityCount, 1000);
}

TEST(SnapshotEncoding, RoundTripsCompactlyWithEveryKey) {
    auto original = decode(document(R"("focusSessionsToday": -9223372036854775808)"));
    ASSERT_TRUE(original);
    // An empty list must still be written as `[]`, not left out, so that the output carries its
    // key.
    original->scheduledEventsToday.clear();
    original->updatedAt = original->updatedAt.addMSecs(250);  // dropped on writing

    const auto bytes = encode(*original);
    ASSERT_TRUE(bytes);
    EXPECT_FALSE(bytes->contains('\n'));
    EXPECT_TRUE(bytes->contains("\"scheduledEventsToday\":[]"));
    EXPECT_TRUE(bytes->contains("\"updatedAt\":\"2025-01-31T08:00:00Z\""));

    auto again = decode(*bytes);
    ASSERT_TRUE(again);
    // The text holds 08:00:00Z without the 250 ms, and equality compares milliseconds, so the
    // original is moved back to the whole second first.
    original->updatedAt = original->updatedAt.addMSecs(-250);
    EXPECT_EQ(*again, *original);
    EXPECT_EQ(again->focusSessionsToday, std::numeric_limits<qint64>::min());
}

TEST(SnapshotValue, EmptyEqualityAndHashing) {
    const auto empty = KavroWidgetSnapshot::empty();
    EXPECT_EQ(empty.updatedAt, foundation::distantPast());
    EXPECT_FALSE(empty.isEnglish);
    EXPECT_EQ(empty.activeCount + empty.highPriorityCount + empty.focusMinutesToday +
                  empty.focusSessionsToday,
              0);
    EXPECT_TRUE(empty.topTasks.empty() && empty.scheduledEventsToday.empty() &&
                empty.habitsSummary.empty());
    EXPECT_EQ(empty, KavroWidgetSnapshot::empty());

    auto later = empty;
    later.updatedAt = later.updatedAt.addMSecs(1);
    EXPECT_NE(later, empty) << "timestamps compare exactly";

    const KavroWidgetHabitPreview a{"h", "Run", 3, false};
    const KavroWidgetHabitPreview b{"h", "Run", 3, true};
    // `a` and `b` differ in isCompletedToday alone. Inserting a, a and b must leave two entries:
    // equal values collapse, and that one flag is enough to keep two habits apart.
    std::unordered_set<KavroWidgetHabitPreview> habits{a, a, b};
    EXPECT_EQ(habits.size(), 2u);
    // Building these sets also makes sure at compile time that tasks and schedule items have a
    // hash and an equality. One entry in each gives the total of 2.
    std::unordered_set<KavroWidgetTaskPreview> tasks{{"t", "x", "p", "d", true}};
    std::unordered_set<KavroWidgetScheduleItem> items{{"s", "x", "09:00", 30, "p"}};
    EXPECT_EQ(tasks.size() + items.size(), 2u);
}
