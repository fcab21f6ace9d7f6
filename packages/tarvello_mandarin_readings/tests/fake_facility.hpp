/*
 * Stands in for the Unihan facility in tests: the test fills the public hashes, and the lookups
 * answer from them. Run conversion also logs its input, which lets a test see how text was cut
 * into runs.
 */
#pragma once

// A conversion facility with a handful of characters and scripted run conversions.

#include <QHash>

#include "tarvello_mandarin_readings/pinyin_conversion.hpp"

namespace tarvello::mandarin::fakes {

class FakeFacility final : public PinyinFacility {
  public:
    QHash<char32_t, QStringList> readings;
    QHash<QString, QString> runs;  // run → answer; others join the first readings
    QHash<char32_t, char32_t> simplified;
    // Mutable because convertRun is const in the interface yet has to record its calls.
    mutable QStringList convertedRuns;

    QString providerId() const override { return QStringLiteral("fake"); }
    QString providerVersion() const override { return QStringLiteral("0"); }
    QStringList readingsOf(char32_t c) const override { return readings.value(c); }
    bool hasCharacter(char32_t c) const override { return readings.contains(c); }
    QString convertRun(const QString& characters) const override {
        convertedRuns.append(characters);
        if (runs.contains(characters)) return runs.value(characters);
        QStringList out;
        // A character with no readings adds an empty string, so no syllable appears for it in the
        // joined answer.
        for (char32_t c : characters.toUcs4()) out.append(readings.value(c).value(0));
        return out.join(QLatin1Char(' '));
    }
    char32_t simplifiedOf(char32_t c) const override { return simplified.value(c, c); }
};

}  // namespace tarvello::mandarin::fakes
