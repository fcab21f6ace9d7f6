#pragma once
// Before the practice level changes: whether the learner leaves a started path behind, and if so
// the dialog that says what happens to both levels' progress. It changes nothing itself: the
// caller stores the new level only on a yes.

#include <QFuture>
#include <QString>
#include <optional>

#include "screens/curriculum/curriculum_library.hpp"

class QWidget;

namespace tarvello::app {

// The progress of one path.
struct PracticeLevelTrack {
    int completedSteps = 0;
    int totalSteps = 0;
    bool operator==(const PracticeLevelTrack&) const = default;
};

struct PracticeLevelTracks {
    PracticeLevelTrack current;
    PracticeLevelTrack target;
    bool operator==(const PracticeLevelTracks&) const = default;
};

// Both levels' tracks through one library; none when anything in reading fails.
QFuture<std::optional<PracticeLevelTracks>> readPracticeLevelTracks(const OpenCurriculumLibrary& open,
                                                                    const QString& currentLevel,
                                                                    const QString& language,
                                                                    const QString& newLevel);

// True when the switch may go ahead: at once for the same level (after normalising), an
// unreadable progress or a current level without a completed step; otherwise the dialog's
// answer (false when dismissed, or when `context` is gone before it could ask).
QFuture<bool> confirmPracticeLevelSwitch(QWidget* context, const OpenCurriculumLibrary& open,
                                         const QString& currentLevel, const QString& language,
                                         const QString& newLevel);

// The dialog ("practice-level-switch-dialog") over `over`'s window.
QFuture<bool> showPracticeLevelSwitchDialog(QWidget* over, const QString& languageName,
                                            const QString& currentLevel, const QString& targetLevel,
                                            const PracticeLevelTracks& tracks);

}  // namespace tarvello::app
