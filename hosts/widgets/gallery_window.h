#pragma once

#include "hosts/widgets/host_texts.h"
#include "widget-extension/widgets/widget_bundle.h"
#include "widget-extension/widgets/widget_rendering.h"

#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class QCheckBox;
class QLabel;

namespace kavro::host {

// The widget gallery: each widget of the bundle with its gallery name, description and a live
// preview per size, with a button to place it in that size; then the bundle's controls, each
// a button that runs it; then the switch for starting with the desktop session.
class GalleryWindow : public QWidget {
    Q_OBJECT
  public:
    // The gallery preview entry of a widget in a family (the provider's snapshot).
    using PreviewSource =
        std::function<KavroWidgetEntry(const KavroWidgetConfiguration&, widgetkit::WidgetFamily)>;

    // The window's own texts are `texts`; the widgets' names and descriptions are the bundle's.
    GalleryWindow(const std::vector<KavroBundleMember>& bundle, PreviewSource previews,
                  HostTexts texts);

    // Asks for fresh previews and repaints those whose snapshot changed. Does nothing while
    // the window is hidden; showing it refreshes.
    void refreshPreviews();
    void setAutostartChecked(bool checked);
    // How many previews were painted afresh so far.
    int previewRenderCount() const { return previewRenderCount_; }

  signals:
    void placeRequested(KavroWidgetKind kind, widgetkit::WidgetFamily family);
    void controlRequested(const QString& kind);
    void autostartToggled(bool enabled);
    void closed();

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    struct Preview {
        const KavroWidgetConfiguration* configuration;
        widgetkit::WidgetFamily family;
        QLabel* label;
        std::optional<KavroWidgetSnapshot> shown;
        double devicePixelRatio = 0;
    };

    QWidget* widgetSection(const KavroWidgetConfiguration& configuration);
    QWidget* controlRow(const widgetkit::StaticControlConfiguration& control);

    PreviewSource previewSource_;
    HostTexts texts_;
    std::vector<Preview> previews_;
    QCheckBox* autostart_ = nullptr;
    int previewRenderCount_ = 0;
};

}  // namespace kavro::host
