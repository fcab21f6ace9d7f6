#pragma once

// The Chinese-character-to-pinyin conversion facility: readings of single characters,
// membership in the character table, conversion of a run of characters and the
// simplified form of a traditional character. The shipped one is backed by tables
// generated from Unihan; all of them are immutable and safe from any thread.

#include <QString>
#include <QStringList>

namespace tarvello::mandarin {

class PinyinFacility {
  public:
    virtual ~PinyinFacility() = default;

    // Identifier and version stamped on readings that come from this facility.
    virtual QString providerId() const = 0;
    virtual QString providerVersion() const = 0;
    // Every reading of the character as lower-case letters plus a tone digit 1–5
    // (5 = neutral, "ü" written "v"), preferred first; empty for an unknown character.
    virtual QStringList readingsOf(char32_t character) const = 0;
    virtual bool hasCharacter(char32_t character) const = 0;
    // The number of readingsOf(character), without building them.
    virtual qsizetype readingCount(char32_t character) const { return readingsOf(character).size(); }
    // The run read as tone-numbered syllables separated by single spaces.
    virtual QString convertRun(const QString& characters) const = 0;
    // The simplified form, or the character itself when it has none.
    virtual char32_t simplifiedOf(char32_t character) const = 0;
};

// The facility over Unicode's Unihan readings (kMandarin first, then the standard dictionary
// and usage counts).
// Unihan has no phrase readings, so a run gives each character's first reading;
// phrase readings come from the curated lexicon's contexts instead.
class UnihanPinyinFacility final : public PinyinFacility {
  public:
    static const UnihanPinyinFacility& instance();

    QString providerId() const override;
    QString providerVersion() const override;
    QStringList readingsOf(char32_t character) const override;
    bool hasCharacter(char32_t character) const override;
    qsizetype readingCount(char32_t character) const override;
    QString convertRun(const QString& characters) const override;
    char32_t simplifiedOf(char32_t character) const override;
};

}  // namespace tarvello::mandarin
