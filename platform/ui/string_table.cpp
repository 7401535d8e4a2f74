#include "platform/ui/string_table.h"

namespace kavro::ui {

namespace {

QString fillPlaceholders(const QString& format, const QStringList& values) {
    static const QString placeholders[] = {QStringLiteral("%lld"), QStringLiteral("%d"),
                                           QStringLiteral("%@")};
    QString result;
    result.reserve(format.size() + 16);
    qsizetype next = 0;
    for (qsizetype i = 0; i < format.size();) {
        if (format.at(i) != u'%') {
            result.append(format.at(i++));
            continue;
        }
        if (format.mid(i, 2) == QStringLiteral("%%")) {
            result.append(u'%');
            i += 2;
            continue;
        }
        bool replaced = false;
        for (const QString& placeholder : placeholders) {
            if (format.mid(i, placeholder.size()) == placeholder && next < values.size()) {
                result.append(values.at(next++));
                i += placeholder.size();
                replaced = true;
                break;
            }
        }
        if (!replaced) result.append(format.at(i++));
    }
    return result;
}

}  // namespace

StringTable::StringTable(QHash<QString, QString> entries) : entries_(std::move(entries)) {}

const StringTable& StringTable::widgetExtension() {
    static const StringTable table;
    return table;
}

QString StringTable::lookup(const LocalizedText& text) const {
    const auto entry = entries_.constFind(text.key);
    return fillPlaceholders(entry == entries_.constEnd() ? text.key : *entry, text.values);
}

}  // namespace kavro::ui
