#include "platform/ui/node.h"

namespace kavro::ui {

std::size_t Environment::sizeDigest() const {
    return qHashMulti(0, font, lineLimit.has_value(), lineLimit.value_or(0), minimumScaleFactor,
                      stackAxis.has_value(), qToUnderlying(stackAxis.value_or(Axis::horizontal)));
}

std::size_t LayoutContext::KeyHash::operator()(const Key& key) const {
    return qHashMulti(0, key.node, key.proposal, key.digest);
}

const Fit* LayoutContext::cached(const Node* node, const ProposedSize& proposal,
                                 std::size_t digest) const {
    const auto found = fits_.find(Key{node, proposal, digest});
    return found == fits_.end() ? nullptr : &found->second;
}

void LayoutContext::store(const Node* node, const ProposedSize& proposal, std::size_t digest,
                          Fit fit) {
    fits_.insert_or_assign(Key{node, proposal, digest}, fit);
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
