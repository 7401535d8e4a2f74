#include "platform/ui/node.h"

#include <cmath>
#include <functional>

namespace kavro::ui {

namespace {

void mix(std::size_t& seed, std::size_t value) {
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

double encoded(const std::optional<double>& length) {
    return length ? *length : std::nan("");
}

bool sameLength(double a, double b) {
    return (std::isnan(a) && std::isnan(b)) || a == b;
}

}  // namespace

std::size_t Environment::sizeDigest() const {
    std::size_t seed = 0;
    mix(seed, std::hash<double>{}(font.pointSize));
    mix(seed, static_cast<std::size_t>(font.fontWeight));
    mix(seed, static_cast<std::size_t>(font.design));
    mix(seed, font.hasMonospacedDigits ? 1 : 0);
    mix(seed, lineLimit ? static_cast<std::size_t>(*lineLimit) + 1 : 0);
    mix(seed, std::hash<double>{}(minimumScaleFactor));
    mix(seed, stackAxis ? static_cast<std::size_t>(*stackAxis) + 1 : 0);
    return seed;
}

bool LayoutContext::Key::operator==(const Key& other) const {
    return node == other.node && sameLength(width, other.width) &&
           sameLength(height, other.height) && digest == other.digest;
}

std::size_t LayoutContext::KeyHash::operator()(const Key& key) const {
    std::size_t seed = std::hash<const Node*>{}(key.node);
    mix(seed, std::isnan(key.width) ? 1 : std::hash<double>{}(key.width));
    mix(seed, std::isnan(key.height) ? 1 : std::hash<double>{}(key.height));
    mix(seed, key.digest);
    return seed;
}

const Fit* LayoutContext::cached(const Node* node, const ProposedSize& proposal,
                                 std::size_t digest) const {
    const auto found =
        fits_.find(Key{node, encoded(proposal.width), encoded(proposal.height), digest});
    return found == fits_.end() ? nullptr : &found->second;
}

void LayoutContext::store(const Node* node, const ProposedSize& proposal, std::size_t digest,
                          Fit fit) {
    fits_.insert_or_assign(Key{node, encoded(proposal.width), encoded(proposal.height), digest},
                           fit);
}

Fit Node::fit(const ProposedSize& proposal, const Environment& environment,
              LayoutContext& context) const {
    const std::size_t digest = environment.sizeDigest();
    if (const Fit* known = context.cached(this, proposal, digest)) return *known;
    const Fit chosen = computeFit(proposal, environment, context);
    context.store(this, proposal, digest, chosen);
    return chosen;
}

double along(Axis axis, QSizeF size) {
    return axis == Axis::horizontal ? size.width() : size.height();
}

std::optional<double> along(Axis axis, const ProposedSize& proposal) {
    return axis == Axis::horizontal ? proposal.width : proposal.height;
}

ProposedSize proposalAlong(Axis axis, std::optional<double> length, std::optional<double> across) {
    return axis == Axis::horizontal ? ProposedSize{length, across} : ProposedSize{across, length};
}

double alignedOffset(HorizontalAlignment alignment, double room, double child) {
    switch (alignment) {
        case HorizontalAlignment::leading:
            return 0;
        case HorizontalAlignment::center:
            return (room - child) / 2;
        case HorizontalAlignment::trailing:
            return room - child;
    }
    return 0;
}

double alignedOffset(VerticalAlignment alignment, double room, double child) {
    switch (alignment) {
        case VerticalAlignment::top:
        case VerticalAlignment::firstTextBaseline:
            return 0;
        case VerticalAlignment::center:
            return (room - child) / 2;
        case VerticalAlignment::bottom:
            return room - child;
    }
    return 0;
}

}  // namespace kavro::ui
