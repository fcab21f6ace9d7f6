#pragma once

// The catalogue the review views read their texts from: the nearest localisation scope's,
// or English where a view is built outside any scope (galleries, benchmarks, previews).

#include <QWidget>

#include <memory>

#include "l10n/localization.hpp"

namespace tarvello::app {

inline std::shared_ptr<const AppLocalizations> reviewTextsOf(const QWidget* w) {
    if (const LocalizationScope* s = w ? LocalizationScope::nearest(w) : nullptr) return s->sharedCatalogue();
    return lookupAppLocalizations(AppLocale::fromTag(u"en"));
}

}  // namespace tarvello::app
