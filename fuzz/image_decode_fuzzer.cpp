// Any bytes offered as an image decode within the bound or give nothing, never crash, however
// large the picture claims to be.
#include "fuzz/fuzz_check.h"
#include "platform/appkit/image.h"
#include "share-extension/capture/item_loading.h"

#include <QGuiApplication>

// Vector images draw their text with the system's fonts, which need a QGuiApplication, as the
// share host's window and commit modes have.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    static int argc = 1;
    static char name[] = "image_decode_fuzzer";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using kavro::fuzz::check;
    const QByteArray bytes = kavro::fuzz::bytesOf(data, size);
    const auto image =
        kavro::imageFromItem(kavro::appkit::ProviderItem(std::in_place_type<QByteArray>, bytes));
    if (!image) {
        return 0;
    }
    check(!image->isNull(), "a decoded image has pixels");
    check(image->sizeInBytes() <= kavro::appkit::maxDecodedImageBytes,
          "a decoded image stays within the bound");
    return 0;
}
