#pragma once

// One sentence a phrase take records: what to say, its target IPA, the alternative texts
// the take is analysed for, the words that must pass and the recorded prompt's audio.

#include <QString>
#include <QStringList>

namespace tarvello::app {

struct SentenceDrillItem {
    QString id;
    QString text;
    QString ipa;                  // may be empty
    QStringList analysisTargets;  // alternative target texts of the sentence recorder
    QStringList focusWords;       // words that must pass
    QStringList promptAssets;     // asset paths of a recorded prompt

    bool hasRecordedPrompt() const { return !promptAssets.isEmpty(); }
    bool operator==(const SentenceDrillItem&) const = default;
};

}  // namespace tarvello::app
