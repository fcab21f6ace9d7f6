/*
 * Runs the binding controller and the widget that fires its chords on key presses. One test counts
 * change signals, the other sends key clicks to a focused line edit inside a shown host. The
 * controller announces changes from a later turn of the event loop, so the tests pump it with
 * settle() before they read counts or press keys.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include "shortcuts/app_shortcuts.hpp"
#include "shortcuts/shortcut_scheme.hpp"

using namespace tarvello::app;

namespace {

// Makes three passes, so work that one pass queues can still run in the next.
void settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

}  // namespace

TEST(AppShortcutController, OwnersAndBatchedNotifications) {
    AppShortcutController controller;
    int notified = 0;
    QObject::connect(&controller, &AppShortcutController::changed, [&] { ++notified; });
    // Only the addresses matter here: they stand for two different owners.
    int a = 0, b = 0;
    controller.setBindings(&a, {{ShortcutActions::defaultChord(ShortcutAction::captureRetake), [] {}}});
    controller.setBindings(&b, {});
    controller.setBindings(&b, {{ShortcutActions::defaultChord(ShortcutAction::captureCancel), [] {}}});
    EXPECT_EQ(notified, 0) << "told after the turn";
    settle();
    EXPECT_EQ(notified, 1) << "three changes, one notification";

    controller.clearOwner(&a);  // a was replaced by b: nothing happens
    settle();
    EXPECT_EQ(controller.owner(), &b);
    EXPECT_EQ(controller.bindings().size(), 1u);
    EXPECT_EQ(notified, 1);
    controller.clearOwner(&b);
    settle();
    EXPECT_TRUE(controller.bindings().empty());
    EXPECT_EQ(notified, 2);

    controller.setBindings(&a, {});
    // Comes before settle(), while the notice for the setBindings() above is still pending, so
    // that one must be dropped too.
    controller.dispose();
    settle();
    EXPECT_EQ(notified, 2) << "a disposed controller tells nobody";
}

TEST(AppShortcutHost, FiresBoundChordsWhileEnabledAndFocusIsInside) {
    AppShortcutController controller;
    auto* field = new QLineEdit;
    AppShortcutHost host(&controller, field);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    field->setFocus();
    int retakes = 0, settings = 0, records = 0;
    ShortcutBindings bindings = standardSettingsShortcutBindings([&] { ++settings; });
    bindings.emplace_back(ShortcutActions::defaultChord(ShortcutAction::captureToggleRecord),
                          [&] { ++records; });
    // The function key ids are consecutive, so f1 + 1 is F2.
    bindings.emplace_back(KeyChord{LogicalKey::f1 + 1, false, false, false, false, false},
                          [&] { ++retakes; });
    controller.setBindings(&host, bindings);
    settle();

    QTest::keyClick(field, Qt::Key_Comma, Qt::ControlModifier);  // Command + comma
    QTest::keyClick(field, Qt::Key_Comma, Qt::MetaModifier);     // Control + comma
    QTest::keyClick(field, Qt::Key_R, Qt::ControlModifier);      // ⌘R
    QTest::keyClick(field, Qt::Key_F2);
    EXPECT_EQ(settings, 2);
    EXPECT_EQ(records, 1);
    EXPECT_EQ(retakes, 1);

    host.setEnabledBindings(false);
    QTest::keyClick(field, Qt::Key_F2);
    EXPECT_EQ(retakes, 1) << "disabled: the child sees keys unchanged";
    host.setEnabledBindings(true);
    controller.clearOwner(&host);
    settle();
    // The host is enabled again, so the count stays at 1 because the binding list is empty.
    QTest::keyClick(field, Qt::Key_F2);
    EXPECT_EQ(retakes, 1);
}
