#pragma once

// Stock phrases the speech recogniser makes up from silence or noise (closing thanks,
// calls to subscribe, subtitle credits): they are not what the learner said.

#include <QString>
#include <QStringList>

namespace tarvello::app {

// True for a broadcast phrase; with `alsoConversational` also for a short closing phrase
// (thanks, bye, okay, an empty text), which only counts at the very end of a take.
bool isLikelyWhisperHallucination(const QString& text, bool alsoConversational);

// How many words at the end of a transcript form a broadcast phrase (the longest such
// tail), 0 when none.
int trailingWhisperHallucinationWordCount(const QStringList& words);

}  // namespace tarvello::app
