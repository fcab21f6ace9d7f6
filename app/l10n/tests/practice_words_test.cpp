#include <gtest/gtest.h>

#include <QJsonObject>
#include <QRegularExpression>
#include <QStringList>

#include <unicode/dtfmtsym.h>
#include <unicode/locid.h>

#include "catalogue_files.hpp"

namespace tarvello::app {
namespace {

using testing::catalogueFile;

// Every text of a catalogue entry: the text itself, or each form of a counted message.
QStringList entryTexts(const QJsonValue& value) {
    if (value.isString()) return {value.toString()};
    QStringList out;
    const QJsonObject forms = value.toObject();
    for (auto it = forms.begin(); it != forms.end(); ++it)
        if (it.key() != "params" && it.key() != "plural" && it->isString()) out << it->toString();
    return out;
}

// Whether a pattern sees a text's placeholders: a row that finds "{take}" after a verb needs
// them; a row looking for English words must not see them, "{take}" names a value in the code.
enum class Placeholders { seen, removed };

// Expects no text of a locale's catalogue to match a pattern, listing each that does as
// "key: text".
void expectNoTextMatching(const char* locale, const char* pattern, QRegularExpression::PatternOptions options,
                          Placeholders placeholders) {
    QString error;
    const QJsonObject written = catalogueFile(QString::fromLatin1(locale), &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    const QRegularExpression wrong(QString::fromUtf8(pattern),
                                   options | QRegularExpression::UseUnicodePropertiesOption);
    ASSERT_TRUE(wrong.isValid()) << pattern;
    static const QRegularExpression placeholder(QStringLiteral("\\{[^}]*\\}"));
    QStringList found;
    for (auto it = written.begin(); it != written.end(); ++it) {
        if (it.key().startsWith("@@")) continue;
        for (const QString& text : entryTexts(*it)) {
            const QString seen =
                placeholders == Placeholders::seen ? text : QString(text).remove(placeholder);
            if (wrong.match(seen).hasMatch()) found << it.key() + ": " + text;
        }
    }
    EXPECT_TRUE(found.isEmpty()) << found.join("\n").toStdString();
}

// The words of practice read in the sense a language teacher gives them: a drill is an
// exercise, a take one recording attempt, a pair a minimal pair, a slip a mistake, a streak a
// run of practice days. Each row is a word of the language in the other sense, the one a
// word-for-word translation picks: the boring tool, a slip of paper, to take (hold of) a thing.
TEST(PracticeWords, NoCatalogueUsesAPracticeWordInAnotherSense) {
    struct Wrong {
        const char* locale;
        const char* word;  // what the practice word must not be read as
        const char* pattern;
    };
    const Wrong rows[] = {
        {"de", "drill as boring", "bohr"},
        {"de", "take as to take", "(nimm|nehmen)( sie)? \\{take"},
        {"de", "slip as a slip of paper", "zettel"},
        {"de", "score as a musical score", "partitur"},
        {"de", "streak as a ray", "strahl"},
        {"es", "drill as the tool", "taladr|perfor|broca"},
        {"es", "slip as slipping", "resbal"},
        {"es", "the top N of a list as the learner's best", "tus mejores"},
        {"es", "capture as a catch", "\\bcaptura"},
        {"fr", "drill as the tool", "perceuse|\\bforer\\b|forage"},
        {"fr", "slip as a skid", "dérap"},
        {"fr", "the top N of a list as the learner's own top", "votre top|(vos|tes) meilleur"},
        {"fr", "capture as a catch", "\\bcapture\\b"},
        {"it", "drill as the tool", "trapan|perfora"},
        {"it", "take as to take", "prend[ei] \\{take"},
        {"it", "slip as sliding or paper", "scivol|foglietti"},
        {"it", "the top N of a list as the learner's best", "i tuoi migliori"},
        {"it", "pitch as a pitch of ground", "piazzol"},
        {"it", "capture as a catch", "cattur"},
        {"ja", "drill as boring", "掘削|穴あけ"},
        {"ja", "take as to fetch or a film shot", "\\{take\\w*\\} を取|撮り直"},
        {"ja", "slip as paper or skid", "伝票|スリップ"},
        {"ja", "streak's current as electric current", "電流"},
        {"ko", "drill as the tool", "드릴|송곳"},
        {"ko", "take as to carry, ride, film or last",
         "\\{take\\w*\\} 가져오기|\\{date\\} 타고|촬영|\\{takes\\} 소요"},
        {"ko", "slip as paper or skid", "전표|슬립|미끄러"},
        {"ko", "train as a railway train", "기차"},
        {"lt", "drill left in English", "\\bdrill"},
        {"lt", "slip as a stumble", "klystelėjim"},
        {"lt", "the top N of a list as the learner's own top", "jūsų top"},
        {"nl", "drill as the tool", "\\bboor|\\bboren\\b"},
        {"nl", "the top N of a list as the learner's own top", "\\bje top\\b"},
        {"pt", "drill as the tool", "perfur|broca|furadeira"},
        {"pt", "take as an opinion or to grab", "opinião|\\bpegue \\{take|tomar \\{take"},
        {"pt", "slip as sliding, paper or a ticket", "escorreg|deslizamento|recibo|boleto"},
        {"pt", "the top N of a list as the learner's best", "seus? melhor"},
        {"pt", "free speech, phoneme map, sound card as free expression, a phone call, a sound board",
         "liberdade de expressão|telefonema|placa de som"},
        {"pt", "a pitch as a sales argument or a business proposal", "argumento de venda|\\bpropostas?\\b"},
        {"pt", "capture as a catch", "\\bcaptur"},
        {"pt", "history as the school subject or a story", "^história$"},
        {"ru", "drill as the tool or a loanword", "дрель|сверл|бурени|дрилл"},
        {"tr", "drill as the tool or a military drill", "matkap|sondaj|tatbikat"},
        {"tr", "take as an opinion or to take",
         "görüşünüz|\\b(alış|ALIŞ)\\b|\\{take\\w*\\}.*\\bal(ın)?$|\\{takes\\} (ALIR|alır)"},
        {"tr", "slip as a receipt or sliding", "\\bfiş|\\{slips\\} kayar|tanesi kaydı$"},
        {"tr", "train as a railway train", "\\btren\\b"},
        {"tr", "score as musical notes", "notaları"},
        {"zh", "drill as the tool", "钻"},
        {"zh", "take as a film shot, to fetch or to need", "拍摄|镜头|取 \\{take|\\{takes\\} 需要"},
        {"zh", "slip as paper or a fall", "纸条|滑倒"},
        {"zh", "train and twister as a railway train and a tornado", "火车|龙卷风"},
        {"zh", "pair as matchmaking", "配对"},
        {"zh", "streak as a winning streak; score as a musical score", "连胜|乐谱"},
    };
    for (const Wrong& row : rows) {
        SCOPED_TRACE(std::string(row.locale) + ": " + row.word);
        expectNoTextMatching(row.locale, row.pattern, QRegularExpression::CaseInsensitiveOption,
                             Placeholders::seen);
    }
}

// The rows above must find what they are for: each pattern matches the wrong text it was
// written against, so a pattern that can never match does not pass silently.
TEST(PracticeWords, TheWrongSensePatternsMatchTheTextsTheyWereWrittenFor) {
    const std::pair<const char*, const char*> cases[] = {
        {"bohr", "Bohren Sie /{sound}/ ↑"},
        {"(nimm|nehmen)( sie)? \\{take", "Nehmen Sie {take} von {total}"},
        {"\\{take\\w*\\}.*\\bal(ın)?$", "YAKALAMA · {takeNumber} AL"},
        {"\\{take\\w*\\}.*\\bal(ın)?$", "{take} / {total}'yi alın"},
        {"tanesi kaydı$", "{total} /{phoneme}/ sesinden {slipped} tanesi kaydı"},
        {"\\b(alış|ALIŞ)\\b", "SON 5 ALIŞ"},
    };
    for (const auto& [pattern, text] : cases) {
        const QRegularExpression wrong(
            QString::fromUtf8(pattern),
            QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
        EXPECT_TRUE(wrong.match(QString::fromUtf8(text)).hasMatch()) << pattern << " / " << text;
    }
    // A right sense shares letters with a wrong one: Turkish "nefes al" is to breathe in,
    // "görüşler" opinions in a book's subtitle.
    const QRegularExpression takeAsTake(QStringLiteral("\\{take\\w*\\}.*\\bal(ın)?$"),
                                        QRegularExpression::CaseInsensitiveOption);
    EXPECT_FALSE(takeAsTake.match(QStringLiteral("GERİ SAYIM · NEFES AL")).hasMatch());
}

// Each catalogue speaks to the learner in one form, the reminders and the practice companion
// included. Each row is the form the catalogue does not use: Spanish, Italian and Dutch say
// tú, tu and je; French, Lithuanian and Brazilian Portuguese say vous, jūs and você, so a
// familiar pronoun or imperative there ("RESPIRE", "Pabandyk", "a tua voz") is a slip of
// register. Case counts: Italian "Lei" is the polite you, "lei" is she; French "on essaie" is
// not a familiar imperative, "ESSAIE" on an eyebrow is.
TEST(FormOfAddress, EachCatalogueSpeaksToTheLearnerInOneForm) {
    const struct {
        const char* locale;
        const char* form;     // the form the catalogue uses
        const char* pattern;  // the other form
    } rows[] = {
        {"es", "tú", "\\b[Uu]sted(es)?\\b"},
        {"fr", "vous",
         "\\b([Tt]u|[Tt]oi|[Tt]a|[Tt]es|TU|TOI|TON|TES)\\b|\\b[Tt]['’]\\w|\\b(RESPIRE|FAIS|ESSAIE|LIS|fais)"
         "\\b"},
        {"it", "tu", "\\b(Lei|Suo|Sua|Suoi|Sue)\\b"},
        {"lt", "jūs",
         "\\b([Tt]u|[Tt]au|[Tt]ave|[Tt]avo|[Tt]avimi|[Tt]avęs)\\b|(?i:\\b(pabandyk|išgirsk|ištark|paklausyk|"
         "praktikuokis|laimėk|užbaik|įveik|sustok|grįžk|apšilk|bandyk|išsirink|pasirink|atsikvėpk|spausk|"
         "kalbėk|"
         "įkvėpk|perskaityk|sulėtink|pajusk|tark|netęsk|išgirdai|praktikavaisi|nuėjai)\\b)"},
        {"nl", "je", "\\b[Uu]w\\b|\\b[Uu] (kunt|hebt|heeft|bent|wilt)\\b"},
        {"pt", "você", "\\b([Tt]u|[Tt]eu|[Tt]ua|[Tt]eus|[Tt]uas|[Cc]ontigo)\\b"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.locale) + " says " + row.form);
        expectNoTextMatching(row.locale, row.pattern, {}, Placeholders::removed);
    }
}

// A translated catalogue keeps no English word the translator passed over ("matériel de
// drill", "DRUK OP RECORD"), no word of the other variety of its language (European
// "ficheiro", "ecrã" in the Brazilian catalogue), no letter of another script ("Uitspraaксcore"
// with two Cyrillic letters), and no text left whole in English: the test notification, the
// practice interjections, "{label}, playing" and "[soon]" were.
TEST(TranslatedTexts, KeepNoEnglishNoOtherVarietyAndNoLetterOfAnotherScript) {
    const struct {
        const char* locale;
        const char* what;
        const char* pattern;
    } rows[] = {
        {"es", "pitch and stop in English", "\\bpitch(es)?\\b|\\bstop\\b"},
        {"fr", "drill in English", "\\bdrill"},
        {"it", "pitch, slip and reset in English", "\\bpitch\\b|\\bslip\\b|\\breset\\b"},
        {"lt", "drill, slip, take and Word Coach in English", "\\bdrill|\\bslip|\\btake\\b|\\bword coach\\b"},
        {"nl", "record, toggle and capture in English", "\\brecord\\b|\\btoggle\\b|\\bcapture\\b"},
        {"pt", "pitch and script in English", "\\bpitch\\b|\\bscript\\b"},
        {"pt", "European Portuguese in the Brazilian catalogue",
         "ecrã|ficheiro|definições|\\btransferir|\\bfiável"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.locale) + ": " + row.what);
        expectNoTextMatching(row.locale, row.pattern, QRegularExpression::CaseInsensitiveOption,
                             Placeholders::removed);
    }
    QString error;
    const QJsonObject english = catalogueFile(QStringLiteral("en"), &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    for (const char* locale : {"es", "fr", "it", "lt", "nl", "pt"}) {
        SCOPED_TRACE(locale);
        expectNoTextMatching(locale, "[\\p{Cyrillic}\\p{Han}\\p{Hiragana}\\p{Katakana}\\p{Hangul}]", {},
                             Placeholders::removed);
        const QJsonObject written = catalogueFile(QString::fromLatin1(locale), &error);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        QStringList leftInEnglish;
        for (auto it = english.begin(); it != english.end(); ++it) {
            const QString& key = it.key();
            const bool wholeSentence = key.startsWith("notificationsTest") ||
                                       key.startsWith("practiceInterjection") || key == "hearItPlaying" ||
                                       key == "settingsP7Badge";
            if (wholeSentence && written.value(key) == *it)
                leftInEnglish << key + ": " + entryTexts(*it).join(" | ");
        }
        EXPECT_TRUE(leftInEnglish.isEmpty()) << leftInEnglish.join("\n").toStdString();
    }
}

QString fromIcu(const icu::UnicodeString& text) {
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

// The locale's own standalone weekday names of one width, Monday first.
QStringList icuWeekdays(const char* locale, icu::DateFormatSymbols::DtWidthType width) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::DateFormatSymbols symbols(icu::Locale(locale), status);
    if (U_FAILURE(status)) return {};
    int32_t count = 0;
    const icu::UnicodeString* names = symbols.getWeekdays(count, icu::DateFormatSymbols::STANDALONE, width);
    QStringList out;
    for (int day = 2; day < count; ++day) out << fromIcu(names[day]);  // ICU counts from Sunday = 1
    if (count == 8) out << fromIcu(names[1]);
    return out;
}

// Home's day letters are the language's own one-letter weekdays (CLDR's narrow forms: 월 화 수,
// 一 二 三, P S Ç), and the history's short weekdays begin as the language abbreviates them;
// an English letter spelled out in another script ("엠", "中号") or a word that only sounds
// like the English one ("神父" for "Fr") is neither.
TEST(WeekdayNames, AreTheLanguagesOwnLettersAndAbbreviations) {
    static const char* const days[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    for (const char* locale :
         {"de", "en", "es", "fr", "it", "ja", "ko", "lt", "nl", "pt", "ru", "tr", "zh"}) {
        SCOPED_TRACE(locale);
        QString error;
        const QJsonObject written = catalogueFile(QString::fromLatin1(locale), &error);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        const QStringList narrow = icuWeekdays(locale, icu::DateFormatSymbols::NARROW);
        const QStringList abbreviated = icuWeekdays(locale, icu::DateFormatSymbols::ABBREVIATED);
        ASSERT_EQ(narrow.size(), 7);
        ASSERT_EQ(abbreviated.size(), 7);
        for (int i = 0; i < 7; ++i) {
            SCOPED_TRACE(days[i]);
            EXPECT_EQ(written.value(QStringLiteral("homeDayLetter") + days[i]).toString(), narrow[i]);
            const QString shortName =
                written.value(QStringLiteral("historyWeekdayShort") + days[i]).toString();
            EXPECT_FALSE(shortName.isEmpty());
            EXPECT_TRUE(abbreviated[i].startsWith(shortName, Qt::CaseInsensitive))
                << shortName.toStdString() << " is not the start of " << abbreviated[i].toStdString();
        }
    }
}

// The full weekday names, the history's and the home greeting's in capitals, are the
// language's own (CLDR's wide standalone forms), accents included: Italian "LUNEDÌ", not
// "LUNEDI"; Lithuanian "PENKTADIENIS", not the cut "PENKT".
TEST(WeekdayNames, FullNamesAreTheLanguagesOwnWithTheirAccents) {
    static const char* const days[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    for (const char* locale : {"en", "es", "fr", "it", "lt", "nl", "pt"}) {
        SCOPED_TRACE(locale);
        QString error;
        const QJsonObject written = catalogueFile(QString::fromLatin1(locale), &error);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        const QStringList wide = icuWeekdays(locale, icu::DateFormatSymbols::WIDE);
        ASSERT_EQ(wide.size(), 7);
        for (int i = 0; i < 7; ++i) {
            SCOPED_TRACE(days[i]);
            for (const char* prefix : {"historyWeekday", "homeWeekday"}) {
                const QString name = written.value(QString::fromLatin1(prefix) + days[i]).toString();
                EXPECT_EQ(name.compare(wide[i], Qt::CaseInsensitive), 0)
                    << prefix << days[i] << ": " << name.toStdString() << " is not " << wide[i].toStdString();
            }
        }
    }
}

}  // namespace
}  // namespace tarvello::app
