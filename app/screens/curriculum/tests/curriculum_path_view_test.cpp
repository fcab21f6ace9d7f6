// The path view on real widgets: numbering over non-empty units, opening and closing a step's
// bubble, what the bubble offers by state, starting from it, the pulse's label, the pop-in,
// the bubble's preview and the reserve it grows, and the hover halo.
#include <QScrollArea>
#include <QScrollBar>

#include "curriculum_fixture.hpp"
#include "screens/curriculum/curriculum_path_view.hpp"
#include "testsupport/wait/rest_wait.hpp"
#include "widgets/lobed_halo.hpp"
#include "widgets/tv_button.hpp"

namespace tarvello::app {
namespace {

using namespace curriculumtest;
using St = CurriculumStepState;

// Previews answered by the test: a fixed one per call, counted.
struct ScriptedPreviews {
    // Read when a call is answered, not when the view is made, so a test can set it before show()
    // or, for held calls, up to release().
    ExercisePreview answer;
    int calls = 0;
    QList<QPromise<ExercisePreview>*> held;
    bool hold = false;
    ResolveExercisePreview fn() {
        // The function captures the object itself, so a later change of answer or hold takes
        // effect on the next call without making the view again.
        return [this](const ExerciseSpec&, const QString&) {
            ++calls;
            if (hold) {
                // A held call gets a started but unfinished promise, so its future stays pending.
                // The raw pointer is owned by the held list until release() deletes it.
                auto* p = new QPromise<ExercisePreview>;
                p->start();
                held.append(p);
                return p->future();
            }
            return QtFuture::makeReadyFuture(answer);
        };
    }
    void release() {
        for (auto* p : held) {
            // The result has to be in before finish(), and finish() before the delete: destroying
            // an unfinished QPromise cancels its future, and the view would see a cancellation
            // instead of a late answer.
            p->addResult(answer);
            p->finish();
            delete p;
        }
        // Without this a second release() would touch promises already deleted.
        held.clear();
    }
};

class PathViewTest : public ::testing::Test {
  protected:
    // Builds window, scroll area and view in the nesting the widgets need and leaves the pop-in
    // finished, so tests start with the nodes at rest. Each test calls it once, before tap() or
    // bubble().
    CurriculumPathView* show(const CurriculumPath& path, QSize size = {520, 900}) {
        // Made inside the window, as the screen makes it, so every part finds its catalogue.
        window = std::make_unique<Window>(size);
        auto* scroll = new QScrollArea(window.get());
        scroll->setWidgetResizable(true);
        view = new CurriculumPathView({.path = path,
                                       .language = QStringLiteral("en-US"),
                                       .onStart =
                                           [this](const CurriculumUnit& u, const CurriculumStep& s) {
                                               started.append({u.id, s.id});
                                           },
                                       .previews = previews.fn()},
                                      scroll->viewport());
        scroll->setWidget(view);
        window->hold(scroll);
        // The local variable hides the member of the same name, hence the explicit this.
        this->scroll = scroll;
        // Jumps to the last frame instead of waiting for the animation. The pop-in test winds it
        // back by hand.
        view->popIn()->setCurrentTime(view->popIn()->duration());
        settle();
        return view;
    }
    // Sends a real click to the middle of the step's circle, so the node's own rule about taking
    // taps applies. The id must exist in the shown path, as the node is used unchecked.
    void tap(const QString& stepId) {
        QWidget* circle = view->nodeFor(stepId)->circle();
        QTest::mouseClick(circle, Qt::LeftButton, {}, circle->rect().center());
        settle();
    }
    // Looks through the segments for the first one holding a bubble and gives null when no step is
    // open, which is how the tests check that a bubble has closed.
    StepBubble* bubble() const {
        for (UnitSegment* s : view->segments())
            if (s->bubble()) return s->bubble();
        return nullptr;
    }

