// Renders the IPA pair under coached words (matched, substituted, nothing heard, Mandarin with its
// tone line, unmeasured stress, native-script transliteration) at the word coach header's and
// the correction header's scale, light and dark, wide and narrow, into
// <build>/gallery/word_coach/ipa-pair-<scale>-<theme>-<width>.png.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHBoxLayout>

#include <gtest/gtest.h>

#include "l10n/localization.hpp"
#include "tone/mandarin_lexicon.hpp"
#include "tv_design_tokens/gallery_stage.hpp"
#include "widgets/tv_text.hpp"
#include "widgets/word_coach/pattern_trend_arrow.hpp"
#include "widgets/word_coach/phoneme_short_card.hpp"
#include "widgets/word_coach/word_coach_ipa_pair.hpp"
#include "widgets/word_coach/word_score_caps.hpp"

namespace tarvello::app {
namespace {

using tokens::Brightness;

// A gallery stage whose texts come in the locale it is given, English by default; the mark legend
// test passes others. The locale is a string view, so the string behind it must last through the
// constructor call.
class CoachStage final : public tokens::GalleryStage {
  public:
    CoachStage(Brightness b, int width, QStringView locale = u"en")
        : GalleryStage(b, width), texts_(this, AppLocale::fromTag(locale)) {}

