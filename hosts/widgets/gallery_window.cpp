#include "hosts/widgets/gallery_window.h"

#include "hosts/widgets/host_icons.h"
#include "hosts/widgets/widget_image.h"

#include <QCheckBox>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>
#include <variant>

namespace kavro::host {
namespace {

QLabel* heading(const QString& text) {
    auto* label = new QLabel(text);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 1.25);
    font.setBold(true);
    label->setFont(font);
    return label;
}

QLabel* wrapped(const QString& text) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QFrame* separator() {
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

}  // namespace

GalleryWindow::GalleryWindow(const std::vector<KavroBundleMember>& bundle, PreviewSource previews,
                             HostTexts texts)
    : previewSource_(std::move(previews)), texts_(std::move(texts)) {
    setWindowTitle(texts_.appName);
    setWindowIcon(appIcon());

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(14);

    column->addWidget(heading(texts_.widgetsHeading));
    column->addWidget(wrapped(texts_.widgetsHint));
    std::vector<const widgetkit::StaticControlConfiguration*> controls;
    for (const KavroBundleMember& member : bundle) {
        if (const auto* widget = std::get_if<KavroWidgetConfiguration>(&member)) {
            column->addWidget(separator());
            column->addWidget(widgetSection(*widget));
        } else {
            controls.push_back(&std::get<widgetkit::StaticControlConfiguration>(member));
        }
    }
    if (!controls.empty()) {
        column->addWidget(separator());
        column->addWidget(heading(texts_.controlsHeading));
        column->addWidget(wrapped(texts_.controlsHint));
        for (const auto* control : controls) column->addWidget(controlRow(*control));
    }
    column->addWidget(separator());
    autostart_ = new QCheckBox(texts_.autostart);
    autostart_->setObjectName(QStringLiteral("autostart"));
    connect(autostart_, &QCheckBox::toggled, this, &GalleryWindow::autostartToggled);
    column->addWidget(autostart_);
    column->addStretch();

    auto* scroll = new QScrollArea;
    scroll->setWidget(content);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);

    const QSize wanted = content->sizeHint() + QSize(24, 0);
    const QRect screen = QGuiApplication::primaryScreen() != nullptr
                             ? QGuiApplication::primaryScreen()->availableGeometry()
                             : QRect(0, 0, 1280, 800);
    resize(std::min(wanted.width(), screen.width()),
           std::min(wanted.height(), screen.height() * 9 / 10));
}

QWidget* GalleryWindow::widgetSection(const KavroWidgetConfiguration& configuration) {
    auto* section = new QWidget;
    auto* layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* name = new QLabel(configuration.displayName);
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    layout->addWidget(name);
    layout->addWidget(wrapped(configuration.description));

    const auto kind = widgetKindFromName(configuration.kind);
    auto* row = new QHBoxLayout;
    row->setSpacing(20);
    for (const widgetkit::WidgetFamily family : configuration.supportedFamilies) {
        auto* cell = new QVBoxLayout;
        auto* picture = new QLabel;
        picture->setFixedSize(widgetkit::widgetSize(family).toSize());
        picture->setAccessibleName(
            QStringLiteral("%1, %2").arg(configuration.displayName, texts_.familyTitle(family)));
        cell->addWidget(picture);
        auto* place = new QPushButton(texts_.addFamily(family));
        place->setObjectName(QStringLiteral("place:%1:%2")
                                 .arg(kind ? widgetKindShortName(*kind) : configuration.kind,
                                      widgetkit::familyName(family)));
        place->setEnabled(kind.has_value());
        if (kind) {
            connect(place, &QPushButton::clicked, this,
                    [this, kind = *kind, family] { emit placeRequested(kind, family); });
        }
        cell->addWidget(place, 0, Qt::AlignHCenter);
        row->addLayout(cell);
        previews_.push_back({&configuration, family, picture, std::nullopt, 0});
    }
    row->addStretch();
    layout->addLayout(row);
    return section;
}

QWidget* GalleryWindow::controlRow(const widgetkit::StaticControlConfiguration& control) {
    auto* rowWidget = new QWidget;
    auto* row = new QHBoxLayout(rowWidget);
    row->setContentsMargins(0, 0, 0, 0);
    auto* button = new QPushButton(
        symbolIcon(control.button.systemImage, palette().color(QPalette::ButtonText)),
        control.button.label);
    button->setObjectName(QStringLiteral("control:") + control.kind);
    button->setMinimumWidth(120);
    button->setToolTip(control.description);
    const QString kind = control.kind;
    connect(button, &QPushButton::clicked, this, [this, kind] { emit controlRequested(kind); });
    row->addWidget(button);
    auto* text = new QLabel(
        QStringLiteral("<b>%1</b><br>%2")
            .arg(control.displayName.toHtmlEscaped(), control.description.toHtmlEscaped()));
    text->setWordWrap(true);
    row->addWidget(text, 1);
    return rowWidget;
}

void GalleryWindow::setAutostartChecked(bool checked) {
    const QSignalBlocker quiet(autostart_);
    autostart_->setChecked(checked);
}

void GalleryWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refreshPreviews();
}

void GalleryWindow::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    emit closed();
}

void GalleryWindow::refreshPreviews() {
    if (!isVisible()) return;
    const double ratio = devicePixelRatioF();
    for (Preview& preview : previews_) {
        const KavroWidgetEntry entry = previewSource_(*preview.configuration, preview.family);
        if (preview.shown == entry.snapshot && qFuzzyCompare(preview.devicePixelRatio, ratio))
            continue;
        const ui::LayoutTree tree =
            layoutWidget(preview.configuration->content(entry, preview.family), preview.family);
        preview.label->setPixmap(QPixmap::fromImage(renderWidgetImage(tree, ratio)));
        preview.shown = entry.snapshot;
        preview.devicePixelRatio = ratio;
        ++previewRenderCount_;
    }
}

}  // namespace kavro::host
