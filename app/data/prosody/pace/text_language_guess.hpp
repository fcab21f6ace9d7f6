#pragma once
// A rough guess of the language a typed practice text is written in, so its intonation is
// judged by the right rules.

#include <QString>
#include <QStringList>
#include <optional>

namespace tarvello::app {

// The language family a typed text is written in, judged by its function words;
// none unless the text is long enough and one family clearly leads.
std::optional<QString> roughPitchLanguageFamily(const QString& text);

// The families offered for practice that have function words, each once, in the
// order of the practice options; every table family while the registry is unloaded.
QStringList pitchLanguageCandidateFamilies();

// Lower-cased words of the text with apostrophes split off and punctuation removed.
QStringList pitchSignalTokens(const QString& text);

// A display name for a family ("French (France)"), else the family in capitals.
QString pitchLanguageLabelForFamily(const QString& family);

// The code of the first practice option of the family, or none.
std::optional<QString> pitchLanguageCodeForFamily(const QString& family);

}  // namespace tarvello::app
