/*
 * Tests the queue of captured notes from enqueueing to the stored JSON and back through decoding.
 * Enqueueing trims the text, reads the stored list, puts the new record in front, cuts the list to
 * forty and writes it back, then asks for a widget reload. Decoding accepts a list as a whole or
 * not at all, so one bad record makes the stored value unreadable; it is then kept aside and the
 * queue restarts with the new note. The storage tests share a fixture that gives each of them an
 * empty data directory.
 */
#include "platform/widgetkit/widget_center.h"
#include "share-extension/capture/pending_capture.h"
#include "shared/shared_store.h"

#include <gtest/gtest.h>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace kavro {
namespace {

using Destination = KavroExtensionPendingCapture::Destination;

class CaptureQueueTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(home_.isValid());
        // Points the store at a new directory for each test, so notes do not leak from one to the
        // next and the user's own data stays out of it. The variable belongs to the process and
        // has to be set before the first store access.
        qputenv("XDG_DATA_HOME", home_.path().toUtf8());
    }

    // The outer value() unwraps the outcome of the read; the optional inside it is empty when the
    // key was never written.
    static std::optional<QByteArray> stored() {
        return KavroSharedStore::readData(KavroSharedStore::pendingCapturesKey).value();
    }
    // An absent value and one that is not an array both read as an empty array, so the tests
    // assert the size before they look at a record.
    static QJsonArray storedArray() {
        const auto bytes = stored();
        return bytes ? QJsonDocument::fromJson(*bytes).array() : QJsonArray{};
    }
    static void store(const QByteArray& bytes) {
        EXPECT_TRUE(KavroSharedStore::writeData(bytes, KavroSharedStore::pendingCapturesKey));
    }
    static int reloads() { return widgetkit::WidgetCenter::shared().requestCount(); }

    // `count` valid records with texts "note 0" (newest) ... "note count-1".
    static QByteArray queueOf(int count) {
        std::vector<KavroExtensionPendingCapture> queue;
        for (int i = 0; i < count; ++i) {
            // Each record is one second older than the one before it, so list position and age
            // agree: note 0 is the newest.
            queue.push_back({QUuid::createUuid(), QStringLiteral("note %1").arg(i),
                             Destination::memory,
                             QDateTime::fromSecsSinceEpoch(1'700'000'000 - i, Qt::UTC)});
        }
        return *encodePendingCaptures(queue);
    }

    QTemporaryDir home_;
};

// Blank text counts as success although nothing is written, so callers get no error to show for an
// empty note.
TEST_F(CaptureQueueTest, BlankTextStoresNothingAndRequestsNoReload) {
    const int before = reloads();
    for (Destination d : KavroExtensionPendingCapture::allDestinations()) {
        EXPECT_TRUE(enqueuePendingCapture(QStringLiteral("  \t\n "), d));
    }
    EXPECT_FALSE(stored().has_value());
    EXPECT_EQ(reloads(), before);
}

TEST_F(CaptureQueueTest, PaddedWordIntoEmptyStoreGivesOneCanonicalRecord) {
    const int before = reloads();
    const QDateTime start = QDateTime::currentDateTimeUtc().addMSecs(-1000);
    EXPECT_TRUE(enqueuePendingCapture(QStringLiteral("  hello  "), Destination::inbox));
    EXPECT_EQ(reloads(), before + 1);

    const QJsonArray array = storedArray();
    ASSERT_EQ(array.size(), 1);
    const QJsonObject record = array[0].toObject();
    // QJsonObject returns its keys sorted, so this pins which members exist, not their order in
    // the stored bytes.
    EXPECT_EQ(record.keys(), (QStringList{"createdAt", "destination", "id", "text"}));
    EXPECT_EQ(record["text"].toString(), "hello");
    EXPECT_EQ(record["destination"].toString(), "inbox");
    const QString id = record["id"].toString();
    // A random (version 4) UUID in upper case without braces: the third group begins with 4 and
    // the fourth with 8, 9, A or B.
    EXPECT_TRUE(
        QRegularExpression("^[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}$")
            .match(id)
            .hasMatch())
        << id.toStdString();
    const QString createdAt = record["createdAt"].toString();
    EXPECT_TRUE(
        QRegularExpression(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ$)").match(createdAt).hasMatch())
        << createdAt.toStdString();
    const QDateTime when = QDateTime::fromString(createdAt, Qt::ISODate);
    // createdAt keeps whole seconds and can read up to a second earlier than the real moment,
    // hence the extra allowance.
    EXPECT_GE(when, start.addSecs(-1));
    EXPECT_LE(when, QDateTime::currentDateTimeUtc());
    // Compact JSON: no pretty-printing white space.
    EXPECT_FALSE(stored()->contains('\n'));
}

TEST_F(CaptureQueueTest, QueueIsCappedAtFortyNewestFirst) {
    struct Case {
        int storedCount;
        int expectedCount;
    };
    // The new note goes in front before the cut: 40 stored notes become 41 and lose the last, 39
    // become exactly 40, and an empty list becomes 1.
    for (const Case c : {Case{40, 40}, Case{39, 40}, Case{0, 1}}) {
        store(queueOf(c.storedCount));
        EXPECT_TRUE(enqueuePendingCapture(QStringLiteral("fresh"), Destination::ask));
        const QJsonArray array = storedArray();
        ASSERT_EQ(array.size(), c.expectedCount) << c.storedCount;
        EXPECT_EQ(array[0].toObject()["text"].toString(), "fresh");
        EXPECT_EQ(array[0].toObject()["destination"].toString(), "ask");
        if (c.storedCount > 0) {
            EXPECT_EQ(array[1].toObject()["text"].toString(), "note 0");
            // With 40 stored, "note 39" (the oldest) falls off; with 39 nothing does.
            EXPECT_EQ(array[array.size() - 1].toObject()["text"].toString(), "note 38");
        }
    }
}

TEST_F(CaptureQueueTest, UnreadableStoredValueIsReplacedByTheNewRecord) {
    QByteArray oneBadAmongMany = queueOf(39);
    // Takes off the closing bracket so that a fortieth record can be appended. Its one flaw is the
    // fractional second in createdAt, and that is enough to discard the 39 good records with it.
    oneBadAmongMany.chop(1);
    oneBadAmongMany += R"(,{"id":"0B0D6D2E-3C1F-4A57-9D53-0D1B8E3F5A61","text":"x",)"
                       R"("destination":"inbox","createdAt":"2025-03-07T08:05:09.5Z"}])";
    for (const QByteArray& bad :
         {oneBadAmongMany, QByteArray("not json"), QByteArray("{\"id\":1}"), QByteArray("\"text\""),
          QByteArray("[{\"id\":\"nope\",\"text\":\"x\",\"destination\":\"inbox\","
                     "\"createdAt\":\"2025-03-07T08:05:09Z\"}]")}) {
        store(bad);
        EXPECT_TRUE(enqueuePendingCapture(QStringLiteral("only"), Destination::memory));
        const QJsonArray array = storedArray();
        ASSERT_EQ(array.size(), 1) << bad.toStdString();
        EXPECT_EQ(array[0].toObject()["text"].toString(), "only");
        // What was there is kept aside, for the host app or a person to recover.
        EXPECT_EQ(
            KavroSharedStore::readData(QString::fromLatin1(KavroSharedStore::pendingCapturesKey) +
                                       QStringLiteral(".unreadable"))
                .value(),
            bad);
    }
}

// Reading is lenient about unknown members, but the rewrite keeps only the four known ones, and a
// lower-case id comes back in upper case.
TEST_F(CaptureQueueTest, ExtraMembersAreReadAndDroppedOnRewrite) {
    store(
        R"([{"createdAt":"2025-03-07T08:05:09Z","extra":[1,2],"id":"0b0d6d2e-3c1f-4a57-9d53-0d1b8e3f5a61","text":"old","destination":"memory","pinned":true}])");
    EXPECT_TRUE(enqueuePendingCapture(QStringLiteral("new"), Destination::inbox));
    const QJsonArray array = storedArray();
    ASSERT_EQ(array.size(), 2);
    const QJsonObject old = array[1].toObject();
    EXPECT_EQ(old.keys(), (QStringList{"createdAt", "destination", "id", "text"}));
    EXPECT_EQ(old["text"].toString(), "old");
    EXPECT_EQ(old["id"].toString(), "0B0D6D2E-3C1F-4A57-9D53-0D1B8E3F5A61");
    EXPECT_EQ(old["createdAt"].toString(), "2025-03-07T08:05:09Z");
}

// Timestamps in whole seconds can tie here, so the order must come from the position in the list,
// and the ids are what tells the records apart.
TEST_F(CaptureQueueTest, TwoEnqueuesInOneSecondKeepBoth) {
    EXPECT_TRUE(enqueuePendingCapture(QStringLiteral("first"), Destination::inbox));
    EXPECT_TRUE(enqueuePendingCapture(QStringLiteral("second"), Destination::inbox));
    const auto queue = decodePendingCaptures(stored());
    ASSERT_EQ(queue.size(), 2u);
    EXPECT_EQ(queue[0].text, "second");
    EXPECT_EQ(queue[1].text, "first");
    EXPECT_NE(queue[0].id, queue[1].id);
}

TEST(PendingCaptureDecodeTest, AllOrNothing) {
    const QByteArray good =
        R"({"id":"0B0D6D2E-3C1F-4A57-9D53-0D1B8E3F5A61","text":"a","destination":"inbox","createdAt":"2025-03-07T08:05:09Z"})";
    // Reduces a decode to its record count. An empty list and a refused one both give 0, which is
    // why the bad cases below include a good record.
    const auto decode = [](const QByteArray& bytes) { return decodePendingCaptures(bytes).size(); };
    EXPECT_EQ(decode("[" + good + "]"), 1u);
    EXPECT_EQ(decode("[]"), 0u);
    EXPECT_EQ(decodePendingCaptures(std::nullopt).size(), 0u);
    // Each bad element empties the whole list.
    for (
        const char* bad : {
            R"({"id":"0B0D6D2E-3C1F-4A57-9D53-0D1B8E3F5A61","text":"a","destination":"Inbox","createdAt":"2025-03-07T08:05:09Z"})",
            R"({"id":"0B0D6D2E-3C1F-4A57-9D53-0D1B8E3F5A61","text":"a","destination":"inbox","createdAt":"2025-03-07T08:05:09.5Z"})",
            R"({"id":"0B0D6D2E-3C1F-4A57-9D53-0D1B8E3F5A61","text":"a","destination":"inbox","createdAt":"2025-03-07 08:05:09"})",
            R"({"id":"{0B0D6D2E-3C1F-4A57-9D53-0D1B8E3F5A61}","text":"a","destination":"inbox","createdAt":"2025-03-07T08:05:09Z"})",
            R"({"id":"0B0D6D2E-3C1F-4A57-9D53-0D1B8E3F5A61","text":5,"destination":"inbox","createdAt":"2025-03-07T08:05:09Z"})",
            R"({"id":"0B0D6D2E-3C1F-4A57-9D53-0D1B8E3F5A61","destination":"inbox","createdAt":"2025-03-07T08:05:09Z"})",
            R"("plain string")",
        }) {
        // The good record comes first and would count as 1 if bad elements were merely skipped; 0
        // shows that the whole list is refused.
        EXPECT_EQ(decode("[" + good + "," + QByteArray(bad) + "]"), 0u) << bad;
    }
}

TEST(PendingCaptureDestinationTest, RawValuesAreExactAndCaseSensitive) {
    for (Destination d : KavroExtensionPendingCapture::allDestinations()) {
        EXPECT_EQ(KavroExtensionPendingCapture::destinationFromRawValue(
                      KavroExtensionPendingCapture::rawValue(d)),
                  d);
    }
    EXPECT_EQ(KavroExtensionPendingCapture::rawValue(Destination::memory), "memory");
    // Near misses that trimming or ignoring case would let through.
    for (const char* other : {"Inbox", "ASK", " memory", "memory ", "", "inbox\n"}) {
        EXPECT_FALSE(
            KavroExtensionPendingCapture::destinationFromRawValue(QString::fromUtf8(other)))
            << other;
    }
}

}  // namespace
TEST_F(CaptureQueueTest, AVeryLongNoteIsCutWhereACharacterEndsAndMarked) {
    // An emoji (two UTF-16 units) straddles the place where the cut would fall.
    const qsizetype cut = maxNoteLength - noteCutMarker().size();
    const QString note =
        QString(cut - 1, QLatin1Char('a')) + QStringLiteral("😀") + QString(10000, QLatin1Char('b'));
    ASSERT_TRUE(enqueuePendingCapture(note, Destination::inbox));
    const QString stored = storedArray()[0].toObject()["text"].toString();
    // Not an equality: dropping the whole emoji leaves the result one unit below the limit.
    EXPECT_LE(stored.size(), maxNoteLength);
    EXPECT_TRUE(stored.endsWith(noteCutMarker()));
    EXPECT_EQ(stored.chopped(noteCutMarker().size()), QString(cut - 1, QLatin1Char('a')));

    // The limit is inclusive: a note of exactly maxNoteLength is returned unchanged and without
    // the marker.
    const QString fits(maxNoteLength, QLatin1Char('c'));
    EXPECT_EQ(limitedNote(fits), fits);
}

}  // namespace kavro
