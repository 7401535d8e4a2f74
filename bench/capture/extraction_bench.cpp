// What extraction costs beyond the providers' own answers: a title, a link and a text, the
// providers answering at once on their own threads. Each iteration first loads the same two items
// straight from the providers (the baseline), then runs the whole extraction into a fresh model
// that a view observes.

#include "platform/appkit/extension_context.h"
#include "platform/appkit/uttype.h"
#include "share-extension/capture/payload_model.h"

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QSemaphore>
#include <chrono>

namespace {

using namespace kavro;
using Clock = std::chrono::steady_clock;

std::shared_ptr<appkit::ExtensionContext> titleLinkText() {
    appkit::ExtensionItem item;
    item.attributedContentText = appkit::AttributedString(QStringLiteral("Weekly planning notes"));
    item.attachments = std::vector<std::shared_ptr<appkit::ItemProvider>>{
        appkit::ItemProvider::withItem(QUrl(QStringLiteral("https://example.com/plans?week=12")),
                                       QString::fromLatin1(appkit::UTType::url)),
        appkit::ItemProvider::withItem(QStringLiteral("Move the review to Thursday."),
                                       QString::fromLatin1(appkit::UTType::plainText)),
    };
    return std::make_shared<appkit::ExtensionContext>(std::vector<appkit::InputItem>{item});
}

// The providers' own answers, one after another as extraction asks for them.
void loadDirectly(const appkit::ExtensionContext& context) {
    const auto& item = std::get<appkit::ExtensionItem>(context.inputItems()[0]);
    for (const auto& provider : *item.attachments) {
        QSemaphore answered;
        const QString type = provider->registeredTypeIdentifiers().first();
        provider->loadItemForTypeIdentifier(
            type, [&](std::optional<appkit::ProviderItem> loaded, std::optional<appkit::Error>) {
                benchmark::DoNotOptimize(loaded);
                answered.release();
            });
        answered.acquire();
    }
}

void BM_ExtractTitleLinkText(benchmark::State& state) {
    const auto context = titleLinkText();
    double providerSeconds = 0;
    double extractionSeconds = 0;
    for (auto _ : state) {
        const auto a = Clock::now();
        loadDirectly(*context);
        const auto b = Clock::now();

        auto model = std::make_shared<KavroSharePayloadModel>();
        int rebuilds = 0;
        observation::Tracker view([&] { ++rebuilds; });
        view.track([&] {
            (void)model->noteText();
            (void)model->ocrLineCount();
            (void)model->attachedSourceCount();
            (void)model->isExtracting();
        });
        QCoro::waitFor(model->extractContent(context));
        const auto c = Clock::now();
        benchmark::DoNotOptimize(rebuilds);

        const double extraction = std::chrono::duration<double>(c - b).count();
        providerSeconds += std::chrono::duration<double>(b - a).count();
        extractionSeconds += extraction;
        state.SetIterationTime(extraction);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["providers_us"] = providerSeconds / n * 1e6;
    state.counters["extraction_us"] = extractionSeconds / n * 1e6;
    state.counters["beyond_providers_us"] = (extractionSeconds - providerSeconds) / n * 1e6;
    state.counters["ratio_to_providers"] = extractionSeconds / providerSeconds;
}
BENCHMARK(BM_ExtractTitleLinkText)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
