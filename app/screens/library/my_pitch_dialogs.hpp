#pragma once
// The small dialogs of My Pitch: a folder's name, the move target, deleting a folder and the
// practice-language question of the pitch editor. Each answers once through its future and is
// closed by its own buttons, a tap beside it or Escape (which answer "nothing").

#include <QFuture>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "screens/library/my_pitch_data.hpp"
#include "screens/library/shelf_dialogs.hpp"
#include "widgets/tv_dialog.hpp"

namespace tarvello::app {

// The folder-name question: the field's trimmed text, or none (also for a blank field).
QFuture<std::optional<QString>> askPitchFolderName(QWidget* over, const QString& title,
                                                   const QString& actionLabel, const QString& initialValue);

// The move dialog over `options` (sorted), starting at `selection` (empty: no folder).
// "New folder..." asks through `newFolder`; a name it returns joins the options and is chosen.
// Answers the chosen value (empty: no folder), or none for Cancel.
QFuture<std::optional<QString>> askPitchMoveTarget(
    QWidget* over, QStringList options, QString selection,
    std::function<QFuture<std::optional<QString>>()> newFolder);

// Delete `name`, holding `count` active pitches? True only for Delete.
QFuture<bool> confirmPitchFolderDelete(QWidget* over, const QString& name, int count);

enum class PitchLanguageChoice { edit, switchL2, continueL2 };
// The question on saving a text that looks like another language. Without `offerSwitch` only
// Edit and Continue are offered. Dismissing answers Edit.
QFuture<PitchLanguageChoice> askPitchLanguageMismatch(QWidget* over, const PitchLanguageWarning& warning,
                                                      bool offerSwitch);

// The value of the dropdowns' "New folder..." entry.
inline const QString kNewFolderValue = QStringLiteral("__new_folder__");

}  // namespace tarvello::app
