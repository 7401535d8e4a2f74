#include "tests/support/programs.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// Runs the programs as a user would, with a store of their own.
class RenderCommand : public testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(home_.isValid()); }

    struct Result {
        int status;
        QString out;
        QString err;
    };

    Result run(const QString& program, const QStringList& args, const QByteArray& input = {}) {
        const kavro::test::ProgramResult run = kavro::test::runProgram(
            program, args,
            {.input = input,
             .environment = kavro::test::withVariables(
                 QProcessEnvironment::systemEnvironment(),
                 {{QStringLiteral("XDG_DATA_HOME"), home_.path()},
                  {QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen")}})});
        EXPECT_NE(run.status, -1);
        return {run.status, QString::fromUtf8(run.out), QString::fromUtf8(run.err)};
    }

    Result widgets(const QStringList& args) {
        return run(binary(QStringLiteral("hosts/widgets/kavro-widgets")),
                   QStringList{QStringLiteral("render")} + args);
    }

    void publish(const QByteArray& snapshot) {
        const QString store = binary(QStringLiteral("tools/kavro-store/kavro-store"));
        ASSERT_EQ(run(store, {QStringLiteral("provision")}).status, 0);
        const Result published =
            run(store, {QStringLiteral("publish"), QStringLiteral("-")}, snapshot);
        ASSERT_EQ(published.status, 0) << published.err.toStdString();
    }

    QString path(const QString& name) const { return home_.filePath(name); }

    QJsonObject tree(const QString& name) const {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QJsonDocument::fromJson(file.readAll()).object();
    }

  private:
    static QString binary(const QString& relative) {
        return QDir(qEnvironmentVariable("KAVRO_BINARY_DIR")).filePath(relative);
    }

    QTemporaryDir home_;
};

TEST_F(RenderCommand, DrawsTheCurrentEntryAndDumpsItsTree) {
    publish(R"({"updatedAt":"2025-03-10T08:00:00Z","isEnglish":true,"activeCount":1,
        "highPriorityCount":0,"focusMinutesToday":25,"focusSessionsToday":1,"topTasks":[],
        "scheduledEventsToday":[{"id":"b1","title":"Planning","timeLabel":"09:00",
        "durationMinutes":60,"project":"p"}],"habitsSummary":[]})");
    const Result result = widgets({"--kind", "dev.kavro.widget.schedule", "--family", "medium",
                                   "--out", path("s.png"), "--tree", path("s.json")});
    ASSERT_EQ(result.status, 0) << result.err.toStdString();
    EXPECT_TRUE(result.out.startsWith(QStringLiteral("rendered dev.kavro.widget.schedule")));
    EXPECT_EQ(QImage(path("s.png")).size(), QSize(728, 340));
    const QJsonObject json = tree(QStringLiteral("s.json"));
    EXPECT_EQ(json[QStringLiteral("widgetURL")].toString(), QStringLiteral("kavro://workspace"));
    const QString dump = QString::fromUtf8(QJsonDocument(json).toJson());
    for (const char* shown : {"Today Schedule", "25m", "Planning", "60m"})
        EXPECT_TRUE(dump.contains(QString::fromUtf8(shown))) << shown;
}

TEST_F(RenderCommand, PreviewShowsTheSampleWhileTheTimelineShowsTheEmptyStore) {
    ASSERT_EQ(widgets({"--kind", "tasks", "--family", "small", "--preview", "--scale", "1", "--out",
                       path("p.png"), "--tree", path("p.json")})
                  .status,
              0);
    EXPECT_EQ(QImage(path("p.png")).size(), QSize(170, 170));
    EXPECT_TRUE(
        QJsonDocument(tree(QStringLiteral("p.json"))).toJson().contains("完成季度产品规划评审"));

    ASSERT_EQ(widgets({"--kind", "tasks", "--family", "small", "--out", path("t.png"), "--tree",
                       path("t.json")})
                  .status,
              0);
    EXPECT_TRUE(QJsonDocument(tree(QStringLiteral("t.json"))).toJson().contains("今日清单已清空"));
}

TEST_F(RenderCommand, BadArgumentsGiveOneLineAndStatusTwo) {
    const QString out = path("x.png");
    const QStringList cases[] = {
        {},
        {"--kind", "calendar", "--family", "small", "--out", out},
        {"--kind", "tasks", "--family", "large", "--out", out},
        {"--kind", "tasks", "--family", "small"},
        {"--kind", "tasks", "--family", "small", "--out", out, "--scale", "0"},
        {"--kind", "tasks", "--family", "small", "--out", out, "--scale", "nan"},
        {"--kind", "tasks", "--family", "small", "--out"},
        {"--kind", "tasks", "--family", "small", "--out", out, "--colour", "red"},
    };
    for (const QStringList& args : cases) {
        const Result result = widgets(args);
        EXPECT_EQ(result.status, 2) << args.join(' ').toStdString();
        QStringList lines = result.err.split(u'\n', Qt::SkipEmptyParts);
        lines.removeIf([](const QString& line) { return line.startsWith("QStandardPaths"); });
        EXPECT_EQ(lines.size(), 1) << result.err.toStdString();
        EXPECT_FALSE(QFile::exists(out));
    }
}

TEST_F(RenderCommand, AnUnwritableOutputFailsWithoutLeavingAFile) {
    const Result result =
        widgets({"--kind", "habits", "--family", "small", "--out", path("missing/dir/h.png")});
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(result.err.contains(QStringLiteral("cannot write")));
    EXPECT_FALSE(QDir(path("missing")).exists());
}

}  // namespace
