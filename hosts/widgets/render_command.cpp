#include "hosts/widgets/render_command.h"

#include "hosts/cli.h"
#include "platform/ui/tree_json.h"
#include "platform/widgetkit/widget_family.h"
#include "widget-extension/widgets/widget_rendering.h"

#include <QBuffer>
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

// The options, or the one-line complaint about them.
std::variant<RenderOptions, QString> parse(const QStringList& args) {
    RenderOptions options;
    bool haveKind = false;
    bool haveFamily = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        if (arg == QLatin1String("--preview")) {
            options.preview = true;
            continue;
        }
        static const QStringList valued = {QStringLiteral("--kind"), QStringLiteral("--family"),
                                           QStringLiteral("--scale"), QStringLiteral("--out"),
                                           QStringLiteral("--tree")};
        if (!valued.contains(arg)) return QStringLiteral("render: unknown argument '%1'").arg(arg);
        if (i + 1 >= args.size()) return QStringLiteral("render: %1 needs a value").arg(arg);
        const QString& value = args.at(++i);
        if (arg == QLatin1String("--kind")) {
            const auto kind = widgetKindFromName(value);
            if (!kind)
                return QStringLiteral(
                           "render: unknown widget kind '%1' (tasks, schedule, habits "
                           "or their full kinds)")
                    .arg(value);
            options.kind = *kind;
            haveKind = true;
        } else if (arg == QLatin1String("--family")) {
            const auto family = widgetkit::familyFromName(value);
            if (!family || (*family != widgetkit::WidgetFamily::systemSmall &&
                            *family != widgetkit::WidgetFamily::systemMedium))
                return QStringLiteral("render: --family must be small or medium, not '%1'")
                    .arg(value);
            options.family = *family;
            haveFamily = true;
        } else if (arg == QLatin1String("--scale")) {
            bool ok = false;
            options.scale = value.toDouble(&ok);
            if (!ok || !(options.scale > 0) || options.scale > maximumScale)
                return QStringLiteral(
                           "render: --scale must be a number above 0 and at most %1, "
                           "not '%2'")
                    .arg(maximumScale)
                    .arg(value);
        } else if (arg == QLatin1String("--out")) {
            options.out = value;
        } else {
            options.tree = value;
        }
    }
    if (!haveKind) return QStringLiteral("render: --kind is required");
    if (!haveFamily) return QStringLiteral("render: --family is required");
    if (options.out.isEmpty()) return QStringLiteral("render: --out FILE.png is required");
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
    if (const QString* complaint = std::get_if<QString>(&parsed))
        return cli::usageError(*complaint);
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
