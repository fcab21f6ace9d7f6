/*
 * Supplies the inputs the tone tests share: a lexicon parsed from JSON fragments and a set of
 * interface texts that answers in fixed English. The lexicon goes through
 * MandarinLexicon::fromJsonString, so a test states its readings in the JSON form that the parser
 * takes. The shipped dictionary is attached afterwards as a separate step, which lets a test leave
 * it out and see the curated readings alone.
 */
#pragma once

// Small lexicons over the shipped dictionary, and an English stand-in for the catalogue.

#include <QString>

#include "data/text_keys.hpp"
#include "tone/mandarin_lexicon.hpp"

namespace tarvello::app::tone_testing {

// A lexicon of the given "entries" object and further members (without the braces),
// with the shipped dictionary attached unless asked otherwise.
inline MandarinLexicon lexiconWith(const char* entries = "{}", const char* members = "",
                                   bool withDictionary = true) {
    QByteArray json =
        QByteArray(R"({"version": 2, "provider": "test", "provider_version": "t1", "entries": )") + entries;
    // The comma is written only when a member follows, because a trailing comma would make the
    // JSON invalid. The first character is read directly, so "no members" is passed as an empty
    // string and not as null.
    if (*members != '\0') json += QByteArray(", ") + members;
    json += "}";
    const MandarinLexicon lexicon = MandarinLexicon::fromJsonString(json);
    return withDictionary ? lexicon.withPronunciation(MandarinPinyinDictionary::instance()) : lexicon;
}

inline InterfaceTexts englishTexts() {
    return {QStringLiteral("en"), [](TextKey key, const QStringList& args) -> QString {
                switch (key) {
                    case TextKey::toneShapeLevel:
                        return QStringLiteral("level");
                    case TextKey::toneShapeRising:
                        return QStringLiteral("rising");
                    case TextKey::toneShapeDipping:
                        return QStringLiteral("dipping");
                    case TextKey::toneShapeFalling:
                        return QStringLiteral("falling");
                    case TextKey::toneShapeNeutral:
                        return QStringLiteral("neutral");
                    case TextKey::toneSandhiNote:
                        // value() gives an empty string for an index that is out of range, so too
                        // few arguments leave a hole in the text and do not stop the test.
                        return QStringLiteral("Dictionary: ") + args.value(0) + QStringLiteral(" · Here: ") +
                               args.value(1);
                    case TextKey::curriculumMandarinToneLabel:
                        return QStringLiteral("Tone ") + args.value(0) + QStringLiteral(" (") +
                               args.value(1) + QLatin1Char(')');
                    case TextKey::readingAidPinyin:
                        return QStringLiteral("Pinyin");
                    case TextKey::readingAidFurigana:
                        return QStringLiteral("Furigana");
                    default:
                        // A key without a text here shows up under its own name, which makes it
                        // easy to spot in a failed comparison.
                        return textKeyName(key);
                }
            }};
}

}  // namespace tarvello::app::tone_testing
