#pragma once

#include "platform/observation/observation.h"
#include "share-extension/capture/payload_model.h"

#include <QWidget>
#include <functional>
#include <memory>

class QLabel;
class QPlainTextEdit;

namespace kavro {

namespace composer {
class ActivityIndicator;
class BorderlessButton;
class EditorFrame;
class ProminentButton;
class SegmentedPicker;
class SymbolTextLabel;
}  // namespace composer

// The share extension's whole interface: header, progress row or note editor, counters,
// destination picker and commit button. It keeps no state of its own; each build reads the
// model's five fields and the stored interface language, and a change of any field the last
// build read builds it again. Writes go to the model (editor, picker) or to the two actions.
// Main thread only.
class KavroShareComposerView : public QWidget {
    Q_OBJECT
  public:
    KavroShareComposerView(std::shared_ptr<KavroSharePayloadModel> model,
                           std::function<void()> onCommit, std::function<void()> onCancel,
                           QWidget* parent = nullptr);
    ~KavroShareComposerView() override;

    const std::shared_ptr<KavroSharePayloadModel>& model() const { return model_; }

  private:
    void build();
    // Makes the note editor on first use and shows it; true when it was not showing before.
    bool showEditor();
    void showNote(const QString& noteText);
    void editorTextChanged();

    std::shared_ptr<KavroSharePayloadModel> model_;
    observation::Binding<QString> noteText_;
    observation::Binding<KavroSharePayloadModel::Destination> destination_;
    std::function<void()> onCommit_;
    std::function<void()> onCancel_;
    observation::Tracker tracker_;
    // True while a build puts the model's note into the editor, so that the editor's change
    // signal is not taken for typing.
    bool showingNote_ = false;

    QLabel* title_;
    QLabel* subtitle_;
    composer::BorderlessButton* cancel_;
    QWidget* progressRow_;
    composer::ActivityIndicator* indicator_;
    QLabel* progressText_;
    composer::EditorFrame* editorFrame_ = nullptr;
    QPlainTextEdit* editor_ = nullptr;
    QWidget* countersRow_;
    composer::SymbolTextLabel* sources_;
    composer::SymbolTextLabel* recognisedLines_;
    QLabel* pickerLabel_;
    composer::SegmentedPicker* picker_;
    QLabel* commitError_;
    composer::ProminentButton* commit_;
};

}  // namespace kavro
