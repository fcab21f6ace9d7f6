#pragma once

// The workbench's decisions apart from its widgets: which sounds the errors panel lists, which
// sound is the target, the drill set a basket of sounds makes, and the minutes it shows.

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "services/exercises/training_set_planner.hpp"

namespace tarvello::app {

class AppLocalizations;

// Windows at least this wide put the three panels side by side.
inline constexpr int kWorkbenchWideWidth = 1080;
inline bool workbenchIsWide(int windowWidth) {
    return windowWidth >= kWorkbenchWideWidth;
}

struct WorkbenchSoundRow {
    QString symbol;
    QString familyLabel;
    int count = 0;
    bool operator==(const WorkbenchSoundRow&) const = default;
};

struct WorkbenchErrorRows {
    QList<WorkbenchSoundRow> rows;
    bool fromSlips = false;  // else the drill catalogue's starter sounds
    int total() const;
};

// The first five error sounds with their family and slip count; without slips, the first five
// drill sounds with their sentence count.
WorkbenchErrorRows workbenchErrorRows(const TrainingSetPlannerInput& input, const AppLocalizations& texts);

// The picked sound, else the first error sound, else the first drill sound, else none.
std::optional<QString> workbenchTargetSound(const TrainingSetPlannerInput* input,
                                            const std::optional<QString>& selected);

// The basket's set: the first three items of each sound in basket order, titled `title`.
TrainingSet workbenchBasketSet(const TrainingSetPlanner* planner, const QStringList& basket,
                               const QString& title);

// Seconds as whole minutes rounded up, within 0 to 99.
int workbenchMinutes(int seconds);

}  // namespace tarvello::app
