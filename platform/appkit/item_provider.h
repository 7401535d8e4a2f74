#pragma once

#include "platform/appkit/attributed_string.h"
#include "platform/appkit/error.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <variant>
#include <vector>

namespace kavro::appkit {

// What a provider can hand over: a URL, raw bytes, a string, an attributed string or an image.
using ProviderItem = std::variant<QUrl, QByteArray, QString, AttributedString, QImage>;

// Delivers shared data lazily, under the type identifiers it was registered with. Loads run on a
// thread of the provider's own (never the caller's), and each load calls its completion exactly
// once, with an item or nothing and an error or nothing. Hold providers in std::shared_ptr: a
// running load keeps its provider alive.
class ItemProvider : public std::enable_shared_from_this<ItemProvider> {
  public:
    // Produces the item; runs on the provider's thread. Nothing means "not available".
    using ItemLoader = std::function<std::optional<ProviderItem>()>;
    using CompletionHandler =
        std::function<void(std::optional<ProviderItem> item, std::optional<Error> error)>;

    ItemProvider() = default;
    virtual ~ItemProvider() = default;
    ItemProvider(const ItemProvider&) = delete;
    ItemProvider& operator=(const ItemProvider&) = delete;

    // A provider that offers `item` as `typeIdentifier`.
    static std::shared_ptr<ItemProvider> withItem(ProviderItem item, const QString& typeIdentifier);

    // Adds a type the provider can deliver; the loader runs on each load of that type. Register
    // before handing the provider out.
    void registerItemForTypeIdentifier(const QString& typeIdentifier, ItemLoader loader);

    // In registration order.
    virtual QStringList registeredTypeIdentifiers() const;

    // Whether some registered type conforms to `typeIdentifier`; loads nothing.
    bool hasItemConformingToTypeIdentifier(const QString& typeIdentifier) const;

    // Loads the first registered type that conforms to `typeIdentifier` on the provider's thread
    // and calls `completion` there, once. Without such a type the completion gets nothing and an
    // item-unavailable error.
    virtual void loadItemForTypeIdentifier(const QString& typeIdentifier,
                                           CompletionHandler completion);

  private:
    struct Registration {
        QString typeIdentifier;
        ItemLoader loader;
    };

    mutable std::mutex mutex_;
    std::vector<Registration> registrations_;
};

// Runs `work` on the thread pool that item providers load on. For providers that produce their
// items in their own way (and for tests that stand in for other applications).
void runOnProviderThread(std::function<void()> work);

}  // namespace kavro::appkit
