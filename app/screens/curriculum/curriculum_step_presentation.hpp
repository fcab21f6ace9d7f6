#pragma once
// How one curriculum step presents itself wherever it is drawn (the path view, its bubble, the
// dashboard's continue card): its exercise kind, label, icon, blurb, whether it shows its target
// phonemes and whether its node carries a session ring; and the few glyphs of the curriculum
// views that the shared icon set lacks.

#include <QColor>
#include <QRectF>
#include <QString>
#include <optional>
#include <variant>

#include "services/curriculum/curriculum_path.hpp"
#include "services/exercises/exercise_kind.hpp"
#include "widgets/tv_icons.hpp"

class QPainter;

namespace tarvello::app {

class AppLocalizations;

enum class PathGlyph { lock, swap, school, fitness, map, chevronRight };

// A shared icon or one of the curriculum's own glyphs.
struct PathIcon {
    std::variant<TvIcon, PathGlyph> icon;
    PathIcon(TvIcon i) : icon(i) {}     // NOLINT(google-explicit-constructor)
    PathIcon(PathGlyph g) : icon(g) {}  // NOLINT(google-explicit-constructor)
    bool operator==(const PathIcon&) const = default;
};

void paintPathIcon(QPainter& painter, const PathIcon& icon, const QRectF& box, const QColor& color);

// The exercise kind of the step's kind id; none without an id or for an unknown one.
std::optional<ExerciseKind> curriculumStepExerciseKind(const CurriculumStep& step);
// The exercise kind's plain label, else the step kind's label.
QString curriculumStepLabel(const AppLocalizations& texts, const CurriculumStep& step);
// The exercise kind's icon, else one by step kind.
PathIcon curriculumStepIcon(const CurriculumStep& step);
// The exercise kind's one-line description; none without an exercise kind.
std::optional<QString> curriculumStepBlurb(const AppLocalizations& texts, const CurriculumStep& step);
// Only for a step with target phonemes whose exercise kind shows its targets.
bool curriculumStepShowsPhonemes(const CurriculumStep& step);
// Two or more planned sessions on a step that is neither locked nor completed.
bool curriculumStepShowsSessionRing(const CurriculumStep& step);
bool curriculumStepReachable(const CurriculumStep& step);

// "Sitting k of n" for a step of two or more sessions: k = completed + 1 kept within 1 … n.
struct SittingOf {
    int current = 0;
    int total = 0;
    bool operator==(const SittingOf&) const = default;
};
std::optional<SittingOf> curriculumStepSitting(const CurriculumStep& step);

// The colours of the path's states and accents.
namespace pathcolors {
inline constexpr QRgb mint = 0xFF16D488;
inline constexpr QRgb deepGreen = 0xFF0E8A5A;
inline constexpr QRgb mintWash = 0xFFD8FBE8;
inline constexpr QRgb darkInk = 0xFF0A3A2A;
inline constexpr QRgb warmGrey = 0xFFE8E4D8;
}  // namespace pathcolors

}  // namespace tarvello::app
