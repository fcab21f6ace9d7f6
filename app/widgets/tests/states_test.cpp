#include "widgets/states/states.hpp"

#include "util/core/typed_children.hpp"
#include "widgets/tv_text.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace tarvello::app {
namespace {

QScrollArea* shelf(int contentWidth) {
    auto* area = new QScrollArea;
    auto* content = new QWidget;
    content->setFixedSize(contentWidth, 60);
    area->setWidget(content);
    area->setFrameShape(QFrame::NoFrame);
    return area;
}

TEST(ShelfEdgeFade, FadesOnlyWhereMoreLiesBeyond) {
    ShelfEdgeFade fits({.fadeWidth = 28}, shelf(200));
    fits.resize(300, 60);
    fits.show();
    QCoreApplication::processEvents();
    EXPECT_FALSE(fits.fadeStart() || fits.fadeEnd());

    ShelfEdgeFade over({.fadeWidth = 28}, shelf(1000));
    over.resize(300, 60);
    over.show();
    QCoreApplication::processEvents();
    EXPECT_FALSE(over.fadeStart());
    EXPECT_TRUE(over.fadeEnd());
    QScrollBar* bar = over.list()->horizontalScrollBar();
    bar->setValue(1);  // one pixel or less does not fade
    EXPECT_FALSE(over.fadeStart());
    bar->setValue(2);
    EXPECT_TRUE(over.fadeStart());
    const int rebuilds = over.rebuilds();
    bar->setValue(3);  // no flag changes: no rebuild
    EXPECT_EQ(over.rebuilds(), rebuilds);
    bar->setValue(bar->maximum() - 1);
    EXPECT_FALSE(over.fadeEnd());
    const auto [s1, s2] = over.maskStops();
    EXPECT_DOUBLE_EQ(s1, 28.0 / 300);
    EXPECT_DOUBLE_EQ(s2, 1.0);
}

TEST(ShelfEdgeFade, NarrowShelfLimitsTheFadeAndRightToLeftSwapsEdges) {
    ShelfEdgeFade narrow({.fadeWidth = 28}, shelf(1000));
    narrow.resize(60, 60);
    narrow.show();
    QCoreApplication::processEvents();
    narrow.list()->horizontalScrollBar()->setValue(100);
    auto [s1, s2] = narrow.maskStops();
    EXPECT_DOUBLE_EQ(s1, 0.4);
    EXPECT_DOUBLE_EQ(s2, 0.6);

    narrow.setLayoutDirection(Qt::RightToLeft);
    narrow.list()->horizontalScrollBar()->setValue(0);
    // Only the end fades now, and in right-to-left the end is on the left.
    const auto [r1, r2] = narrow.maskStops();
    EXPECT_DOUBLE_EQ(r1, 0.4);
    EXPECT_DOUBLE_EQ(r2, 1.0);
}

TEST(StickyActionScaffold, ActionBarStaysVisibleBelowAScrollingBody) {
    auto* body = new QLabel(QStringLiteral("body"));
    body->setFixedHeight(1000);
    auto* action = new QLabel(QStringLiteral("actions"));
    action->setFixedHeight(40);
    StickyActionScaffold s({.gap = 12,
                            .scrollKey = QStringLiteral("capture-ready-scroll"),
                            .actionKey = QStringLiteral("capture-ready-actions")},
                           body, action);
    s.resize(400, 300);
    s.show();
    QCoreApplication::processEvents();
    ASSERT_NE(s.scrollView(), nullptr);
    EXPECT_EQ(s.scrollView()->objectName(), QStringLiteral("capture-ready-scroll"));
    EXPECT_EQ(s.scrollView()->height(), 300 - 12 - 40);
    EXPECT_EQ(s.action()->geometry().bottom(), 299);
    EXPECT_EQ(s.action()->objectName(), QStringLiteral("capture-ready-actions"));

    // A short body shrinks to its content, the bar right below it.
    body->setFixedHeight(100);
    s.resize(400, 301);
    EXPECT_EQ(s.scrollView()->height(), 100);
    EXPECT_EQ(s.action()->y(), 112);
}

TEST(StickyActionScaffold, UnboundedHeightHasNoScrollViewOfItsOwn) {
    auto* body = new QLabel(QStringLiteral("body"));
    body->setFixedHeight(500);
    StickyActionScaffold s({.gap = 20, .unboundedHeight = true}, body, new QLabel(QStringLiteral("a")));
    EXPECT_EQ(s.scrollView(), nullptr);
    EXPECT_GE(s.sizeHint().height(), 520);
}

TEST(EmptyState, CardIsAtMost460WideAndCentred) {
    EmptyState e({.title = QStringLiteral("No takes yet"),
                  .message = QStringLiteral("Record one."),
                  .icon = TvIcon::more});
    e.resize(900, 600);
    e.show();
    QCoreApplication::processEvents();
    QWidget* holder = e.card()->parentWidget();
    ASSERT_NE(holder, nullptr);
    QWidget* scroll = e.findChild<QScrollArea*>();
    EXPECT_EQ(scroll->width(), 460);
    EXPECT_EQ(scroll->x(), (900 - 460) / 2);
    EXPECT_EQ(e.card()->config().padding, QMargins(32, 32, 32, 32));
    EXPECT_EQ(e.card()->fillColor(), tokens::tvColorSchemeLight().surfaceContainer);
}

// A message that takes two lines in the widest card and three in a phone's: each width paints
// every line the title and the message need, and the card holds them all.
TEST(EmptyState, TextsKeepEveryLineTheyNeedAtEachWidth) {
    EmptyState e({.title = QStringLiteral("Noch keine Wörter"),
                  .message = QStringLiteral("Mach ein paar Aufnahmen – Wörter, die dir immer wieder "
                                            "misslingen, werden hier gesammelt."),
                  .icon = TvIcon::search});
    e.show();
    for (const int width : {900, 460, 358, 300, 240}) {
        SCOPED_TRACE(width);
        e.resize(width, 700);
        QCoreApplication::processEvents();
        for (const char* key : {"empty-state-title", "empty-state-message"}) {
            auto* text = childOfType<TvText>(&e, QString::fromLatin1(key));
            ASSERT_NE(text, nullptr);
            EXPECT_GE(text->height(), text->heightForWidth(text->width())) << key;
            const QRect inCard(text->mapTo(e.card(), QPoint(0, 0)), text->size());
            EXPECT_LE(inCard.bottom(), e.card()->height()) << key;
        }
    }
    // The check has lines to lose: at the phone's width the message takes more than at the widest.
    auto* message = childOfType<TvText>(&e, QStringLiteral("empty-state-message"));
    EXPECT_GT(message->heightForWidth(240 - 64), message->heightForWidth(460 - 64));
}

}  // namespace
}  // namespace tarvello::app
