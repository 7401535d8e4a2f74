#include "share-extension/capture/payload_model.h"

#include <gtest/gtest.h>

namespace kavro {
namespace {

using Destination = KavroSharePayloadModel::Destination;
using observation::Tracker;

TEST(PayloadModelTest, InitialValues) {
    KavroSharePayloadModel model;
    EXPECT_EQ(model.noteText(), "");
    EXPECT_EQ(model.destination(), Destination::inbox);
    EXPECT_TRUE(model.isExtracting());
    EXPECT_EQ(model.ocrLineCount(), 0);
    EXPECT_EQ(model.attachedSourceCount(), 0);
}

// A build that reads every field, counting the rebuilds the model asks for.
struct FullBuild {
    KavroSharePayloadModel& model;
    int changes = 0;
    Tracker tracker{[this] { ++changes; }};

    void build() {
        tracker.track([this] {
            (void)model.noteText();
            (void)model.destination();
            (void)model.isExtracting();
            (void)model.ocrLineCount();
            (void)model.attachedSourceCount();
        });
    }
};

TEST(PayloadModelTest, EqualWritesAnnounceNothing) {
    KavroSharePayloadModel model;
    model.setNoteText(QStringLiteral("caf\u00e9"));
    model.setOcrLineCount(3);
    FullBuild view{model};
    view.build();

    model.setNoteText(QStringLiteral("caf\u00e9"));
    model.setDestination(Destination::inbox);
    model.setIsExtracting(true);
    model.setOcrLineCount(3);
    model.setAttachedSourceCount(0);
    model.noteTextBinding().set(QStringLiteral("caf\u00e9"));
    model.destinationBinding().set(Destination::inbox);
    EXPECT_EQ(view.changes, 0);
}

TEST(PayloadModelTest, CanonicallyEquivalentTextIsStoredSilently) {
    KavroSharePayloadModel model;
    model.setNoteText(QStringLiteral("caf\u00e9 \uac00"));  // precomposed é and a Hangul syllable
    FullBuild view{model};
    view.build();

    const QString decomposed = QStringLiteral("cafe\u0301 \u1100\u1161");
    model.setNoteText(decomposed);
    EXPECT_EQ(view.changes, 0);
    EXPECT_EQ(model.noteText(), decomposed);  // the new code points are kept

    model.setNoteText(QStringLiteral("Caf\u00e9 \uac00"));  // case matters
    EXPECT_EQ(view.changes, 1);
}

TEST(PayloadModelTest, OnlyFieldsTheBuildReadCauseARebuild) {
    KavroSharePayloadModel model;
    int changes = 0;
    Tracker tracker([&] { ++changes; });
    tracker.track([&] {
        (void)model.isExtracting();
        (void)model.destination();
    });

    model.setNoteText(QStringLiteral("note"));
    model.setOcrLineCount(2);
    model.setAttachedSourceCount(1);
    EXPECT_EQ(changes, 0);

    model.destinationBinding().set(Destination::ask);
    EXPECT_EQ(changes, 1);
    model.setIsExtracting(false);
    EXPECT_EQ(changes, 2);
    // Without a rebuild the dependencies stay.
    model.setDestination(Destination::inbox);
    EXPECT_EQ(changes, 3);
    changes = 2;

    // A new build replaces the dependencies of the last one.
    tracker.track([&] { (void)model.noteText(); });
    model.setDestination(Destination::memory);
    EXPECT_EQ(changes, 2);
    model.noteTextBinding().set(QStringLiteral("edited"));
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(model.noteTextBinding().get(), "edited");
}

TEST(PayloadModelTest, ChangeCallbackSeesTheNewValueAndCanRebuild) {
    KavroSharePayloadModel model;
    std::vector<QString> seen;
    std::function<void()> build;
    Tracker tracker([&] { build(); });
    build = [&] { tracker.track([&] { seen.push_back(model.noteText()); }); };
    build();
    model.setNoteText(QStringLiteral("a"));
    model.setNoteText(QStringLiteral("b"));
    EXPECT_EQ(seen, (std::vector<QString>{"", "a", "b"}));
}

TEST(ObservationTest, OneShotTrackingFiresOnceAndStopsWhenCancelled) {
    KavroSharePayloadModel model;
    int fired = 0;
    {
        auto tracking = observation::withObservationTracking([&] { (void)model.ocrLineCount(); },
                                                             [&] { ++fired; });
        model.setOcrLineCount(1);
        model.setOcrLineCount(2);
        EXPECT_EQ(fired, 1);
    }
    auto tracking =
        observation::withObservationTracking([&] { (void)model.ocrLineCount(); }, [&] { ++fired; });
    tracking.cancel();
    model.setOcrLineCount(3);
    EXPECT_EQ(fired, 1);

    // A tracker that is gone, or a model that is gone, is simply forgotten.
    auto gone = std::make_unique<Tracker>([&] { ++fired; });
    gone->track([&] { (void)model.ocrLineCount(); });
    gone.reset();
    model.setOcrLineCount(4);
    EXPECT_EQ(fired, 1);
    Tracker survivor([&] { ++fired; });
    {
        KavroSharePayloadModel shortLived;
        survivor.track([&] { (void)shortLived.noteText(); });
    }
    EXPECT_EQ(fired, 1);
}

}  // namespace
}  // namespace kavro
