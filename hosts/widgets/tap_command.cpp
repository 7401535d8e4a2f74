#include "hosts/cli.h"
#include "hosts/widgets/commands.h"
#include "platform/appintents/app_intent.h"
#include "platform/widgetkit/widget_center.h"
#include "widget-extension/actions/launch_intents.h"
#include "widget-extension/widgets/widget_rendering.h"

#include <QDesktopServices>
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

// Parses the arguments; on a bad command line prints the one-line error and returns nothing.
std::optional<TapOptions> parse(const QStringList& args, int& status) {
    TapOptions options;
    bool haveKind = false, haveFamily = false, haveX = false, haveY = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg == QLatin1String("--dry-run")) {
            options.dryRun = true;
            continue;
        }
        if (i + 1 >= args.size()) {
            status = cli::usageError(QStringLiteral("tap: '%1' needs a value").arg(arg));
            return std::nullopt;
        }
        const QString value = args[++i];
        if (arg == QLatin1String("--kind")) {
            const auto kind = widgetKindFromName(value);
            if (!kind) {
                status = cli::usageError(QStringLiteral("tap: unknown widget kind '%1'").arg(value));
                return std::nullopt;
            }
            options.kind = *kind;
            haveKind = true;
        } else if (arg == QLatin1String("--family")) {
            const auto family = widgetkit::familyFromName(value);
            if (!family || (*family != widgetkit::WidgetFamily::systemSmall &&
                            *family != widgetkit::WidgetFamily::systemMedium)) {
                status = cli::usageError(QStringLiteral("tap: family must be small or medium"));
                return std::nullopt;
            }
            options.family = *family;
            haveFamily = true;
        } else if (arg == QLatin1String("--x") || arg == QLatin1String("--y")) {
            const auto coordinate = number(value);
            if (!coordinate) {
                status = cli::usageError(QStringLiteral("tap: '%1' is not a number").arg(value));
                return std::nullopt;
            }
            if (arg == QLatin1String("--x")) {
                options.point.setX(*coordinate);
                haveX = true;
            } else {
                options.point.setY(*coordinate);
                haveY = true;
            }
        } else {
            status = cli::usageError(QStringLiteral("tap: unknown argument '%1'").arg(arg));
            return std::nullopt;
        }
    }
    if (!haveKind || !haveFamily || !haveX || !haveY) {
        status = cli::usageError(QStringLiteral("tap: --kind, --family, --x and --y are required"));
        return std::nullopt;
    }
    return options;
}

int openURL(const QUrl& url, bool dryRun, const char* what) {
    if (dryRun) {
        cli::out(QStringLiteral("%1 %2 (dry run, not opened)")
                     .arg(QLatin1String(what), url.toString(QUrl::FullyEncoded)));
        return 0;
    }
    if (!QDesktopServices::openUrl(url)) {
        return cli::error(QStringLiteral("tap: no handler opened %1").arg(url.toString()));
    }
    cli::out(QStringLiteral("%1 %2 opened").arg(QLatin1String(what), url.toString(QUrl::FullyEncoded)));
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
    const ui::HitTarget target = hitTestWidget(options->kind, options->family, entry, options->point);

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
            const appintents::IntentResult result =
                appintents::runIntentAndWait(*intent, openHostApp);
            // The action asked for the reload itself; make sure it leaves before we exit.
            widgetkit::WidgetCenter::shared().flush();
            if (!result.ok()) {
                return cli::error(
                    QStringLiteral("tap: intent %1(%2) not stored: %3")
                        .arg(target.intent.typeName, target.intent.parameter, *result.error));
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
    openHostApp();
    cli::out(QStringLiteral("nothing there; host app opened"));
    return 0;
}

}  // namespace kavro::host
