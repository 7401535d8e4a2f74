/*
 * Turns snapshots into JSON text and back, and gives them equality and hashes. decode() parses the
 * bytes with a parser that keeps whole numbers exact, then walks the members through one Reader,
 * where the first bad value rejects the document and is described to the caller. encode() writes
 * the known members in a fixed order. encodeOver() starts from that output and lays it over the
 * original text, so that members this code does not know survive an edit. Nothing is shared
 * between calls: the Reader and its error path live for one decode().
 */
#include "shared/snapshot.h"

#include "platform/foundation/iso8601.h"

#include <QHash>
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <functional>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace kavro {
namespace {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// --- numbers ----------------------------------------------------------------------------

// The exact value of a JSON number's text when it is an integer that fits a signed 64-bit
// integer ("4.0", "1e3", "-9223372036854775808"); nothing for "4.5", "1e-1" or
// "-9223372036854775809". Works on the digits, because a double cannot tell those apart.
std::optional<qint64> exactInteger(std::string_view text) {
    std::size_t i = 0;
    const bool negative = i < text.size() && text[i] == '-';
    if (negative) {
        ++i;
    }
    // The number is held as digits times ten to the power of exponent, with the point removed:
    // "1.5e3" gives digits "15" and exponent -1 + 3 = 2, so 1500.
    std::string digits;
    long long exponent = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        digits += text[i];
    }
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
            digits += text[i];
            --exponent;
        }
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        const bool negativeExponent = i < text.size() && text[i] == '-';
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
            ++i;
        }
        long long value = 0;
        for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
            // The cap keeps this sum from overflowing on a long run of exponent digits; a million
            // is already far beyond what a 64-bit integer can reach.
            value = std::min<long long>(value * 10 + (text[i] - '0'), 1'000'000);
        }
        exponent += negativeExponent ? -value : value;
    }
    // Text left over means this was not a plain JSON number.
    if (i != text.size()) {
        return std::nullopt;
    }
    // For digits that are all zeros the search finds nothing and returns npos; min() turns that
    // into the full length, so everything is erased.
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
    if (digits.empty()) {
        // Zero whatever the exponent or sign: "0e50" and "-0.0" both give 0.
        return 0;
    }
    // Trailing zeros move into the exponent, which is what lets "4.0" pass: "40" with -1 becomes
    // "4" with 0. The loop ends because the first digit is not zero by now.
    while (digits.back() == '0') {
        digits.pop_back();
        ++exponent;
    }
    // A negative exponent now means a real fraction remains: "4.5" is "45" with -1. The limit of
    // 19 digits, the length of the largest qint64, also keeps the arithmetic below within 128
    // bits.
    if (exponent < 0 || static_cast<long long>(digits.size()) + exponent > 19) {
        return std::nullopt;
    }
    // Wider than the result on purpose: 19 digits can exceed qint64, and the magnitude of its
    // minimum is one more than its maximum. The range is therefore checked after the sign is
    // applied.
    __int128 value = 0;
    for (char c : digits) {
        value = value * 10 + (c - '0');
    }
    for (long long e = 0; e < exponent; ++e) {
        value *= 10;
    }
    if (negative) {
        value = -value;
    }
    if (value < std::numeric_limits<qint64>::min() || value > std::numeric_limits<qint64>::max()) {
        return std::nullopt;
    }
    return static_cast<qint64>(value);
}

// Builds the document like the library's own DOM parser, except that numbers written with a
// fraction or an exponent become integers when their exact value is one.
class ExactNumberDomParser : public nlohmann::detail::json_sax_dom_parser<Json> {
  public:
    using json_sax_dom_parser::json_sax_dom_parser;

    // Hides the base method rather than overriding a virtual one; it is reached because
    // sax_parse() is a template on the parser's type. The library also reports integers too large
    // for 64 bits here; those stay floating-point and Reader::integer() refuses them.
    bool number_float(Json::number_float_t value, const Json::string_t& text) {
        if (const auto integer = exactInteger(text)) {
            return json_sax_dom_parser::number_integer(*integer);
        }
        return json_sax_dom_parser::number_float(value, text);
    }
};

