#include "hosts/widgets/placement.h"

#include "kavro_config.h"

#include <QSettings>
#include <QStandardPaths>
#include <algorithm>
#include <cmath>

namespace kavro::host {
namespace {

// Space kept between suggested widgets and from the screen's edges.
constexpr int gap = 16;

bool placeable(widgetkit::WidgetFamily family) {
    return family == widgetkit::WidgetFamily::systemSmall ||
           family == widgetkit::WidgetFamily::systemMedium;
}

// `rect` moved the least distance that puts it inside `area` (its top-left corner when it is
// larger than the area).
QPoint keptInside(QRect rect, const QRect& area) {
    if (rect.right() > area.right()) rect.moveRight(area.right());
    if (rect.bottom() > area.bottom()) rect.moveBottom(area.bottom());
    if (rect.left() < area.left()) rect.moveLeft(area.left());
    if (rect.top() < area.top()) rect.moveTop(area.top());
    return rect.topLeft();
}

// Space kept between a widget the host moves and the widgets around it.
constexpr int spacing = gap / 2;

bool clearOf(const QRect& spot, const std::vector<QRect>& taken) {
    const QRect kept = spot.adjusted(-spacing, -spacing, spacing, spacing);
    return std::none_of(taken.begin(), taken.end(),
                        [&](const QRect& other) { return kept.intersects(other); });
}

double distance(QPoint a, QPoint b) {
    return std::hypot(static_cast<double>(a.x() - b.x()), static_cast<double>(a.y() - b.y()));
}

// The free spot of `size` in `area` nearest to `wanted`, or nothing. The nearest spot either
// sits where it is wanted along an axis or touches an edge there (of the area, or of a
// widget with the spacing); so those positions, combined, are the only ones worth trying.
std::optional<QPoint> nearestFreeSpot(QPoint wanted, QSize size, const QRect& area,
                                      const std::vector<QRect>& taken) {
    std::vector<int> xs{wanted.x(), area.left(), area.right() - size.width() + 1};
    std::vector<int> ys{wanted.y(), area.top(), area.bottom() - size.height() + 1};
    for (const QRect& other : taken) {
        xs.push_back(other.left() - spacing - size.width());
        xs.push_back(other.right() + 1 + spacing);
        ys.push_back(other.top() - spacing - size.height());
        ys.push_back(other.bottom() + 1 + spacing);
    }
    std::optional<QPoint> best;
    for (const int x : xs) {
        for (const int y : ys) {
            const QRect spot(QPoint(x, y), size);
            if (!area.contains(spot) || !clearOf(spot, taken)) continue;
            if (!best || distance(spot.topLeft(), wanted) < distance(*best, wanted))
                best = spot.topLeft();
        }
    }
    return best;
}

}  // namespace

QString defaultSettingsPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/%1.widgets/host.ini")
               .arg(QString::fromUtf8(config::bundleIdentifierPrefix));
}

PlacementStore::PlacementStore(QString path) : path_(std::move(path)) {}

std::vector<Placement> PlacementStore::load() const {
    QSettings settings(path_, QSettings::IniFormat);
    std::vector<Placement> placements;
    const int count = settings.beginReadArray(QStringLiteral("widgets"));
    for (int i = 0; i < count; ++i) {
        settings.setArrayIndex(i);
        const auto kind = widgetKindFromName(settings.value(QStringLiteral("kind")).toString());
        const auto family =
            widgetkit::familyFromName(settings.value(QStringLiteral("family")).toString());
        if (!kind || !family || !placeable(*family)) continue;
        Placement placement;
        placement.id = settings.value(QStringLiteral("id")).toString();
        if (placement.id.isEmpty()) placement.id = QStringLiteral("widget-%1").arg(i + 1);
        placement.kind = *kind;
        placement.family = *family;
        placement.screen = settings.value(QStringLiteral("screen")).toString();
        placement.offset = QPoint(settings.value(QStringLiteral("x")).toInt(),
                                  settings.value(QStringLiteral("y")).toInt());
        placements.push_back(std::move(placement));
    }
    settings.endArray();
    return placements;
}

