#include "platform/ui/element.h"
#include "platform/ui/node.h"
#include "platform/ui/stack_sharing.h"

#include <algorithm>

namespace kavro::ui {

namespace {

constexpr double defaultSpacing = 8;

class StackNode final : public Node {
  public:
    StackNode(Axis axis, Elements children, HorizontalAlignment horizontal,
              VerticalAlignment vertical, std::optional<double> spacing)
        : axis_(axis),
          children_(std::move(children)),
          horizontal_(horizontal),
          vertical_(vertical),
          spacing_(spacing.value_or(defaultSpacing)) {}

    void place(const QRectF& bounds, const ProposedSize& proposal, const Environment& environment,
               LayoutContext& context, LaidOutNode& out) const override {
        out.kind = axis_ == Axis::horizontal ? NodeKind::hstack : NodeKind::vstack;
        out.frame = bounds;
        const Environment inner = childEnvironment(environment);
        const Arrangement arrangement = arrange(proposal, inner, context);
        const std::vector<Fit>& fits = arrangement.fits;
        const double maxAbove = baselineRoom(fits);
        double position = 0;
        for (std::size_t i = 0; i < children_.size(); ++i) {
            const QSizeF size = fits[i].size;
            QPointF origin;
            if (axis_ == Axis::horizontal) {
                const double y = vertical_ == VerticalAlignment::firstTextBaseline
                                     ? maxAbove - fits[i].baseline
                                     : alignedOffset(vertical_, bounds.height(), size.height());
                origin = QPointF(bounds.left() + position, bounds.top() + y);
            } else {
                origin = QPointF(
                    bounds.left() + alignedOffset(horizontal_, bounds.width(), size.width()),
                    bounds.top() + position);
            }
            position += along(axis_, size) + spacing_;
            LaidOutNode& child = out.children.emplace_back();
            children_[i].node().place(QRectF(origin, size), arrangement.offers[i], inner, context,
                                      child);
        }
    }

  protected:
    Fit computeFit(const ProposedSize& proposal, const Environment& environment,
                   LayoutContext& context) const override {
        const std::vector<Fit> fits =
            arrange(proposal, childEnvironment(environment), context).fits;
        double length = totalSpacing();
        double across = 0;
        for (const Fit& fit : fits) {
            length += along(axis_, fit.size);
            across = std::max(across, along(other(), fit.size));
        }
        if (fits.empty()) return {QSizeF(0, 0), 0};
        if (axis_ == Axis::vertical) return {QSizeF(across, length), fits.front().baseline};

        if (vertical_ == VerticalAlignment::firstTextBaseline) {
            const double above = baselineRoom(fits);
            double below = 0;
            for (const Fit& fit : fits) below = std::max(below, fit.size.height() - fit.baseline);
            return {QSizeF(length, above + below), above};
        }
        const Fit& first = fits.front();
        return {QSizeF(length, across),
                alignedOffset(vertical_, across, first.size.height()) + first.baseline};
    }

  private:
    Axis other() const { return axis_ == Axis::horizontal ? Axis::vertical : Axis::horizontal; }

    double totalSpacing() const {
        return children_.empty() ? 0 : spacing_ * static_cast<double>(children_.size() - 1);
    }

    Environment childEnvironment(const Environment& environment) const {
        Environment inner = environment;
        inner.stackAxis = axis_;
        return inner;
    }

    double baselineRoom(const std::vector<Fit>& fits) const {
        double above = 0;
        for (const Fit& fit : fits) above = std::max(above, fit.baseline);
        return above;
    }

    struct Arrangement {
        std::vector<ProposedSize> offers;
        std::vector<Fit> fits;
    };

    Arrangement arrange(const ProposedSize& proposal, const Environment& inner,
                        LayoutContext& context) const {
        const std::optional<double> length = along(axis_, proposal);
        const std::optional<double> across = along(other(), proposal);
        std::vector<ChildSizing> sizing(children_.size());
        if (length) {
            for (std::size_t i = 0; i < children_.size(); ++i) {
                const Node& child = children_[i].node();
                const double least =
                    along(axis_, child.fit(proposalAlong(axis_, 0.0, across), inner, context).size);
                const double most = along(
                    axis_, child.fit(proposalAlong(axis_, infinity, across), inner, context).size);
                sizing[i] = {least, most - least, child.layoutPriority()};
            }
        }
        Arrangement result{std::vector<ProposedSize>(children_.size()),
                           std::vector<Fit>(children_.size())};
        const std::optional<double> available =
            length ? std::optional<double>(*length - totalSpacing()) : std::nullopt;
        shareRoom(available, sizing, [&](std::size_t i, std::optional<double> offer) {
            result.offers[i] = proposalAlong(axis_, offer, across);
            result.fits[i] = children_[i].node().fit(result.offers[i], inner, context);
            return along(axis_, result.fits[i].size);
        });
        return result;
    }

    Axis axis_;
    Elements children_;
    HorizontalAlignment horizontal_;
    VerticalAlignment vertical_;
    double spacing_;
};

}  // namespace

Element vstack(Elements children, HorizontalAlignment alignment, std::optional<double> spacing) {
    return Element(std::make_shared<StackNode>(Axis::vertical, std::move(children), alignment,
                                               VerticalAlignment::center, spacing));
}

Element hstack(Elements children, VerticalAlignment alignment, std::optional<double> spacing) {
    return Element(std::make_shared<StackNode>(Axis::horizontal, std::move(children),
                                               HorizontalAlignment::center, alignment, spacing));
}

}  // namespace kavro::ui
