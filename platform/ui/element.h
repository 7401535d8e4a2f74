#pragma once

#include "platform/ui/string_table.h"
#include "platform/ui/style.h"

#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The declarative element tree of the widgets: factories that make elements and decorators
// that wrap them. A view reads top to bottom like the tree it describes:
//
//     vstack({header, rows}, HorizontalAlignment::leading, 8) | padding(14) | widgetURL(url)
//
// Elements are immutable values; copying one shares its nodes.
namespace kavro::ui {

class Node;

class Element {
  public:
    explicit Element(std::shared_ptr<const Node> node);
    const Node& node() const { return *node_; }

  private:
    std::shared_ptr<const Node> node_;
};

using Elements = std::vector<Element>;

// Something that wraps an element: `element | decorator`.
class Decorator {
  public:
    explicit Decorator(std::function<Element(Element)> wrap) : wrap_(std::move(wrap)) {}
    Element operator()(Element element) const { return wrap_(std::move(element)); }

  private:
    std::function<Element(Element)> wrap_;
};

inline Element operator|(Element element, const Decorator& decorator) {
    return decorator(std::move(element));
}

// A frame of fixed lengths; an axis left empty takes the child's length.
struct FixedFrame {
    std::optional<double> width = std::nullopt;
    std::optional<double> height = std::nullopt;
    Alignment alignment = Alignment::center();
};

// A frame with bounds; `infinity` as a maximum makes the frame take all the room offered.
struct FlexibleFrame {
    std::optional<double> minWidth = std::nullopt;
    std::optional<double> idealWidth = std::nullopt;
    std::optional<double> maxWidth = std::nullopt;
    std::optional<double> minHeight = std::nullopt;
    std::optional<double> idealHeight = std::nullopt;
    std::optional<double> maxHeight = std::nullopt;
    Alignment alignment = Alignment::center();
};

// --- Stacks ---------------------------------------------------------------------------
// No spacing given means the platform's default spacing (8).
Element vstack(Elements children, HorizontalAlignment alignment = HorizontalAlignment::center,
               std::optional<double> spacing = std::nullopt);
Element hstack(Elements children, VerticalAlignment alignment = VerticalAlignment::center,
               std::optional<double> spacing = std::nullopt);

// --- Content --------------------------------------------------------------------------
// Text shown exactly as given.
Element text(const QString& verbatim);
// Text looked up in the widget extension's string table.
Element text(const LocalizedText& localized);
// A symbol followed by its title on one line, both in the label's font and colour.
Element label(const QString& systemSymbolName, Element title);
// A named symbol of the system symbol set, sized by the font around it.
Element symbolImage(const QString& systemName);
// Takes what room is left along its stack's axis; no minimum given means the platform's
// default (8). A minimum of 0 lets it vanish.
Element spacer(std::optional<double> minLength = std::nullopt);

// --- Shapes: they take the whole room offered; filled with the foreground colour unless
// given a fill.
Element rectangle();
Element circle();
Element capsule(CornerStyle style = CornerStyle::continuous);
Element roundedRectangle(double cornerRadius, CornerStyle style = CornerStyle::continuous);
Element linearGradient(LinearGradient gradient);

// Shape decorators; applying them to anything but a shape is a programming error.
Decorator fill(Color color);
Decorator strokeBorder(Color color, double lineWidth = 1);

// --- Layout decorators: they change only the proposal and the child's position ---------
Decorator frame(FixedFrame frame);
Decorator frame(FlexibleFrame frame);
Decorator padding(EdgeInsets insets);
Decorator padding(double length);
Decorator padding(unsigned edges, double length);
// Stacks serve children of a higher priority first (default 0), so that they get their
// ideal length before the others share what is left.
Decorator layoutPriority(int priority);

// --- Layers ----------------------------------------------------------------------------
// Drawn behind / in front of the child, offered exactly the child's size.
Decorator background(Element layer, Alignment alignment = Alignment::center());
Decorator overlay(Element layer, Alignment alignment = Alignment::center());

// --- Environment: apply to everything inside -------------------------------------------
Decorator font(Font font);
Decorator foregroundColor(Color color);
Decorator lineLimit(std::optional<int> lines);
// Lets texts shrink their font down to `factor` of its size to fit their lines before they
// are cut; they never grow.
Decorator minimumScaleFactor(double factor);
// Strikes texts through in their own colour.
Decorator strikethrough(bool active = true);

// --- Taps and the widget container -----------------------------------------------------
// An area that opens `url` when tapped.
Decorator link(QUrl url);
// A plain-style button: the child is drawn unchanged; a tap runs the intent.
Decorator intentButton(IntentTarget target);
// The URL a tap outside links and buttons opens.
Decorator widgetURL(QUrl url);
// The widget's own background, laid behind the content and behind the margins the widget
// host keeps around it.
Decorator containerBackground(Element background);

}  // namespace kavro::ui
