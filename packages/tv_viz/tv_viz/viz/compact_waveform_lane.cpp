#include "tv_viz/viz/compact_waveform_lane.hpp"

#include "tv_design_tokens/theme_scope.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tarvello::viz {

CompactWaveformLane::CompactWaveformLane(QString title, WaveformReviewConfig review, QWidget* trailing,
                                         QWidget* parent, app::Clock& clock)
    : QWidget(parent) {
    setObjectName(QStringLiteral("CompactWaveformLane"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    auto* head = new QHBoxLayout;
    title_ = new QLabel(title.toUpper());
    title_->setFont(tokens::tvThemeOf(parent).text.labelSmall.font());
    QPalette pal = title_->palette();
    pal.setColor(QPalette::WindowText, tokens::color(tokens::schemeOf(parent).onSurfaceVariant));
    title_->setPalette(pal);
    head->addWidget(title_);
    if (trailing) {
        head->addStretch(1);
        head->addWidget(trailing);
    }
    col->addLayout(head);
    review_ = new WaveformReview(std::move(review), this, clock);
    col->addWidget(review_);
}

QString CompactWaveformLane::titleText() const {
    return title_->text();
}

}  // namespace tarvello::viz
