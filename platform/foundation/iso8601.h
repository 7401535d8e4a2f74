#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>
#include <optional>

namespace kavro::foundation {

// Reads an internet date-time with whole seconds and a zone: YYYY-MM-DDTHH:MM:SS then
// "Z" or ±hh:mm. Fractional seconds, a missing zone or anything else yield nothing.
std::optional<QDateTime> parseInternetDateTime(QStringView text);

// Writes `instant` in UTC with whole seconds and "Z" (2025-01-31T08:00:00Z); any
// sub-second part is dropped.
QString formatInternetDateTime(const QDateTime& instant);

// The earliest representable instant, 0001-01-01T00:00:00Z.
QDateTime distantPast();

}  // namespace kavro::foundation
