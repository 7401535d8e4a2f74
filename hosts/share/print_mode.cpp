#include "hosts/share/print_mode.h"

#include "hosts/share/request_builder.h"
#include "share-extension/capture/payload_model.h"

#include <qcoro/qcorotask.h>
#include <cstdio>

namespace kavro::share {

int runPrint(const ShareCommand& command) {
    auto model = std::make_shared<KavroSharePayloadModel>();
    QCoro::waitFor(model->extractContent(buildShareRequest(command)));

    QByteArray out;
    const QString note = model->noteText();
    if (!note.isEmpty()) {
        out += note.toUtf8() + '\n';
    }
    out += QByteArray("sources: ") + QByteArray::number(model->attachedSourceCount()) + '\n';
    out += QByteArray("ocr lines: ") + QByteArray::number(model->ocrLineCount()) + '\n';
    std::fwrite(out.constData(), 1, static_cast<size_t>(out.size()), stdout);
    std::fflush(stdout);
    return 0;
}

}  // namespace kavro::share
