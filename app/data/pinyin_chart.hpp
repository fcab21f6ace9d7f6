#pragma once
// The Mandarin pinyin chart (tones, initials, finals) with the practice unit of each cell; IPA
// comes from the Mandarin readings package.

#include <QList>
#include <QString>
#include <functional>
#include <optional>

#include "data/text_keys.hpp"

namespace tarvello::app {

// Broad IPA of a toneless pinyin syllable with a tone (0 adds no tone letters);
// supplied by the Mandarin readings package.
using PinyinSyllableIpa = std::function<QString(const QString& pinyin, int tone)>;

struct PinyinChartCell {
    QString pinyin;  // the label shown in the cell
    QString unitId;  // "tone_1", "init_b", "final_yi", ...
    std::optional<QString> standalone;
    std::optional<QString> phoneme;
    QString hanzi;
    QString example;

    // The initial's IPA, else the syllable IPA of the standalone form (or label), tone 0.
    QString ipa(const PinyinSyllableIpa& syllableIpa) const;
    // Tone letters of a tone cell ("˥˥" for tone 1, none for the neutral tone); else `ipa`.
    std::optional<QString> learnerIpa(const PinyinSyllableIpa& syllableIpa) const;
    // The syllable IPA of the toneless example, tone 0.
    QString demoIpa(const PinyinSyllableIpa& syllableIpa) const;
    // The example of a final whose spelling differs from it (hēi for ei), else none.
    std::optional<QString> asIn() const;
    bool operator==(const PinyinChartCell&) const = default;
};

struct PinyinChartSection {
    QString id;  // "Tones", "Initials", "Finals"
    int columns = 0;
    QList<QList<std::optional<PinyinChartCell>>> rows;
};

const QList<PinyinChartSection>& pinyinChartSections();
const QList<PinyinChartCell>& allPinyinChartCells();  // 62 cells, mā … er
std::optional<QString> pinyinChartSectionForUnit(const QString& unitId);

QString tonelessPinyin(const QString& text);
int toneOfPinyin(const QString& text);  // 1–4, 0 without a tone mark

// The IPA phoneme of a pinyin initial ("zh" → "ʈʂ"), or none.
std::optional<QString> phonemeForPinyinInitial(const QString& initial);

// Localised title of a kana or pinyin chart section id; other ids come back unchanged.
QString localizedChartSectionTitle(const InterfaceTexts& texts, const QString& sectionId);

// The chart rows (table data file).
QList<PinyinChartSection> buildPinyinChartSections();

}  // namespace tarvello::app