  private:
    LocalizationScope texts_;
};

// One row of a picture, written as literals. An empty `heard` stands for nothing heard, and no
// `stressedOrtho` for a stress that was not measured, which is not the same as an index of 0.
struct GalleryWord {
    const char* caption;
    const char* word;
    const char* expected;
    const char* heard;
    const char* language;
    std::optional<int> stressedOrtho;
    bool transliterate;
};

// Turns a row into the data the widgets read. `caption` and `transliterate` are not carried over:
// the caption is drawn by the test, and the flag belongs to the widget's config. The phoneme list
// stays empty, so this data suits widgets that work from the two IPA strings.
WordCoachDataPtr galleryData(const GalleryWord& g) {
    auto d = std::make_shared<WordCoachData>();
    d->word = QString::fromUtf8(g.word);
    d->expectedIpa = QString::fromUtf8(g.expected);
    d->heardIpa = QString::fromUtf8(g.heard);
    d->language = QString::fromLatin1(g.language);
    d->nativeLanguage = QStringLiteral("ru");
    d->actualStressOrthoIndex = g.stressedOrtho;
    return d;
}

TEST(WordCoachGallery, IpaPairs) {
    // The lexicon arrives through the event loop, so the test starts the load and then keeps the
    // loop turning until the value is there or ten seconds are over.
    PinyinLexicon::ensureLoaded();
    QElapsedTimer t;
    t.start();
    while (!PinyinLexicon::value().value() && t.elapsed() < 10000) QCoreApplication::processEvents();
    // Stops the test here, since without the lexicon the Mandarin row would be saved without its
    // tone line under a caption that says it was loaded.
    ASSERT_TRUE(PinyinLexicon::value().value());

    // Each row brings out one case. The Mandarin pair differs only in the tone of its second
    // syllable, and "banana" has both a changed vowel and a stress mark that was not measured on
    // the learner's side.
    const GalleryWord words[] = {
        {"Matched", "water", "ˈw ɔ t ɚ", "ˈw ɔ t ɚ", "en-US", 1, false},
        {"Substitution", "think", "θ ɪ ŋ k", "s ɪ ŋ k", "en-US", std::nullopt, false},
        {"Nothing heard", "bonjour", "b ɔ̃ ʒ u ʁ", "", "fr-FR", std::nullopt, false},
        {"Mandarin, lexicon loaded", "你好", "n i˧˥ x a u˨˩˦", "n i˧˥ x a u˧˥", "zh-CN", std::nullopt, false},
        {"Stress not measured", "banana", "b ə ˈn æ n ə", "b ə ˈn ɑ n ə", "en-US", std::nullopt, false},
        {"Transliteration (Russian learner)", "ship", "ʃ ɪ p", "s ɪ p", "en-US", std::nullopt, true},
    };
    // Two scales, two widths and two themes give eight pictures, each with all six rows.
    for (const double scale : {1.0, 0.72}) {
        for (const int width : {390, 720}) {
            for (const Brightness b : {Brightness::light, Brightness::dark}) {
                CoachStage stage(b, width);
                for (const GalleryWord& g : words) {
                    stage.layout_->addWidget(new TvText(
                        {.text =
                             QString::fromUtf8(g.caption) + QStringLiteral(" · ") + QString::fromUtf8(g.word),
                         .style = tokens::TvTextStyle{tokens::kFamilyInter, 12 * scale, 600},
                         .color = onSurfaceVariant()},
                        &stage));
                    auto* pair = new WordCoachIpaPair({galleryData(g), g.transliterate, scale}, &stage);
                    stage.layout_->addWidget(pair);
                }
                stage.layout_->addStretch();
                stage.resize(width, stage.layout_->totalSizeHint().height());
                stage.show();
                QCoreApplication::processEvents();
                // The scale is written with two decimals, as in ipa-pair-0.72-dark-390.png and
                // ipa-pair-1.00-light-720.png, so that the names keep one form.
                const QString path = QDir(tokens::galleryDirFor(QStringLiteral("word_coach")))
                                         .filePath(QStringLiteral("ipa-pair-%1-%2-%3.png")
                                                       .arg(scale, 0, 'f', 2)
                                                       .arg(b == Brightness::dark ? "dark" : "light")
                                                       .arg(width));
                QDir().mkpath(QFileInfo(path).absolutePath());
                EXPECT_TRUE(stage.grab().save(path)) << path.toStdString();
            }
        }
    }
}

// Derives the kind by comparing the two strings, so an empty `heard` counts as differing, not as a
// kind of its own. What sets a missed or unclear sound apart is its score and reason: leave out
// the score for a sound that has none.
WordCoachPhoneme galleryPhoneme(const char* expected, const char* heard, std::optional<int> score,
                                const char* reason = nullptr) {
    WordCoachPhoneme p{
        QString::fromUtf8(expected), QString::fromUtf8(heard),
        QString::fromUtf8(expected) == QString::fromUtf8(heard) ? PhonemeKind::match : PhonemeKind::differ};
    // The alignment is given the expected sound, not the heard one, so it names a sound even when
    // `heard` is empty.
    p.alignment = PhonemeAlignment{.ipa = p.expected, .score = score};
    if (reason) p.alignment->reason = QString::fromLatin1(reason);
    return p;
}

// Lays the stage's column out at its own height and saves it as the gallery picture of that name.
void saveColumn(CoachStage& stage, int width, const QString& name) {
    // The stretch takes up spare height, so the widgets keep their own heights at the top. It is
    // added on each call, so call this once per stage, after its last widget.
    stage.layout_->addStretch();
    // The first height is only roomy: it lets the column lay itself out at the final width without
    // being squeezed. Text that wraps needs more height when narrow, so the real height is read
    // after this pass and set below.
    stage.resize(width, 1600);
    stage.show();
    QCoreApplication::processEvents();
    stage.resize(width, stage.layout_->totalSizeHint().height());
    QCoreApplication::processEvents();
    const QString path = QDir(tokens::galleryDirFor(QStringLiteral("word_coach"))).filePath(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    EXPECT_TRUE(stage.grab().save(path)) << path.toStdString();
}

// Chip rows that fit and overflow, each with the card of its selected sound open: a differing,
// an unclear, a missed and an unscored sound.
TEST(WordCoachGallery, PhonemeChipsWithTheirCards) {
    // The positions matter, as the rows below select by index: 0 is θ heard as s, 2 is ŋ with
    // nothing heard but a score of 55, and 3 is k with neither a sound nor a score and the reason
    // "absent".
    const QList<WordCoachPhoneme> think{galleryPhoneme("θ", "s", 41), galleryPhoneme("ɪ", "ɪ", 93),
                                        galleryPhoneme("ŋ", "", 55),
                                        galleryPhoneme("k", "", std::nullopt, "absent")};
    QList<WordCoachPhoneme> long_;
    for (const char* e : {"ɪ", "n", "t", "ɚ", "n", "æ", "ʃ", "ə", "n", "ə", "l", "ɪ", "t", "i"})
        long_ << galleryPhoneme(e, e, 90);
    // Thirteen sounds match and this one does not. Index 6 is the ʃ of the list above, and the
    // same index is selected below so that its card is the open one; it lies far enough along to
    // test the scrolling at the narrow width.
    long_[6] = galleryPhoneme("ʃ", "s", 62);
    const PhonemeViewLanguage lang{QStringLiteral("ru"), QStringLiteral("en"), QStringLiteral("en-US")};
    for (const int width : {390, 900}) {
        for (const Brightness b : {Brightness::light, Brightness::dark}) {
            CoachStage stage(b, width);
            const auto caption = [&](const char* text) {
                stage.layout_->addWidget(
                    new TvText({.text = QString::fromUtf8(text),
                                .style = tokens::TvTextStyle{tokens::kFamilyInter, 12, 600},
                                .color = onSurfaceVariant()},
                               &stage));
            };
            // The list is taken by value and moved into the config, so `think` remains whole for
            // the three rows that use it.
            const auto chips = [&](const char* text, QList<WordCoachPhoneme> phonemes, int selected) {
                caption(text);
                stage.layout_->addWidget(new PhonemeChipsWithDetail({.phonemes = std::move(phonemes),
                                                                     .language = lang,
                                                                     .showHelp = true,
                                                                     .onPlayPhoneme = [](int) {},
                                                                     .selectedIndex = selected},
                                                                    &stage));
            };
            chips("think · a differing sound", think, 0);
            chips("think · not reliably identified", think, 2);
            chips("think · missed", think, 3);
            chips("international · 14 sounds (scrolls when narrow)", long_, 6);
            saveColumn(stage, width,
                       QStringLiteral("phoneme-chips-%1-%2.png")
                           .arg(b == Brightness::dark ? "dark" : "light")
                           .arg(width));
        }
    }
}

// Short cards whose sounds carry IPA marks (aspiration, length, nasality with a tone), so their
// mark legend is drawn in English, German and Japanese, narrow and wide, into
// phoneme-marks-<locale>-<theme>-<width>.png.
TEST(WordCoachGallery, PhonemeCardMarkLegends) {
    // Three locales, two widths and two themes give twelve pictures, because the length of the
    // legend depends on the language and its wrapping on the width.
    const PhonemeViewLanguage lang{QStringLiteral("ru"), QStringLiteral("en"), QStringLiteral("en-US")};
    for (const char* locale : {"en", "de", "ja"}) {
        for (const int width : {390, 1600}) {
            for (const Brightness b : {Brightness::light, Brightness::dark}) {
                CoachStage stage(b, width, QString::fromLatin1(locale));
                // The first entry names its type so that the others can be bare braces; with
                // braces alone the loop could not deduce one. Each expected sound carries a mark
                // that the heard one lacks. The nasal tilde is written as an escape because a
                // combining mark would merge with the letter before it in an editor.
                for (const auto& [expected, heard] : {std::pair{"tʰ", "t"}, {"aː", "a"}, {"a\u0303˥", "a"}})
                    stage.layout_->addWidget(new PhonemeShortCard(
                        {.phoneme = galleryPhoneme(expected, heard, 48), .language = lang}, &stage));
                saveColumn(stage, width,
                           QStringLiteral("phoneme-marks-%1-%2-%3.png")
                               .arg(QString::fromLatin1(locale), b == Brightness::dark ? "dark" : "light")
                               .arg(width));
            }
        }
    }
}

// Every cap chip, the header word with and without a measured stress and for Mandarin, the three
// trend arrows with and without their word, and the sound-cards help dialog.
TEST(WordCoachGallery, CapsHeaderWordTrendsAndHelp) {
    // Each pass saves two pictures, the stage and then the help dialog, so the test writes eight.
    for (const int width : {390, 720}) {
        for (const Brightness b : {Brightness::light, Brightness::dark}) {
            CoachStage stage(b, width);
            // All five caps are set at once so that each chip is drawn. The score equals the
            // lowest of them, 40, which two caps share.
            WordPronunciationScoreBreakdown every{.score = 40};
            every.wrongSoundCap = 40;
            every.missedSoundCap = 45;
            every.weakSoundCap = 40;
            every.stressCap = 60;
            every.engineWordCap = 50;
            stage.layout_->addWidget(new WordScoreCapsRow({.breakdown = every}, &stage));
            stage.layout_->addWidget(new WordScoreCapsRow({.breakdown = every, .stacked = true}, &stage));
            // Index 3, counted from zero, is the second "a" of "banana", the vowel of the stressed
            // syllable. The captions are empty because galleryData does not read them.
            const GalleryWord measured{"", "banana", "b ə ˈn æ n ə", "b ə ˈn æ n ə", "en-US", 3, false};
            const GalleryWord unmeasured{"", "banana", "b ə ˈn æ n ə", "", "en-US", std::nullopt, false};
            const GalleryWord mandarin{"", "你好", "n i˧˥ x a u˨˩˦", "", "zh-CN", 1, false};
            for (const GalleryWord& g : {measured, unmeasured, mandarin})
                stage.layout_->addWidget(
                    new WordCoachHeaderWord(galleryData(g), width < 500 ? 0.8 : 1.0, &stage));
            // A plain widget holds the arrows side by side, since the stage's own column would
            // stack them.
            auto* trends = new QWidget(&stage);
            auto* row = new QHBoxLayout(trends);
            for (const TrendDirection d :
                 {TrendDirection::improving, TrendDirection::flat, TrendDirection::worsening}) {
                row->addWidget(new PatternTrendArrow(d, true, trends));
                row->addWidget(new PatternTrendArrow(d, false, trends));
            }
            row->addWidget(new WordPillChip(QStringLiteral("thought"), {}, trends));
            row->addStretch();
            stage.layout_->addWidget(trends);
            auto* help = new SoundCardsHelpButton(true, false, &stage);
            stage.layout_->addWidget(help);
            stage.layout_->addStretch();
            stage.resize(width, 900);
            stage.show();
            QCoreApplication::processEvents();
            const QString dir = tokens::galleryDirFor(QStringLiteral("word_coach"));
            QDir().mkpath(dir);
            // Shared by both pictures of this pass: dark at 390 gives
            // caps-header-trend-dark-390.png and sound-cards-help-dark-390.png.
            const QString suffix =
                QStringLiteral("%1-%2.png").arg(b == Brightness::dark ? "dark" : "light").arg(width);
            EXPECT_TRUE(stage.grab().save(QDir(dir).filePath(QStringLiteral("caps-header-trend-") + suffix)));
            // Opened only after the stage has been saved, so the dialog cannot get into the first
            // picture. It is then sized and grabbed by itself.
            help->openHelp();
            QCoreApplication::processEvents();
            QWidget* dialog = help->dialog();
            ASSERT_TRUE(dialog);
            dialog->resize(width, 900);
            QCoreApplication::processEvents();
            EXPECT_TRUE(
                dialog->grab().save(QDir(dir).filePath(QStringLiteral("sound-cards-help-") + suffix)));
            // Deleted by hand while its button still exists, so that no dialog stays open into the
            // next theme or width.
            delete dialog;
        }
    }
}

}  // namespace
}  // namespace tarvello::app
