#include "hosts/widgets/render_command.h"

#include "hosts/cli.h"
#include "hosts/widgets/commands.h"
#include "platform/ui/tree_json.h"
#include "platform/widgetkit/widget_family.h"
#include "widget-extension/widgets/widget_rendering.h"

#include <QBuffer>
#include <QCommandLineParser>
#include <QJsonDocument>
#include <QSaveFile>
#include <variant>

namespace kavro::host {
namespace {

constexpr double maximumScale = 8;

struct RenderOptions {
    KavroWidgetKind kind = KavroWidgetKind::tasks;
    widgetkit::WidgetFamily family = widgetkit::WidgetFamily::systemSmall;
    bool preview = false;
    double scale = 2;
    QString out;
    QString tree;
};

// The options, or the exit status when the command line is dealt with (help, or a complaint).
std::variant<RenderOptions, int> parse(const QStringList& args) {
    QCommandLineParser parser;
    const QCommandLineOption kind(QStringLiteral("kind"), QStringLiteral("The widget to draw."),
                                  QStringLiteral("KIND"));
    const QCommandLineOption family(QStringLiteral("family"),
                                    QStringLiteral("Its size: small or medium."),
                                    QStringLiteral("FAMILY"));
    const QCommandLineOption preview(
        QStringLiteral("preview"),
        QStringLiteral("Draw the gallery preview, not the current entry."));
    const QCommandLineOption scale(QStringLiteral("scale"),
                                   QStringLiteral("Pixels per point, above 0 and at most %1 "
                                                  "(default 2).")
                                       .arg(maximumScale),
                                   QStringLiteral("S"), QStringLiteral("2"));
    const QCommandLineOption out(QStringLiteral("out"), QStringLiteral("The PNG file to write."),
                                 QStringLiteral("FILE.png"));
    const QCommandLineOption tree(QStringLiteral("tree"),
                                  QStringLiteral("Also write the laid-out element tree as JSON."),
                                  QStringLiteral("FILE.json"));
    parser.addOptions({kind, family, preview, scale, out, tree});
    if (const auto status = cli::parseCommand(
            parser, args, QStringLiteral("render"),
            QStringLiteral("--kind KIND --family small|medium [--preview] [--scale S] --out "
                           "FILE.png [--tree FILE.json]"),
            kindsAndFamiliesHelp())) {
        return *status;
    }
    const auto complain = [](const QString& complaint) {
        return cli::usageError(QStringLiteral("render: ") + complaint);
    };
    if (const auto status = cli::refuseArguments(parser, QStringLiteral("render"))) {
        return *status;
    }
    if (!parser.isSet(kind)) return complain(QStringLiteral("--kind is required"));
    if (!parser.isSet(family)) return complain(QStringLiteral("--family is required"));
    if (parser.value(out).isEmpty()) return complain(QStringLiteral("--out FILE.png is required"));

    RenderOptions options;
    const auto chosenKind = widgetKindFromName(parser.value(kind));
    if (!chosenKind)
        return complain(
            QStringLiteral("unknown widget kind '%1' (tasks, schedule, habits or their full kinds)")
                .arg(parser.value(kind)));
    options.kind = *chosenKind;
    const auto chosenFamily = widgetkit::familyFromName(parser.value(family));
    if (!chosenFamily || (*chosenFamily != widgetkit::WidgetFamily::systemSmall &&
                          *chosenFamily != widgetkit::WidgetFamily::systemMedium))
        return complain(
            QStringLiteral("--family must be small or medium, not '%1'").arg(parser.value(family)));
    options.family = *chosenFamily;
    bool ok = false;
    options.scale = parser.value(scale).toDouble(&ok);
    if (!ok || !(options.scale > 0) || options.scale > maximumScale)
        return complain(QStringLiteral("--scale must be a number above 0 and at most %1, not '%2'")
                            .arg(maximumScale)
                            .arg(parser.value(scale)));
    options.preview = parser.isSet(preview);
    options.out = parser.value(out);
    options.tree = parser.value(tree);
    return options;
}

KavroWidgetEntry currentEntry(const RenderOptions& options) {
    const widgetkit::TimelineProviderContext context{
        options.family, widgetkit::widgetSize(options.family), options.preview};
    KavroSnapshotTimelineProvider provider;
    KavroWidgetEntry entry;
    if (options.preview) {
        provider.getSnapshot(context, [&](KavroWidgetEntry chosen) { entry = std::move(chosen); });
    } else {
        provider.getTimeline(context, [&](widgetkit::Timeline<KavroWidgetEntry> timeline) {
            entry = std::move(timeline.entries.front());
        });
    }
    return entry;
}

// Writes all of `bytes` or nothing, so a failed run leaves no half-written file behind.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

QByteArray pngBytes(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

}  // namespace

int runRenderCommand(const QStringList& args) {
    const auto parsed = parse(args);
    if (const int* status = std::get_if<int>(&parsed)) return *status;
    const RenderOptions& options = std::get<RenderOptions>(parsed);

    const RenderedWidget rendered =
        renderWidget(options.kind, options.family, currentEntry(options), options.scale);
    const QByteArray png = pngBytes(rendered.image);
    if (png.isEmpty() || !writeFile(options.out, png))
        return cli::error(QStringLiteral("render: cannot write '%1'").arg(options.out));
    if (!options.tree.isEmpty() &&
        !writeFile(options.tree, QJsonDocument(ui::toJson(rendered.tree)).toJson()))
        return cli::error(QStringLiteral("render: cannot write '%1'").arg(options.tree));
    cli::out(QStringLiteral("rendered %1 (%2, %3x%4 px) to %5")
                 .arg(widgetKindIdentifier(options.kind), widgetkit::familyName(options.family))
                 .arg(rendered.image.width())
                 .arg(rendered.image.height())
                 .arg(options.out));
    return 0;
}

}  // namespace kavro::host
