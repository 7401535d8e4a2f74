#include "share-extension/capture/payload_model.h"

namespace kavro {

QString KavroSharePayloadModel::noteText() const {
    registrar_.access(noteTextField);
    return noteText_;
}

KavroSharePayloadModel::Destination KavroSharePayloadModel::destination() const {
    registrar_.access(destinationField);
    return destination_;
}

bool KavroSharePayloadModel::isExtracting() const {
    registrar_.access(isExtractingField);
    return isExtracting_;
}

qint64 KavroSharePayloadModel::ocrLineCount() const {
    registrar_.access(ocrLineCountField);
    return ocrLineCount_;
}

qint64 KavroSharePayloadModel::attachedSourceCount() const {
    registrar_.access(attachedSourceCountField);
    return attachedSourceCount_;
}

QString KavroSharePayloadModel::commitError() const {
    registrar_.access(commitErrorField);
    return commitError_;
}

template <typename T>
void KavroSharePayloadModel::write(Field field, T& stored, const T& value) {
    if (stored == value) {
        return;
    }
    registrar_.withMutation(field, [&] { stored = value; });
}

void KavroSharePayloadModel::setNoteText(const QString& value) {
    if (noteText_ == value) {
        return;
    }
    if (noteText_.normalized(QString::NormalizationForm_C) ==
        value.normalized(QString::NormalizationForm_C)) {
        // Same text to the user (e.g. a precomposed é against e + U+0301): keep the new code
        // points, but there is nothing for a view to redraw.
        noteText_ = value;
        return;
    }
    registrar_.withMutation(noteTextField, [&] { noteText_ = value; });
}

void KavroSharePayloadModel::setDestination(Destination value) {
    write(destinationField, destination_, value);
}

void KavroSharePayloadModel::setIsExtracting(bool value) {
    write(isExtractingField, isExtracting_, value);
}

void KavroSharePayloadModel::setOcrLineCount(qint64 value) {
    write(ocrLineCountField, ocrLineCount_, value);
}

void KavroSharePayloadModel::setAttachedSourceCount(qint64 value) {
    write(attachedSourceCountField, attachedSourceCount_, value);
}

void KavroSharePayloadModel::setCommitError(const QString& value) {
    write(commitErrorField, commitError_, value);
}

observation::Binding<QString> KavroSharePayloadModel::noteTextBinding() {
    return {[this] { return noteText(); }, [this](const QString& v) { setNoteText(v); }};
}

observation::Binding<KavroSharePayloadModel::Destination>
KavroSharePayloadModel::destinationBinding() {
    return {[this] { return destination(); }, [this](const Destination& v) { setDestination(v); }};
}

}  // namespace kavro