    std::unique_ptr<Window> window;
    QScrollArea* scroll = nullptr;
    CurriculumPathView* view = nullptr;
    ScriptedPreviews previews;
    QList<QPair<QString, QString>> started;
};

TEST_F(PathViewTest, UnitsWithoutStepsAreSkippedAndNumberingStartsAtOne) {
    // The unit without steps gets no header and no number, so "u2" becomes UNIT 1. Step numbers
    // run on across units: a is 1, b is 2, c is 3.
    show(pathOf({unitOf("empty", {}), unitOf("u2", {stepOf("a", St::current), stepOf("b", St::unlocked)}),
                 unitOf("u3", {stepOf("c", St::locked)})}));
    ASSERT_EQ(view->headers().size(), 2);
    EXPECT_EQ(view->headers()[0]->unitLabel(), "UNIT 1");
    EXPECT_EQ(view->headers()[1]->unitLabel(), "UNIT 2");
    EXPECT_EQ(view->nodeFor("a")->number(), 1);
    EXPECT_EQ(view->nodeFor("c")->number(), 3);
    // The offset is the count of steps in the segments before: two in the first, so the second
    // starts its numbering after 2.
    EXPECT_EQ(view->segments()[1]->stepOffset(), 2);
}

TEST_F(PathViewTest, TappingANodeOpensItsBubbleTappingItAgainClosesItAnotherMovesIt) {
    show(linearPath(6, 3, 1));
    tap("s2");
    EXPECT_EQ(view->selectedStepId(), QString("s2"));
    ASSERT_TRUE(bubble());
    EXPECT_EQ(bubble()->objectName(), "curriculum-selected-bubble");
    EXPECT_EQ(bubble()->property("stepId").toString(), "s2");
    tap("s2");
    EXPECT_FALSE(view->selectedStepId().has_value());
    EXPECT_FALSE(bubble());
    // The second tap comes while s1 is still open, so the selection has to move in one go, without
    // a closing tap between.
    tap("s1");
    tap("s3");
    EXPECT_EQ(view->selectedStepId(), QString("s3"));
    // With the empty preview of this test the reserve stays at 210; the tall bubble's test waits
    // for it to rise above that.
    EXPECT_DOUBLE_EQ(view->bubbleReserve(), 210);
    ASSERT_TRUE(bubble());
    EXPECT_EQ(bubble()->objectName(), "curriculum-selected-bubble");
    EXPECT_EQ(bubble()->property("stepId").toString(), "s3");
    // The bubble's close button deselects too.
    ASSERT_TRUE(clickNamed(window.get(), "curriculum-bubble-close-s3"));
    EXPECT_FALSE(view->selectedStepId().has_value());
}

TEST_F(PathViewTest, OnlyACurrentOrCompletedStepCanBeStartedFromItsBubble) {
    // s1 completed, s2 current, s3 unlocked, s4 locked (opened directly: a locked node takes no tap).
    show(linearPath(4, 4, 1));
    struct Case {
        QString id;
        bool startable;
    };
    // An unlocked step can be opened but not started: s3 shows the locked part in place of the
    // start button. Each case checks both, so neither can appear beside the other.
    for (const Case& c : {Case{"s1", true}, Case{"s2", true}, Case{"s3", false}}) {
        view->toggleStep(view->nodeFor(c.id)->step());
        settle();
        ASSERT_TRUE(bubble()) << c.id.toStdString();
        EXPECT_EQ(named(bubble(), "curriculum-bubble-start-" + c.id) != nullptr, c.startable)
            << c.id.toStdString();
        EXPECT_EQ(named(bubble(), "curriculum-bubble-locked-" + c.id) != nullptr, !c.startable)
            << c.id.toStdString();
        // Toggling the same step again closes its bubble, so the next case begins with none open.
        view->toggleStep(view->nodeFor(c.id)->step());
        settle();
    }
    view->toggleStep(view->nodeFor("s4")->step());
    settle();
    EXPECT_TRUE(named(bubble(), "curriculum-bubble-locked-s4"));
    EXPECT_FALSE(named(bubble(), "curriculum-bubble-start-s4"));
}

TEST_F(PathViewTest, StartingFromTheBubbleClosesItAndHandsOnUnitAndStep) {
    show(linearPath(4, 2, 2));
    // Two of the four steps are completed and units hold two steps, so s3 is the current step and
    // the first of u2.
    tap("s3");
    ASSERT_TRUE(clickNamed(window.get(), "curriculum-bubble-start-s3"));
    EXPECT_EQ(started, (QList<QPair<QString, QString>>{{"u2", "s3"}}));
    EXPECT_FALSE(view->selectedStepId().has_value());
    EXPECT_FALSE(bubble());
}

TEST_F(PathViewTest, ALockedNodeTakesNoTapAndAnnouncesItself) {
    show(linearPath(4, 4, 0));
    CurriculumStepNode* locked = view->nodeFor("s4");
    EXPECT_FALSE(locked->tappable());
    // The click does reach the circle; it is the node that ignores it, leaving nothing selected.
    tap("s4");
    EXPECT_FALSE(view->selectedStepId().has_value());
    EXPECT_TRUE(locked->announcement().endsWith(" — 4 (Locked)")) << locked->announcement().toStdString();
    // A reachable step's announcement ends with its number, with no state added after it.
    EXPECT_TRUE(view->nodeFor("s2")->announcement().endsWith(" — 2"));
    EXPECT_TRUE(view->nodeFor("s2")->tappable());
}

TEST_F(PathViewTest, TheCurrentStepsPulseSaysStartUnlessItIsSelected) {
    show(linearPath(3, 3, 1));
    ASSERT_TRUE(view->pulse()->isVisible());
    EXPECT_EQ(view->pulse()->label(), QString("Start"));
    EXPECT_EQ(view->pulse()->animation()->duration(), 1800);
    tap("s2");
    // The pulse drops its label while the bubble is open and takes it back once the second tap
    // closes it.
    EXPECT_FALSE(view->pulse()->label().has_value());
    tap("s2");
    EXPECT_EQ(view->pulse()->label(), QString("Start"));
}

TEST_F(PathViewTest, NodesPopInOneAfterAnother) {
    show(linearPath(11, 4, 0));
    // Eleven steps take 880 and the six in the last test 580: five more steps, 300 longer, or 60 a
    // step.
    EXPECT_EQ(view->popIn()->duration(), 880);
    // Early in the run the first node is nearly in while the eleventh has not begun, which shows
    // that the nodes are staggered and not moved together.
    view->popIn()->setCurrentTime(300);
    settle();
    EXPECT_GT(view->nodeFor("s1")->entrance(), 0.9);
    EXPECT_EQ(view->nodeFor("s11")->entrance(), 0);
    view->popIn()->setCurrentTime(880);
    settle();
    EXPECT_DOUBLE_EQ(view->nodeFor("s11")->entrance(), 1);
}

TEST_F(PathViewTest, TheBubblePreviewsTheFirstSessionAndALatePreviewOfAClosedBubbleIsDropped) {
    previews.answer = ExercisePreview{ExercisePreviewShape::items, {"think", "three", "bath"}, 6};
    show(linearPath(3, 3, 0));
    tap("s1");
    ASSERT_TRUE(settleUntil([&] { return bubble() && named(bubble(), "curriculum-bubble-preview"); }));
    // Opening one bubble asks for one preview, not one for each node of the path.
    EXPECT_EQ(previews.calls, 1);
    // Held back, then the bubble closes before the answer.
    previews.hold = true;
    tap("s2");
    // The second tap closes s2 while its preview is still pending. Releasing only after that makes
    // the answer arrive with no bubble to take it, and it must not bring one back.
    tap("s2");
    previews.release();
    settle();
    EXPECT_FALSE(bubble());
}

TEST_F(PathViewTest, ATallBubbleGrowsTheReserveAndIsScrolledIntoView) {
    QStringList many;
    // Forty items make the bubble taller than the usual reserve, and the low window with s8 near
    // the end of the path makes scrolling necessary.
    for (int i = 0; i < 40; ++i) many << QStringLiteral("item number %1").arg(i);
    previews.answer = ExercisePreview{ExercisePreviewShape::items, many, 0};
    show(linearPath(9, 9, 7), {520, 700});
    tap("s8");
    // The growth follows the preview's arrival, so it is waited for instead of expected right
    // after the tap.
    ASSERT_TRUE(settleUntil([&] { return view->bubbleReserve() > 210; }));
    StepBubble* b = bubble();
    ASSERT_TRUE(b);
    // The reserve and the scroll position are compared only once movement has ended; earlier they
    // could hold passing values.
    test_wait::waitForRest();
    EXPECT_DOUBLE_EQ(view->bubbleReserve(), b->heightForWidth(b->width()) + 8);
    EXPECT_GT(scroll->verticalScrollBar()->value(), 0);
    // The node stays at least 12 below the top of the viewport.
    const int nodeTop =
        view->nodeFor("s8")->mapTo(scroll->viewport(), QPoint(0, CurriculumStepNode::kTopInset)).y();
    // One less than the 12 named above, so a position rounded to whole pixels still passes.
    EXPECT_GE(nodeTop, 11);
}

TEST_F(PathViewTest, TheHaloLightsOnlyForReachableStepsAndGoesOutWhenThePointerLeaves) {
    show(linearPath(3, 3, 0));
    StepHoverHalo* locked = view->nodeFor("s3")->halo();
    EXPECT_FALSE(locked->isHaloEnabled());
    QEvent enter(QEvent::Enter);
    // The event is sent straight to the circle, so the result does not depend on where the real
    // pointer is.
    QCoreApplication::sendEvent(view->nodeFor("s3")->circle(), &enter);
    EXPECT_FALSE(locked->hovered());
    EXPECT_FALSE(locked->lit());
    // A disabled halo never even creates its inner widget, whereas the reachable step below has
    // one.
    EXPECT_EQ(locked->halo(), nullptr);

    StepHoverHalo* current = view->nodeFor("s1")->halo();
    ASSERT_TRUE(current->isHaloEnabled());
    QWidget* circle = view->nodeFor("s1")->circle();
    QCoreApplication::sendEvent(circle, &enter);
    EXPECT_TRUE(current->lit());
    QTest::mousePress(circle, Qt::LeftButton, {}, circle->rect().center());
    EXPECT_TRUE(current->pressed());
    // The button is still down here. Leaving has to clear the pressed state as well as the light,
    // without a release event.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(circle, &leave);
    EXPECT_FALSE(current->lit());
    EXPECT_FALSE(current->pressed());
    EXPECT_EQ(current->halo()->layer()->objectName(), "step-hover-halo");
}

TEST_F(PathViewTest, ANewPathOfAnotherLengthClearsTheSelectionAndPopsInAgain) {
    show(linearPath(4, 2, 0));
    tap("s1");
    // Only the number of completed steps differs, so the view updates in place and the open
    // bubble's step stays selected.
    view->setPath(linearPath(4, 2, 1), "en-US");
    EXPECT_EQ(view->selectedStepId(), QString("s1"));  // same length and language: kept
    view->setPath(linearPath(6, 2, 1), "en-US");
    EXPECT_FALSE(view->selectedStepId().has_value());
    // The longer duration belongs to six steps, so the animation was set up anew for the new path.
    EXPECT_EQ(view->popIn()->duration(), 580);
}

}  // namespace
}  // namespace tarvello::app
