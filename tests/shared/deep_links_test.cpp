/*
 * Checks that a task id survives the trip through its link: a reader that takes the one path
 * segment and percent-decodes it once gets the same id back, even with reserved or non-ASCII
 * characters.
 */
#include "shared/deep_links.h"

#include <gtest/gtest.h>

using namespace kavro;

TEST(TaskURL, AnyURLReaderGetsTheExactIdBack) {
    struct Case {
        QString id;
        const char* link;
    };
    const Case cases[] = {
        {QStringLiteral("t-1_a.b~c"), "kavro://task/t-1_a.b~c"},
        {QStringLiteral("a?b=1&c#frag"), "kavro://task/a%3Fb=1&c%23frag"},
        {QStringLiteral("with space"), "kavro://task/with%20space"},
        {QStringLiteral("a/b"), "kavro://task/a%2Fb"},
        {QStringLiteral("100%"), "kavro://task/100%25"},
        {QStringLiteral("任务"), "kavro://task/%E4%BB%BB%E5%8A%A1"},
    };
    for (const Case& c : cases) {
        const QUrl url = taskURL(c.id);
        ASSERT_TRUE(url.isValid()) << c.link;
        EXPECT_EQ(url.toString(QUrl::FullyEncoded), QString::fromLatin1(c.link));
        // An unescaped `?` or `#` would end the path early: `a?b=1&c#frag` would be read back as
        // just `a`.
        EXPECT_FALSE(url.hasQuery()) << c.link;
        EXPECT_FALSE(url.hasFragment()) << c.link;
        const QString path = url.path(QUrl::FullyEncoded);
        ASSERT_TRUE(path.startsWith(QLatin1Char('/')));
        EXPECT_FALSE(path.mid(1).contains(QLatin1Char('/'))) << "one segment: " << c.link;
        EXPECT_EQ(QUrl::fromPercentEncoding(path.mid(1).toUtf8()), c.id);
    }
}
