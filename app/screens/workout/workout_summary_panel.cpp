#include "screens/workout/workout_summary_panel.hpp"

#include <QAccessible>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

#include "l10n/app_localizations.hpp"
#include "l10n/localization.hpp"
#include "screens/home_cards/home_card_atoms.hpp"
#include "screens/home_cards/workout_copy.hpp"
#include "services/curriculum/curriculum_path.hpp"
#include "widgets/flow_layout.hpp"
#include "widgets/tv_button.hpp"
#include "widgets/tv_card.hpp"
#include "widgets/tv_text.hpp"

namespace tarvello::app {

namespace {

// A step id names its unit up to its last "-s"; an id without one names none.
std::optional<QString> unitOfStep(const QString& stepId) {
    const qsizetype cut = stepId.lastIndexOf(QStringLiteral("-s"));
    if (cut < 0) return std::nullopt;
    return stepId.left(cut);
}

}  // namespace

QString workoutConfidenceSummary(const AppLocalizations& texts, bool anyHigh, bool anyWeak, bool anyGood) {
    if (anyGood && anyWeak) return texts.workoutSummaryConfidenceMixed();
    if (anyGood)
        return anyHigh ? texts.workoutSummaryConfidenceHigh() : texts.workoutSummaryConfidenceUsable();
    if (anyWeak) return texts.workoutSummaryConfidenceLow();
    return texts.workoutSummaryConfidenceUnavailable();
}

QString skillStabilityStateLabel(const AppLocalizations& texts, SkillStabilityState state) {
    switch (state) {
        case SkillStabilityState::unobserved:
        case SkillStabilityState::introduced:
            return texts.skillStateIntroduced();
        case SkillStabilityState::forming:
            return texts.skillStateForming();
        case SkillStabilityState::reliable:
            return texts.skillStateReliable();
        case SkillStabilityState::stable:
            return texts.skillStateStable();
    }
    return texts.skillStateIntroduced();
}

WorkoutSummaryFacts workoutSummaryFacts(const AppLocalizations& texts,
                                        const QList<WorkoutBlockOutcome>& outcomes) {
    WorkoutSummaryFacts f;
    int seconds = 0;
    int blocks = 0;
    for (const WorkoutBlockOutcome& o : outcomes) {
        seconds += o.seconds;
        if (o.seconds > 0) ++blocks;
    }
    f.activity = texts.workoutSummaryActivityValue(static_cast<int>(std::lround(seconds / 60.0)), blocks);

    f.path = texts.workoutSummaryPathNoChange();
    for (const WorkoutBlockOutcome& o : outcomes) {
        if (!o.pathStepCompleted || !o.block.curriculumStepId) continue;
        if (const auto unit = unitOfStep(*o.block.curriculumStepId))
            f.path = texts.workoutSummaryPathStepDone(curriculumUnitTitle(texts, *unit));
    }

    QStringList skillLines;
    bool evidence = false;
    for (const WorkoutBlockOutcome& o : outcomes) {
        for (const SkillChange& c : o.skillChanges) {
            if (!c.unitId) continue;
            const QString unit = curriculumUnitTitle(texts, *c.unitId);
            if (c.recovered)
                skillLines << texts.workoutSummarySkillRecovered(unit);
            else if (c.promoted)
                skillLines << texts.workoutSummarySkillPromoted(unit,
                                                                skillStabilityStateLabel(texts, c.state));
        }
        const bool trusted =
            o.confidence == MeasurementConfidence::usable || o.confidence == MeasurementConfidence::high;
        if (trusted && o.block.targetSkillId) evidence = true;
    }
    if (!skillLines.isEmpty())
        f.skill = skillLines.join(QLatin1Char('\n'));
    else
        f.skill = evidence ? texts.workoutSummarySkillEvidence() : texts.workoutSummarySkillNone();

    int scored = 0;
    int sum = 0;
    bool high = false, good = false, weak = false;
    for (const WorkoutBlockOutcome& o : outcomes) {
        if (o.averageScore) {
            sum += *o.averageScore;
            ++scored;
        }
        if (!o.confidence) continue;
        high = high || *o.confidence == MeasurementConfidence::high;
        good = good || *o.confidence == MeasurementConfidence::high ||
               *o.confidence == MeasurementConfidence::usable;
        weak = weak || *o.confidence == MeasurementConfidence::low ||
               *o.confidence == MeasurementConfidence::unavailable;
    }
    f.form = scored > 0 ? texts.workoutSummaryFormValue(sum / scored) : texts.workoutSummaryFormNone();
    f.signal = workoutConfidenceSummary(texts, high, weak, good);
    return f;
}

QString workoutMotivationText(const AppLocalizations& texts, const MotivationMessage& message) {
    const QVariant unit = message.facts.value(QStringLiteral("unit_id"));
    const QString title =
        unit.typeId() == QMetaType::QString ? curriculumUnitTitle(texts, unit.toString()) : QString();
    return motivationMessageText(texts, message, title);
}

QList<MotivationAction> workoutSummaryActions(const WorkoutFinishResult& result) {
    QList<MotivationAction> out{MotivationAction::done};
    if (!result.message || !result.message->intent) return out;
    const MotivationIntent& intent = *result.message->intent;
    if (intent.primary != MotivationAction::done) out << intent.primary;
    if (intent.secondary && *intent.secondary != MotivationAction::done &&
        *intent.secondary != intent.primary)
        out << *intent.secondary;
    return out;
}

MascotMood workoutMessageMood(MotivationTone tone) {
    switch (static_cast<int>(tone)) {
        case 0:
            return MascotMood::happy;
        case 1:
            return MascotMood::cheer;
        default:
            return MascotMood::gentle;
    }
}

// ---- the panel

namespace {

QWidget* factRow(TvIcon icon, const QString& label, const QString& value, bool last, const char* key,
                 QWidget* parent) {
    const auto& text = tokens::tvTheme().text;
    auto* row = new QWidget(parent);
    row->setObjectName(QString::fromLatin1(key));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, last ? 0 : 12);
    line->setSpacing(10);
    line->addWidget(new HomeIcon(icon, onSurfaceVariant(), 18, row), 0, Qt::AlignTop);
    auto* name = new TvText(
        {.text = label, .style = text.labelLarge.withWeight(700), .color = onSurfaceVariant()}, row);
    name->setFixedWidth(110);
    line->addWidget(name, 0, Qt::AlignTop);
    auto* shown = new TvText({.text = value, .style = text.bodyMedium, .wrap = true}, row);
    shown->setObjectName(QString::fromLatin1(key) + QStringLiteral("-value"));
    line->addWidget(shown, 1);
    return row;
}

QString actionKey(int index) {
    if (index == 0) return QStringLiteral("workout-summary-done");
    return index == 1 ? QStringLiteral("workout-summary-primary")
                      : QStringLiteral("workout-summary-secondary");
}

}  // namespace

