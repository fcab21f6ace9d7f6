#pragma once

// For the word coach's benchmarks only: a 1600 × 900 root with the theme and the English
// catalogue, and a word's sounds all heard right but one, which came out as /s/.

#include <QList>
#include <QWidget>

#include <initializer_list>

#include "engine/word_coach/word_coach_data.hpp"
#include "l10n/localization.hpp"
#include "tv_design_tokens/theme_scope.hpp"

namespace tarvello::app::bench {

struct WordCoachBenchRoot {
    WordCoachBenchRoot() : texts(&widget, AppLocale::fromTag(u"en")) {
        tokens::TvThemeScope::install(&widget, tokens::tvTheme());
        widget.resize(1600, 900);
    }
    QWidget widget;
    LocalizationScope texts;
};

inline QList<WordCoachPhoneme> soundsWithOneSlip(std::initializer_list<const char*> sounds, int slipped) {
    QList<WordCoachPhoneme> out;
    for (const char* e : sounds) {
        WordCoachPhoneme p{QString::fromUtf8(e), QString::fromUtf8(e), PhonemeKind::match};
        p.alignment = PhonemeAlignment{.ipa = p.expected, .score = 90};
        out << p;
    }
    out[slipped].heard = QStringLiteral("s");
    out[slipped].kind = PhonemeKind::differ;
    out[slipped].alignment->score = 48;
    return out;
}

}  // namespace tarvello::app::bench
