#include "platform/ui/stack_sharing.h"

#include <algorithm>
#include <numeric>

namespace kavro::ui {

std::vector<double> shareRoom(
    std::optional<double> available, std::span<const ChildSizing> children,
    const std::function<double(std::size_t, std::optional<double>)>& choose) {
    const std::size_t count = children.size();
    std::vector<double> lengths(count, 0.0);
    if (!available) {
        for (std::size_t i = 0; i < count; ++i) lengths[i] = choose(i, std::nullopt);
        return lengths;
    }
    std::vector<std::size_t> order(count);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (children[a].priority != children[b].priority)
            return children[a].priority > children[b].priority;
        return children[a].flexibility < children[b].flexibility;
    });
    double remaining = std::max(0.0, *available);
    for (std::size_t groupStart = 0; groupStart < count;) {
        const int priority = children[order[groupStart]].priority;
        std::size_t groupEnd = groupStart;
        while (groupEnd < count && children[order[groupEnd]].priority == priority) ++groupEnd;
        double setAside = 0;
        for (std::size_t later = groupEnd; later < count; ++later)
            setAside += children[order[later]].minimum;
        double room = std::max(0.0, remaining - setAside);
        for (std::size_t served = groupStart; served < groupEnd; ++served) {
            const std::size_t child = order[served];
            const double share = room / static_cast<double>(groupEnd - served);
            lengths[child] = choose(child, share);
            room = std::max(0.0, room - lengths[child]);
            remaining = std::max(0.0, remaining - lengths[child]);
        }
        groupStart = groupEnd;
    }
    return lengths;
}

}  // namespace kavro::ui
