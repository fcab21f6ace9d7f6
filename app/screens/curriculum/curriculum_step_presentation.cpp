/*
 * Turns a curriculum step into what the interface shows for it: label, icon, blurb, phoneme and
 * session-ring flags, and sitting number. Label, icon and blurb first look up the step's exercise
 * kind and use that kind's own presentation. Without one, label and icon fall back to the step's
 * kind, while the blurb stays empty. The functions keep no state, so they can be called in any
 * order. Icons are either shared ones or glyphs drawn here as vectors.
 */
#include "screens/curriculum/curriculum_step_presentation.hpp"

#include <QPainter>
#include <QPainterPath>

#include "l10n/app_localizations.hpp"
#include "widgets/exercises/exercise_catalog_section.hpp"

namespace tarvello::app {

namespace {

// Glyph coordinates live on a 24 by 24 grid that is scaled to the shorter side of the box and
// centred in it. A 48 by 30 box gives a scale of 1.25, so the glyph covers 30 by 30 and the 2-unit
// pen draws 2.5 wide.
void paintGlyph(QPainter& p, PathGlyph glyph, const QRectF& box, const QColor& color) {
    const double s = std::min(box.width(), box.height()) / 24.0;
    p.save();
    p.translate(box.center().x() - 12 * s, box.center().y() - 12 * s);
    p.scale(s, s);
    QPen pen(color, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    switch (glyph) {
        case PathGlyph::lock: {
            p.setBrush(color);
            p.setPen(Qt::NoPen);
            p.drawRoundedRect(QRectF(5, 10.5, 14, 10.5), 2, 2);
            // The brush must be cleared before the shackle, because drawPath would fill the open
            // path as if it were closed.
            p.setBrush(Qt::NoBrush);
            p.setPen(pen);
            QPainterPath shackle;
            shackle.moveTo(8, 10.5);
            shackle.lineTo(8, 7.5);
            // Starts at the left end and sweeps clockwise over the top to (16, 7.5); a positive
            // sweep would hang the arc downwards.
            shackle.arcTo(QRectF(8, 3.5, 8, 8), 180, -180);
            shackle.lineTo(16, 10.5);
            p.drawPath(shackle);
            break;
        }
        case PathGlyph::swap: {
            p.drawLine(QPointF(4, 8), QPointF(18, 8));
            p.drawLine(QPointF(14, 4), QPointF(18, 8));
            p.drawLine(QPointF(14, 12), QPointF(18, 8));
            p.drawLine(QPointF(20, 16), QPointF(6, 16));
            p.drawLine(QPointF(10, 12), QPointF(6, 16));
            p.drawLine(QPointF(10, 20), QPointF(6, 16));
            break;
        }
        case PathGlyph::school: {
            QPainterPath cap;
            cap.moveTo(2, 9);
            cap.lineTo(12, 4);
            cap.lineTo(22, 9);
            cap.lineTo(12, 14);
            cap.closeSubpath();
            p.setBrush(color);
            p.drawPath(cap);
            p.setBrush(Qt::NoBrush);
            p.drawLine(QPointF(6, 11.5), QPointF(6, 16.5));
            // drawArc counts in sixteenths of a degree, unlike arcTo above, and this positive
            // sweep runs through the bottom.
            p.drawArc(QRectF(6, 12, 12, 8), 180 * 16, 180 * 16);
            p.drawLine(QPointF(18, 11.5), QPointF(18, 16.5));
            p.drawLine(QPointF(21, 9.5), QPointF(21, 15));
            break;
        }
        case PathGlyph::fitness: {
            p.drawLine(QPointF(7, 12), QPointF(17, 12));
            p.setBrush(color);
            p.drawRoundedRect(QRectF(4, 7, 3, 10), 1, 1);
            p.drawRoundedRect(QRectF(17, 7, 3, 10), 1, 1);
            p.drawRoundedRect(QRectF(1.5, 9.5, 2, 5), 1, 1);
            p.drawRoundedRect(QRectF(20.5, 9.5, 2, 5), 1, 1);
            break;
        }
        case PathGlyph::map: {
            QPainterPath map;
            map.moveTo(3, 6);
            map.lineTo(9, 4);
            map.lineTo(15, 6);
            map.lineTo(21, 4);
            map.lineTo(21, 18);
            map.lineTo(15, 20);
            map.lineTo(9, 18);
            map.lineTo(3, 20);
            map.closeSubpath();
            p.drawPath(map);
            p.drawLine(QPointF(9, 4), QPointF(9, 18));
            p.drawLine(QPointF(15, 6), QPointF(15, 20));
            break;
        }
        case PathGlyph::chevronRight:
            p.drawLine(QPointF(9, 6), QPointF(15, 12));
            p.drawLine(QPointF(15, 12), QPointF(9, 18));
            break;
    }
    p.restore();
}

}  // namespace

void paintPathIcon(QPainter& painter, const PathIcon& icon, const QRectF& box, const QColor& color) {
    if (const auto* shared = std::get_if<TvIcon>(&icon.icon))
        paintIcon(painter, *shared, box, color);
    else
        paintGlyph(painter, std::get<PathGlyph>(icon.icon), box, color);
}

// Empty when the step carries no kind id; callers take that as the signal to fall back on the step
// itself.
std::optional<ExerciseKind> curriculumStepExerciseKind(const CurriculumStep& step) {
    if (!step.kindId) return std::nullopt;
    return exerciseKindById(*step.kindId);
}

QString curriculumStepLabel(const AppLocalizations& texts, const CurriculumStep& step) {
    if (const auto kind = curriculumStepExerciseKind(step)) return exerciseKindLabel(texts, *kind);
    return curriculumStepKindLabel(texts, step.kind);
}

PathIcon curriculumStepIcon(const CurriculumStep& step) {
    if (const auto kind = curriculumStepExerciseKind(step)) return kind->icon;
    switch (step.kind) {
        case CurriculumStepKind::sounds:
            return TvIcon::graphicEq;
        case CurriculumStepKind::minimalPairs:
            return PathGlyph::swap;
        case CurriculumStepKind::passage:
            return TvIcon::menuBook;
        case CurriculumStepKind::checkpoint:
            return TvIcon::flag;
    }
    // Reached only by a value outside the enumerators handled above.
    return TvIcon::graphicEq;
}

std::optional<QString> curriculumStepBlurb(const AppLocalizations& texts, const CurriculumStep& step) {
    if (const auto kind = curriculumStepExerciseKind(step)) return exerciseKindBlurb(texts, *kind);
    return std::nullopt;
}

// Target phonemes alone are not enough: a step without an exercise kind answers false.
bool curriculumStepShowsPhonemes(const CurriculumStep& step) {
    if (step.targetPhonemes.isEmpty()) return false;
    const auto kind = curriculumStepExerciseKind(step);
    return kind && kind->phonemeFocus;
}

bool curriculumStepShowsSessionRing(const CurriculumStep& step) {
    return step.sessions.size() >= 2 && step.state != CurriculumStepState::locked &&
           step.state != CurriculumStepState::completed;
}

// Completed steps count as reachable too, so only the locked state blocks one.
bool curriculumStepReachable(const CurriculumStep& step) {
    return step.state != CurriculumStepState::locked;
}

std::optional<SittingOf> curriculumStepSitting(const CurriculumStep& step) {
    const int total = static_cast<int>(step.sessions.size());
    if (total < 2) return std::nullopt;
    // The sitting is the one after those completed, held within the total: 1 of 3 done gives 2 of
    // 3, and 3 of 3 done stays at 3 rather than 4.
    return SittingOf{std::clamp(step.completedSessions + 1, 1, total), total};
}

}  // namespace tarvello::app
