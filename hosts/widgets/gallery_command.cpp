#include "hosts/cli.h"
#include "hosts/widgets/commands.h"
#include "platform/appintents/app_intent.h"
#include "platform/appintents/app_launcher.h"
#include "platform/widgetkit/widget_center.h"
#include "widget-extension/actions/launch_intents.h"
#include "widget-extension/widgets/widget_bundle.h"
#include "widget-extension/widgets/widget_rendering.h"

#include <QCommandLineParser>
#include <nlohmann/json.hpp>

namespace kavro::host {
namespace {

template <typename... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
template <typename... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

std::string utf8(const QString& text) {
    return text.toStdString();
}

}  // namespace

int runGalleryCommand(const QStringList& args) {
    QCommandLineParser parser;
    const QCommandLineOption jsonOption(QStringLiteral("json"),
                                        QStringLiteral("Print the list as JSON."));
    parser.addOption(jsonOption);
    if (const auto status = cli::parseCommand(parser, args, QStringLiteral("gallery"),
                                              QStringLiteral("[options]"))) {
        return *status;
    }
    if (const auto status = cli::refuseArguments(parser, QStringLiteral("gallery"))) {
        return *status;
    }
    const bool json = parser.isSet(jsonOption);
    nlohmann::ordered_json widgets = nlohmann::ordered_json::array();
    nlohmann::ordered_json controls = nlohmann::ordered_json::array();
    for (const auto& member : KAVROWidgetBundle().body(widgetkit::hostPlatformVersion)) {
        std::visit(
            Overloaded{[&](const KavroWidgetConfiguration& widget) {
                           nlohmann::ordered_json families = nlohmann::ordered_json::array();
                           for (auto family : widget.supportedFamilies) {
                               families.push_back(utf8(widgetkit::familyName(family)));
                           }
                           widgets.push_back({{"kind", utf8(widget.kind)},
                                              {"name", utf8(widget.displayName)},
                                              {"description", utf8(widget.description)},
                                              {"families", families}});
                       },
                       [&](const widgetkit::StaticControlConfiguration& control) {
                           controls.push_back({{"kind", utf8(control.kind)},
                                               {"name", utf8(control.displayName)},
                                               {"description", utf8(control.description)},
                                               {"label", utf8(control.button.label)},
                                               {"symbol", utf8(control.button.systemImage)}});
                       }},
            member);
    }
    if (json) {
        cli::out(QString::fromStdString(
            nlohmann::ordered_json{{"widgets", widgets}, {"controls", controls}}.dump()));
        return 0;
    }
    cli::out(QStringLiteral("widgets:"));
    for (const auto& w : widgets) {
        cli::out(QStringLiteral("  %1  %2 — %3")
                     .arg(QString::fromStdString(w["kind"].get<std::string>()),
                          QString::fromStdString(w["name"].get<std::string>()),
                          QString::fromStdString(w["description"].get<std::string>())));
    }
    cli::out(QStringLiteral("controls:"));
    for (const auto& c : controls) {
        cli::out(QStringLiteral("  %1  %2 [%3]")
                     .arg(QString::fromStdString(c["kind"].get<std::string>()),
                          QString::fromStdString(c["name"].get<std::string>()),
                          QString::fromStdString(c["label"].get<std::string>())));
    }
    return 0;
}

QString kindsAndFamiliesHelp() {
    QStringList widgets;
    QStringList controls;
    for (const auto& member : KAVROWidgetBundle().body(widgetkit::hostPlatformVersion)) {
        if (const auto* widget = std::get_if<KavroWidgetConfiguration>(&member)) {
            const auto kind = widgetKindFromName(widget->kind);
            widgets << (kind ? widgetKindShortName(*kind) : widget->kind);
        } else if (const auto* control =
                       std::get_if<widgetkit::StaticControlConfiguration>(&member)) {
            controls << control->kind.section(QLatin1Char('.'), -1);
        }
    }
    return QStringLiteral(
               "Widget kinds (--kind, or the full kind): %1.\n"
               "Families (--family): %2, %3.\n"
               "Controls (control KIND, or the full kind): %4.\n")
        .arg(widgets.join(QStringLiteral(", ")),
             widgetkit::familyName(widgetkit::WidgetFamily::systemSmall),
             widgetkit::familyName(widgetkit::WidgetFamily::systemMedium),
             controls.join(QStringLiteral(", ")));
}

int runControlCommand(const QStringList& args) {
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("KIND"), QStringLiteral("The control to run."));
    if (const auto status = cli::parseCommand(parser, args, QStringLiteral("control"),
                                              QStringLiteral("KIND"), kindsAndFamiliesHelp())) {
        return *status;
    }
    if (parser.positionalArguments().size() != 1) {
        return cli::usageError(QStringLiteral("control: takes one control kind"));
    }
    const QString wanted = parser.positionalArguments().front();
    for (const auto& member : KAVROWidgetBundle().body(widgetkit::hostPlatformVersion)) {
        const auto* control = std::get_if<widgetkit::StaticControlConfiguration>(&member);
        if (control == nullptr) {
            continue;
        }
        // The full kind, or its last part ("focus", "capture", "ask").
        if (control->kind != wanted && control->kind.section(QLatin1Char('.'), -1) != wanted) {
            continue;
        }
        registerWidgetIntents();
        auto intent = appintents::IntentRegistry::shared().make(control->button.intentTypeName);
        bool appOpened = true;
        const appintents::IntentResult result = appintents::runIntentAndWait(*intent, [&appOpened] {
            appOpened = appintents::launchDesktopEntry(hostAppDesktopId());
        });
        widgetkit::WidgetCenter::shared().flush();
        if (!result.ok()) {
            return cli::error(
                QStringLiteral("control: %1 not stored: %2").arg(control->kind, *result.error));
        }
        if (!appOpened) {
            return cli::error(QStringLiteral("control: %1: the host app (%2) is not installed or "
                                             "did not start")
                                  .arg(control->kind, hostAppDesktopId()));
        }
        cli::out(QStringLiteral("%1: %2").arg(control->kind, intent->title()));
        return 0;
    }
    return cli::usageError(QStringLiteral("control: unknown control '%1'").arg(wanted));
}

}  // namespace kavro::host
