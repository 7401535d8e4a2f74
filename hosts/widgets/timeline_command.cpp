#include "hosts/widgets/commands.h"

#include "hosts/cli.h"
#include "platform/foundation/iso8601.h"
#include "platform/widgetkit/widget_center.h"
#include "widget-extension/timeline/snapshot_timeline_provider.h"

#include <QCommandLineParser>
#include <QDBusConnection>
#include <QDBusError>
#include <nlohmann/json.hpp>
#include <optional>

namespace kavro::host {
namespace {

nlohmann::ordered_json entryJson(const KavroWidgetEntry& entry,
                                 const std::optional<QDateTime>& reloadDate = std::nullopt) {
    nlohmann::ordered_json json;
    json["date"] = foundation::formatInternetDateTime(entry.date).toStdString();
    if (reloadDate) {
        json["reloadDate"] = foundation::formatInternetDateTime(*reloadDate).toStdString();
    }
    // The snapshot is shown exactly as a reader of the store would see it.
    json["snapshot"] = nlohmann::ordered_json::parse(encode(entry.snapshot).value_or("null"));
    return json;
}

void printSummary(const KavroWidgetEntry& entry) {
    const auto& s = entry.snapshot;
    cli::out(QStringLiteral("entry at %1: %2 open (%3 high priority), %4m focus in %5 sessions, "
                            "%6 tasks, %7 time blocks, %8 habits, %9")
                 .arg(foundation::formatInternetDateTime(entry.date))
                 .arg(s.activeCount)
                 .arg(s.highPriorityCount)
                 .arg(s.focusMinutesToday)
                 .arg(s.focusSessionsToday)
                 .arg(s.topTasks.size())
                 .arg(s.scheduledEventsToday.size())
                 .arg(s.habitsSummary.size())
                 .arg(s.isEnglish ? QStringLiteral("English") : QStringLiteral("Chinese")));
}

}  // namespace

int runTimelineCommand(const QStringList& args) {
    QCommandLineParser parser;
    const QCommandLineOption jsonOption(QStringLiteral("json"),
                                        QStringLiteral("Print the entry as JSON."));
    const QCommandLineOption snapshotOption(
        QStringLiteral("snapshot"), QStringLiteral("Print the gallery preview's entry instead."));
    parser.addOptions({jsonOption, snapshotOption});
    if (const auto status = cli::parseCommand(parser, args, QStringLiteral("timeline"),
                                              QStringLiteral("[options]"))) {
        return *status;
    }
    if (const auto status = cli::refuseArguments(parser, QStringLiteral("timeline"))) {
        return *status;
    }
    const bool json = parser.isSet(jsonOption);
    const bool snapshot = parser.isSet(snapshotOption);

    KavroSnapshotTimelineProvider provider;
    if (snapshot) {
        provider.getSnapshot({}, [&](const KavroWidgetEntry& entry) {
            if (json) {
                cli::out(QString::fromStdString(entryJson(entry).dump()));
            } else {
                printSummary(entry);
            }
        });
        return 0;
    }
    provider.getTimeline({}, [&](const widgetkit::Timeline<KavroWidgetEntry>& timeline) {
        const KavroWidgetEntry& entry = timeline.entries.front();
        if (json) {
            cli::out(QString::fromStdString(entryJson(entry, timeline.policy.date).dump()));
        } else {
            printSummary(entry);
            cli::out(QStringLiteral("reload after %1")
                         .arg(foundation::formatInternetDateTime(timeline.policy.date)));
        }
    });
    return 0;
}

int runReloadCommand(const QStringList& args) {
    QCommandLineParser parser;
    if (const auto status = cli::parseCommand(parser, args, QStringLiteral("reload"),
                                              QStringLiteral("[options]"))) {
        return *status;
    }
    if (!parser.positionalArguments().isEmpty()) {
        return cli::usageError(QStringLiteral("reload: takes no arguments"));
    }
    // The request is a signal on the session bus; without one no widget can hear it.
    const bool busNamed = !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") ||
                          !qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR");
    if (!busNamed || !QDBusConnection::sessionBus().isConnected()) {
        return cli::error(QStringLiteral("reload: no session bus to send the request on (%1)")
                              .arg(busNamed ? QDBusConnection::sessionBus().lastError().message()
                                            : QStringLiteral("DBUS_SESSION_BUS_ADDRESS is unset")));
    }
    widgetkit::WidgetCenter::shared().reloadAllTimelines();
    widgetkit::WidgetCenter::shared().flush();
    cli::out(QStringLiteral("reload requested"));
    return 0;
}

}  // namespace kavro::host
