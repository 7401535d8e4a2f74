#include "platform/ui/element.h"
#include "platform/ui/node.h"

#include <algorithm>

namespace kavro::ui {

namespace {

// The platform's default label layout: the symbol, then the title on one line, centred on
// each other.
constexpr double iconSpacing = 4;

class LabelNode final : public Node {
  public:
    LabelNode(QString symbolName, Element title)
        : icon_(symbolImage(symbolName)), title_(std::move(title)) {}

    void place(const QRectF& bounds, const ProposedSize& proposal, const Environment& environment,
               LayoutContext& context, LaidOutNode& out) const override {
        out.kind = NodeKind::label;
        out.frame = bounds;
        const Parts parts = measure(proposal, environment, context);
        const double height = bounds.height();
        LaidOutNode& icon = out.children.emplace_back();
        icon_.node().place(
            QRectF(QPointF(bounds.left(), bounds.top() + (height - parts.icon.size.height()) / 2),
                   parts.icon.size),
            ProposedSize::ideal(), environment, context, icon);
        LaidOutNode& title = out.children.emplace_back();
        title_.node().place(QRectF(QPointF(bounds.left() + parts.icon.size.width() + iconSpacing,
                                           bounds.top() + (height - parts.title.size.height()) / 2),
                                   parts.title.size),
                            parts.titleProposal, titleEnvironment(environment), context, title);
    }

  protected:
    Fit computeFit(const ProposedSize& proposal, const Environment& environment,
                   LayoutContext& context) const override {
        const Parts parts = measure(proposal, environment, context);
        const double height = std::max(parts.icon.size.height(), parts.title.size.height());
        return {QSizeF(parts.icon.size.width() + iconSpacing + parts.title.size.width(), height),
                (height - parts.title.size.height()) / 2 + parts.title.baseline};
    }

  private:
    struct Parts {
        Fit icon;
        Fit title;
        ProposedSize titleProposal;
    };

    static Environment titleEnvironment(const Environment& environment) {
        Environment inner = environment;
        inner.lineLimit = 1;
        inner.stackAxis.reset();
        return inner;
    }

    Parts measure(const ProposedSize& proposal, const Environment& environment,
                  LayoutContext& context) const {
        Parts parts;
        parts.icon = icon_.node().fit(ProposedSize::ideal(), environment, context);
        std::optional<double> titleWidth;
        if (proposal.width)
            titleWidth = std::max(0.0, *proposal.width - parts.icon.size.width() - iconSpacing);
        parts.titleProposal = {titleWidth, proposal.height};
        parts.title =
            title_.node().fit(parts.titleProposal, titleEnvironment(environment), context);
        return parts;
    }

    Element icon_;
    Element title_;
};

}  // namespace

Element label(const QString& systemSymbolName, Element title) {
    return Element(std::make_shared<LabelNode>(systemSymbolName, std::move(title)));
}

}  // namespace kavro::ui
