// The continue card on real widgets: empty without a current position, its window and trail,
// side by side from 680 and stacked below, interactive or not, the tooltips of its nodes, the
// up-next panel's sitting text, preview chips and when it loads its preview again.
#include "screens/curriculum/curriculum_continue_card.hpp"
#include "curriculum_fixture.hpp"
#include "screens/curriculum/curriculum_step_presentation.hpp"
#include "testsupport/paint/painted_texts.hpp"
#include "widgets/tv_button.hpp"
#include "widgets/tv_text.hpp"

namespace tarvello::app {
namespace {

using namespace curriculumtest;
using St = CurriculumStepState;

class ContinueCardTest : public ::testing::Test {
  protected:
    CurriculumContinueCard* show(const CurriculumPath& path, bool interactive, int width = 1000,
                                 QStringView locale = u"en") {
        window = std::make_unique<Window>(QSize(width, 700), false, locale);
        CurriculumContinueCard::Config c{.path = path, .interactive = interactive};
        if (interactive) {
            c.onOpenStep = [this](const CurriculumUnit& u, const CurriculumStep& s) {
                opened.append(u.id + '/' + s.id);
            };
            c.openPath = [this] { ++pathOpened; };
        }
        c.previews = [this](const ExerciseSpec& spec, const QString&) {
            ++previewCalls;
            previewed.append(spec.id);
            return QtFuture::makeReadyFuture(preview);
        };
        card = window->hold(new CurriculumContinueCard(std::move(c)));
        return card;
    }
    QString text(const QString& name) const {
        auto* t = dynamic_cast<TvText*>(named(window.get(), name));
        return t ? t->shownText() : QString();
    }

