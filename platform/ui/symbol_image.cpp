#include "platform/ui/element.h"
#include "platform/ui/node.h"
#include "platform/ui/symbols.h"

namespace kavro::ui {

namespace {

// Symbols are square and a little larger than the font's size, so that they stand as tall
// as the capitals and descenders of the text beside them.
constexpr double symbolScale = 1.2;

class SymbolNode final : public Node {
  public:
    explicit SymbolNode(QString name) : name_(std::move(name)), glyph_(symbolGlyph(name_)) {}

    void place(const QRectF& bounds, const ProposedSize&, const Environment& environment,
               LayoutContext&, LaidOutNode& out) const override {
        out.kind = NodeKind::symbol;
        out.frame = bounds;
        out.content = SymbolContent{name_, glyph_.value_or(QString()), environment.font,
                                    environment.foreground};
    }

  protected:
    Fit computeFit(const ProposedSize&, const Environment& environment,
                   LayoutContext&) const override {
        const double side = environment.font.pointSize * symbolScale;
        return {QSizeF(side, side), side};
    }

  private:
    QString name_;
    std::optional<QString> glyph_;
};

}  // namespace

Element symbolImage(const QString& systemName) {
    return Element(std::make_shared<SymbolNode>(systemName));
}

}  // namespace kavro::ui
