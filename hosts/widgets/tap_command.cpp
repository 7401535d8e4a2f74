#include "hosts/cli.h"
#include "hosts/widgets/commands.h"
#include "platform/appintents/app_intent.h"
#include "platform/appintents/app_launcher.h"
#include "platform/appkit/workspace.h"
#include "platform/widgetkit/widget_center.h"
#include "widget-extension/actions/launch_intents.h"
#include "widget-extension/widgets/widget_rendering.h"

#include <QCommandLineParser>
#include <QUrl>
#include <cmath>
#include <optional>

namespace kavro::host {
namespace {

struct TapOptions {
    KavroWidgetKind kind = KavroWidgetKind::tasks;
    widgetkit::WidgetFamily family = widgetkit::WidgetFamily::systemSmall;
    QPointF point;
    bool dryRun = false;
};

std::optional<double> number(const QString& text) {
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok && std::isfinite(value) ? std::optional(value) : std::nullopt;
}

// Parses the arguments; when the command line is dealt with (help, or a complaint printed)
// returns nothing and sets `status`.
std::optional<TapOptions> parse(const QStringList& args, int& status) {
    QCommandLineParser parser;
    const QCommandLineOption kind(QStringLiteral("kind"), QStringLiteral("The widget."),
                                  QStringLiteral("KIND"));
    const QCommandLineOption family(QStringLiteral("family"),
                                    QStringLiteral("Its size: small or medium."),
                                    QStringLiteral("FAMILY"));
    const QCommandLineOption x(QStringLiteral("x"), QStringLiteral("The point's x, in points."),
                               QStringLiteral("X"));
    const QCommandLineOption y(QStringLiteral("y"), QStringLiteral("The point's y, in points."),
                               QStringLiteral("Y"));
    const QCommandLineOption dryRun(QStringLiteral("dry-run"),
                                    QStringLiteral("Say what would run or open, and do nothing."));
    parser.addOptions({kind, family, x, y, dryRun});
    if (const auto done = cli::parseCommand(
            parser, args, QStringLiteral("tap"),
            QStringLiteral("--kind KIND --family small|medium --x X --y Y [--dry-run]"),
            kindsAndFamiliesHelp())) {
        status = *done;
        return std::nullopt;
    }
    const auto complain = [&status](const QString& complaint) {
        status = cli::usageError(QStringLiteral("tap: ") + complaint);
        return std::nullopt;
    };
    if (const auto refused = cli::refuseArguments(parser, QStringLiteral("tap"))) {
        status = *refused;
        return std::nullopt;
    }
    if (!parser.isSet(kind) || !parser.isSet(family) || !parser.isSet(x) || !parser.isSet(y)) {
        return complain(QStringLiteral("--kind, --family, --x and --y are required"));
    }
    TapOptions options;
    const auto chosenKind = widgetKindFromName(parser.value(kind));
    if (!chosenKind) {
        return complain(QStringLiteral("unknown widget kind '%1'").arg(parser.value(kind)));
    }
    options.kind = *chosenKind;
    const auto chosenFamily = widgetkit::familyFromName(parser.value(family));
    if (!chosenFamily || (*chosenFamily != widgetkit::WidgetFamily::systemSmall &&
                          *chosenFamily != widgetkit::WidgetFamily::systemMedium)) {
        return complain(QStringLiteral("family must be small or medium"));
    }
    options.family = *chosenFamily;
    const auto pointX = number(parser.value(x));
    const auto pointY = number(parser.value(y));
    if (!pointX || !pointY) {
        return complain(
            QStringLiteral("'%1' is not a number").arg(pointX ? parser.value(y) : parser.value(x)));
    }
    options.point = QPointF(*pointX, *pointY);
    options.dryRun = parser.isSet(dryRun);
    return options;
}

// The host app, through its desktop entry; false (and logged) when it could not be started.
bool launchHostApp() {
    return appintents::launchDesktopEntry(hostAppDesktopId());
}

int openURL(const QUrl& url, bool dryRun, const char* what) {
    if (dryRun) {
        cli::out(QStringLiteral("%1 %2 (dry run, not opened)")
                     .arg(QLatin1String(what), url.toString(QUrl::FullyEncoded)));
        return 0;
    }
    if (!appkit::Workspace::shared().openURL(url)) {
        return cli::error(QStringLiteral("tap: no application opened the %1 %2")
                              .arg(QLatin1String(what), url.toString(QUrl::FullyEncoded)));
    }
    cli::out(
        QStringLiteral("%1 %2 opened").arg(QLatin1String(what), url.toString(QUrl::FullyEncoded)));
    return 0;
}

}  // namespace

int runTapCommand(const QStringList& args) {
    int status = 0;
    const auto options = parse(args, status);
    if (!options) {
        return status;
    }
    KavroSnapshotTimelineProvider provider;
    KavroWidgetEntry entry;
    provider.getTimeline({}, [&](widgetkit::Timeline<KavroWidgetEntry> timeline) {
        entry = std::move(timeline.entries.front());
    });
    const ui::HitTarget target =
        hitTestWidget(options->kind, options->family, entry, options->point);

    switch (target.kind) {
        case ui::HitTarget::Kind::intent: {
            registerWidgetIntents();
            auto intent = appintents::IntentRegistry::shared().make(target.intent.typeName,
                                                                    target.intent.parameter);
            if (!intent) {
                return cli::error(
                    QStringLiteral("tap: unknown intent %1").arg(target.intent.typeName));
            }
            if (options->dryRun) {
                cli::out(QStringLiteral("intent %1(%2) (dry run, not run)")
                             .arg(target.intent.typeName, target.intent.parameter));
                return 0;
            }
            bool appOpened = true;
            const appintents::IntentResult result = appintents::runIntentAndWait(
                *intent, [&appOpened] { appOpened = launchHostApp(); });
            // The action asked for the reload itself; make sure it leaves before we exit.
            widgetkit::WidgetCenter::shared().flush();
            if (!result.ok()) {
                return cli::error(
                    QStringLiteral("tap: intent %1(%2) not stored: %3")
                        .arg(target.intent.typeName, target.intent.parameter, *result.error));
            }
            if (!appOpened) {
                return cli::error(
                    QStringLiteral("tap: intent %1(%2) ran, but the host app (%3) "
                                   "is not installed or did not start")
                        .arg(target.intent.typeName, target.intent.parameter, hostAppDesktopId()));
            }
            cli::out(QStringLiteral("intent %1(%2) ran; widgets asked to reload")
                         .arg(target.intent.typeName, target.intent.parameter));
            return 0;
        }
        case ui::HitTarget::Kind::link:
            return openURL(target.url, options->dryRun, "link");
        case ui::HitTarget::Kind::widgetURL:
            return openURL(target.url, options->dryRun, "widget URL");
        case ui::HitTarget::Kind::nothing:
            break;
    }
    if (options->dryRun) {
        cli::out(QStringLiteral("nothing there; would open the host app (dry run)"));
        return 0;
    }
    if (!launchHostApp()) {
        return cli::error(
            QStringLiteral("tap: nothing there, and the host app (%1) is not installed or did "
                           "not start")
                .arg(hostAppDesktopId()));
    }
    cli::out(QStringLiteral("nothing there; host app opened"));
    return 0;
}

}  // namespace kavro::host
