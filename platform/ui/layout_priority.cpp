#include "platform/ui/element.h"
#include "platform/ui/node.h"

namespace kavro::ui {

namespace {

// Sizes and places its child unchanged and tells the stack around it how early to serve it.
class PriorityNode final : public Node {
  public:
    PriorityNode(Element child, int priority) : child_(std::move(child)), priority_(priority) {}

    void place(const QRectF& bounds, const ProposedSize& proposal, const Environment& environment,
               LayoutContext& context, LaidOutNode& out) const override {
        child_.node().place(bounds, proposal, environment, context, out);
    }

    int layoutPriority() const override { return priority_; }

  protected:
    Fit computeFit(const ProposedSize& proposal, const Environment& environment,
                   LayoutContext& context) const override {
        return child_.node().fit(proposal, environment, context);
    }

  private:
    Element child_;
    int priority_;
};

}  // namespace

Decorator layoutPriority(int priority) {
    return Decorator([priority](Element element) {
        return Element(std::make_shared<PriorityNode>(std::move(element), priority));
    });
}

}  // namespace kavro::ui
