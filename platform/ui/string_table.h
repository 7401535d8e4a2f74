#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace kavro::ui {

// A text to look up in a string table: the key, in the format-string form the table is
// keyed by ("%lldm", "%@ · %@"), and the values that fill its placeholders in order.
struct LocalizedText {
    QString key;
    QStringList values;
};

// Localised strings by key. A key without an entry reads as the key itself with its values
// filled in, so an empty table shows every key as written.
class StringTable {
  public:
    explicit StringTable(QHash<QString, QString> entries = {});

    // The widget extension's table. It ships empty.
    static const StringTable& widgetExtension();

    // The entry for `text.key` (or the key itself) with "%lld", "%d" and "%@" replaced by the
    // values in order and "%%" by "%". Placeholders beyond the values stay as written.
    QString lookup(const LocalizedText& text) const;

  private:
    QHash<QString, QString> entries_;
};

}  // namespace kavro::ui
