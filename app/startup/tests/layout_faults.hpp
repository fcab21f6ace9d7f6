#pragma once

// What a learner would call cut, overlapping or scrolling sideways, read off the widgets of a
// running window: shared by the whole-app walks that judge screens at several widths. A painted
// control whose text the walk cannot read answers through its meta-object ("captionFits").
// Test-only code.

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QStackedLayout>
#include <QTextDocument>

#include "widgets/tv_text.hpp"

namespace tarvello::app::wholeapp {

// The name that says which widget a fault is about: its key, else its class under the nearest
// named ancestor, with the start of its text.
inline QString describe(const QWidget* w, const QString& text = {}) {
    QString name = w->objectName();
    if (name.isEmpty()) {
        name = QString::fromLatin1(w->metaObject()->className());
        for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget())
            if (!p->objectName().isEmpty()) {
                name = p->objectName() + QStringLiteral(" > ") + name;
                break;
            }
    }
    if (!text.isEmpty()) name += QStringLiteral(" \"") + text.left(40) + QLatin1Char('"');
    return name;
}

// The text a widget shows, where a test can read it.
inline QString shownText(const QWidget* w) {
    if (auto* t = dynamic_cast<const TvText*>(w)) return t->config().text;
    if (auto* l = qobject_cast<const QLabel*>(w)) {
        if (Qt::mightBeRichText(l->text())) {
            QTextDocument doc;
            doc.setHtml(l->text());
            return doc.toPlainText();
        }
        return l->text();
    }
    if (auto* b = qobject_cast<const QAbstractButton*>(w)) return b->text();
    return {};
}

// What makes `w` reach that far: down the tree, the child that reaches furthest right, as long
// as one reaches as far as its parent; each with its minimum width.
inline QString widestChain(const QWidget* w) {
    QStringList chain;
    for (const QWidget* at = w; at;) {
        const QWidget* next = nullptr;
        const int right = at->mapToGlobal(QPoint(at->width(), 0)).x();
        for (QObject* o : at->children()) {
            auto* c = qobject_cast<QWidget*>(o);
            if (!c || !c->isVisible() || c->isWindow()) continue;
            if (c->mapToGlobal(QPoint(c->width(), 0)).x() >= right - 1) next = c;
        }
        // None reaches that far itself: the one whose minimum width holds its parent widest.
        if (!next && chain.size() < 12) {
            int widest = 0;
            for (QObject* o : at->children()) {
                auto* c = qobject_cast<QWidget*>(o);
                if (!c || !c->isVisible() || c->isWindow()) continue;
                const int reach = c->x() + c->minimumSizeHint().width();
                if (reach > widest) widest = reach, next = c;
            }
        }
        if (!next) break;
        chain << describe(next, shownText(next)) +
                     QStringLiteral(" (min %1)").arg(next->minimumSizeHint().width());
        at = next;
    }
    return chain.isEmpty() ? QString() : QStringLiteral(" via ") + chain.join(QStringLiteral(" > "));
}

// A box that only scrolls sideways (its vertical bar switched off): the shelves, chip rows and tab
// strips that scroll sideways by design, with their bar or without. What it holds may reach past
// its edge; it may not. A box with both bars off and nothing beyond its sides (a card that fits)
// scrolls no way, and what it holds is judged.
inline bool sidewaysStrip(const QWidget* w) {
    auto* area = qobject_cast<const QAbstractScrollArea*>(w);
    return area && area->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff &&
           (area->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff ||
            area->horizontalScrollBar()->maximum() > 0);
}

inline bool insideSidewaysStrip(const QWidget* w) {
    for (const QWidget* p = w->parentWidget(); p && !p->isWindow(); p = p->parentWidget())
        if (sidewaysStrip(p)) return true;
    return false;
}

inline bool managedBy(const QLayout* layout, const QWidget* w) {
    if (!layout || qobject_cast<const QStackedLayout*>(layout)) return false;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->widget() == w) return true;
        if (item->layout() && managedBy(item->layout(), w)) return true;
    }
    return false;
}

