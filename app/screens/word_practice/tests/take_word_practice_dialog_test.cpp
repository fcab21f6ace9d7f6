// The train-words dialog of a reviewed take: what is ticked at opening, which quick choices
// exist and show selected, what Start returns; and the candidates a take's words become.
#include "screens/word_practice/take_word_practice_dialog.hpp"

#include <QAbstractButton>

#include "l10n/localization.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "widgets/tv_dialog.hpp"
#include "widgets/tv_text.hpp"

#include <gtest/gtest.h>
#include "util/core/typed_children.hpp"

namespace tarvello::app {
namespace {

ReviewTakePracticeWords candidates(int n, int skipped = 0) {
    ReviewTakePracticeWords w;
    w.targetLanguage = QStringLiteral("en-US");
    w.skipped = skipped;
    for (int i = 0; i < n; ++i) {
        ReviewTakePracticeCandidate c;
        c.key = QStringLiteral("word%1").arg(i);
        c.word = QStringLiteral("Word%1").arg(i);
        c.rank = i < 3 ? 0 : 2;
        c.count = 1;
        c.firstIndex = i;
        w.candidates << c;
    }
    return w;
}

struct DialogRig {
    std::unique_ptr<QWidget> host = std::make_unique<QWidget>();
    ReviewTakeWordPracticeDialog* dialog = nullptr;
    std::optional<std::optional<QList<WordAggregate>>> closed;

    explicit DialogRig(const ReviewTakePracticeWords& words) {
        tokens::TvThemeScope::install(host.get(), tokens::tvTheme(tokens::Brightness::light));
        new LocalizationScope(host.get(), AppLocale::fromTag(u"en"));
        dialog = new ReviewTakeWordPracticeDialog(
            words, [this](std::optional<QList<WordAggregate>> chosen) { closed = chosen; }, host.get());
        host->resize(660, 700);
        dialog->resize(660, 700);
        host->show();
    }
    QAbstractButton* button(const QString& key) const {
        return dynamic_cast<QAbstractButton*>(dialog->findChild<QWidget*>(key));
    }
    QStringList chips() const {
        QStringList out;
        for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>())
            if (b->objectName().startsWith("review-take-top-") || b->objectName() == "review-take-all")
                out << b->objectName() + (b->isChecked() ? "*" : "");
        return out;
    }
    QString status() const {
        auto* t = dynamic_cast<TvText*>(dialog->findChild<QWidget*>("review-take-status"));
        return t ? t->shownText() : QString();
    }
};

TEST(ReviewTakeWordPracticeDialog, OpensWithTheDefaultSelectionAndItsQuickChoices) {
    struct Case {
        int count;
        QStringList chips;  // "*": shown selected
        int ticked;
    };
    const Case cases[] = {
        {12, {"review-take-top-5", "review-take-top-10*", "review-take-all"}, 10},
        {15, {"review-take-top-5", "review-take-top-10*", "review-take-all"}, 10},  // no "Top 15"
        {16, {"review-take-top-5", "review-take-top-10*", "review-take-top-15", "review-take-all"}, 10},
        {7, {"review-take-top-5", "review-take-all*"}, 7},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.count);
        DialogRig rig(candidates(k.count));
        EXPECT_EQ(rig.chips(), k.chips);
        EXPECT_EQ(rig.dialog->selected().size(), k.ticked);
        EXPECT_EQ(rig.status(), QStringLiteral("%1 selected").arg(k.ticked));
    }
    DialogRig twelve(candidates(12));
    EXPECT_EQ(twelve.button("review-take-all")->text(), QStringLiteral("All (12)"));
    EXPECT_EQ(twelve.button("review-take-top-10")->text(), QStringLiteral("Top 10"));
}

TEST(ReviewTakeWordPracticeDialog, TenOtherWordsAreNotTheTopTen) {
    DialogRig rig(candidates(12, 3));
    rig.button("review-take-word-word2")->click();
    rig.button("review-take-word-word10")->click();
    EXPECT_EQ(rig.dialog->selected().size(), 10);
    EXPECT_FALSE(rig.button("review-take-top-10")->isChecked());
    EXPECT_FALSE(rig.button("review-take-word-word2")->isChecked());
    EXPECT_TRUE(rig.button("review-take-word-word10")->isChecked());
    EXPECT_EQ(rig.status(), QStringLiteral("10 selected · 3 ignored"));
    rig.button("review-take-top-5")->click();
    EXPECT_EQ(rig.dialog->selected(), rig.dialog->topKeys(5));
    EXPECT_TRUE(rig.button("review-take-top-5")->isChecked());
    rig.button("review-take-all")->click();
    EXPECT_EQ(rig.dialog->selected().size(), 12);
    EXPECT_TRUE(rig.button("review-take-all")->isChecked());
}