    std::unique_ptr<Window> window;
    CurriculumContinueCard* card = nullptr;
    QStringList opened;
    int pathOpened = 0;
    int previewCalls = 0;
    QStringList previewed;
    ExercisePreview preview;
};

// At a phone's width the trail's labels keep every word whole in the languages with the longest
// words: a label breaks between its words onto a second line, a word wider than its node is
// written smaller, and only a second line that still does not fit is cut, after a whole word.
TEST_F(ContinueCardTest, TheTrailsLabelsNeverCutAWordAtPhoneWidth) {
    const QStringList kinds = {"read.warmup", "link.boundary", "sound.perception", "syllable.grid"};
    QList<CurriculumStep> steps;
    for (int i = 0; i < kinds.size(); ++i)
        steps << stepOf(QStringLiteral("k%1").arg(i), i == 0 ? St::current : St::locked, kinds[i]);
    const CurriculumPath path = pathOf({unitOf("u", steps)});
    for (const char* locale : {"tr", "de", "ru", "it", "pt", "lt"}) {
        SCOPED_TRACE(locale);
        show(path, true, 390, QString::fromLatin1(locale));
        const AppLocalizations& texts = AppLocalizations::of(window.get());
        for (const CurriculumStep& step : steps) {
            QWidget* node = named(window.get(), "curriculum-trail-" + step.id);
            ASSERT_TRUE(node) << step.id.toStdString();
            const QString label = curriculumStepLabel(texts, step);
            const QString spaced = u' ' + label + u' ';
            for (const QString& text : tarvello::testsupport::paintedTexts(node)) {
                const QString kept = text.endsWith(QChar(0x2026)) ? text.chopped(1).trimmed() : text;
                EXPECT_TRUE(spaced.contains(u' ' + kept + u' '))
                    << text.toStdString() << " of " << label.toStdString();
            }
        }
    }
}

TEST_F(ContinueCardTest, APathWithoutACurrentOrUnlockedStepGivesAnEmptyCard) {
    show(pathOf({unitOf("u", {stepOf("a", St::completed), stepOf("b", St::locked)})}), true);
    EXPECT_TRUE(card->isEmptyCard());
    EXPECT_EQ(card->height(), 0);
    EXPECT_FALSE(named(window.get(), "curriculum-continue-cta"));
    EXPECT_EQ(previewCalls, 0);
}

TEST_F(ContinueCardTest, TheTrailShowsUpToFourStepsAroundTheCurrentOne) {
    struct Case {
        int done;
        QStringList ids;
        int currentIndex;
    };
    for (const Case& c : {Case{0, {"s1", "s2", "s3", "s4"}, 0}, Case{4, {"s3", "s4", "s5", "s6"}, 2},
                          Case{9, {"s7", "s8", "s9", "s10"}, 3}}) {
        show(linearPath(10, 3, c.done), true);
        QStringList ids;
        for (const CurriculumStep& s :
             continueCardWindow(card->trail() ? linearPath(10, 3, c.done) : CurriculumPath{}))
            ids << s.id;
        EXPECT_EQ(ids, c.ids) << c.done;
        EXPECT_EQ(card->trail()->currentIndex(), c.currentIndex) << c.done;
        for (const QString& id : c.ids)
            EXPECT_TRUE(named(window.get(), "curriculum-trail-" + id)) << id.toStdString();
    }
    // Three steps: each a third of the trail's width.
    show(linearPath(3, 3, 1), true);
    const int w = card->trail()->width();
    EXPECT_NEAR(named(window.get(), "curriculum-trail-s2")->x(), w / 3.0, 1.0);
    EXPECT_NEAR(named(window.get(), "curriculum-trail-s2")->width(), w / 3.0, 1.0);
}

TEST_F(ContinueCardTest, WithoutACurrentStepTheLastNodeOfTheWindowIsTakenAsCurrent) {
    CurriculumPath path = pathOf(
        {unitOf("u", {stepOf("a", St::completed), stepOf("b", St::unlocked), stepOf("c", St::locked)})});
    show(path, true);
    EXPECT_EQ(card->trail()->currentIndex(), 2);
}

TEST_F(ContinueCardTest, SideBySideFrom680AvailableStackedBelow) {
    // The card's padding is 20 on each side: 720 wide leaves 680.
    for (const auto& [width, side] :
         {std::pair{720, true}, std::pair{719, false}, std::pair{1200, true}, std::pair{390, false}}) {
        show(linearPath(5, 5, 1), true, width);
        EXPECT_EQ(card->sideBySide(), side) << width;
        const QRect trail = card->trail()->geometry();
        const QRect panel = card->upNext()->geometry();
        if (side) {
            EXPECT_LT(trail.right(), panel.left()) << width;
        } else {
            EXPECT_LT(trail.bottom(), panel.top()) << width;
        }
    }
}

TEST_F(ContinueCardTest, AnInteractiveCardOpensStepsAndThePathAPreviewOneDoesNothing) {
    show(linearPath(5, 2, 2), true);
    ASSERT_TRUE(clickNamed(window.get(), "curriculum-start-step"));
    EXPECT_EQ(opened, QStringList{"u2/s3"});
    // A completed node opens that step in its own unit; its tooltip offers it again.
    QWidget* tap = named(window.get(), "curriculum-trail-tap-s1");
    ASSERT_TRUE(tap);
    EXPECT_TRUE(tap->toolTip().startsWith("Practice ") && tap->toolTip().endsWith(" again"))
        << tap->toolTip().toStdString();
    ASSERT_TRUE(clickNamed(window.get(), "curriculum-trail-tap-s1"));
    EXPECT_EQ(opened.last(), "u1/s1");
    // Unlocked and locked nodes take no tap on the card.
    EXPECT_FALSE(named(window.get(), "curriculum-trail-tap-s4"));
    EXPECT_EQ(named(window.get(), "curriculum-trail-s4")->toolTip(),
              curriculumStepLabel(AppLocalizations::of(card), linearPath(5, 2, 2).units[1].steps[1]));
    ASSERT_TRUE(clickNamed(window.get(), "curriculum-continue-cta"));
    EXPECT_EQ(pathOpened, 1);

    show(linearPath(5, 2, 2), false);
    EXPECT_FALSE(named(window.get(), "curriculum-continue-cta")->isEnabled());
    EXPECT_FALSE(named(window.get(), "curriculum-trail-tap-s1"));
    auto* start = dynamic_cast<TvButton*>(named(window.get(), "curriculum-start-step"));
    ASSERT_TRUE(start);
    EXPECT_FALSE(start->isEnabled());
}

// A learner may press start at any moment: a new path or a preview's arrival builds the card
// again, and its start is shown at once, not on a later turn of the event loop.
TEST_F(ContinueCardTest, TheStartIsThereAtOnceAfterEveryRebuild) {
    show(linearPath(5, 2, 1), true);
    const auto startShown = [&] { return named(window.get(), "curriculum-start-step") != nullptr; };
    ASSERT_TRUE(startShown());
    card->setPath(linearPath(5, 2, 2));
    EXPECT_TRUE(startShown()) << "after a new path";
    for (int i = 0; i < 50 && !card->upNext()->preview(); ++i) QCoreApplication::processEvents();
    ASSERT_TRUE(card->upNext()->preview());
    EXPECT_TRUE(startShown()) << "after the new step's preview";
    ASSERT_TRUE(clickNamed(window.get(), "curriculum-start-step"));
    EXPECT_EQ(opened, QStringList{"u2/s3"});
}

TEST_F(ContinueCardTest, TheSittingCountsTheNextSessionAndNeverPassesTheLast) {
    struct Case {
        int sessions, done;
        QString sitting;
    };
    for (const Case& c : {Case{1, 0, ""}, Case{3, 1, "Sitting 2 of 3"}, Case{3, 3, "Sitting 3 of 3"}}) {
        show(pathOf({unitOf("u",
                            {stepOf("a", St::current, QStringLiteral("sound.drill"), c.sessions, c.done)})}),
             true);
        const QString meta = card->upNext()->metaLine();
        EXPECT_TRUE(meta.startsWith("about ")) << meta.toStdString();
        EXPECT_EQ(meta.contains("Sitting"), !c.sitting.isEmpty()) << meta.toStdString();
        if (!c.sitting.isEmpty()) {
            EXPECT_TRUE(meta.endsWith(c.sitting)) << meta.toStdString();
        }
    }
}

TEST_F(ContinueCardTest, ThePreviewReloadsForAnotherStepOrSittingOnly) {
    preview = ExercisePreview{ExercisePreviewShape::sounds, {"/θ/", "/ð/"}, 3};
    CurriculumPath path =
        pathOf({unitOf("u", {stepOf("a", St::current, QStringLiteral("sound.drill"), 3, 0, {"θ"}),
                             stepOf("b", St::unlocked)})});
    show(path, true);
    EXPECT_EQ(previewCalls, 1);
    EXPECT_EQ(previewed.last(), "a-s1");
    ASSERT_TRUE(named(window.get(), "curriculum-up-next-preview"));
    // The same step and sitting: kept.
    card->setPath(path);
    settle();
    EXPECT_EQ(previewCalls, 1);
    // One more sitting done: the next session's preview.
    path.units[0].steps[0].completedSessions = 1;
    card->setPath(path);
    settle();
    EXPECT_EQ(previewCalls, 2);
    EXPECT_EQ(previewed.last(), "a-s2");
}

TEST_F(ContinueCardTest, AnEmptyPreviewFallsBackToTheStepsSoundsBetweenSlashes) {
    preview = ExercisePreview::empty();
    show(pathOf({unitOf("u", {stepOf("a", St::current, QStringLiteral("sound.drill"), 1, 0, {"θ", "ð"})})}),
         true);
    QWidget* chips = named(window.get(), "curriculum-up-next-preview");
    ASSERT_TRUE(chips);
    QStringList texts;
    for (auto* w : chips->findChildren<QWidget*>())
        if (!w->accessibleName().isEmpty()) texts << w->accessibleName();
    EXPECT_EQ(texts, (QStringList{"/θ/", "/ð/"}));
    // A kind that does not show its targets shows no chips.
    show(pathOf({unitOf("u", {stepOf("a", St::current, QStringLiteral("word.repair"), 1, 0, {"θ"})})}), true);
    EXPECT_FALSE(named(window.get(), "curriculum-up-next-preview"));
}

}  // namespace
}  // namespace tarvello::app
