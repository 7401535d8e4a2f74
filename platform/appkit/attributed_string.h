#pragma once

#include <QString>

namespace kavro::appkit {

// Text with styling runs, as sharing applications attach it. Only its characters matter to the
// share extension, so only they are kept.
class AttributedString {
  public:
    AttributedString() = default;
    explicit AttributedString(QString string) : string_(std::move(string)) {}

    const QString& string() const { return string_; }

    friend bool operator==(const AttributedString&, const AttributedString&) = default;

  private:
    QString string_;
};

}  // namespace kavro::appkit