bool PlacementStore::save(const std::vector<Placement>& placements) const {
    QSettings settings(path_, QSettings::IniFormat);
    settings.remove(QStringLiteral("widgets"));
    settings.beginWriteArray(QStringLiteral("widgets"), static_cast<int>(placements.size()));
    for (int i = 0; i < static_cast<int>(placements.size()); ++i) {
        const Placement& placement = placements[static_cast<std::size_t>(i)];
        settings.setArrayIndex(i);
        settings.setValue(QStringLiteral("id"), placement.id);
        settings.setValue(QStringLiteral("kind"), widgetKindIdentifier(placement.kind));
        settings.setValue(QStringLiteral("family"), widgetkit::familyName(placement.family));
        settings.setValue(QStringLiteral("screen"), placement.screen);
        settings.setValue(QStringLiteral("x"), placement.offset.x());
        settings.setValue(QStringLiteral("y"), placement.offset.y());
    }
    settings.endArray();
    settings.sync();
    return settings.status() == QSettings::NoError;
}

const ScreenArea* placementScreen(const Placement& placement,
                                  const std::vector<ScreenArea>& screens, const QString& primary) {
    const auto named = [&](const QString& name) -> const ScreenArea* {
        const auto it = std::find_if(screens.begin(), screens.end(),
                                     [&](const ScreenArea& screen) { return screen.name == name; });
        return it == screens.end() ? nullptr : &*it;
    };
    if (const ScreenArea* own = named(placement.screen)) return own;
    if (const ScreenArea* main = named(primary)) return main;
    return screens.empty() ? nullptr : &screens.front();
}

std::vector<QPoint> resolvePositions(const std::vector<SizedPlacement>& widgets,
                                     const std::vector<ScreenArea>& screens,
                                     const QString& primary) {
    std::vector<QPoint> positions(widgets.size());
    std::vector<QRect> taken;
    std::vector<std::size_t> moving;
    for (std::size_t i = 0; i < widgets.size(); ++i) {
        const SizedPlacement& widget = widgets[i];
        const ScreenArea* screen = placementScreen(widget.placement, screens, primary);
        if (screen == nullptr) {
            positions[i] = widget.placement.offset;
            continue;
        }
        const QRect wanted(screen->geometry.topLeft() + widget.placement.offset, widget.size);
        positions[i] = wanted.topLeft();
        if (screen->available.contains(wanted))
            taken.push_back(wanted);
        else
            moving.push_back(i);
    }
    for (const std::size_t i : moving) {
        const SizedPlacement& widget = widgets[i];
        const ScreenArea& screen = *placementScreen(widget.placement, screens, primary);
        const QPoint wanted = screen.geometry.topLeft() + widget.placement.offset;
        positions[i] = nearestFreeSpot(wanted, widget.size, screen.available, taken)
                           .value_or(keptInside(QRect(wanted, widget.size), screen.available));
        taken.emplace_back(positions[i], widget.size);
    }
    return positions;
}

QPoint suggestPosition(const QRect& available, QSize size, const std::vector<QRect>& taken) {
    const QRect area = available.adjusted(gap, gap, -gap, -gap);
    const auto isFree = [&](const QRect& spot) {
        return std::none_of(taken.begin(), taken.end(), [&](const QRect& other) {
            return other.adjusted(-gap / 2, -gap / 2, gap / 2, gap / 2).intersects(spot);
        });
    };
    for (int right = area.right(); right - size.width() + 1 >= area.left();
         right -= size.width() / 2) {
        for (int top = area.top(); top + size.height() - 1 <= area.bottom(); top += gap) {
            const QRect spot(QPoint(right - size.width() + 1, top), size);
            if (isFree(spot)) return spot.topLeft();
        }
    }
    return keptInside(QRect(QPoint(area.right() - size.width() + 1, area.top()), size), available);
}

std::optional<PlacementRequest> parsePlacementRequest(const QString& text) {
    const QStringList parts = text.trimmed().split(QLatin1Char(':'));
    if (parts.size() != 2) return std::nullopt;
    const auto kind = widgetKindFromName(parts[0]);
    const auto family = widgetkit::familyFromName(parts[1]);
    if (!kind || !family || !placeable(*family)) return std::nullopt;
    return PlacementRequest{*kind, *family};
}

}  // namespace kavro::host
