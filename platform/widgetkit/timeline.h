#pragma once

#include "platform/widgetkit/widget_family.h"

#include <QDateTime>
#include <QSizeF>
#include <functional>
#include <vector>

namespace kavro::widgetkit {

// What the widget system tells a provider about the request. Providers may ignore it.
struct TimelineProviderContext {
    WidgetFamily family = WidgetFamily::systemSmall;
    QSizeF displaySize;
    bool isPreview = false;
};

// When the widget system asks for the next timeline.
struct TimelineReloadPolicy {
    enum class Kind { atEnd, after, never };
    Kind kind = Kind::atEnd;
    QDateTime date;  // for Kind::after

    static TimelineReloadPolicy atEnd() { return {Kind::atEnd, {}}; }
    static TimelineReloadPolicy after(const QDateTime& date) { return {Kind::after, date}; }
    static TimelineReloadPolicy never() { return {Kind::never, {}}; }
};

template <typename Entry>
struct Timeline {
    std::vector<Entry> entries;
    TimelineReloadPolicy policy;
};

// The provider protocol: placeholder returns at once; the other two answer through a
// completion that is called exactly once.
template <typename Entry>
class TimelineProvider {
  public:
    virtual ~TimelineProvider() = default;
    virtual Entry placeholder(const TimelineProviderContext& context) const = 0;
    virtual void getSnapshot(const TimelineProviderContext& context,
                             const std::function<void(Entry)>& completion) const = 0;
    virtual void getTimeline(const TimelineProviderContext& context,
                             const std::function<void(Timeline<Entry>)>& completion) const = 0;
};

}  // namespace kavro::widgetkit
