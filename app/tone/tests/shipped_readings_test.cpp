#include <gtest/gtest.h>

#include "data/pinyin_chart.hpp"
#include "data/prosody/scripts/bundled_script.hpp"
#include "data/tests/registry_fixture.hpp"
#include "tarvello_mandarin_readings/han_script.hpp"
#include "tone/mandarin_target_notation.hpp"
#include "tone/tone_targets.hpp"

using namespace tarvello::app;

namespace {

// The Han characters of a text that the dictionary has no reading for.
QString unreadable(const QString& text) {
    QString missing;
    for (char32_t c : text.toUcs4()) {
        if (tarvello::mandarin::isHanRune(c) &&
            !MandarinPinyinDictionary::instance().facility().hasCharacter(c)) {
            missing += QString::fromUcs4(&c, 1);
        }
    }
    return missing;
}

}  // namespace

// The generated dictionary reads everything we ship in Mandarin, and every shipped
// script gets a complete set of tone targets.
TEST(ShippedMandarinReadings, CoverTheLexiconAndTheBuiltInScripts) {
    testsupport::loadBundledRegistry();
    const std::shared_ptr<const MandarinLexicon> lexicon = MandarinLexicon::loadFromAsset().result();
    for (auto it = lexicon->entries.cbegin(); it != lexicon->entries.cend(); ++it) {
        EXPECT_EQ(unreadable(it.key()), QString()) << it.key().toStdString();
        EXPECT_TRUE(tarvello::mandarin::parseMandarinReading(it->pinyin +
                                                             QString::number(it->tone == 0 ? 5 : it->tone)))
            << it.key().toStdString();
    }
    for (auto it = lexicon->polyphones.cbegin(); it != lexicon->polyphones.cend(); ++it) {
        EXPECT_EQ(unreadable(it.key()), QString()) << it.key().toStdString();
        for (const auto& [context, reading] : it->contexts) {
            EXPECT_EQ(unreadable(context), QString()) << context.toStdString();
            EXPECT_TRUE(context.contains(it.key())) << context.toStdString();
        }
    }
    for (const QString& character : lexicon->reduplicationNeutral)
        EXPECT_EQ(unreadable(character), QString());

    int scripts = 0;
    for (const char* language : {"zh-CN", "zh-TW"}) {
        for (const BundledScript& bundled :
             ScriptRepository::loadForLanguage(QString::fromLatin1(language)).result()) {
            ++scripts;
            const QString& body = bundled.script.text;
            EXPECT_EQ(unreadable(body + bundled.script.title), QString()) << bundled.script.id.toStdString();
            const ToneTargetResult targets = toneTargetsFor(body, *lexicon);
            EXPECT_TRUE(targets.complete()) << bundled.script.id.toStdString();
        }
    }
    EXPECT_GE(scripts, 2);
}

// The pinyin chart's cells read through the syllable IPA the chart is given in the App.
TEST(ShippedMandarinReadings, EveryPinyinChartCellHasItsIpa) {
    for (const PinyinChartCell& cell : allPinyinChartCells()) {
        const std::optional<QString> learner = cell.learnerIpa(mandarinBroadSyllableIpa);
        EXPECT_EQ(learner.has_value() && !learner->isEmpty(), cell.unitId != u"tone_5")
            << cell.unitId.toStdString();
        EXPECT_FALSE(cell.demoIpa(mandarinBroadSyllableIpa).isEmpty()) << cell.unitId.toStdString();
    }
}
