#include "platform/ui/string_table.h"

#include <gtest/gtest.h>

namespace kavro::ui {
namespace {

TEST(StringTable, ShipsEmptySoEveryKeyReadsAsWrittenWithItsValues) {
    const StringTable& table = StringTable::widgetExtension();
    struct Case {
        LocalizedText text;
        QString expected;
    };
    const Case cases[] = {
        {{QStringLiteral("Today Schedule"), {}}, QStringLiteral("Today Schedule")},
        {{QStringLiteral("今日时间块"), {}}, QStringLiteral("今日时间块")},
        {{QStringLiteral("%lldm"), {QStringLiteral("50")}}, QStringLiteral("50m")},
        {{QStringLiteral("%lldm"), {QStringLiteral("-3")}}, QStringLiteral("-3m")},
        {{QStringLiteral("%lld/%lld"), {QStringLiteral("2"), QStringLiteral("5")}},
         QStringLiteral("2/5")},
        {{QStringLiteral("%@ · %@"), {QStringLiteral("KAVRO"), QStringLiteral("今天")}},
         QStringLiteral("KAVRO · 今天")},
        {{QStringLiteral("🔥%lld"), {QStringLiteral("12")}}, QStringLiteral("🔥12")},
        {{QStringLiteral("100%% done"), {}}, QStringLiteral("100% done")},
        // A value is inserted as it is, even when it looks like a placeholder.
        {{QStringLiteral("%@ and %@"), {QStringLiteral("%@"), QStringLiteral("x")}},
         QStringLiteral("%@ and x")},
        {{QStringLiteral("%lld of %lld"), {QStringLiteral("1")}}, QStringLiteral("1 of %lld")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(table.lookup(c.text), c.expected) << c.text.key.toStdString();
}

TEST(StringTable, UsesItsEntryWhenItHasOne) {
    const StringTable table({{QStringLiteral("%lldm"), QStringLiteral("%lld min")}});
    EXPECT_EQ(table.lookup({QStringLiteral("%lldm"), {QStringLiteral("25")}}),
              QStringLiteral("25 min"));
}

}  // namespace
}  // namespace kavro::ui
