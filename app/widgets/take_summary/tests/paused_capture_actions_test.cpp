#include "widgets/take_summary/paused_capture_actions.hpp"
#include "l10n/app_localizations.hpp"

#include "widgets/tv_button.hpp"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

namespace tarvello::app {
namespace {

QWidget* named(QWidget& root, const char* name) {
    return root.findChild<QWidget*>(QString::fromLatin1(name));
}

TEST(PausedCaptureActions, WhileStoppingOnlyTheWideResumeStaysEnabled) {
    struct Case {
        bool compact, stopping;
        bool abandon, redo, resume, stop;  // enabled
    };
    const Case cases[] = {
        {false, false, true, true, true, true},
        {false, true, false, false, true, false},
        {true, false, true, true, true, true},
        {true, true, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "compact " << c.compact << " stopping " << c.stopping);
        QStringList ran;
        PausedCaptureActions actions({.abandonLabel = "Abandon",
                                      .resumeLabel = "Resume",
                                      .stopLabel = "Stop",
                                      .compact = c.compact,
                                      .stopping = c.stopping,
                                      .onAbandon = [&] { ran << "abandon"; },
                                      .onRedo = [&] { ran << "redo"; },
                                      .onResume = [&] { ran << "resume"; },
                                      .onStop = [&] { ran << "stop"; }});
        actions.show();
        auto* resume = dynamic_cast<TvButton*>(named(actions, "capture-paused-resume"));
        auto* stop = dynamic_cast<TvButton*>(named(actions, "capture-paused-stop"));
        ASSERT_TRUE(resume && stop);
        EXPECT_EQ(resume->isEnabled(), c.resume);
        EXPECT_EQ(stop->isEnabled(), c.stop);
        QTest::mouseClick(resume, Qt::LeftButton);
        QTest::mouseClick(stop, Qt::LeftButton);
        bool abandon = false, redo = false;
        if (!c.compact) {
            EXPECT_FALSE(actions.moreButton());
            auto* a = dynamic_cast<TvButton*>(named(actions, "capture-paused-abandon"));
            auto* r = dynamic_cast<TvButton*>(named(actions, "capture-redo-take"));
            ASSERT_TRUE(a && r);
            EXPECT_EQ(r->config().label, QString::fromUtf8("↺ Redo the take"));
            abandon = a->isEnabled();
            redo = r->isEnabled();
            QTest::mouseClick(a, Qt::LeftButton);
            QTest::mouseClick(r, Qt::LeftButton);
        } else {
            ASSERT_TRUE(actions.moreButton());
            EXPECT_EQ(actions.moreButton()->objectName(), "capture-paused-more-actions");
            EXPECT_FALSE(actions.moreButton()->toolTip().isEmpty());
            // A click on "more" opens the menu; a second one closes it.
            QTest::mouseClick(actions.moreButton(), Qt::LeftButton);
            QMenu* menu = actions.moreButton()->menu();
            ASSERT_TRUE(menu);
            auto* a = menu->findChild<QAction*>("capture-paused-abandon");
            auto* r = menu->findChild<QAction*>("capture-redo-take");
            ASSERT_TRUE(a && r);
            EXPECT_EQ(a->text(), "Abandon");
            EXPECT_EQ(r->text(), "Redo the take");
            abandon = a->isEnabled();
            redo = r->isEnabled();
            a->trigger();
            r->trigger();
            actions.toggleMore();
            QApplication::processEvents();
            EXPECT_FALSE(actions.moreButton()->menu() && actions.moreButton()->menu()->isVisible());
        }
        EXPECT_EQ(abandon, c.abandon);
        EXPECT_EQ(redo, c.redo);
        QStringList expected;
        if (c.resume) expected << "resume";
        if (c.stop) expected << "stop";
        if (c.abandon) expected << "abandon";
        if (c.redo) expected << "redo";
        EXPECT_EQ(ran, expected);
    }
}

TEST(EngineFailureBanner, TheSlowWarmUpTextIsDueAfterFifteenSecondsOfAWarmingEngine) {
    const struct {
        bool warming;
        qint64 elapsed;
        bool due;
    } cases[] = {{true, 14999, false}, {true, 15000, true}, {false, 60000, false}};
    for (const auto& c : cases) EXPECT_EQ(engineWarmupSlow(c.warming, c.elapsed), c.due) << c.elapsed;

    EngineFailureBanner banner(engineWarmupSlowText(AppLocalizationsEn()));
    EXPECT_EQ(banner.objectName(), "engine-failure-banner");
    EXPECT_TRUE(banner.message().startsWith("Engine is taking longer than expected to warm up."));
    // A long message wraps: narrower is taller, and never shorter than one line.
    EXPECT_GT(banner.heightForWidth(200), banner.heightForWidth(1200));
    EXPECT_GE(banner.heightForWidth(1200), banner.fontMetrics().height());
}

}  // namespace
}  // namespace tarvello::app
