#include "screens/home/exercise_player_scaffold.hpp"

#include "l10n/localization.hpp"
#include "screens/home/collapsible_right_rail.hpp"
#include "screens/home/desktop_header.hpp"

#include <QFrame>
#include <QHBoxLayout>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tarvello::app {

int exerciseSecondaryRailWidth(double w) {
    if (!std::isfinite(w)) return 320;
    return static_cast<int>(std::clamp(w * 5.0 / 12.0, 280.0, 360.0));
}

ExercisePlayerScaffold::ExercisePlayerScaffold(Config config, QWidget* parent)
    : QWidget(parent), config_(std::move(config)) {
    setObjectName(QStringLiteral("exercise-player-scaffold"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    header_ = new DesktopHeader({.eyebrow = config_.eyebrow,
                                 .title = config_.title,
                                 .actions = config_.actions,
                                 .back = config_.onBack},
                                this);
    column->addWidget(header_);

    auto* scroll = scroll_ = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("exercise-player-scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* body = new QWidget(scroll);
    body->setAutoFillBackground(false);
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(24, 16, 24, 24);
    row->setSpacing(20);
    if (config_.main) row->addWidget(config_.main, config_.secondary ? kMainShare : 1, Qt::AlignTop);
    if (config_.secondary) {
        rail_ = new CollapsibleRightRail({}, body);
        row->addWidget(rail_, 0, Qt::AlignTop);
    }
    scroll->setWidget(body);
    scroll->viewport()->setAutoFillBackground(false);
    column->addWidget(scroll, 1);
    fitRail(width());
}

void ExercisePlayerScaffold::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitRail(event->size().width());
}

void ExercisePlayerScaffold::fitRail(int width) {
    if (!rail_) return;
    const int railWidth = exerciseSecondaryRailWidth(width);
    if (railWidth == railWidth_) return;
    railWidth_ = railWidth;
    CollapsibleRightRail::Config c;
    auto secondary = config_.secondary;
    c.builder = [secondary](QWidget* parent, std::function<void()>) { return secondary(parent); };
    c.initiallyCollapsed = width < kWideBreakpoint;
    c.expandedWidth = railWidth;
    c.showCollapseButton = true;
    rail_->setConfig(std::move(c));
}

}  // namespace tarvello::app
