#include "platform/appkit/item_provider.h"

#include "platform/appkit/uttype.h"

#include <QThreadPool>

namespace kavro::appkit {

namespace {

QThreadPool& providerPool() {
    // Loads read files and decode images; a few at a time is plenty, and none of them may hold
    // up the main thread or the text recogniser's pool.
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(4);
        p->setObjectName(QStringLiteral("ItemProviderLoads"));
        return p;
    }();
    return *pool;
}

}  // namespace

void runOnProviderThread(std::function<void()> work) {
    providerPool().start(std::move(work));
}

std::shared_ptr<ItemProvider> ItemProvider::withItem(ProviderItem item,
                                                     const QString& typeIdentifier) {
    auto provider = std::make_shared<ItemProvider>();
    provider->registerItemForTypeIdentifier(
        typeIdentifier, [item = std::move(item)]() -> std::optional<ProviderItem> { return item; });
    return provider;
}

void ItemProvider::registerItemForTypeIdentifier(const QString& typeIdentifier, ItemLoader loader) {
    std::lock_guard lock(mutex_);
    registrations_.push_back({typeIdentifier, std::move(loader)});
}

QStringList ItemProvider::registeredTypeIdentifiers() const {
    std::lock_guard lock(mutex_);
    QStringList types;
    for (const Registration& r : registrations_) {
        types << r.typeIdentifier;
    }
    return types;
}

bool ItemProvider::hasItemConformingToTypeIdentifier(const QString& typeIdentifier) const {
    const QStringList types = registeredTypeIdentifiers();
    return std::any_of(types.begin(), types.end(),
                       [&](const QString& type) { return UTType::conforms(type, typeIdentifier); });
}

void ItemProvider::loadItemForTypeIdentifier(const QString& typeIdentifier,
                                             CompletionHandler completion) {
    ItemLoader loader;
    {
        std::lock_guard lock(mutex_);
        for (const Registration& r : registrations_) {
            if (UTType::conforms(r.typeIdentifier, typeIdentifier)) {
                loader = r.loader;
                break;
            }
        }
    }
    auto self = shared_from_this();
    runOnProviderThread([self, loader = std::move(loader), completion = std::move(completion)] {
        std::optional<ProviderItem> item;
        if (loader) {
            try {
                item = loader();
            } catch (...) {
                // A loader that fails delivers nothing, like any other unavailable item.
                item.reset();
            }
        }
        if (item) {
            completion(std::move(item), std::nullopt);
        } else {
            completion(std::nullopt,
                       Error{QString::fromLatin1(itemProviderErrorDomain), itemUnavailableError});
        }
    });
}

}  // namespace kavro::appkit
