#include <gtest/gtest.h>

#include "util/core/sentence_case.hpp"

namespace tarvello::app {
namespace {

TEST(SentenceCaseWords, CapitalisesTheFirstWordOfEachSentence) {
    const struct {
        QStringList words;
        QStringList cased;
    } cases[] = {
        {{"hello.", "how", "are", "you?", "fine"}, {"Hello.", "How", "are", "you?", "Fine"}},
        // A lone dash passes the pending capital on; a lone question mark sets it.
        {{"well", "\u2014", "yes"}, {"Well", "\u2014", "yes"}},
        {{"\u2014", "yes"}, {"\u2014", "Yes"}},
        {{"no", "?", "maybe"}, {"No", "?", "Maybe"}},
        // Closing quotes and brackets after the full stop still end the sentence.
        {{"he", "said", "\u201Cstop.\u201D", "then", "(left.)", "again"},
         {"He", "said", "\u201Cstop.\u201D", "Then", "(left.)", "Again"}},
        {{"\u00ABoui\u00BB", "non\u2026", "\u00E9t\u00E9"},
         {"\u00ABOui\u00BB", "non\u2026", "\u00C9t\u00E9"}},
        // A comma ends nothing; words keep their own inner capitals.
        {{"one,", "iPhone", "two"}, {"One,", "iPhone", "two"}},
        {{"\u4F60\u597D\u3002", "ok"}, {"\u4F60\u597D\u3002", "Ok"}},
        {{}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sentenceCaseWords(c.words), c.cased) << c.words.join(' ').toStdString();
}

TEST(SentenceCaseWords, UpperFirstLetterSkipsWhatIsNotALetter) {
    EXPECT_EQ(upperFirstLetter("42nd"), "42Nd");
    EXPECT_EQ(upperFirstLetter("..."), "...");
    EXPECT_EQ(upperFirstLetter(""), "");
    EXPECT_EQ(upperFirstLetter("Already"), "Already");
    // A letter outside the basic plane (Deseret small long i) is cased as one character.
    EXPECT_EQ(upperFirstLetter(QString::fromUcs4(U"\U00010428x")), QString::fromUcs4(U"\U00010400x"));
}

TEST(UpperCaseKeepingIpa, IpaSpansKeepTheirSymbols) {
    struct Case {
        const char* locale;
        const char* label;
        const char* upper;
    };
    const Case cases[] = {
        {"en", "practice · /eː/ · result", "PRACTICE · /eː/ · RESULT"},
        {"en", "per-sound · /ɛː/ × 5", "PER-SOUND · /ɛː/ × 5"},
        {"fr", "/a/ and [ɐ] in référé", "/a/ AND [ɐ] IN RÉFÉRÉ"},
        {"en", "half /open", "HALF /OPEN"},
        {"en", "no ipa here", "NO IPA HERE"},
        {"en", "", ""},
        // The language's own capitals outside the IPA, never inside it.
        {"tr", "bildirimler · dil /i/", "BİLDİRİMLER · DİL /i/"},
        {"en", "bildirimler · dil /i/", "BILDIRIMLER · DIL /i/"},
        {"de", "straße", "STRASSE"},
        {"el", "ώρα", "ΩΡΑ"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(upperCaseKeepingIpa(QString::fromUtf8(c.label), QString::fromLatin1(c.locale)),
                  QString::fromUtf8(c.upper))
            << c.locale << " " << c.label;
}

}  // namespace
}  // namespace tarvello::app
