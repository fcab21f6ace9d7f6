// The modal route over the whole window: its barrier, what it keeps from the screens under it,
// the focus inside it and how it closes.
#include "screens/home/modal_route.hpp"
#include "shell_fixture.hpp"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace tarvello::app {
namespace {

using namespace testing;

// The screen under a route: a white page with a button and a field, and a window-wide shortcut
// of the kind the shell installs.
struct Under {
    ShellWindow window;
    QWidget* page;
    QPushButton* button;
    QLineEdit* field;
    int clicks = 0;
    int shortcutHits = 0;
    explicit Under(QSize size) : window(size) {
        page = new QWidget;
        page->setAutoFillBackground(true);
        QPalette p = page->palette();
        p.setColor(QPalette::Window, Qt::white);
        page->setPalette(p);
        auto* column = new QVBoxLayout(page);
        button = new QPushButton(QStringLiteral("under"), page);
        field = new QLineEdit(page);
        column->addWidget(button);
        column->addWidget(field);
        column->addStretch();
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
        auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_K), &window);
        QObject::connect(shortcut, &QShortcut::activated, [this] { ++shortcutHits; });
        window.hold(page);
        QApplication::setActiveWindow(&window);
        field->setFocus();
        settle();
    }
};

// A view of two buttons, with a shortcut of its own.
struct View {
    QWidget* widget = new QWidget;
    QPushButton* first;
    QPushButton* second;
    int hits = 0;
    View() {
        auto* row = new QVBoxLayout(widget);
        first = new QPushButton(QStringLiteral("first"), widget);
        second = new QPushButton(QStringLiteral("second"), widget);
        row->addWidget(first);
        row->addWidget(second);
        row->addStretch();
        auto* own = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_Right), widget);
        own->setContext(Qt::WidgetWithChildrenShortcut);
        QObject::connect(own, &QShortcut::activated, [this] { ++hits; });
    }
};

TEST_F(ShellTest, RouteDimsTheWholeWindowWithAFadingScrimAndFollowsItsSize) {
    for (const QSize size : {QSize(1600, 900), QSize(390, 844)}) {
        Under under(size);
        View view;
        ModalRoute* route = ModalRoute::open(under.page, view.widget);
        ASSERT_NE(route, nullptr);
        settle();
        EXPECT_EQ(route->geometry(), under.window.rect()) << size.width();
        EXPECT_EQ(view.widget->size(), size) << "the view is given the whole window";
        EXPECT_EQ(route->context(), under.page);
        ASSERT_NE(route->fade(), nullptr);
        EXPECT_EQ(route->barrierColor().alpha(), 0) << "the barrier fades in from nothing";
        route->fade()->setCurrentTime(route->fade()->duration());
        settle();
        const QColor barrier = route->barrierColor();
        EXPECT_NEAR(barrier.alphaF(), 0.32, 0.01) << size.width();
        // The white page under it is seen through the barrier, a third darker.
        const QColor seen = under.window.grab().toImage().pixelColor(size.width() - 4, size.height() - 4);
        EXPECT_NEAR(seen.red(), 255 * 0.68, 6) << size.width();
        EXPECT_EQ(view.widget->graphicsEffect(), nullptr) << "the fade's effect goes when it ends";
        under.window.resizeTo(size.transposed());
        EXPECT_EQ(route->geometry(), under.window.rect()) << "the route follows a resized window";
        EXPECT_EQ(view.widget->size(), size.transposed());
    }
}

TEST_F(ShellTest, NothingUnderTheRouteTakesAClickAKeyAShortcutOrTheFocus) {
    Under under({1200, 800});
    View view;
    ModalRoute* route = ModalRoute::open(under.page, view.widget);
    settle();
    ASSERT_TRUE(route->isAncestorOf(QApplication::focusWidget())) << "the focus moves into the route";

    // A click where the button under the barrier is lands on the route.
    const QPoint at = under.button->mapTo(&under.window, under.button->rect().center());
    QTest::mouseClick(under.window.childAt(at), Qt::LeftButton, {},
                      under.window.childAt(at)->mapFrom(&under.window, at));
    EXPECT_EQ(under.clicks, 0);
    EXPECT_TRUE(route->isAncestorOf(under.window.childAt(at)));

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(under.shortcutHits, 0) << "the window's shortcut under the route";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(view.hits, 1) << "the route's own shortcut";

    // Focus given to the field under the route comes back inside it.
    under.field->setFocus(Qt::OtherFocusReason);
    settle();
    EXPECT_TRUE(route->isAncestorOf(QApplication::focusWidget()));
    QTest::keyClick(under.field, Qt::Key_A);
    EXPECT_TRUE(under.field->text().isEmpty()) << "a key sent to the field under the route";

    // Tab goes round the route's own buttons.
    view.second->setFocus(Qt::TabFocusReason);
    QTest::keyClick(view.second, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), view.first);
    QTest::keyClick(view.first, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), view.second);

    route->close();
    settle();
    QTest::keyClick(under.field, Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(under.shortcutHits, 1) << "the window's shortcut acts again once the route is closed";
}

