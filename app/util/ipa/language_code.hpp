#pragma once
// The base subtag of a language tag, the key most tables use.

#include <QString>
#include <optional>

namespace tarvello::app {

// The base (primary) subtag of a language tag, lower-cased: "pt_BR" → "pt".
// A missing or blank code gives `fallback`.
QString baseLanguageCode(const std::optional<QString>& code, const QString& fallback);

}  // namespace tarvello::app
