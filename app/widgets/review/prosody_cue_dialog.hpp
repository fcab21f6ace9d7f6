#pragma once

// The dialog of one prosody cue of the transcript: a pause with its length, or a sentence's
// expected and observed melody with its result.

#include <QWidget>

#include <functional>

#include "data/prosody/melody/transcript_cues.hpp"
#include "l10n/app_localizations.hpp"
#include "widgets/tv_dialog.hpp"

namespace tarvello::app {

// Green for a pause and a match, amber for a partial match, observation or no result, red
// for needs work.
TvDialogTone prosodyCueTone(const TranscriptProsodyCue& cue);

// The dialog's column: header, facts, the result box of a sentence, the close button.
QWidget* buildProsodyCueDialogContent(const TranscriptProsodyCue& cue, const AppLocalizations& texts,
                                      const std::function<void()>& onClose);

// Opens the dialog "prosody-cue-dialog" over `parent`'s window; it deletes itself when closed.
TvDialogHost* showProsodyCueDialog(QWidget* parent, const TranscriptProsodyCue& cue);

}  // namespace tarvello::app