TEST_F(ShellTest, EscapeClosesTheTopmostRouteAndTheFocusGoesBack) {
    Under under({1200, 800});
    View lower, upper;
    QPointer<ModalRoute> first = ModalRoute::open(under.page, lower.widget);
    settle();
    QPointer<ModalRoute> second = ModalRoute::open(lower.first, upper.widget);
    settle();
    EXPECT_EQ(ModalRoute::topOf(&under.window), second.data());
    EXPECT_EQ(ModalRoute::of(upper.second), second.data());
    QFuture<PageResult> closedFirst = first->closed();
    QFuture<PageResult> closedSecond = second->closed();

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    settle();
    EXPECT_TRUE(closedSecond.isFinished());
    EXPECT_EQ(closedSecond.result(), PageResult());
    EXPECT_TRUE(second.isNull()) << "a closed route is deleted with its view";
    EXPECT_FALSE(closedFirst.isFinished()) << "one Escape closes one route";
    EXPECT_TRUE(first->isAncestorOf(QApplication::focusWidget())) << "the focus goes to the route below";

    first->close(QVariant(QStringLiteral("done")));
    settle();
    ASSERT_TRUE(closedFirst.isFinished());
    EXPECT_EQ(closedFirst.result(), PageResult(QVariant(QStringLiteral("done"))));
    EXPECT_EQ(QApplication::focusWidget(), under.field) << "the focus is back where it was";
}

TEST_F(ShellTest, ARouteWithItsOwnEscapeStaysOpenAndAGoneWindowEndsIt) {
    QFuture<PageResult> closed;
    int escapes = 0;
    {
        Under under({800, 600});
        View view;
        ModalRoute* route =
            ModalRoute::open(under.page, view.widget, {.onEscape = [&escapes] { ++escapes; }});
        settle();
        closed = route->closed();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        settle();
        EXPECT_EQ(escapes, 1);
        // With nothing focused the key reaches the window itself, and the route takes it there.
        QTest::keyClick(&under.window, Qt::Key_Escape);
        EXPECT_EQ(escapes, 2);
        EXPECT_FALSE(closed.isFinished());
    }
    ASSERT_TRUE(closed.isFinished()) << "the window going away closes the route";
    EXPECT_EQ(closed.result(), PageResult());
    EXPECT_EQ(ModalRoute::open(nullptr, new QWidget), nullptr) << "no window, no route";
}

// A view on a route opened over a page of the shell's screen stack sits outside the stack, yet
// what it opens goes there: through a route opened over it too. Outside the shell there is none.
TEST_F(ShellTest, AViewOnARouteReachesTheNavigatorOfWhatTheRouteCovers) {
    ShellWindow window({800, 600});
    auto* nav = window.hold(new ShellNavigator(share(), &window));
    auto* page = new QWidget;
    (void)nav->push(page);
    settle();
    View first;
    View second;
    ModalRoute::open(page, first.widget);
    ModalRoute::open(first.second, second.widget);
    settle();
    EXPECT_EQ(ShellNavigator::of(first.first), nullptr)
        << "the route covers the window from outside the shell";
    EXPECT_EQ(shellNavigatorUnder(first.first), nav);
    EXPECT_EQ(shellNavigatorUnder(second.first), nav);
    EXPECT_EQ(shellNavigatorUnder(page), nav);

    Under outside({800, 600});
    View alone;
    ModalRoute::open(outside.page, alone.widget);
    settle();
    EXPECT_EQ(shellNavigatorUnder(alone.first), nullptr);
}

}  // namespace
}  // namespace tarvello::app
