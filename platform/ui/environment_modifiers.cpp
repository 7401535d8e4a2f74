#include "platform/ui/element.h"
#include "platform/ui/node.h"

#include <algorithm>
#include <functional>

namespace kavro::ui {

namespace {

// Changes the environment of everything inside it and is otherwise invisible: it neither
// sizes nor appears in the laid-out tree.
class EnvironmentNode final : public Node {
  public:
    EnvironmentNode(Element child, std::function<void(Environment&)> change)
        : child_(std::move(child)), change_(std::move(change)) {}

    void place(const QRectF& bounds, const ProposedSize& proposal, const Environment& environment,
               LayoutContext& context, LaidOutNode& out) const override {
        child_.node().place(bounds, proposal, changed(environment), context, out);
    }

    int layoutPriority() const override { return child_.node().layoutPriority(); }

  protected:
    Fit computeFit(const ProposedSize& proposal, const Environment& environment,
                   LayoutContext& context) const override {
        return child_.node().fit(proposal, changed(environment), context);
    }

  private:
    Environment changed(const Environment& environment) const {
        Environment result = environment;
        change_(result);
        return result;
    }

    Element child_;
    std::function<void(Environment&)> change_;
};

Decorator environmentChange(std::function<void(Environment&)> change) {
    return Decorator([change = std::move(change)](Element element) {
        return Element(std::make_shared<EnvironmentNode>(std::move(element), change));
    });
}

}  // namespace

Decorator font(Font font) {
    return environmentChange([font](Environment& environment) { environment.font = font; });
}

Decorator foregroundColor(Color color) {
    return environmentChange([color](Environment& environment) { environment.foreground = color; });
}

Decorator lineLimit(std::optional<int> lines) {
    return environmentChange([lines](Environment& environment) { environment.lineLimit = lines; });
}

Decorator minimumScaleFactor(double factor) {
    const double bounded = std::clamp(factor, 0.01, 1.0);
    return environmentChange(
        [bounded](Environment& environment) { environment.minimumScaleFactor = bounded; });
}

Decorator strikethrough(bool active) {
    return environmentChange(
        [active](Environment& environment) { environment.strikethrough = active; });
}

}  // namespace kavro::ui