// What a learner would call cut, overlapping or scrolling sideways in the window `main` and the
// dialogs over it.
inline QStringList layoutFaults(QWidget* main) {
    QStringList faults;
    const QRect window(main->mapToGlobal(QPoint(0, 0)), main->size());
    QList<QWidget*> roots{main};
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top != main && top->isVisible() && top->windowType() == Qt::Dialog) roots << top;
    for (QWidget* root : roots) {
        QSet<const QWidget*> reported;
        const auto report = [&](const QWidget* w, const QString& what) {
            reported.insert(w);
            faults << what + QStringLiteral(": ") + describe(w, shownText(w));
        };
        const auto underReported = [&](const QWidget* w) {
            for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget())
                if (reported.contains(p)) return true;
            return false;
        };
        for (QWidget* w : root->findChildren<QWidget*>()) {
            if (!w->isVisible() || w->window() != root || w->width() <= 0 || w->height() <= 0) continue;
            if (underReported(w) || insideSidewaysStrip(w)) continue;
            // A painted layer the pointer passes through (a halo, a glow) bleeds past its box by design;
            // a wrapped text lets the pointer through too, and still must paint every line it needs.
            const auto* painted = dynamic_cast<const TvText*>(w);
            if (w->testAttribute(Qt::WA_TransparentForMouseEvents) && w->children().isEmpty() &&
                !(painted && painted->config().wrap))
                continue;
            const QRect r(w->mapToGlobal(QPoint(0, 0)), w->size());
            // Out of sight inside a box that scrolls or clips it: not drawn, nothing to judge.
            QRect seen = r;
            for (const QWidget* p = w->parentWidget(); p && !p->isWindow(); p = p->parentWidget())
                seen &= QRect(p->mapToGlobal(QPoint(0, 0)), p->size());
            if (seen.isEmpty()) continue;
            if (r.right() > window.right() + 1) {
                report(
                    w,
                    QStringLiteral("past the window's right edge by %1 px").arg(r.right() - window.right()) +
                        widestChain(w));
                continue;
            }
            if (const QWidget* p = w->parentWidget(); p && !p->isWindow()) {
                const QRect pr(p->mapToGlobal(QPoint(0, 0)), p->size());
                if (r.right() > pr.right() + 1 &&
                    !qobject_cast<const QAbstractScrollArea*>(p->parentWidget())) {
                    report(w, QStringLiteral("cut at the right by %1 px").arg(r.right() - pr.right()) +
                                  widestChain(w));
                    continue;
                }
                // Two widgets of one layout over each other.
                if (managedBy(p->layout(), w)) {
                    for (QObject* o : p->children()) {
                        auto* s = qobject_cast<QWidget*>(o);
                        if (!s || s == w || !s->isVisible() || s->isWindow() || !managedBy(p->layout(), s))
                            continue;
                        if (p->children().indexOf(s) > p->children().indexOf(w)) {
                            const QRect both = w->geometry() & s->geometry();
                            if (both.width() > 1 && both.height() > 1)
                                faults << QStringLiteral("overlaps %1: ").arg(describe(s, shownText(s))) +
                                              describe(w, shownText(w));
                        }
                    }
                }
            }
            if (auto* bar = qobject_cast<QScrollBar*>(w)) {
                if (bar->orientation() == Qt::Horizontal && bar->maximum() > bar->minimum()) {
                    // What holds the content wider than its area, so the fault names its cause.
                    const QWidget* area = bar->parentWidget();
                    while (area && !qobject_cast<const QAbstractScrollArea*>(area))
                        area = area->parentWidget();
                    const auto* scroll = qobject_cast<const QAbstractScrollArea*>(area);
                    report(w, QStringLiteral("horizontal scroll bar") +
                                  (scroll ? widestChain(scroll->viewport()) : QString()));
                }
                continue;
            }
            if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) {
                if (!sidewaysStrip(w) && area->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff &&
                    area->horizontalScrollBar()->maximum() > 0 && !qobject_cast<QPlainTextEdit*>(w))
                    report(w, QStringLiteral("content cut where it cannot scroll sideways") +
                                  widestChain(static_cast<QAbstractScrollArea*>(w)->viewport()));
            }
            if (auto* field = qobject_cast<QLineEdit*>(w); field && field->width() < 80) {
                report(w, QStringLiteral("input field squeezed to %1 px").arg(field->width()));
                continue;
            }
            // A navigation entry paints its caption on one line and cuts it with an ellipsis.
            if (w->metaObject()->indexOfMethod("captionFits()") >= 0) {
                bool shown = false, fits = true;
                QMetaObject::invokeMethod(w, "captionShown", Qt::DirectConnection, Q_RETURN_ARG(bool, shown));
                QMetaObject::invokeMethod(w, "captionFits", Qt::DirectConnection, Q_RETURN_ARG(bool, fits));
                QString caption;
                QMetaObject::invokeMethod(w, "caption", Qt::DirectConnection, Q_RETURN_ARG(QString, caption));
                if (shown && !fits) faults << QStringLiteral("caption cut short: ") + describe(w, caption);
                continue;
            }
            // Texts: cut short unless they wrap or elide by design.
            if (auto* t = dynamic_cast<TvText*>(w)) {
                const TvText::Config& c = t->config();
                if (c.text.isEmpty() || c.elide) continue;
                if (c.wrap) {
                    if (c.maxLines == 0 && t->heightForWidth(t->width()) > t->height() + 1)
                        report(w, QStringLiteral("wrapped text cut at the bottom"));
                } else if (t->sizeHint().width() > t->width() + 1) {
                    report(w, QStringLiteral("text cut short"));
                }
                continue;
            }
            if (auto* l = qobject_cast<QLabel*>(w)) {
                if (l->text().isEmpty()) continue;
                if (l->wordWrap()) {
                    if (l->heightForWidth(l->width()) > l->height() + 1)
                        report(w, QStringLiteral("wrapped label cut at the bottom"));
                } else if (l->sizeHint().width() > l->width() + 1) {
                    report(w, QStringLiteral("label cut short"));
                }
                continue;
            }
            // A button may be narrower than it would like only where its size policy lets it shrink
            // (and it then elides by design); never narrower than its minimum.
            if (auto* b = qobject_cast<QAbstractButton*>(w); b && !b->text().isEmpty()) {
                const bool shrinks = b->sizePolicy().horizontalPolicy() & QSizePolicy::ShrinkFlag;
                if (b->width() + 1 < b->minimumSizeHint().width() ||
                    (!shrinks && b->width() + 1 < b->sizeHint().width()))
                    report(w, QStringLiteral("button label cut short"));
            }
        }
    }
    return faults;
}

}  // namespace tarvello::app::wholeapp
