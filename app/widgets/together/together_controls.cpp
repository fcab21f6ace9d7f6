#include "widgets/together/together_controls.hpp"

#include "widgets/tv_text.hpp"

#include <QAbstractButton>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace tarvello::app {

namespace {

constexpr int kPad = 4;

tokens::TvTextStyle labelStyle() {
    return {tokens::kFamilyInter, 13, 700, 0, 1.2, {}};
}

class SegmentTab final : public QAbstractButton {
  public:
    SegmentTab(const QString& label, std::function<bool()> selected, QWidget* parent)
        : QAbstractButton(parent), selected_(std::move(selected)) {
        setText(label);
        setAccessibleName(label);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const auto& scheme = tokens::schemeOf(this);
        p.setPen(QColor::fromRgba(selected_() ? scheme.surface : scheme.onSurfaceVariant));
        const QFont font = labelStyle().font();
        p.setFont(font);
        p.drawText(rect(), Qt::AlignCenter, TvText::elidedAtWord(QFontMetrics(font), text(), width() - 8));
    }

  private:
    std::function<bool()> selected_;
};

}  // namespace

TogetherSegmentControl::TogetherSegmentControl(Config config, QWidget* parent)
    : QWidget(parent), config_(std::move(config)), slide_(new QVariantAnimation(this)) {
    slide_->setDuration(160);
    slide_->setEasingCurve(QEasingCurve::OutCubic);
    connect(slide_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        shownAt_ = v.toDouble();
        update();
    });
    shownAt_ = config_.selected;
    for (int i = 0; i < config_.segments.size(); ++i) {
        auto* tab = new SegmentTab(
            config_.segments[i].label, [this, i] { return config_.selected == i; }, this);
        tab->setObjectName(QStringLiteral("together-segment-") + config_.segments[i].name);
        tab->setFont(labelStyle().font());
        connect(tab, &QAbstractButton::clicked, this, [this, i] {
            if (config_.onChanged) config_.onChanged(i);
        });
        tabs_.append(tab);
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(sizeHint().height());
}

QSize TogetherSegmentControl::sizeHint() const {
    const int line = QFontMetrics(labelStyle().font()).height();
    return {240, line + 16 + 2 * kPad};
}

void TogetherSegmentControl::setSelected(int index) {
    if (index == config_.selected) return;
    slide_->stop();
    slide_->setStartValue(shownAt_);
    slide_->setEndValue(double(index));
    config_.selected = index;
    slide_->start();
    for (QWidget* t : tabs_) t->update();
}

QRectF TogetherSegmentControl::tabRect(double index) const {
    const int n = std::max<int>(1, static_cast<int>(tabs_.size()));
    const double w = (width() - 2.0 * kPad) / n;
    return {kPad + index * w, double(kPad), w, height() - 2.0 * kPad};
}

void TogetherSegmentControl::resizeEvent(QResizeEvent*) {
    for (int i = 0; i < tabs_.size(); ++i) tabs_[i]->setGeometry(tabRect(i).toRect());
}

void TogetherSegmentControl::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto& scheme = tokens::schemeOf(this);
    const QRectF outer = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(QColor::fromRgba(scheme.outlineVariant), 1));
    p.setBrush(QColor::fromRgba(scheme.surfaceContainer));
    p.drawRoundedRect(outer, outer.height() / 2, outer.height() / 2);
    if (tabs_.isEmpty()) return;
    const QRectF pill = tabRect(shownAt_);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(scheme.onSurface));
    p.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
}

TogetherEmptyState::TogetherEmptyState(Config config, QWidget* parent) : QWidget(parent) {
    setObjectName(config.key);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 24, 0, 24);
    column->setSpacing(0);
    const SocialIcon which = config.icon;
    struct IconBox final : QWidget {
        SocialIcon icon;
        IconBox(SocialIcon i, QWidget* parent) : QWidget(parent), icon(i) { setFixedSize(32, 32); }
        void paintEvent(QPaintEvent*) override {
            QPainter p(this);
            paintSocialIcon(p, icon, rect(), QColor::fromRgba(tokens::schemeOf(this).onSurfaceVariant));
        }
    };
    column->addWidget(new IconBox(which, this), 0, Qt::AlignHCenter);
    column->addSpacing(12);
    title_ = new TvText({.text = config.title,
                         .style = {tokens::kFamilyInter, 16, 600},
                         .wrap = true,
                         .alignment = Qt::AlignHCenter | Qt::AlignTop},
                        this);
    column->addWidget(title_);
    column->addSpacing(8);
    body_ = new TvText({.text = config.body,
                        .style = {tokens::kFamilyInter, 13, 400},
                        .color = onSurfaceVariant(),
                        .wrap = true,
                        .alignment = Qt::AlignHCenter | Qt::AlignTop},
                       this);
    column->addWidget(body_);
}

TogetherStatusPill::TogetherStatusPill(QString label, TogetherPillTone tone, QWidget* parent)
    : QWidget(parent), label_(std::move(label)), tone_(tone) {
    setAccessibleName(label_);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QColor TogetherStatusPill::toneColor() const {
    const auto& scheme = tokens::schemeOf(this);
    switch (tone_) {
        case TogetherPillTone::neutral:
            return QColor::fromRgba(scheme.onSurface);
        case TogetherPillTone::positive:
            return QColor::fromRgba(scheme.primary);
        case TogetherPillTone::muted:
            break;
    }
    return QColor::fromRgba(scheme.onSurfaceVariant);
}

QSize TogetherStatusPill::sizeHint() const {
    const QFontMetrics m(tokens::TvTextStyle{tokens::kFamilyInter, 13, 600}.font());
    return {m.horizontalAdvance(label_) + 24, m.height() + 8};
}

void TogetherStatusPill::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor color = toneColor();
    QColor fill = color;
    fill.setAlphaF(0.1);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    p.setPen(color);
    p.setFont(tokens::TvTextStyle{tokens::kFamilyInter, 13, 600}.font());
    p.drawText(rect(), Qt::AlignCenter, label_);
}

}  // namespace tarvello::app
