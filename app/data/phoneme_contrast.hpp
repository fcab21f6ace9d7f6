#pragma once
// Which target-language phonemes the learner's first language lacks: the contrast behind
// sound suggestions and drills.

#include <QString>
#include <QStringList>
#include <optional>

namespace tarvello::app {

// The first-language family of a code: trimmed; empty stays empty; the registry's
// family, else the code lower-cased. Needs the loaded registry for a non-empty code.
QString firstLanguageFamily(const QString& code);

// Every table symbol of the first language's family, in table order (accents play no part).
QStringList languageSymbolSet(const QString& firstLanguage);

// Target inventory symbols the first language lacks; empty when the first language has no rows.
QStringList phonemesMissingInL1(const QString& firstLanguage, const std::optional<QString>& targetAccent,
                                const QString& targetLanguage);

}  // namespace tarvello::app
