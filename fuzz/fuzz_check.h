#pragma once

// What the fuzzers share: the input as Qt bytes, and a property check that stops the run with
// a message, so libFuzzer keeps the input that broke it.
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace kavro::fuzz {

inline QByteArray bytesOf(const std::uint8_t* data, std::size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

inline void check(bool holds, const char* property, const QString& detail = {}) {
    if (holds) {
        return;
    }
    std::fprintf(stderr, "property broken: %s\n", property);
    if (!detail.isEmpty()) {
        std::fprintf(stderr, "  %s\n", detail.toUtf8().constData());
    }
    std::abort();
}

}  // namespace kavro::fuzz
