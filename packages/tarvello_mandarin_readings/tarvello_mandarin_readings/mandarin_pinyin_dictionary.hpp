#pragma once

// Dictionary readings of Han syllables: one optional reading per token of a text, with
// runs of adjacent characters converted together. Stateless; one constant instance
// serves the process and may be used from any thread.

#include <QFuture>
#include <QList>
#include <QString>
#include <optional>

#include "tarvello_mandarin_readings/mandarin_tokenizer.hpp"
#include "tarvello_mandarin_readings/pinyin_conversion.hpp"

namespace tarvello::mandarin {

struct MandarinReading {
    QString pinyin;  // lower-case letters without tone; "ü", never "v", when parsed here
    int tone = 0;    // 0 (neutral) to 4

    // "MandarinReading(ni3)"
    QString toString() const;
    bool operator==(const MandarinReading&) const = default;
};

// "lv4" → lü tone 4, "ma5" → ma tone 0; none unless letters are followed by one digit 1–5.
std::optional<MandarinReading> parseMandarinReading(const QString& numbered);

class MandarinPinyinDictionary {
  public:
    explicit MandarinPinyinDictionary(const PinyinFacility& facility = UnihanPinyinFacility::instance())
        : facility_(&facility) {}

    static const MandarinPinyinDictionary& instance();
    // Completes at once with the constant instance.
    static QFuture<const MandarinPinyinDictionary*> load();

    const PinyinFacility& facility() const { return *facility_; }

    // Aligned with `tokens` (those of tokenizeMandarin(text)); none for tokens that are
    // not syllables or whose character the facility does not know.
    QList<std::optional<MandarinReading>> readingsFor(const QString& text,
                                                      const QList<MandarinToken>& tokens) const;

    // Two or more readings for the character.
    bool isPolyphone(const QString& character) const;

  private:
    const PinyinFacility* facility_;
};

}  // namespace tarvello::mandarin
