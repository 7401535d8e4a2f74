#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace kavro::foundation {

// The elements of `bytes` read as a JSON array, each by `element` (a QJsonValue to an optional
// value). None when `bytes` is not a JSON array or `element` refuses any one element: a stored
// list is taken whole or not at all.
template <typename Element>
auto decodeJsonArray(const QByteArray& bytes, Element element) -> std::optional<
    std::vector<typename std::invoke_result_t<Element&, const QJsonValue&>::value_type>> {
    using Value = typename std::invoke_result_t<Element&, const QJsonValue&>::value_type;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray()) {
        return std::nullopt;
    }
    const QJsonArray array = document.array();
    std::vector<Value> values;
    values.reserve(static_cast<std::size_t>(array.size()));
    for (const QJsonValue& value : array) {
        auto decoded = element(value);
        if (!decoded) {
            return std::nullopt;
        }
        values.push_back(std::move(*decoded));
    }
    return values;
}

}  // namespace kavro::foundation
