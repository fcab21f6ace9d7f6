// The caps row, the header word and the trend arrow, read as a learner reads them.
#include <QApplication>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "l10n/localization.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "widgets/tv_text.hpp"
#include "widgets/word_coach/pattern_trend_arrow.hpp"
#include "widgets/word_coach/word_score_caps.hpp"

namespace tarvello::app {
namespace {

class CapsStage final : public QWidget {
  public:
    CapsStage() : texts_(this, AppLocale::fromTag(u"en")) {
        tokens::TvThemeScope::install(this, tokens::tvTheme());
        new QVBoxLayout(this);
    }

  private:
    LocalizationScope texts_;
};

TEST(WordScoreCapsRow, EachActiveCapIsAPillAndNoCapsTakeNoSpace) {
    CapsStage stage;
    auto* none = new WordScoreCapsRow({}, &stage);
    EXPECT_EQ(none->maximumSize(), QSize(0, 0));
    auto* clean = new WordScoreCapsRow({.breakdown = WordPronunciationScoreBreakdown{.score = 95}}, &stage);
    EXPECT_EQ(clean->maximumSize(), QSize(0, 0));

    WordPronunciationScoreBreakdown b{.score = 55};
    b.wrongSoundCap = 55;
    b.stressCap = 70;
    auto* capped = new WordScoreCapsRow({.breakdown = b}, &stage);
    QStringList labels, keys;
    for (const CapChip* c : capped->chips()) {
        labels << c->label();
        keys << c->objectName();
    }
    EXPECT_EQ(labels, (QStringList{"Sound differs", "Stress differs"}));
    EXPECT_EQ(keys, (QStringList{"word-score-cap-wrongSound", "word-score-cap-stress"}));
    EXPECT_EQ(capped->chips()[1]->toolTip(), "Stress differs caps the word at 70.");
    auto* hinted = new WordScoreCapsRow({.breakdown = b, .stacked = true, .compareHint = true}, &stage);
    EXPECT_EQ(hinted->chips()[1]->toolTip(), "Stress differs. Compare the highlighted detail below.");
}

TEST(WordCoachHeaderWord, TheStressStripShowsWhenThereIsAStressToShow) {
    CapsStage stage;
    const auto data = [](const char* word, const char* ipa, const char* language, std::optional<int> spoken) {
        auto d = std::make_shared<WordCoachData>();
        d->word = QString::fromUtf8(word);
        d->expectedIpa = QString::fromUtf8(ipa);
        d->language = QString::fromLatin1(language);
        d->actualStressOrthoIndex = spoken;
        return d;
    };
    const auto caption = [](const QWidget* w) {
        return w->findChild<QWidget*>(QStringLiteral("word-coach-stress-not-measured"));
    };
    auto* unmeasured =
        new WordCoachHeaderWord(data("banana", "b ə ˈn æ n ə", "en-US", std::nullopt), 1.0, &stage);
    ASSERT_NE(unmeasured->strip(), nullptr);
    ASSERT_NE(caption(unmeasured), nullptr);
    EXPECT_EQ(dynamic_cast<TvText*>(caption(unmeasured))->shownText(), "Stress not measured");
    EXPECT_EQ(unmeasured->strip()->toolTip(), "Stress not measured");

    auto* mandarin = new WordCoachHeaderWord(data("你好", "n i˧˥ x a u˨˩˦", "zh-CN", 1), 1.0, &stage);
    EXPECT_EQ(mandarin->strip(), nullptr);
    EXPECT_EQ(caption(mandarin), nullptr);
}

TEST(PatternTrend, ErrorCountsGiveATrendAndTheArrowSaysIt) {
    struct Case {
        QList<int> counts;
        TrendDirection trend;
    };
    const Case cases[] = {
        {{3}, TrendDirection::flat},
        {{}, TrendDirection::flat},
        {{5, 1}, TrendDirection::improving},
        {{1, 2}, TrendDirection::worsening},
        {{2, 2, 3}, TrendDirection::flat},  // means 2 and 2.5: exactly 0.5 is flat
        {{4, 4, 1, 1, 1}, TrendDirection::improving},
    };
    for (const Case& c : cases) EXPECT_EQ(trendFromErrorCounts(c.counts), c.trend) << c.counts.size();

    CapsStage stage;
    QStringList names;
    for (const TrendDirection d :
         {TrendDirection::improving, TrendDirection::flat, TrendDirection::worsening}) {
        auto* arrow = new PatternTrendArrow(d, true, &stage);
        names << arrow->accessibleName();
        EXPECT_NE(arrow->findChild<QWidget*>(QStringLiteral("pattern-trend-word")), nullptr);
        auto* bare = new PatternTrendArrow(d, false, &stage);
        EXPECT_EQ(bare->findChild<QWidget*>(QStringLiteral("pattern-trend-word")), nullptr);
    }
    EXPECT_EQ(names, (QStringList{"Trend: good", "Trend: average", "Trend: slipping"}));
}

}  // namespace
}  // namespace tarvello::app
