#include "widget-extension/widgets/widget_style.h"

#include "shared/host_contract.h"

namespace kavro {

using namespace ui;

Element KavroWidgetCardBackground::body() const {
    return linearGradient({{{Color::rgb(0.08, 0.09, 0.16), 0}, {Color::rgb(0.12, 0.14, 0.25), 1}},
                           UnitPoint::topLeading(),
                           UnitPoint::bottomTrailing()});
}

namespace widget_style {

Color primaryText() {
    return Color::white();
}
Color secondaryText(double opacity) {
    return Color::white().opacity(opacity);
}
Color timeAccent() {
    return Color::cyan();
}
Color priorityAccent() {
    return Color::orange();
}
Color doneAccent() {
    return Color::green();
}

QString chosen(bool isEnglish, const QString& english, const QString& chinese) {
    return isEnglish ? english : chinese;
}

LocalizedText chosenKey(bool isEnglish, const QString& english, const QString& chinese) {
    return {chosen(isEnglish, english, chinese), {}};
}

QString number(qint64 value) {
    return QString::number(value);
}

LocalizedText minutesText(qint64 minutes) {
    return {QStringLiteral("%lldm"), {number(minutes)}};
}

Element keptWhole(Element number) {
    return std::move(number) | lineLimit(1) | minimumScaleFactor(0.8) | layoutPriority(1);
}

Decorator cardFraming() {
    return containerBackground(KavroWidgetCardBackground().body());
}

Decorator intentButton(const appintents::AppIntent& intent) {
    const std::optional<appintents::IntentParameter> parameter = intent.parameter();
    return ui::intentButton({intent.typeName(), parameter ? parameter->value : QString()});
}

Element standardFrame(Element header, Elements body) {
    Elements children{std::move(header)};
    for (Element& element : body) children.push_back(std::move(element));
    return vstack(std::move(children), HorizontalAlignment::leading, 8) | padding(14) |
           cardFraming() | widgetURL(QUrl(QString::fromUtf8(contract::workspaceURL)));
}

Element headerRow(const QString& symbol, const LocalizedText& title, Color accent,
                  const LocalizedText& counter) {
    return hstack({
        // Beside a crowded counter the title gives way a little before it is cut.
        label(symbol, text(title)) | font(Font::caption().bold()) | foregroundColor(accent) |
            minimumScaleFactor(0.8),
        spacer(),
        keptWhole(text(counter) |
                  font(Font::caption2().monospacedDigit().weight(FontWeight::semibold)) |
                  foregroundColor(secondaryText(0.75))),
    });
}

Elements emptyStateBlock(const LocalizedText& message) {
    return {
        spacer(),
        text(message) | font(Font::caption()) | foregroundColor(secondaryText(0.75)),
        spacer(),
    };
}

}  // namespace widget_style
}  // namespace kavro
