#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace kavro::ui {

// What a stack knows of one child before sharing its room, measured along the stack's axis.
struct ChildSizing {
    double minimum = 0;      // the child's length for a zero proposal
    double flexibility = 0;  // its length for an infinite proposal, less `minimum`
    int priority = 0;        // higher groups are served first; spacers are below everyone
};

// How a stack shares its room along its axis among its children, as plain arithmetic.
//
// `available` is the stack's proposed length less the spacing between neighbours (no value
// when the stack itself was asked for its ideal length). `choose(i, proposal)` is the length
// child i picks for a proposal.
//
// Children are served group by group, from the highest priority down; before a group is
// served, the minimum lengths of all lower groups are set aside, so that what comes later
// keeps its minimum. Within a group children are served from the least to the most flexible
// (ties in order); each is offered an equal share of what is left, and what it takes is
// subtracted before the next one. So spacers, the lowest group, take what is left. With no
// `available` every child is offered no value and picks its ideal length.
std::vector<double> shareRoom(
    std::optional<double> available, std::span<const ChildSizing> children,
    const std::function<double(std::size_t, std::optional<double>)>& choose);

}  // namespace kavro::ui