TEST(ReviewTakeWordPracticeDialog, StartReturnsTheTickedWordsInRankOrder) {
    DialogRig rig(candidates(12));
    // Ticked out of order: the answer keeps the candidates' order.
    rig.button("review-take-top-5")->click();
    rig.button("review-take-word-word11")->click();
    rig.button("review-take-word-word0")->click();
    rig.button("review-take-word-word7")->click();
    rig.button("review-take-start")->click();
    ASSERT_TRUE(rig.closed && *rig.closed);
    QStringList words;
    for (const WordAggregate& a : **rig.closed) words << QString::fromStdString(a.token);
    EXPECT_EQ(words, (QStringList{"Word1", "Word2", "Word3", "Word4", "Word7", "Word11"}));
}

TEST(ReviewTakeWordPracticeDialog, AnEmptySelectionDisablesStartAndCloseAnswersNothing) {
    DialogRig rig(candidates(3));
    for (const char* key : {"word0", "word1", "word2"})
        rig.button(QStringLiteral("review-take-word-") + key)->click();
    EXPECT_TRUE(rig.dialog->selected().isEmpty());
    EXPECT_FALSE(rig.button("review-take-start")->isEnabled());
    rig.button("review-take-start")->click();
    EXPECT_FALSE(rig.closed);
    rig.button("review-take-close")->click();
    ASSERT_TRUE(rig.closed);
    EXPECT_FALSE(*rig.closed);
}

TEST(ReviewTakeWordPracticeDialog, SubtitlesNameWhatWasExpectedAndHeard) {
    const auto english = lookupAppLocalizations(AppLocale::fromTag(u"en"));
    ReviewTakePracticeCandidate c;
    c.key = "think";
    c.word = "think";
    c.rank = 0;
    c.count = 1;
    EXPECT_EQ(ReviewTakeWordPracticeDialog::candidateSubtitle(*english, c, "en-US"), QStringLiteral("Worst"));
    c.count = 3;
    EXPECT_EQ(ReviewTakeWordPracticeDialog::candidateSubtitle(*english, c, "en-US"),
              QStringLiteral("3 times"));
    c.expectedIpa = "θ ɪ ŋ k";
    c.heardIpa = "s ɪ ŋ k";
    const QString subtitle = ReviewTakeWordPracticeDialog::candidateSubtitle(*english, c, "en-US");
    EXPECT_TRUE(subtitle.startsWith("expected /")) << subtitle.toStdString();
    EXPECT_TRUE(subtitle.contains(" · heard /")) << subtitle.toStdString();
    EXPECT_TRUE(subtitle.endsWith(" · 3 times")) << subtitle.toStdString();
}

TEST(ReviewTakeWordPracticeDialog, NoCandidatesAnswerAnEmptyListWithoutADialog) {
    QWidget window;
    const auto answer = showReviewTakeWordPracticeDialog(&window, candidates(0));
    ASSERT_TRUE(answer.isFinished());
    ASSERT_TRUE(answer.result());
    EXPECT_TRUE(answer.result()->isEmpty());
    EXPECT_EQ(childOfType<TvDialogHost>(&window), nullptr);
}

TEST(ReviewTakeWordPracticeDialog, TheRankBadgeTakesItsRanksColour) {
    QWidget host;
    tokens::TvThemeScope::install(&host, tokens::tvTheme(tokens::Brightness::light));
    const QRgb expected[] = {0xFF7A1D18, 0xFF6B4400,
                             tokens::tvTheme(tokens::Brightness::light).scheme.onSurfaceVariant, 0xFF0A3A2A};
    for (int rank = 0; rank < 4; ++rank) {
        ReviewTakePracticeCandidate c;
        c.rank = rank;
        ReviewTakeRankBadge badge(c, &host);
        EXPECT_EQ(badge.colour(), expected[rank]) << rank;
    }
}

}  // namespace
}  // namespace tarvello::app