std::optional<Json> parseDocument(const QByteArray& bytes) {
    Json document;
    // With false, a syntax error is recorded in the parser instead of thrown, hence the check of
    // is_errored() below. The parser fills `document` by reference.
    ExactNumberDomParser parser(document, false);
    const bool ok = Json::sax_parse(bytes.constBegin(), bytes.constEnd(), &parser);
    if (!ok || parser.is_errored() || !document.is_object()) {
        return std::nullopt;
    }
    return document;
}

// --- reading ----------------------------------------------------------------------------
// Each read returns nothing on the first value that breaks the rules; the caller then drops
// the whole document. A missing key and JSON null are alike. The reader remembers where and
// why it stopped, for tools that must explain a refusal.

class Reader {
  public:
    // A null `problem` only turns the explanations off; the checks stay the same.
    explicit Reader(QString* problem) : problem_(problem) {}

    std::optional<QString> string(const Json& object, const char* key) {
        const Json* value = member(object, key);
        if (value == nullptr || !value->is_string()) {
            return fail(key, value, "a string");
        }
        return QString::fromStdString(value->get_ref<const std::string&>());
    }

    std::optional<bool> boolean(const Json& object, const char* key) {
        const Json* value = member(object, key);
        if (value == nullptr || !value->is_boolean()) {
            return fail(key, value, "true or false");
        }
        return value->get<bool>();
    }

    std::optional<qint64> integer(const Json& object, const char* key) {
        const Json* value = member(object, key);
        // The library stores a non-negative integer such as 4 as unsigned, while 4.0 arrives as
        // signed from ExactNumberDomParser, so both kinds must be accepted. An unsigned value
        // above the qint64 maximum is not taken here.
        if (value != nullptr && value->is_number_unsigned() &&
            value->get<std::uint64_t>() <=
                static_cast<std::uint64_t>(std::numeric_limits<qint64>::max())) {
            return static_cast<qint64>(value->get<std::uint64_t>());
        }
        // is_number_integer() is true for unsigned values too. Without the second test, one
        // refused above would be converted here and could turn negative.
        if (value != nullptr && value->is_number_integer() && !value->is_number_unsigned()) {
            return value->get<std::int64_t>();
        }
        return fail(key, value, "an integer that fits 64 bits");
    }

    std::optional<QDateTime> timestamp(const Json& object, const char* key) {
        const auto text = string(object, key);
        if (!text) {
            // string() has already described the problem.
            return std::nullopt;
        }
        auto instant = foundation::parseInternetDateTime(*text);
        if (!instant) {
            return fail(key, member(object, key),
                        "a date-time like 2025-01-31T08:00:00Z (whole seconds, with a zone)");
        }
        return instant;
    }

    std::optional<KavroWidgetTaskPreview> task(const Json& o) {
        if (!o.is_object()) {
            // No key is given, so the message names the row by its path alone, such as
            // "topTasks[2]".
            return fail(nullptr, &o, "an object");
        }
        // Each member is read only if the one before it was good. Reading on after a failure would
        // replace the message about the first bad value with one about a later one. Members not
        // named here are ignored.
        auto id = string(o, "id");
        auto title = id ? string(o, "title") : std::nullopt;
        auto project = title ? string(o, "project") : std::nullopt;
        auto dueText = project ? string(o, "dueText") : std::nullopt;
        auto isHighPriority = dueText ? boolean(o, "isHighPriority") : std::nullopt;
        if (!isHighPriority) {
            return std::nullopt;
        }
        return KavroWidgetTaskPreview{*id, *title, *project, *dueText, *isHighPriority};
    }

    std::optional<KavroWidgetScheduleItem> scheduleItem(const Json& o) {
        if (!o.is_object()) {
            return fail(nullptr, &o, "an object");
        }
        // Same chain as in task(): the last optional is set only when all five reads succeeded, so
        // testing it alone makes the dereferences below valid.
        auto id = string(o, "id");
        auto title = id ? string(o, "title") : std::nullopt;
        auto timeLabel = title ? string(o, "timeLabel") : std::nullopt;
        auto durationMinutes = timeLabel ? integer(o, "durationMinutes") : std::nullopt;
        auto project = durationMinutes ? string(o, "project") : std::nullopt;
        if (!project) {
            return std::nullopt;
        }
        return KavroWidgetScheduleItem{*id, *title, *timeLabel, *durationMinutes, *project};
    }

