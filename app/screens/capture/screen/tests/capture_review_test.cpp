/*
 * Exercises the review of a stored capture with a substitute payload reader, so no real analysis
 * content is needed. The tests build a Capture, hand it over together with the reader, and read
 * the outcome back through the review's accessors. The reader can also note the duration and
 * language it was asked with, which makes the fallbacks visible. A themed holder widget comes
 * first, as it is the parent of the review.
 */
#include "screens/capture/screen/capture_review.hpp"

#include "../../logic/tests/take_fakes.hpp"
#include "l10n/localization.hpp"
#include "tv_design_tokens/gallery_stage.hpp"
#include "tv_design_tokens/theme_scope.hpp"

#include <QDir>

#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace tarvello::app {
namespace {

using namespace take_testing;

// A stored analysis whose reader gives `segments` phoneme segments.
DetailPayloadReader readerWith(int segments, std::vector<std::optional<int>>* durations = nullptr,
                               QStringList* languages = nullptr) {
    // Captures by value, so the two optional pointers are copied and not what they point to: the
    // vector and the list have to outlive the review that calls this reader.
    return [=](const nlohmann::ordered_json&, std::optional<int> duration, const QString& language,
               FeedbackTolerance) {
        if (durations) durations->push_back(duration);
        if (languages) languages->push_back(language);
        DetailTranscript t;
        t.words = {"bonjour", "tout", "le", "monde"};
        // Splits 0 to 1 evenly: two segments give 0 to 0.5 and 0.5 to 1. With zero the loop body,
        // and so the division, is not reached.
        for (int i = 0; i < segments; ++i) {
            viz::PhoSeg seg;
            seg.start = i / double(segments);
            seg.end = (i + 1) / double(segments);
            t.segments.push_back(seg);
        }
        return t;
    };
}

struct Holder final : QWidget {
    LocalizationScope texts{this, AppLocale::fromTag(u"en")};
    Holder() {
        tokens::TvThemeScope::install(this, tokens::tvTheme(tokens::Brightness::light));
        setAttribute(Qt::WA_DontShowOnScreen);
    }
};

TEST(CaptureReview, WaveformsDockAt360ButNot359AndNeverWithOneSegment) {
    struct Case {
        int segments;
        int height;
        bool docked;
    };
    for (const Case c : {Case{2, 360, true}, Case{2, 359, false}, Case{1, 2000, false}}) {
        Holder holder;
        holder.resize(900, c.height);
        Capture capture;
        capture.transcriptJson = "{}";
        capture.durationS = 2.5;
        auto* review =
            new CaptureReview({.capture = capture, .readPayload = readerWith(c.segments)}, &holder);
        auto* l = new QVBoxLayout(&holder);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(review);
        holder.show();
        spin();
        EXPECT_EQ(review->docked(), c.docked) << c.segments << " segments at " << c.height;
        EXPECT_EQ(review->findChild<QWidget*>("capture-review-dock") != nullptr, c.docked);
    }
}

TEST(CaptureReview, LanguagesFallBackAndAZeroDurationParsesWithoutOne) {
    TestSettings settings;
    testing_support::await(settings.store->setL2Language(QStringLiteral("  ")));
    Holder holder;
    std::vector<std::optional<int>> durations;
    QStringList languages;
    Capture capture;
    capture.transcriptJson = "{}";
    capture.durationS = 0;
    // Declared after the holder, so it is destroyed first and takes itself off its parent; the
    // other way round the holder would delete an object on the stack.
    CaptureReview review({.capture = capture,
                          .settings = settings.store.get(),
                          .readPayload = readerWith(0, &durations, &languages)},
                         &holder);
    EXPECT_EQ(review.targetLanguage(), "en");
    ASSERT_EQ(durations.size(), 1u);
    EXPECT_EQ(durations[0], std::nullopt);
    EXPECT_EQ(languages, QStringList{"en"});

    capture.durationS = 1.2345;
    capture.l2Code = "es-ES";
    // The reader would give four words for whatever it receives, so the empty transcript below
    // shows that its result did not get through.
    capture.transcriptJson = "not json";
    CaptureReview unreadable({.capture = capture, .readPayload = readerWith(3, &durations)}, &holder);
    EXPECT_EQ(unreadable.targetLanguage(), "es-ES");
    // 1.2345 s is 1234.5 ms, so 1235 shows that the half is rounded up where truncation would give
    // 1234.
    EXPECT_EQ(unreadable.durationMs(), 1235);
    EXPECT_TRUE(unreadable.transcript().words.isEmpty());  // unreadable content: empty, no error
}

TEST(CaptureReview, GalleryDockedReview) {
    Holder holder;
    holder.resize(1000, 640);
    Capture capture;
    capture.transcriptJson = "{}";
    capture.durationS = 2.5;
    capture.score = 78;
    auto* review = new CaptureReview({.capture = capture, .readPayload = readerWith(6)}, &holder);
    auto* l = new QVBoxLayout(&holder);
    l->setContentsMargins(24, 24, 24, 24);
    l->addWidget(review);
    holder.show();
    spin();
    EXPECT_TRUE(review->docked());
    const QString dir = tokens::galleryDirFor(QStringLiteral("capture"));
    // Saving a pixmap does not create folders, so this one has to exist first.
    QDir().mkpath(dir);
    EXPECT_TRUE(holder.grab().save(dir + "/review-light-1000.png"));
}

}  // namespace
}  // namespace tarvello::app