WorkoutSummaryPanel::WorkoutSummaryPanel(Config config, QWidget* parent)
    : QWidget(parent), config_(std::move(config)) {
    setObjectName(QStringLiteral("workout-summary"));
    const AppLocalizations& texts = AppLocalizations::of(parent ? parent : this);
    const auto& text = tokens::tvTheme().text;
    facts_ = workoutSummaryFacts(texts, config_.outcomes);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    auto* title = new TvText(
        {.text = texts.workoutSummaryTitle(), .style = text.headlineSmall.withWeight(800), .wrap = true},
        this);
    title->setObjectName(QStringLiteral("workout-summary-title"));
    column->addWidget(title);

    auto* rows = new QWidget(this);
    auto* rowColumn = new QVBoxLayout(rows);
    rowColumn->setContentsMargins(0, 0, 0, 0);
    rowColumn->setSpacing(0);
    rowColumn->addWidget(factRow(TvIcon::today, texts.workoutSummaryActivityLabel(), facts_.activity, false,
                                 "workout-summary-activity", rows));
    rowColumn->addWidget(factRow(TvIcon::route, texts.workoutSummaryPathLabel(), facts_.path, false,
                                 "workout-summary-path", rows));
    rowColumn->addWidget(factRow(TvIcon::autoAwesome, texts.workoutSummarySkillLabel(), facts_.skill, false,
                                 "workout-summary-skill", rows));
    rowColumn->addWidget(factRow(TvIcon::shield, texts.workoutSummaryFormLabel(), facts_.form, false,
                                 "workout-summary-form", rows));
    rowColumn->addWidget(factRow(TvIcon::graphicEq, texts.workoutSummaryConfidenceLabel(), facts_.signal,
                                 true, "workout-summary-signal", rows));
    column->addWidget(
        new TvCard({.padding = {20, 18, 20, 18}, .borderRadius = 16, .plain = true}, rows, this));

    if (config_.result.message && config_.result.message->intent) {
        auto* says = new MascotSays({.mood = workoutMessageMood(config_.result.message->intent->tone),
                                     .message = workoutMotivationText(texts, *config_.result.message),
                                     .size = 72,
                                     .style = text.bodyMedium.withWeight(700),
                                     .character = config_.mascot},
                                    this);
        says->setObjectName(QStringLiteral("workout-summary-message"));
        column->addWidget(says);
    }

    auto* buttons = new QWidget(this);
    auto* flow = new FlowLayout(buttons, 12, 8, false);
    const QList<MotivationAction> actions = workoutSummaryActions(config_.result);
    for (int i = 0; i < actions.size(); ++i) {
        const MotivationAction action = actions[i];
        auto* button =
            new TvButton({.onPressed =
                              [this, action] {
                                  if (config_.onAction) config_.onAction(action);
                              },
                          .label = i == 0 ? texts.workoutActionDone() : motivationActionLabel(texts, action),
                          .kind = i == 0 ? TvButtonKind::primary : TvButtonKind::ghost,
                          .size = TvButtonSize::md,
                          .key = actionKey(i)},
                         buttons);
        flow->addWidget(button);
    }
    column->addWidget(buttons);
}