    std::optional<KavroWidgetHabitPreview> habit(const Json& o) {
        if (!o.is_object()) {
            return fail(nullptr, &o, "an object");
        }
        // Chained like the rows above, ending in the completion flag.
        auto id = string(o, "id");
        auto title = id ? string(o, "title") : std::nullopt;
        auto streak = title ? integer(o, "streak") : std::nullopt;
        auto isCompletedToday = streak ? boolean(o, "isCompletedToday") : std::nullopt;
        if (!isCompletedToday) {
            return std::nullopt;
        }
        return KavroWidgetHabitPreview{*id, *title, *streak, *isCompletedToday};
    }

    // A list of rows; `optional` lists read absent or null as empty.
    template <typename Row, typename ReadRow>
    std::optional<std::vector<Row>> rows(const Json& object, const char* key, bool optional,
                                         ReadRow readRow) {
        const Json* value = member(object, key);
        // Only absence and null are forgiven. An optional list holding, say, a string still fails
        // below.
        if (optional && (value == nullptr || value->is_null())) {
            return std::vector<Row>{};
        }
        if (value == nullptr || !value->is_array()) {
            return fail(key, value, optional ? "an array or null" : "an array");
        }
        std::vector<Row> result;
        result.reserve(value->size());
        for (std::size_t i = 0; i < value->size(); ++i) {
            // Set before the row is read so that fail() can put it in front of the member: a bad
            // title in the third task is reported as "topTasks[2].title".
            path_.assign(key).append("[").append(std::to_string(i)).append("]");
            auto row = (this->*readRow)((*value)[i]);
            if (!row) {
                // One bad row rejects the whole list, and through decode() the whole snapshot.
                return std::nullopt;
            }
            result.push_back(std::move(*row));
        }
        // Otherwise a later failure at the top level would be reported as if it were inside the
        // last row.
        path_.clear();
        return result;
    }

    // For failures that come before there is any member to name.
    void failDocument(const QString& why) {
        if (problem_ != nullptr) {
            *problem_ = why;
        }
    }

  private:
    // Null pointer when the key is absent; a JSON null comes back as a value, which the type
    // checks then turn down. The pointer leads into the document, which must outlive it.
    static const Json* member(const Json& object, const char* key) {
        const auto it = object.find(key);
        return it == object.end() ? nullptr : &*it;
    }

    // Returns nullopt so that a reader of any type can report and give up in one statement.
    std::nullopt_t fail(const char* key, const Json* value, const char* expected) {
        if (problem_ != nullptr) {
            std::string where = path_;
            if (key != nullptr) {
                if (!where.empty()) {
                    where.push_back('.');
                }
                where.append(key);
            }
            // Null is worded as missing, like an absent key. Other values are quoted, cut to 80
            // characters since a value may be a whole array. Example: "topTasks[1].title" must be
            // a string; found 7.
            const std::string found = value == nullptr || value->is_null()
                                          ? std::string("it is missing")
                                          : "found " + value->dump();
            *problem_ = QStringLiteral("\"%1\" must be %2; %3")
                            .arg(QString::fromStdString(where), QLatin1String(expected),
                                 QString::fromStdString(found).left(80));
        }
        return std::nullopt;
    }

    // Not owned; may be null.
    QString* problem_;
    // The row being read, or empty at the top level of the document.
    std::string path_;
};

// --- writing ----------------------------------------------------------------------------

OrderedJson writeTask(const KavroWidgetTaskPreview& row) {
    // The library makes an object of a braced list only when each entry is a pair that starts with
    // a string; anything else would become an array. The ordered type keeps the members in the
    // order written here.
    return {{"id", row.id.toStdString()},
            {"title", row.title.toStdString()},
            {"project", row.project.toStdString()},
            {"dueText", row.dueText.toStdString()},
            {"isHighPriority", row.isHighPriority}};
}

OrderedJson writeScheduleItem(const KavroWidgetScheduleItem& row) {
    return {{"id", row.id.toStdString()},
            {"title", row.title.toStdString()},
            {"timeLabel", row.timeLabel.toStdString()},
            {"durationMinutes", row.durationMinutes},
            {"project", row.project.toStdString()}};
}

OrderedJson writeHabit(const KavroWidgetHabitPreview& row) {
    return {{"id", row.id.toStdString()},
            {"title", row.title.toStdString()},
            {"streak", row.streak},
            {"isCompletedToday", row.isCompletedToday}};
}

