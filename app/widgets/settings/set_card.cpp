#include "widgets/settings/set_card.hpp"

#include "widgets/window_size_class.hpp"

#include <QAbstractButton>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QVBoxLayout>

#include <cmath>

namespace tarvello::app {

SetCard::SetCard(Config config, const std::vector<QWidget*>& children, QWidget* parent)
    : QWidget(parent), config_(std::move(config)) {
    setObjectName(config_.key);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* column = new QWidget;
    auto* col = new QVBoxLayout(column);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    const auto& text = tokens::tvTheme().text;
    auto* title = new TvText({.text = config_.title,
                              .style = text.labelSmall,
                              .color = onSurfaceVariant(),
                              .elide = true,
                              .upperCase = true},
                             column);
    title->setObjectName(QStringLiteral("set-card-title"));
    col->addWidget(title);
    if (config_.subtitle) {
        col->addSpacing(2);
        auto* sub = new TvText(
            {.text = *config_.subtitle, .style = text.bodySmall, .color = onSurfaceVariant(), .wrap = true},
            column);
        sub->setObjectName(QStringLiteral("set-card-subtitle"));
        col->addWidget(sub);
    }
    col->addSpacing(8);
    for (QWidget* child : children) col->addWidget(child);
    card_ = new TvCard({.padding = {20, 20, 20, 20}, .borderRadius = 16.0, .plain = true}, column, this);
    outer->addWidget(card_);
    watcher_ = new WindowWidthWatcher(this, [this] { applyMetrics(); });
    applyMetrics();
}

int SetCard::padding() const {
    return isCompactWindow(this) ? 16 : 20;
}

void SetCard::applyMetrics() {
    auto c = card_->config();
    const int pad = padding();
    if (c.padding == QMargins(pad, pad, pad, pad)) return;
    c.padding = QMargins(pad, pad, pad, pad);
    card_->setConfig(std::move(c));
}

SetRow::SetRow(Config config, QWidget* control, QWidget* parent)
    : QWidget(parent), config_(std::move(config)), control_(control) {
    setObjectName(config_.key);
    labelBlock_ = new QWidget(this);
    labelBlock_->setObjectName(QStringLiteral("set-row-label-block"));
    auto* col = new QVBoxLayout(labelBlock_);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    const auto& text = tokens::tvTheme().text;
    auto* label = new TvText(
        {.text = config_.label, .style = text.bodyMedium, .color = onSurface(), .wrap = true}, labelBlock_);
    label->setObjectName(QStringLiteral("set-row-label"));
    col->addWidget(label);
    if (config_.hint) {
        col->addSpacing(2);
        const bool flagged = config_.hintColor.has_value();
        hint_ = new TvText({.text = *config_.hint,
                            .style = tokens::tvMonoStyle().withSize(11).withWeight(flagged ? 600 : 400),
                            .color = flagged ? fixedColor(*config_.hintColor) : onSurfaceVariant(),
                            .wrap = true},
                           labelBlock_);
        hint_->setObjectName(QStringLiteral("set-row-hint"));
        col->addWidget(hint_);
    }
    control_->setParent(this);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    watcher_ = new WindowWidthWatcher(this, [this] {
        updateGeometry();
        resizeEvent(nullptr);
    });
}

int SetRow::verticalPadding() const {
    return isCompactWindow(this) ? 8 : 12;
}

namespace {

int heightAt(const QWidget* w, int width) {
    if (w->hasHeightForWidth()) return w->heightForWidth(width);
    if (w->layout() && w->layout()->hasHeightForWidth()) return w->layout()->totalHeightForWidth(width);
    return w->sizeHint().height();
}

}  // namespace

SetRow::Placement SetRow::place(int width) const {
    const int pad = verticalPadding();
    const QSize controlHint = control_->sizeHint();
    if (width >= kSideBySideWidth) {
        // A control of a fixed width keeps it (and its place at the right end) whatever its hint says;
        // one that may not grow past a width is measured at that width, the one it gets.
        const int wanted =
            std::min(std::max(controlHint.width(), control_->minimumWidth()), control_->maximumWidth());
        const int controlW = std::min(wanted, static_cast<int>(std::floor(width * 0.6)));
        const int labelW = std::max(0, width - 16 - controlW);
        const int labelH = heightAt(labelBlock_, labelW);
        const int controlH = heightAt(control_, controlW);
        const int inner = std::max(labelH, controlH);
        return {QRect(0, pad + (inner - labelH) / 2, labelW, labelH),
                QRect(width - controlW, pad + (inner - controlH) / 2, controlW, controlH), inner + 2 * pad};
    }
    const int gap = isCompactWindow(this) ? 4 : 8;
    const int labelH = heightAt(labelBlock_, width);
    const int controlH = heightAt(control_, width);
    return {QRect(0, pad, width, labelH), QRect(0, pad + labelH + gap, width, controlH),
            pad + labelH + gap + controlH + pad};
}

int SetRow::heightForWidth(int width) const {
    return place(width).height;
}

QSize SetRow::sizeHint() const {
    const int w =
        std::max(kSideBySideWidth, labelBlock_->sizeHint().width() + 16 + control_->sizeHint().width());
    return {w, heightForWidth(w)};
}

QSize SetRow::minimumSizeHint() const {
    return {0, heightForWidth(kSideBySideWidth)};
}

bool SetRow::event(QEvent* event) {
    if (event->type() == QEvent::LayoutRequest) {
        nameControls();
        updateGeometry();
        resizeEvent(nullptr);
        return true;
    }
    if (event->type() == QEvent::Show) nameControls();
    return QWidget::event(event);
}

void SetRow::nameControls() {
    // A switch, a choice box or a field the row holds without a name of its own is what the row's
    // label names: a screen reader says the label, and the hint after it. Controls the row's
    // owner builds again later are named when they arrive.
    QList<QWidget*> controls = control_->findChildren<QWidget*>();
    controls.prepend(control_);
    for (QWidget* w : controls) {
        auto* button = qobject_cast<QAbstractButton*>(w);
        const bool spoken = (button && button->text().trimmed().isEmpty()) || qobject_cast<QComboBox*>(w) ||
                            qobject_cast<QLineEdit*>(w);
        if (!spoken || !w->accessibleName().trimmed().isEmpty()) continue;
        if (qobject_cast<QComboBox*>(w->parentWidget())) continue;  // the box's own editor
        w->setAccessibleName(config_.label);
        if (config_.hint && w->accessibleDescription().isEmpty()) w->setAccessibleDescription(*config_.hint);
    }
}

void SetRow::resizeEvent(QResizeEvent*) {
    const Placement p = place(width());
    labelBlock_->setGeometry(p.label);
    control_->setGeometry(p.control);
}

}  // namespace tarvello::app
