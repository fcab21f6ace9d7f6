#pragma once
// The texts of every TvText under a widget (TvText has no meta-object of its own, so
// findChildren cannot tell it from other widgets).
#include <QStringList>
#include <QWidget>

#include "widgets/tv_text.hpp"

namespace tarvello::app::testing_support {

inline QStringList textsUnder(const QWidget* root) {
    QStringList out;
    for (QWidget* w : root->findChildren<QWidget*>())
        if (auto* t = dynamic_cast<TvText*>(w)) out << t->config().text;
    return out;
}

inline TvText* textNamed(const QWidget* root, const QString& name) {
    return dynamic_cast<TvText*>(root->findChild<QWidget*>(name));
}

}  // namespace tarvello::app::testing_support
