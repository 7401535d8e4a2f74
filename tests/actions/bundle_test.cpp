/*
 * Checks what the widget bundle offers for a given platform version and what each widget declares.
 * The bundle body is a list of variants, which one test sorts into widget and control kinds and
 * the other reads directly for gallery texts, sizes, provider and content.
 */
#include "shared/shared_store.h"
#include "tests/support/store_fixture.h"
#include "widget-extension/widgets/widget_bundle.h"

#include <gtest/gtest.h>

using namespace kavro;

namespace {

struct Listing {
    std::vector<QString> widgets;
    std::vector<QString> controls;
};

// Keeps the bundle's order within each group. A member that is neither a widget nor a static
// control would make std::get throw, so a new kind of member fails the test instead of going
// unnoticed.
Listing list(widgetkit::PlatformVersion version) {
    Listing listing;
    for (const auto& member : KAVROWidgetBundle().body(version)) {
        if (const auto* w = std::get_if<KavroWidgetConfiguration>(&member)) {
            listing.widgets.push_back(w->kind);
        } else {
            listing.controls.push_back(
                std::get<widgetkit::StaticControlConfiguration>(member).kind);
        }
    }
    return listing;
}

}  // namespace

TEST(WidgetBundle, ControlsOnlyFromVersion26InTheirOrder) {
    const std::vector<QString> widgets{"dev.kavro.widget.tasks", "dev.kavro.widget.schedule",
                                       "dev.kavro.widget.habits"};
    for (int major : {14, 15}) {
        const auto listing = list({major, 0});
        EXPECT_EQ(listing.widgets, widgets) << major;
        EXPECT_TRUE(listing.controls.empty()) << major;
    }
    // The major version decides: 25.9 is the near miss just below 26.0.
    EXPECT_TRUE(list({25, 9}).controls.empty());
    const auto modern = list({26, 0});
    EXPECT_EQ(modern.widgets, widgets);
    EXPECT_EQ(modern.controls,
              (std::vector<QString>{"dev.kavro.control.capture", "dev.kavro.control.ask",
                                    "dev.kavro.control.focus"}));
    // Widgets come first, controls after them.
    EXPECT_TRUE(
        std::holds_alternative<KavroWidgetConfiguration>(KAVROWidgetBundle().body({26, 0})[2]));
}

TEST(WidgetBundle, DeclarationsAreSmallAndMediumWithChineseGalleryTexts) {
    test::TemporaryStore store;
    store.provision();
    auto english = KavroWidgetSnapshot::empty();
    english.updatedAt = QDateTime::currentDateTimeUtc();
    // An English snapshot is stored on purpose: the gallery texts have to stay Chinese whatever
    // language the snapshot asks for.
    english.isEnglish = true;
    EXPECT_TRUE(KavroSharedStore::writeData(*encode(english),
                                            QString::fromLatin1(KavroSharedStore::snapshotKey)));

    const std::vector<std::pair<QString, QString>> texts{
        {"KAVRO 今日焦点", "实时查看今日待办、专注累计，并直接在桌面交互式勾选完成任务。"},
        {"今日日程时间块", "集中展示今日 Time Blocking 时间块与即将到来的重点工作安排。"},
        {"日常习惯打卡", "无需打开 App，在桌面直接勾选今日日常习惯并延续连续天数。"},
    };
    const auto members = KAVROWidgetBundle().body({14, 0});
    // Stops the test on a mismatch, because the loop uses the same index for texts, which has
    // three entries.
    ASSERT_EQ(members.size(), 3u);
    for (std::size_t i = 0; i < members.size(); ++i) {
        const auto& widget = std::get<KavroWidgetConfiguration>(members[i]);
        EXPECT_EQ(widget.displayName, texts[i].first);
        EXPECT_EQ(widget.description, texts[i].second);
        EXPECT_EQ(widget.supportedFamilies, (std::vector{widgetkit::WidgetFamily::systemSmall,
                                                         widgetkit::WidgetFamily::systemMedium}));
        EXPECT_TRUE(widget.provider);
        EXPECT_TRUE(widget.content);
    }
    EXPECT_EQ(KavroTasksFocusWidget().kind, "dev.kavro.widget.tasks");
}
