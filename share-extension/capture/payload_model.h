#pragma once

#include "platform/observation/binding.h"
#include "platform/observation/observation.h"
#include "share-extension/capture/pending_capture.h"

#include <qcoro/qcorotask.h>
#include <QString>
#include <QtGlobal>
#include <memory>

namespace kavro {

namespace appkit {
class ExtensionContext;
}

// The whole state of one share run. Plain C++ (no QObject): observers use the registrar's
// per-field tracking rather than signals, so a view rebuilds only for fields it read. Main
// thread only. Create it with std::make_shared: a running extraction keeps it alive.
class KavroSharePayloadModel : public std::enable_shared_from_this<KavroSharePayloadModel> {
  public:
    using Destination = KavroExtensionPendingCapture::Destination;

    // The registrar's field keys.
    enum Field : int {
        noteTextField,
        destinationField,
        isExtractingField,
        ocrLineCountField,
        attachedSourceCountField,
        commitErrorField
    };

    KavroSharePayloadModel() = default;
    KavroSharePayloadModel(const KavroSharePayloadModel&) = delete;
    KavroSharePayloadModel& operator=(const KavroSharePayloadModel&) = delete;

    // Getters record a dependency of the current tracked build on that one field.
    QString noteText() const;
    Destination destination() const;
    bool isExtracting() const;
    qint64 ocrLineCount() const;
    qint64 attachedSourceCount() const;
    // Why the last commit could not store the note; empty when there was none (or it worked).
    QString commitError() const;

    // Setters announce a change only when the value differs. Text compares under canonical
    // equivalence: an equivalent text with other code points is stored without an announcement.
    void setNoteText(const QString& value);
    void setDestination(Destination value);
    void setIsExtracting(bool value);
    void setOcrLineCount(qint64 value);
    void setAttachedSourceCount(qint64 value);
    void setCommitError(const QString& value);

    // Two-way bindings for the composer's editor and picker; valid while the model lives.
    observation::Binding<QString> noteTextBinding();
    observation::Binding<Destination> destinationBinding();

    const observation::ObservationRegistrar& registrar() const { return registrar_; }

    // Gathers the note from the shared items of `context` (none: no context) and writes it, with
    // the counters, in one go at the end; always ends with isExtracting false. Runs on the main
    // thread; never throws; cannot be cancelled. Defined with the capture pipeline.
    QCoro::Task<> extractContent(std::shared_ptr<appkit::ExtensionContext> context);

  private:
    template <typename T>
    void write(Field field, T& stored, const T& value);

    QString noteText_;
    Destination destination_ = Destination::inbox;
    bool isExtracting_ = true;
    qint64 ocrLineCount_ = 0;
    qint64 attachedSourceCount_ = 0;
    QString commitError_;

    observation::ObservationRegistrar registrar_;
};

}  // namespace kavro