template <typename Row, typename Writer>
OrderedJson writeRows(const std::vector<Row>& rows, Writer write) {
    // Made an array explicitly: a default value is null, and an empty list would then be written
    // as null, which decode() refuses for topTasks.
    OrderedJson array = OrderedJson::array();
    for (const Row& row : rows) {
        array.push_back(write(row));
    }
    return array;
}

}  // namespace

// The lists compare row by row in order, so the same rows in another order make two snapshots
// differ.
bool KavroWidgetSnapshot::operator==(const KavroWidgetSnapshot& other) const {
    // QDateTime's own equality compares instants, which is what "exactly" means here; the
    // explicit millisecond comparison keeps an invalid date from equalling a valid one.
    return updatedAt.isValid() == other.updatedAt.isValid() &&
           updatedAt.toMSecsSinceEpoch() == other.updatedAt.toMSecsSinceEpoch() &&
           isEnglish == other.isEnglish && activeCount == other.activeCount &&
           highPriorityCount == other.highPriorityCount &&
           focusMinutesToday == other.focusMinutesToday &&
           focusSessionsToday == other.focusSessionsToday && topTasks == other.topTasks &&
           scheduledEventsToday == other.scheduledEventsToday &&
           habitsSummary == other.habitsSummary;
}

KavroWidgetSnapshot KavroWidgetSnapshot::empty() {
    KavroWidgetSnapshot snapshot;
    // A default QDateTime is invalid, and encode() refuses a snapshot with an invalid date.
    snapshot.updatedAt = foundation::distantPast();
    return snapshot;
}

std::optional<QByteArray> encode(const KavroWidgetSnapshot& snapshot) {
    // Without a valid instant there is no timestamp to write, and decode() requires one.
    if (!snapshot.updatedAt.isValid()) {
        return std::nullopt;
    }
    const OrderedJson document = {
        {"updatedAt", foundation::formatInternetDateTime(snapshot.updatedAt).toStdString()},
        {"isEnglish", snapshot.isEnglish},
        {"activeCount", snapshot.activeCount},
        {"highPriorityCount", snapshot.highPriorityCount},
        {"focusMinutesToday", snapshot.focusMinutesToday},
        {"focusSessionsToday", snapshot.focusSessionsToday},
        {"topTasks", writeRows(snapshot.topTasks, writeTask)},
        {"scheduledEventsToday", writeRows(snapshot.scheduledEventsToday, writeScheduleItem)},
        {"habitsSummary", writeRows(snapshot.habitsSummary, writeHabit)},
    };
    // Strings came from QString and are valid UTF-8; replace rather than throw all the same.
    return QByteArray::fromStdString(document.dump(-1, ' ', false, Json::error_handler_t::replace));
}

namespace {

// Lays the members of `known` over `original`: known members take their new values, the
// others keep theirs.
OrderedJson overlay(OrderedJson original, const OrderedJson& known) {
    // A member already present keeps its place in the object and a new one goes to the end.
    // `original` is a copy, so the caller's row is not changed.
    for (const auto& [key, value] : known.items()) {
        original[key] = value;
    }
    return original;
}

// The edited rows, each laid over the original row it came from.
OrderedJson overlayRows(const OrderedJson* original, const OrderedJson& edited) {
    if (original == nullptr || !original->is_array()) {
        return edited;
    }
    OrderedJson rows = OrderedJson::array();
    // The search only moves forward, so the edited rows are expected in their original order. With
    // original ids a, b, c and edited a, c, the first pairs with a, the second skips b and pairs
    // with c, and b is dropped. Repeated ids pair up first with first, second with second.
    auto next = original->begin();
    for (const OrderedJson& row : edited) {
        auto match = std::find_if(next, original->end(), [&](const OrderedJson& candidate) {
            // value() throws on anything but an object, hence the test before it. A row without an
            // id yields null, which never equals the string id of an edited row.
            return candidate.is_object() && candidate.value("id", OrderedJson()) == row["id"];
        });
        if (match == original->end()) {
            // A new row has no unknown members to keep. `next` stays put, so the following rows
            // can still find theirs.
            rows.push_back(row);
            continue;
        }
        rows.push_back(overlay(*match, row));
        next = std::next(match);
    }
    return rows;
}

}  // namespace

