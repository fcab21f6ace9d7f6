#pragma once

// Small shared pieces of the Mandarin views: tone-marked pinyin, the readings of a text
// or of a word list, tone-shape labels and the tone overlay choice. Pure functions.

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "data/text_keys.hpp"
#include "tone/mandarin_lexicon.hpp"

namespace tarvello::app {

struct PinyinAnnotation {
    QString hanzi;
    QString pinyin;  // without tone mark
    int underlyingTone = 0;
    int surfaceTone = 0;

    // "PinyinAnnotation(好 hao u3 s3)"
    QString toString() const;
    bool operator==(const PinyinAnnotation&) const = default;
};

// Which tone layers a take's transcript shows.
enum class ToneOverlayMode { compare, observed, target };
QString toStored(ToneOverlayMode mode);
// Any other stored text reads as `compare`.
ToneOverlayMode toneOverlayModeFromStored(const QString& stored);
inline constexpr const char* kToneOverlayModeSetting = "settings.toneOverlayMode";

// Language codes of Mandarin: by the registry's entry when it is loaded, else by a list.
bool isMandarinTargetLanguage(const std::optional<QString>& languageCode);

// hao + 3 → hǎo; the mark goes on a, else e, else the o of ou, else the last vowel.
// Tones other than 1–4 leave the syllable unchanged.
QString pinyinWithToneMark(const QString& syllable, int tone);

// The targets of the text that have pinyin, in text order.
QList<PinyinAnnotation> pinyinAnnotationsFor(const QString& text, const MandarinLexicon& lexicon);
// One list per word; the words are read joined by spaces so that sandhi and polyphone
// contexts see across word boundaries.
QList<QList<PinyinAnnotation>> pinyinAnnotationsForWords(const QStringList& words,
                                                         const MandarinLexicon& lexicon);

// The expected IPA of each word (syllables joined by spaces, "" for a word without any).
QStringList mandarinExpectedIpaForWords(const QStringList& words, const MandarinLexicon& lexicon);

QString toneShapeLabel(const InterfaceTexts& texts, int tone);
// "Dictionary: 3 · Here: rising" in English.
QString toneSandhiNote(const InterfaceTexts& texts, int surfaceTone, int underlyingTone);
// "Tone 3 (mǎ)" for ˨˩˦; none for a contour of no tone.
std::optional<QString> mandarinToneCurriculumLabel(const InterfaceTexts& texts, const QString& contour);
// Every run of Chao tone letters with a curriculum label replaced by it.
QString explainMandarinToneContours(const InterfaceTexts& texts, const QString& text);

}  // namespace tarvello::app
