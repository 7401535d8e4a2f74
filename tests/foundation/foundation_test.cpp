#include "platform/foundation/iso8601.h"
#include "platform/foundation/key_value_domain.h"
#include "platform/foundation/trimming.h"
#include "tests/support/store_fixture.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <fstream>

using namespace kavro;

TEST(Trimming, RemovesExactlyTheListedCharactersFromBothEnds) {
    struct Case {
        QString input;
        QString expected;
    };
    const Case cases[] = {
        {QStringLiteral("  hello\n"), QStringLiteral("hello")},
        {QStringLiteral("\t\u000B\u000C\r\u0085word\u2028\u2029"), QStringLiteral("word")},
        {QStringLiteral("\u3000全角\u00A0"), QStringLiteral("全角")},  // ideographic, no-break
        {QStringLiteral("a  b"), QStringLiteral("a  b")},              // inner space stays
        {QStringLiteral(" \n \t "), QString()},
        {QStringLiteral("\u200Bzero"), QStringLiteral("\u200Bzero")},  // format char, not Z
        {QStringLiteral("😀 "), QStringLiteral("😀")},                   // surrogates stay whole
    };
    for (const auto& c : cases) {
        EXPECT_EQ(foundation::trimmed(c.input), c.expected) << c.input.toStdString();
    }
}

TEST(Iso8601, ReadsWholeSecondsWithZoneOnly) {
    const auto utc = foundation::parseInternetDateTime(u"2025-01-31T08:00:00Z");
    const auto offset = foundation::parseInternetDateTime(u"2025-01-31T16:00:00+08:00");
    const auto negative = foundation::parseInternetDateTime(u"2025-01-31T03:30:00-04:30");
    ASSERT_TRUE(utc && offset && negative);
    EXPECT_EQ(*utc, *offset);
    EXPECT_EQ(*utc, *negative);
    EXPECT_EQ(utc->toMSecsSinceEpoch(), 1738310400000);

    for (const char16_t* bad :
         {u"2025-01-31T08:00:00.250Z", u"2025-01-31T08:00:00", u"2025-01-31 08:00:00Z",
          u"2025-02-30T08:00:00Z", u"2025-01-31T24:00:00Z", u"2025-01-31T08:00:00+0800",
          u"2025-01-31T08:00Z", u"2025-01-31", u"", u"２025-01-31T08:00:00Z"}) {
        EXPECT_FALSE(foundation::parseInternetDateTime(bad))
            << QString::fromUtf16(bad).toStdString();
    }
}

TEST(Iso8601, WritesUtcWholeSeconds) {
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(1738310400250, Qt::OffsetFromUTC, 8 * 3600);
    EXPECT_EQ(foundation::formatInternetDateTime(t), QStringLiteral("2025-01-31T08:00:00Z"));
    EXPECT_EQ(foundation::formatInternetDateTime(foundation::distantPast()),
              QStringLiteral("0001-01-01T00:00:00Z"));
}

class KeyValueDomainTest : public ::testing::Test {
  protected:
    test::TemporaryStore store;
    foundation::KeyValueDomain domain{store.root() / "d" / "e" / "defaults.sqlite3"};
};

TEST_F(KeyValueDomainTest, StoresBytesAndCreatesPrivateFiles) {
    EXPECT_FALSE(domain.data(QStringLiteral("k")));
    EXPECT_FALSE(std::filesystem::exists(domain.file())) << "a read must not create the file";

    const QByteArray bytes("\x00\x01 binary", 9);
    ASSERT_TRUE(domain.setData(bytes, QStringLiteral("k")));
    ASSERT_TRUE(domain.setData(QByteArray(), QStringLiteral("empty")));
    EXPECT_EQ(domain.data(QStringLiteral("k")), bytes);
    EXPECT_EQ(domain.data(QStringLiteral("empty")), QByteArray());

    struct stat st {};
    ASSERT_EQ(::stat(domain.file().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(domain.file().parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    EXPECT_TRUE(domain.remove(QStringLiteral("k")));
    EXPECT_FALSE(domain.data(QStringLiteral("k")));
}

TEST_F(KeyValueDomainTest, ValuesOfOtherTypesReadAsAbsent) {
    ASSERT_TRUE(domain.setData("x", QStringLiteral("blob")));
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(domain.file().c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "INSERT INTO kv VALUES ('text', 'abc'), ('int', 7), ('real', 1.5), "
                           "('null', NULL)",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    for (const char* key : {"text", "int", "real", "null"}) {
        EXPECT_FALSE(domain.data(QString::fromLatin1(key))) << key;
    }
    EXPECT_EQ(domain.entries().size(), 5u);
}

TEST_F(KeyValueDomainTest, AFileThatIsNotADatabaseIsNeverTouched) {
    std::filesystem::create_directories(domain.file().parent_path());
    const std::string garbage(4096, 'z');
    std::ofstream(domain.file()) << garbage;

    EXPECT_FALSE(domain.data(QStringLiteral("k")));
    EXPECT_TRUE(domain.entries().empty());
    EXPECT_FALSE(domain.setData("v", QStringLiteral("k")));

    std::ifstream in(domain.file());
    const std::string after((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(after, garbage);
}

TEST_F(KeyValueDomainTest, APathThatCannotBeOpenedReadsAsAbsentAndRefusesWrites) {
    std::filesystem::create_directories(domain.file());  // a directory where the file belongs
    EXPECT_FALSE(domain.data(QStringLiteral("k")));
    EXPECT_TRUE(domain.entries().empty());
    EXPECT_FALSE(domain.setData("v", QStringLiteral("k")));
    EXPECT_TRUE(std::filesystem::is_directory(domain.file()));
}