std::optional<QByteArray> encodeOver(const QByteArray& original,
                                     const KavroWidgetSnapshot& edited) {
    const auto encoded = encode(edited);
    if (!encoded) {
        return std::nullopt;
    }
    // The library's plain parser is enough here: known numbers are replaced below, and the others
    // should stay as they were. With false as the last argument, bad text yields a discarded
    // value, not an exception, and the object check catches it.
    OrderedJson document =
        OrderedJson::parse(original.constBegin(), original.constEnd(), nullptr, false);
    if (!document.is_object()) {
        return std::nullopt;
    }
    const OrderedJson known = OrderedJson::parse(encoded->constBegin(), encoded->constEnd());
    for (const auto& [key, value] : known.items()) {
        if (value.is_array()) {
            const auto old = document.find(key);
            // The right side is evaluated before document[key], so `old` is used before adding a
            // missing key could move the members of the ordered object.
            document[key] = overlayRows(old == document.end() ? nullptr : &*old, value);
        } else {
            document[key] = value;
        }
    }
    return QByteArray::fromStdString(document.dump(-1, ' ', false, Json::error_handler_t::replace));
}

std::optional<KavroWidgetSnapshot> decode(const QByteArray& bytes, QString* problem) {
    // Made before parsing so that a document that does not parse is explained as well.
    Reader read(problem);
    const auto document = parseDocument(bytes);
    if (!document) {
        read.failDocument(QStringLiteral("not a JSON object"));
        return std::nullopt;
    }
    const Json& o = *document;
    // The same chain as for a row: the first failure stops all later reads and leaves its message
    // in place. On success `problem` is not written.
    auto updatedAt = read.timestamp(o, "updatedAt");
    auto isEnglish = updatedAt ? read.boolean(o, "isEnglish") : std::nullopt;
    auto activeCount = isEnglish ? read.integer(o, "activeCount") : std::nullopt;
    auto highPriorityCount = activeCount ? read.integer(o, "highPriorityCount") : std::nullopt;
    auto focusMinutesToday =
        highPriorityCount ? read.integer(o, "focusMinutesToday") : std::nullopt;
    auto focusSessionsToday =
        focusMinutesToday ? read.integer(o, "focusSessionsToday") : std::nullopt;
    if (!focusSessionsToday) {
        return std::nullopt;
    }
    // topTasks must be an array; the two lists after it may be absent or null and then come out
    // empty.
    auto topTasks = read.rows<KavroWidgetTaskPreview>(o, "topTasks", false, &Reader::task);
    auto scheduled = topTasks ? read.rows<KavroWidgetScheduleItem>(o, "scheduledEventsToday", true,
                                                                   &Reader::scheduleItem)
                              : std::nullopt;
    auto habits = scheduled
                      ? read.rows<KavroWidgetHabitPreview>(o, "habitsSummary", true, &Reader::habit)
                      : std::nullopt;
    if (!habits) {
        return std::nullopt;
    }
    // Filled by position, so this order must follow the order of the struct's members. Four
    // neighbours are integers, and swapping two of them would still compile.
    return KavroWidgetSnapshot{
        *updatedAt,         *isEnglish,          *activeCount,         *highPriorityCount,
        *focusMinutesToday, *focusSessionsToday, std::move(*topTasks), std::move(*scheduled),
        std::move(*habits)};
}

}  // namespace kavro

// Equal rows must hash alike: if row equality ever ignores one of these members, it has to leave
// the hash too.
std::size_t std::hash<kavro::KavroWidgetTaskPreview>::operator()(
    const kavro::KavroWidgetTaskPreview& row) const noexcept {
    return qHashMulti(0, row.id, row.title, row.project, row.dueText, row.isHighPriority);
}

std::size_t std::hash<kavro::KavroWidgetScheduleItem>::operator()(
    const kavro::KavroWidgetScheduleItem& row) const noexcept {
    return qHashMulti(0, row.id, row.title, row.timeLabel, row.durationMinutes, row.project);
}

// Completing a habit changes its hash, so a row must not be altered while it serves as a key in a
// hashed container.
std::size_t std::hash<kavro::KavroWidgetHabitPreview>::operator()(
    const kavro::KavroWidgetHabitPreview& row) const noexcept {
    return qHashMulti(0, row.id, row.title, row.streak, row.isCompletedToday);
}
