#include "platform/ui/symbols.h"

#include "platform/ui/fonts.h"

#include <QHash>

namespace kavro::ui {

std::optional<QString> symbolGlyph(const QString& systemName) {
    static const QHash<QString, QString> glyphs = {
        {QStringLiteral("brain.head.profile"), QStringLiteral("psychology")},
        {QStringLiteral("brain"), QStringLiteral("psychology_alt")},
        {QStringLiteral("calendar.badge.clock"), QStringLiteral("pending_actions")},
        {QStringLiteral("flame.fill"), QStringLiteral("local_fire_department")},
        {QStringLiteral("checkmark.circle.fill"), QStringLiteral("check_circle")},
        {QStringLiteral("circle"), QStringLiteral("radio_button_unchecked")},
        {QStringLiteral("timer"), QStringLiteral("timer")},
        {QStringLiteral("sparkles"), QStringLiteral("auto_awesome")},
        {QStringLiteral("plus"), QStringLiteral("add")},
        {QStringLiteral("checkmark.seal.fill"), QStringLiteral("verified")},
        {QStringLiteral("plus.bubble.fill"), QStringLiteral("add_comment")},
        {QStringLiteral("tray.and.arrow.down.fill"), QStringLiteral("move_to_inbox")},
        {QStringLiteral("doc.text.magnifyingglass"), QStringLiteral("find_in_page")},
        {QStringLiteral("text.viewfinder"), QStringLiteral("document_scanner")},
    };
    const auto found = glyphs.constFind(systemName);
    if (found == glyphs.constEnd() || !symbolFontInstalled()) return std::nullopt;
    return *found;
}

}  // namespace kavro::ui
