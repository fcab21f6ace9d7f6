// Learner notation of real eSpeak NG output: the engine's phonemiser is eSpeak NG,
// so the rules must hold for what it actually writes.
#include <gtest/gtest.h>

#include <QStandardPaths>

#include "util/ipa/ipa_display.hpp"
#include "util/ipa/tests/espeak_runner.hpp"

using namespace tarvello::app;

namespace {

using testsupport::espeakIpa;

struct EspeakCase {
    const char* voice;
    const char* word;
    const char* locale;
    const char* engine;   // what eSpeak NG writes
    const char* learner;  // what the learner sees
};

}  // namespace

TEST(IpaDisplayWithEspeak, RealFormsProjectToTheLearnerNotation) {
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("espeak-ng")).isEmpty())
        << "espeak-ng is a build dependency";
    const EspeakCase cases[] = {
        // English: script g, flap, length marks of GA r-coloured vowels
        {"en-us", "good", "en-US", "ɡˈʊd", "gˈʊd"},
        {"en-us", "water", "en-US", "wˈɔːɾɚ", "wˈɔːtɚ"},
        {"en-us", "bird", "en-US", "bˈɜːd", "bˈɝd"},
        {"en-gb", "father", "en-GB", "fˈɑːðə", "fˈɑːðə"},
        {"en-gb", "hello", "en-GB", "həlˈəʊ", "həlˈəʊ"},
        // Mandarin: retroflex forms and tone digits
        {"cmn", "chi", "zh-CN", "ts.hˈi.5", "ʈʂʰˈɻ̩"},
        {"cmn", "zhong", "zh-CN", "ts.ˈonɡ5", "ʈʂˈong"},
        // Danish: the glottal stop before vowels is dropped
        {"da", "hund", "da-DK", "hˈʔun", "hˈun"},
        {"da", "ikke", "da-DK", "ˈʔekə", "ˈekə"},
        // German r, Korean lenis stops
        {"de", "rot", "de-DE", "rˈoːt", "ʁˈoːt"},
        {"ko", "가", "ko-KR", "ɡˈɐ", "kˈa"},
        // Spanish fricative allophones and diphthongs
        {"es", "dedo", "es-ES", "dˈeðo", "dˈedo"},
        {"es", "agua", "es-ES", "ˈaɣwa", "ˈagwa"},
        {"es", "hoy", "es-ES", "ˈoɪ", "ˈoi̯"},
        // Russian vowel reduction and palatal affricate
        {"ru", "хорошо", "ru-RU", "xʌrʌʃˈo", "xaraʃˈo"},
        {"ru", "чай", "ru-RU", "tʃʲˈɑj", "tɕˈaj"},
        // Polish retroflexes, Swedish length, Dutch h, Italian geminates, Turkish, Japanese, Czech
        {"pl", "szczyt", "pl-PL", "ʃtʃˈɨt", "ʂʈʂˈɨt"},
        {"sv", "hus", "sv-SE", "hˈʉs", "hˈʉːs"},
        {"nl", "huis", "nl-NL", "hˈœys", "ɦˈœys"},
        {"it", "gatto", "it-IT", "ɡˈatːo", "gˈato"},
        {"tr", "göz", "tr-TR", "ɟˈœz", "gˈøz"},
        {"ja", "はい", "ja-JP", "hˈäi", "hˈai"},
        {"cs", "řeka", "cs-CZ", "r̝ˈeka", "r̝ˈɛka"},
        {"fr", "pain", "fr-FR", "pˈɛ̃", "pˈɛ̃"},
    };
    for (const auto& c : cases) {
        const QString engine = espeakIpa(QString::fromUtf8(c.voice), QString::fromUtf8(c.word));
        EXPECT_EQ(engine, QString::fromUtf8(c.engine)) << c.voice << " " << c.word;
        EXPECT_EQ(ipaForLearnerDisplay(engine, QString::fromUtf8(c.locale)), QString::fromUtf8(c.learner))
            << c.voice << " " << c.word;
    }
}
