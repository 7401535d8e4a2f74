#include "hosts/cli.h"
#include "hosts/widgets/commands.h"
#include "platform/appintents/app_intent.h"
#include "platform/widgetkit/widget_center.h"
#include "widget-extension/actions/launch_intents.h"
#include "widget-extension/widgets/widget_bundle.h"

#include <nlohmann/json.hpp>

namespace kavro::host {
namespace {

template <typename... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};

std::string utf8(const QString& text) {
    return text.toStdString();
}

}  // namespace

int runGalleryCommand(const QStringList& args) {
    bool json = false;
    for (const QString& arg : args) {
        if (arg != QLatin1String("--json")) {
            return cli::usageError(QStringLiteral("gallery: unknown argument '%1'").arg(arg));
        }
        json = true;
    }
    nlohmann::ordered_json widgets = nlohmann::ordered_json::array();
    nlohmann::ordered_json controls = nlohmann::ordered_json::array();
    for (const auto& member : KAVROWidgetBundle().body(widgetkit::hostPlatformVersion)) {
        std::visit(Overloaded{
                       [&](const KavroWidgetConfiguration& widget) {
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

int runControlCommand(const QStringList& args) {
    if (args.size() != 1) {
        return cli::usageError(QStringLiteral("control: takes one control kind"));
    }
    const QString& wanted = args.front();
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
        const appintents::IntentResult result = appintents::runIntentAndWait(*intent, openHostApp);
        widgetkit::WidgetCenter::shared().flush();
        if (!result.ok()) {
            return cli::error(
                QStringLiteral("control: %1 not stored: %2").arg(control->kind, *result.error));
        }
        cli::out(QStringLiteral("%1: %2").arg(control->kind, intent->title()));
        return 0;
    }
    return cli::usageError(QStringLiteral("control: unknown control '%1'").arg(wanted));
}

}  // namespace kavro::host
