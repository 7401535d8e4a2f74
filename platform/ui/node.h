#pragma once

// Private to the UI layer: the node protocol that every element kind implements.

#include "platform/ui/layout.h"
#include "platform/ui/style.h"

#include <QHashFunctions>
#include <QRectF>
#include <QSizeF>
#include <QUrl>
#include <cstddef>
#include <optional>
#include <unordered_map>

namespace kavro::ui {

class Node;

// For the layout and measurement caches: no proposal on an axis hashes apart from every length.
inline size_t qHash(const ProposedSize& proposal, size_t seed = 0) noexcept {
    return qHashMulti(seed, proposal.width.has_value(), proposal.width.value_or(0),
                      proposal.height.has_value(), proposal.height.value_or(0));
}

// The fields of a font that can change a size.
inline size_t qHash(const Font& font, size_t seed = 0) noexcept {
    return qHashMulti(seed, font.pointSize, qToUnderlying(font.fontWeight),
                      qToUnderlying(font.design), font.hasMonospacedDigits);
}

// Values that flow from a node to everything inside it.
struct Environment {
    Font font = Font::body();
    Color foreground = Color::white();
    std::optional<int> lineLimit;
    // How far a text may shrink its font to fit its lines before it is cut (1: not at all).
    double minimumScaleFactor = 1;
    bool strikethrough = false;
    // The axis of the stack this node sits in directly; spacers grow along it.
    std::optional<Axis> stackAxis;

    // A digest of the fields that can change a size, for the layout cache.
    std::size_t sizeDigest() const;
};

// A node's choice for one proposal: its size and the distance from its top edge to its first
// text baseline (its bottom edge when it holds no text).
struct Fit {
    QSizeF size;
    double baseline = 0;
};

// State of one layout pass: the answers already given, and what the widget container needs
// to know about the content.
class LayoutContext {
  public:
    const Fit* cached(const Node* node, const ProposedSize& proposal, std::size_t digest) const;
    void store(const Node* node, const ProposedSize& proposal, std::size_t digest, Fit fit);

    // The outermost container background and widget URL met while placing the content.
    const Node* containerBackground = nullptr;
    std::optional<QUrl> widgetURL;

  private:
    struct Key {
        const Node* node;
        ProposedSize proposal;
        std::size_t digest;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const;
    };
    std::unordered_map<Key, Fit, KeyHash> fits_;
};

// The layout protocol, the same for every kind of node:
//   1. The parent proposes a size (ProposedSize: per axis a length, or none for "ideal").
//   2. The node chooses its own size for that proposal (fit); it may ask its children in turn
//      and is free to ignore the proposal. Asking twice with the same proposal gives the same
//      answer, so parents may ask as often as they need (answers are cached per pass).
//   3. The parent places the node: place() receives the rectangle the parent chose (the
//      node's own size at the parent's position, in tree coordinates), records it with what
//      the node draws, and places the node's children inside it by steps 1 to 3.
class Node {
  public:
    virtual ~Node() = default;

    Fit fit(const ProposedSize& proposal, const Environment& environment,
            LayoutContext& context) const;
    virtual void place(const QRectF& bounds, const ProposedSize& proposal,
                       const Environment& environment, LayoutContext& context,
                       LaidOutNode& out) const = 0;
    // Stacks serve higher priorities first; spacers sit below everything else so that they
    // take what is left.
    virtual int layoutPriority() const { return 0; }

  protected:
    virtual Fit computeFit(const ProposedSize& proposal, const Environment& environment,
                           LayoutContext& context) const = 0;
};

// The length along `axis` of a size or a proposal.
double along(Axis axis, QSizeF size);
std::optional<double> along(Axis axis, const ProposedSize& proposal);
// A proposal with `length` along `axis` and `across` on the other axis.
ProposedSize proposalAlong(Axis axis, std::optional<double> length, std::optional<double> across);

// The offset that aligns a child of `child` length in a room of `room` length.
double alignedOffset(HorizontalAlignment alignment, double room, double child);
double alignedOffset(VerticalAlignment alignment, double room, double child);

}  // namespace kavro::ui
