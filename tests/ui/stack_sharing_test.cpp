#include "platform/ui/stack_sharing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace kavro::ui {
namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

// A child that takes any length between its minimum and maximum, and its ideal when asked
// for no length in particular.
struct Child {
    double minimum;
    double ideal;
    double maximum;
    int priority = 0;

    double choose(std::optional<double> offer) const {
        if (!offer) return ideal;
        return std::clamp(*offer, minimum, maximum);
    }
    ChildSizing sizing() const { return {minimum, maximum - minimum, priority}; }
};

// A spacer: served after everything else, never below its minimum.
Child spacerOf(double minimum) {
    return {minimum, minimum, inf, -1};
}

struct Case {
    const char* name;
    std::vector<Child> children;
    std::optional<double> available;
    std::vector<double> expected;
};

class ShareRoomTest : public testing::TestWithParam<Case> {};

TEST_P(ShareRoomTest, SharesFromLeastToMostFlexible) {
    const Case& c = GetParam();
    std::vector<ChildSizing> sizing;
    for (const Child& child : c.children) sizing.push_back(child.sizing());
    std::vector<std::size_t> served;
    const auto lengths =
        shareRoom(c.available, sizing, [&](std::size_t i, std::optional<double> offer) {
            served.push_back(i);
            return c.children[i].choose(offer);
        });
    ASSERT_EQ(lengths.size(), c.expected.size());
    for (std::size_t i = 0; i < lengths.size(); ++i)
        EXPECT_DOUBLE_EQ(lengths[i], c.expected[i]) << c.name << " child " << i;
    EXPECT_EQ(served.size(), c.children.size()) << "every child is asked exactly once";
}

INSTANTIATE_TEST_SUITE_P(
    Table, ShareRoomTest,
    testing::Values(Case{"fixed children keep their length, the spacer takes the rest",
                         {{40, 40, 40}, spacerOf(8), {30, 30, 30}},
                         200,
                         {40, 130, 30}},
                    Case{"two spacers split what is left evenly (halfway)",
                         {spacerOf(0), {20, 20, 20}, spacerOf(0)},
                         100,
                         {40, 20, 40}},
                    Case{"a text offered all but the spacer's minimum takes its ideal width",
                         {{5, 90, 90}, spacerOf(8)},
                         100,
                         {90, 10}},
                    Case{"a text longer than the room is cut where the spacer's minimum begins",
                         {{5, 150, 150}, spacerOf(8), {20, 20, 20}},
                         100,
                         {72, 8, 20}},
                    Case{"among other views the room is shared evenly, least flexible first",
                         {{0, 120, 120}, {0, 0, inf}},
                         100,
                         {50, 50}},
                    Case{"too little room: the fixed child is served first and the text squeezed",
                         {{0, 120, 120}, {50, 50, 50}},
                         100,
                         {50, 50}},
                    Case{"a spacer with minimum 0 vanishes when nothing is left",
                         {{60, 60, 60}, spacerOf(0)},
                         60,
                         {60, 0}},
                    Case{"a default spacer keeps its minimum even without room",
                         {{60, 60, 60}, spacerOf(8)},
                         60,
                         {60, 8}},
                    Case{"no proposal: everyone gets their ideal",
                         {{5, 60, 60}, spacerOf(8)},
                         std::nullopt,
                         {60, 8}},
                    Case{"equally flexible children are served in order",
                         {{0, 0, 70}, {0, 0, 70}, {0, 0, 70}},
                         90,
                         {30, 30, 30}},
                    Case{"negative room offers nothing", {{0, 10, 10}}, -20, {0}}),
    [](const testing::TestParamInfo<Case>& info) { return std::to_string(info.index); });

}  // namespace
}  // namespace kavro::ui
