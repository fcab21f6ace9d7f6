#pragma once

// Small pieces the three panels share: replacing a rebuilt row, deferring a rebuild out of
// the notifier that asked for it, and the compact drop-down of a settings row.

#include <QComboBox>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <utility>
#include <vector>

namespace tarvello::app::panel_parts {

inline QVBoxLayout* slotIn(QWidget* host) {
    auto* l = new QVBoxLayout(host);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    return l;
}

// Removes what the slot shows (later: the old row may still be in its own click handler).
inline void replace(QVBoxLayout* slot, QWidget* next) {
    while (QLayoutItem* item = slot->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    if (next) slot->addWidget(next);
}

// A rebuild asked for by a notifier runs once the notifier's setter has returned.
inline void later(QObject* owner, std::function<void()> fn) {
    QTimer::singleShot(0, owner, std::move(fn));
}

// A drop-down of (label, value) items selecting `value`; a learner's choice reports the value.
inline QComboBox* dropDown(const std::vector<std::pair<QString, QVariant>>& items, const QVariant& value,
                           std::function<void(const QVariant&)> onChosen, const QString& key, int maxWidth,
                           QWidget* parent = nullptr) {
    auto* box = new QComboBox(parent);
    box->setObjectName(key);
    box->setMaximumWidth(maxWidth);
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    int selected = -1;
    for (const auto& [label, v] : items) {
        box->addItem(label, v);
        if (selected < 0 && v == value) selected = box->count() - 1;
    }
    box->setCurrentIndex(selected);
    QObject::connect(box, &QComboBox::activated, box, [box, onChosen = std::move(onChosen)](int index) {
        if (index >= 0 && onChosen) onChosen(box->itemData(index));
    });
    return box;
}

}  // namespace tarvello::app::panel_parts