// ---- the encore row

WorkoutEncoreRow::WorkoutEncoreRow(EncoreGroup group, bool enabled, std::function<void()> onTap,
                                   QWidget* parent)
    : QWidget(parent), group_(std::move(group)), enabled_(enabled), onTap_(std::move(onTap)) {
    setObjectName(QStringLiteral("workout-encore-") + group_.block.exerciseKindId.value_or(QString()));
    const AppLocalizations& texts = AppLocalizations::of(parent ? parent : this);
    const auto& text = tokens::tvTheme().text;
    const QString label = workoutBlockDisplayLabel(texts, group_.block);
    setAccessibleName(label);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(enabled_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(14, 12, 14, 12);
    line->setSpacing(10);
    line->addWidget(new HomeIcon(workoutBlockIcon(group_.block), fixedColor(kDeepGreen), 18, this));
    auto* name = new TvText({.text = label, .style = text.bodyMedium.withWeight(700), .elide = true}, this);
    name->setObjectName(QStringLiteral("workout-encore-label"));
    line->addWidget(name, 1);
    if (group_.count > 1) {
        auto* badge =
            new HomePill({.text = badgeText(), .textColor = kDeepGreen, .fillColor = 0xFFD8FBE8}, this);
        badge->setObjectName(QStringLiteral("workout-encore-badge"));
        line->addWidget(badge);
    }
    minutes_ =
        new TvText({.text = minutesText(), .style = text.labelLarge, .color = onSurfaceVariant()}, this);
    minutes_->setObjectName(QStringLiteral("workout-encore-minutes"));
    line->addWidget(minutes_);
    auto* chevron = new TvText(
        {.text = QStringLiteral("›"), .style = text.titleMedium, .color = onSurfaceVariant()}, this);
    line->addWidget(chevron);
}

QString WorkoutEncoreRow::badgeText() const {
    return group_.count > 1 ? QStringLiteral("×%1").arg(group_.count) : QString();
}

QString WorkoutEncoreRow::minutesText() const {
    return AppLocalizations::of(this).workoutHeroMinutes(group_.count * group_.block.estimatedMinutes);
}

void WorkoutEncoreRow::setEnabledRow(bool enabled) {
    enabled_ = enabled;
    setCursor(enabled_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

void WorkoutEncoreRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 12, 12);
    QColor fill = QColor::fromRgba(tokens::tvThemeOf(this).scheme.surfaceContainerHighest);
    if (!enabled_) fill.setAlphaF(0.5);
    p.fillPath(path, fill);
}

void WorkoutEncoreRow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && enabled_ &&
        onTap_)
        onTap_();
}

void WorkoutEncoreRow::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Space) && enabled_ && onTap_) {
        onTap_();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace tarvello::app
