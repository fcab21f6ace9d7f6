// Every counted key of every catalogue over the counts where the thirteen languages part
// ways: the text shown is the form of the count's plural category as ICU gives it for the
// catalogue's language, and a catalogue that words a key by the count gives every category
// whole numbers reach in that language a form of its own.

#include <gtest/gtest.h>

#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include "catalogue_files.hpp"
#include "l10n/localization.hpp"
#include "qt_print.hpp"

namespace tarvello::app {
namespace {

using l10n::PluralCategory;

const QStringList kLocales = {"de", "en", "es", "fr", "it", "ja", "ko", "lt", "nl", "pt", "ru", "tr", "zh"};
const qint64 kCounts[] = {0, 1, 2, 5, 21, 61};
// Whole numbers a screen shows as counts; their categories are the ones a catalogue needs.
constexpr qint64 kReachedUpTo = 200;

const char* formName(PluralCategory c) {
    switch (c) {
        case PluralCategory::Zero:
            return "zero";
        case PluralCategory::One:
            return "one";
        case PluralCategory::Two:
            return "two";
        case PluralCategory::Few:
            return "few";
        case PluralCategory::Many:
            return "many";
        case PluralCategory::Other:
            break;
    }
    return "other";
}

// One parameter of a counted key: its name, whether it is a number, and the argument given.
struct Param {
    QString name;
    bool number = false;
    QString value;
};

struct CountedKey {
    QString key;
    QList<Param> params;
    int plural = -1;
};

QList<CountedKey> countedKeys(const QJsonObject& base) {
    QList<CountedKey> keys;
    for (auto it = base.begin(); it != base.end(); ++it) {
        const QJsonObject entry = it.value().toObject();
        if (!entry.contains("plural")) continue;
        CountedKey k{it.key(), {}, -1};
        for (const QString& part : entry.value("params").toString().split(u',')) {
            const QString name = part.section(u':', 0, 0).trimmed();
            const bool number = part.section(u':', 1, 1).trimmed() == u"int";
            if (name == entry.value("plural").toString()) k.plural = int(k.params.size());
            // Other numbers take a count of their own, so a slip between them shows.
            k.params.append({name, number, number ? QString::number(7 + k.params.size()) : "«" + name + "»"});
        }
        keys.append(k);
    }
    return keys;
}

bool showsCount(const QString& form, const QString& name) {
    return form.contains("{" + name + "}") || form.contains("{" + name + ":compact}");
}

QString filled(QString text, const CountedKey& key, const QString& locale, qint64 count) {
    for (int i = 0; i < key.params.size(); ++i) {
        const Param& p = key.params[i];
        const qint64 n = i == key.plural ? count : p.value.toLongLong();
        text.replace("{" + p.name + ":compact}", l10n::compactNumber(locale, n));
        text.replace("{" + p.name + "}", p.number ? QString::number(n) : p.value);
    }
    return text;
}

// The text the locale's forms give for a count, read from the file itself: an exact zero or
// one form first, then the form of ICU's category; a form written for the number 1 serves
// the other numbers of its category with the count in place of its digit, and a form that
// names its number in words leaves them to the other form.
QString expectedText(const QJsonObject& forms, const CountedKey& key, const QString& locale, qint64 count) {
    const QString name = key.params[key.plural].name;
    QString form;
    if (count == 0 && forms.contains("zero")) {
        form = forms.value("zero").toString();
    } else if (count == 1 && forms.contains("one")) {
        form = forms.value("one").toString();
    } else {
        const QString category = formName(l10n::pluralCategory(locale, count));
        form = forms.value(forms.contains(category) ? category : "other").toString();
        const bool unitWords = !showsCount(forms.value("other").toString(), name);
        if (!unitWords && !showsCount(form, name)) {
            static const QRegularExpression loneOne(QStringLiteral("(?<![0-9])1(?![0-9])"));
            if (category == u"one" && count % 10 == 1 && form.count(loneOne) == 1)
                form.replace(loneOne, QString::number(count));
            else
                form = forms.value("other").toString();
        }
    }
    QString shown = filled(form, key, locale, count);
    if (forms.contains("text"))
        shown = filled(forms.value("text").toString(), key, locale, count).replace("{form}", shown);
    return shown;
}

QStringList argumentsFor(const CountedKey& key, qint64 count) {
    QStringList args;
    for (int i = 0; i < key.params.size(); ++i)
        args << (i == key.plural ? QString::number(count) : key.params[i].value);
    return args;
}

TEST(CountedKeysTable, EveryKeyInEveryCatalogueTakesTheFormOfTheCountsCategory) {
    QString error;
    const QJsonObject base = testing::catalogueFile("en", &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    const QList<CountedKey> keys = countedKeys(base);
    ASSERT_GT(keys.size(), 50);
    for (const QString& locale : kLocales) {
        const QJsonObject file = testing::catalogueFile(locale, &error);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        const auto catalogue = lookupAppLocalizations(AppLocale::fromTag(locale));
        ASSERT_EQ(catalogue->localeName(), locale);
        for (const CountedKey& key : keys) {
            const QJsonObject forms = file.value(key.key).toObject();
            for (const qint64 count : kCounts) {
                SCOPED_TRACE((locale + " " + key.key + " " + QString::number(count)).toStdString());
                const std::optional<QString> shown = catalogue->textByName(key.key, argumentsFor(key, count));
                ASSERT_TRUE(shown.has_value());
                EXPECT_EQ(*shown, expectedText(forms, key, locale, count));
                if (count > 1)
                    EXPECT_TRUE(shown->contains(QString::number(count)) ||
                                !showsCount(forms.value("other").toString(), key.params[key.plural].name))
                        << "the count is not shown: " << shown->toStdString();
            }
        }
    }
}

// A key whose forms differ by the count needs a form for every category of the language;
// a missing one shows the other form, which in Russian is the form of fractions ("5 дня").
// A form that does not show the count is written for one number: its category holds no
// other whole number, or the rest of the key reads alike for every count ("Вопросов: 21").
TEST(CountedKeysTable, EveryCategoryTheLanguageCountsWithHasAFormOfItsOwn) {
    QString error;
    const QList<CountedKey> keys = countedKeys(testing::catalogueFile("en", &error));
    for (const QString& locale : kLocales) {
        QMap<QString, QList<qint64>> reached;
        for (qint64 n = 0; n <= kReachedUpTo; ++n) reached[formName(l10n::pluralCategory(locale, n))] << n;
        const QJsonObject file = testing::catalogueFile(locale, &error);
        for (const CountedKey& key : keys) {
            SCOPED_TRACE((locale + " " + key.key).toStdString());
            const QJsonObject value = file.value(key.key).toObject();
            QJsonObject forms = value;
            forms.remove("text");
            forms.remove("params");
            forms.remove("plural");
            const QString name = key.params[key.plural].name;
            QSet<QString> countedForms;
            for (auto it = forms.begin(); it != forms.end(); ++it)
                if (it.key() != u"zero" && it.key() != u"other") countedForms << it.value().toString();
            if (countedForms.isEmpty()) continue;  // one text for every count
            for (auto it = reached.cbegin(); it != reached.cend(); ++it)
                EXPECT_TRUE(forms.contains(it.key())) << "no " << it.key().toStdString() << " form";
            if (!showsCount(forms.value("other").toString(), name)) continue;  // unit words
            QSet<QString> countedTexts;
            for (auto it = forms.begin(); it != forms.end(); ++it)
                if (it.key() != u"zero" && showsCount(it.value().toString(), name))
                    countedTexts << it.value().toString();
            for (auto it = forms.begin(); it != forms.end(); ++it) {
                const QString form = it.value().toString();
                if (it.key() == u"zero" || showsCount(form, name)) continue;
                QList<qint64> others = reached.value(it.key());
                others.removeIf([&](qint64 n) {
                    return n < 2 || (it.key() == u"one" && n % 10 == 1 && form.contains(u'1'));
                });
                EXPECT_TRUE(others.isEmpty() || countedTexts.size() == 1)
                    << it.key().toStdString() << " form \"" << form.toStdString()
                    << "\" names one number but " << others.first() << " is of its category too";
            }
        }
    }
}

// Keys that wrote one form for every count, at the counts where it went wrong: the streak's
// unit under its number, History's day header and row, the sessions of the twelve weeks, the
// challenge's bonus, the library's and the notifications' counts, the lines with two counts and
// the "N of M" lines.
TEST(CountedKeysTable, StreakHistoryAndChallengeTextsAgreeWithTheirCount) {
    struct Case {
        const char* locale;
        QString (*read)(const AppLocalizations&, qint64);
        qint64 count;
        const char* expected;
    };
    const auto unit = [](const AppLocalizations& t, qint64 n) { return t.streakDays(n); };
    const auto captures = [](const AppLocalizations& t, qint64 n) { return t.historyCapturesCount(n); };
    const auto errors = [](const AppLocalizations& t, qint64 n) { return t.historyXErrors(n); };
    const auto sessions = [](const AppLocalizations& t, qint64 n) { return t.streakSessions(n); };
    const auto bonus = [](const AppLocalizations& t, qint64 n) { return t.challengeBonusHint(n); };
    const Case cases[] = {
        {"ru", unit, 61, "день"},
        {"ru", unit, 5, "дней"},
        {"ru", unit, 21, "день"},
        {"ru", unit, 3, "дня"},
        {"lt", unit, 61, "diena"},
        {"lt", unit, 2, "dienos"},
        {"lt", unit, 11, "dienų"},
        {"en", unit, 1, "day"},
        {"en", unit, 0, "days"},
        {"en", captures, 1, "1 capture"},
        {"ru", captures, 21, "21 запись"},
        {"en", errors, 1, "1 error"},
        {"lt", errors, 5, "5 klaidos"},
        {"en", sessions, 1, "1 session"},
        {"es", sessions, 1, "1 sesión"},
        {"fr", sessions, 1, "1 séance"},
        {"it", sessions, 1, "1 sessione"},
        {"nl", sessions, 1, "1 sessie"},
        {"pt", sessions, 1, "1 sessão"},
        {"ru", sessions, 5, "5 занятий"},
        {"en", bonus, 1, "Earn 1 crystal on completion"},
        {"de", bonus, 5, "Verdiene 5 Kristalle beim Abschluss"},
        {"nl", bonus, 2, "Verdien 2 kristallen bij voltooiing"},
        {"ru", bonus, 61, "За завершение — 61 кристалл"},
        {"en", [](const AppLocalizations& t, qint64 n) { return t.bookLessonCount(n); }, 1, "1 lesson"},
        {"ru", [](const AppLocalizations& t, qint64 n) { return t.practiceCountWords(n); }, 21, "21 слово"},
        {"fr", [](const AppLocalizations& t, qint64 n) { return t.librarySectionSoundsCount(n); }, 1,
         "1 SON"},
        {"lt", [](const AppLocalizations& t, qint64 n) { return t.notifStreakDays(n); }, 2,
         "Jūsų serija: 2 dienos."},
        {"es", [](const AppLocalizations& t, qint64 n) { return t.soundCardStarterDrillsHeader(n); }, 1,
         "1 SÍLABA"},
        // Two counts in one line: each chooses its own form.
        {"en",
         [](const AppLocalizations& t, qint64 n) {
             return t.togetherWeekDetail(n, t.togetherWeekExercises(1));
         },
         1, "1 day · 1 exercise"},
        {"fr",
         [](const AppLocalizations& t, qint64 n) {
             return t.togetherWeekDetail(5, t.togetherWeekExercises(n));
         },
         1, "5 jours · 1 exercice"},
        {"en",
         [](const AppLocalizations& t, qint64 n) { return t.problemSoundsHero(n, "French", "English", 2); },
         1, "1 sound in French has no close equivalent in English. Slips on it so far: 2."},
        // "N of M words": the noun follows the second number.
        {"lt", [](const AppLocalizations& t, qint64 n) { return t.trainingReviewProgress(1, n); }, 21,
         "1 iš 21 žodžio"},
        {"de", [](const AppLocalizations& t, qint64 n) { return t.practiceSummaryHeadline(1, n); }, 1,
         "1 von 1 Wort geübt"},
        {"ru", [](const AppLocalizations& t, qint64 n) { return t.reviewTooltipSentencesChecked(1, n); }, 5,
         "Надёжно проверено предложений: 1 из 5."},
        {"en", [](const AppLocalizations& t, qint64 n) { return t.workspaceCardSlips(n); }, 1, "1 SLIP/WK"},
        {"ru", [](const AppLocalizations& t, qint64 n) { return t.captureTrainTheseN(n); }, 21,
         "Тренировать 21 ошибку →"},
        {"ru", [](const AppLocalizations& t, qint64 n) { return t.historyDeletedSummary(n, "запись"); }, 1,
         "Удалена 1 запись."},
        {"fr", [](const AppLocalizations& t, qint64 n) { return t.sidebarFromStreak("ANGLAIS", n); }, 1,
         "L1 : ANGLAIS · SÉRIE DE 1 JOUR"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.expected);
        EXPECT_EQ(c.read(*lookupAppLocalizations(AppLocale::fromTag(QString::fromLatin1(c.locale))), c.count),
                  QString::fromUtf8(c.expected));
    }
}

// History's delete notice takes the last word of the day header's count as its unit, so
// every form of every catalogue ends with the noun after a space.
TEST(CountedKeysTable, TheDayHeaderEndsWithItsNounInEveryFormForTheDeleteNotice) {
    for (const QString& locale : kLocales) {
        const auto t = lookupAppLocalizations(AppLocale::fromTag(locale));
        for (const qint64 count : kCounts) {
            SCOPED_TRACE((locale + " " + QString::number(count)).toStdString());
            const QString header = t->historyCapturesCount(count);
            const QString noun = header.section(u' ', -1);
            EXPECT_FALSE(noun.isEmpty());
            EXPECT_FALSE(noun.contains(QString::number(count))) << header.toStdString();
        }
    }
}

}  // namespace
}  // namespace tarvello::app
