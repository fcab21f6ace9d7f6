#pragma once

// What the whole-app screen walks do to a running window: find a shown widget by its key, press
// it, press Escape on it, scroll it into view, list the dialogs over the window. Test-only code.

#include <QApplication>
#include <QPointer>
#include <QScrollArea>
#include <QTest>
#include <QWidget>

#include <cstdio>

namespace tarvello::app::wholeapp {

inline QWidget* visibleNamed(QWidget* root, const QString& name) {
    if (!root) return nullptr;
    for (QWidget* w : root->findChildren<QWidget*>(name))
        if (w->isVisible()) return w;
    return nullptr;
}

inline QList<QWidget*> visiblePrefixed(QWidget* root, const QString& prefix) {
    QList<QWidget*> out;
    for (QWidget* w : root->findChildren<QWidget*>())
        if (w->isVisible() && w->objectName().startsWith(prefix)) out << w;
    return out;
}

// A press and, if the press left the widget in place, its release (a press may close a page).
inline void click(QWidget* w) {
    QPointer<QWidget> alive(w);
    if (!w) return;
    // A disabled control takes no click: the step after it would time out with no word of why.
    if (!w->isEnabled()) {
        std::fprintf(stdout, "e2e click on a disabled control: %s\n", qPrintable(w->objectName()));
        std::fflush(stdout);
    }
    QTest::mousePress(w, Qt::LeftButton, {}, w->rect().center());
    if (alive) QTest::mouseRelease(w, Qt::LeftButton, {}, w->rect().center());
}

inline void pressEscape(QWidget* w) {
    QPointer<QWidget> alive(w);
    if (!w) return;
    QTest::keyPress(w, Qt::Key_Escape);
    if (alive) QTest::keyRelease(w, Qt::Key_Escape);
}

// Scrolls every scroll area that holds `w` so that it is in view.
inline void reveal(QWidget* w) {
    for (QWidget* p = w ? w->parentWidget() : nullptr; p; p = p->parentWidget())
        if (auto* scroll = qobject_cast<QScrollArea*>(p)) scroll->ensureWidgetVisible(w, 0, 40);
}

// The dialogs shown over the window `main`.
inline QList<QWidget*> openDialogsOver(const QWidget* main) {
    QList<QWidget*> out;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top != main && top->isVisible() && top->windowType() == Qt::Dialog) out << top;
    return out;
}

}  // namespace tarvello::app::wholeapp
