#include <gtest/gtest.h>

#include <QJsonObject>
#include <QRegularExpression>
#include <QStringList>
#include <iostream>

#include "catalogue_files.hpp"
#include "l10n/localization.hpp"
#include "qt_print.hpp"

namespace tarvello::app {
namespace {

using testing::catalogueFile;
using testing::quotedFixture;
using testing::quotedFixtureLocales;

// The fixture quotes texts as written for people: "{count}" where the catalogue may ask for
// the compact form of the same count ("{count:compact}"). The words must match exactly.
QString withoutFormats(QString text) {
    static const QRegularExpression format(QStringLiteral("\\{(\\w+):compact\\}"));
    return text.replace(format, QStringLiteral("{\\1}"));
}

// Every text a fixture quotes for a locale is that locale's catalogue text, in the file and
// in the compiled catalogue the application reads.
TEST(QuotedTexts, AreInTheCatalogueVerbatim) {
    const QStringList locales = quotedFixtureLocales();
    ASSERT_TRUE(locales.contains("de") && locales.contains("fr")) << locales.join(',').toStdString();
    QString error;
    const QJsonObject english = catalogueFile("en", &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    for (const QString& locale : locales) {
        SCOPED_TRACE(locale.toStdString());
        const QJsonObject fixture = quotedFixture(locale, &error);
        const QJsonObject written = catalogueFile(locale, &error);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        ASSERT_FALSE(fixture.isEmpty());
        const auto compiled = lookupAppLocalizations(AppLocale::fromTag(locale));
        ASSERT_EQ(compiled->localeName(), locale);
        for (auto it = fixture.begin(); it != fixture.end(); ++it) {
            SCOPED_TRACE(it.key().toStdString());
            ASSERT_TRUE(english.contains(it.key())) << "the fixture names a key the catalogue lacks";
            const QJsonValue have = written.value(it.key());
            if (it->isString()) {
                ASSERT_TRUE(have.isString()) << "expected a text";
                EXPECT_EQ(withoutFormats(have.toString()), it->toString());
                if (english.value(it.key()).isString() && !it->toString().contains("{@")) {
                    EXPECT_EQ(compiled->textByName(it.key()).value_or("<none>"), it->toString());
                }
                continue;
            }
            ASSERT_TRUE(have.isObject()) << "expected the forms of a counted message";
            const QJsonObject forms = it->toObject();
            for (auto form = forms.begin(); form != forms.end(); ++form) {
                SCOPED_TRACE(form.key().toStdString());
                EXPECT_EQ(withoutFormats(have.toObject().value(form.key()).toString()), form->toString());
            }
        }
    }
}

// Every locale is marked complete, so that the generator refuses a missing or untranslated
// text in any of them instead of quietly showing English.
TEST(CompleteLocales, AreMarkedCompleteForTheGenerator) {
    for (const char* locale : {"de", "es", "fr", "it", "ja", "ko", "lt", "nl", "pt", "ru", "tr", "zh"}) {
        SCOPED_TRACE(locale);
        QString error;
        const QJsonObject written = catalogueFile(QString::fromLatin1(locale), &error);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        EXPECT_EQ(written.value("@@complete"), QJsonValue(true));
    }
}

// One form of address per catalogue: a text in the other form is found by its pronouns. The
// reminder notifications are informal in every locale, and some words only look like the
// other form ("Ihr seid", the plural of "du"; "Sie ist", "it is", opening a sentence; Dutch "u"
// for hours; French "Ton" for a tone).
TEST(AddressForms, EachCatalogueAddressesTheLearnerOneWay) {
    struct Case {
        const char* locale;
        const char* otherForm;  // a pattern of the form the catalogue does not use
        QStringList notAddress;
    };
    const Case cases[] = {
        {"de",
         "\\b(Sie|Ihnen|Ihre[mnrs]?|Ihr)\\b",
         {"togetherAlreadyFriends", "togetherRedeemAlready", "togetherRequestAccepted",
          "onboardingNotationBody", "debriefSittingLastBody1", "debriefStreakBody3"}},
        {"fr", "\\b(tu|ton|ta|tes|toi|te)\\b", {"curriculumMandarinToneLabel", "pinyinNeutralToneContext"}},
        {"nl", "\\b(u|uw|U|Uw)\\b", {"relativeHoursAgo", "reviewHoursShort"}},
        {"zh", "您", {}},
        {"ru", "\\b(ты|тебя|тебе|твой|твоя|твоё|твои|тобой|твоего|твоей|твою|твоим|твоих)\\b", {}},
        {"es", "\\b(usted|ustedes)\\b", {}},
        {"pt", "\\b(tu|teu|tua|teus|tuas|contigo)\\b", {}},
        {"lt", "\\b(tu|tavo|tau|tave|tavimi|tavęs)\\b", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        QString error;
        const QJsonObject written = catalogueFile(QString::fromLatin1(c.locale), &error);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        // Words are told apart by their letters in every script ("Côte", "êtes").
        const QRegularExpression other(
            QString::fromUtf8(c.otherForm),
            QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
        const QRegularExpression exact(QString::fromUtf8(c.otherForm),
                                       QRegularExpression::UseUnicodePropertiesOption);
        QStringList found;
        for (auto it = written.begin(); it != written.end(); ++it) {
            if (it.key().startsWith("@@") || it.key().startsWith("notif") || c.notAddress.contains(it.key()))
                continue;
            QStringList texts;
            if (it->isString()) texts << it->toString();
            for (const QJsonValue form : it->toObject()) texts << form.toString();
            // German "Sie" is capitalised as an address; "sie" is she or they.
            const QRegularExpression& pattern = QLatin1String(c.locale) == u"de" ? exact : other;
            for (const QString& text : texts)
                if (pattern.match(text).hasMatch()) found << it.key() + ": " + text;
        }
        EXPECT_TRUE(found.isEmpty()) << found.join("\n").toStdString();
    }
}

int characters(const QString& text) {
    return int(text.toUcs4().size());
}

// A report, not a check: short English texts whose translation runs past 1.6 times their
// length are listed for a translator to look at; texts the fixture quotes are left out,
// since their wording is given.
TEST(TextLengths, ReportTranslationsFarLongerThanShortEnglish) {
    QString error;
    const QJsonObject english = catalogueFile("en", &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    const QStringList locales = {"de", "es", "fr", "it", "ja"};
    for (const QString& locale : locales) {
        const QJsonObject written = catalogueFile(locale, &error);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        QString ignored;
        const QJsonObject fixture = quotedFixture(locale, &ignored);
        QStringList over;
        int compared = 0;
        for (auto it = english.begin(); it != english.end(); ++it) {
            if (it.key().startsWith("@@") || fixture.contains(it.key())) continue;
            const QJsonValue value = written.value(it.key());
            QList<std::pair<QString, QString>> pairs;  // (English, translation)
            const QJsonObject en = it->toObject();
            if (value.isString()) {
                pairs.append(
                    {it->isString() ? it->toString() : en.value("text").toString(), value.toString()});
            } else if (value.isObject()) {
                const QJsonObject loc = value.toObject();
                for (auto form = loc.begin(); form != loc.end(); ++form) {
                    const QString base = en.value(form.key()).toString();
                    pairs.append({base.isEmpty() ? en.value("other").toString() : base, form->toString()});
                }
            }
            for (const auto& [base, text] : pairs) {
                if (base.isEmpty() || characters(base) >= 30) continue;
                ++compared;
                if (characters(text) * 10 > characters(base) * 16)
                    over << QString("%1 (%2 → %3: \"%4\")")
                                .arg(it.key())
                                .arg(characters(base))
                                .arg(characters(text))
                                .arg(text);
            }
        }
        std::cout << "length report " << locale.toStdString() << ": " << over.size() << " of " << compared
                  << " short texts longer than 1.6 × English\n";
        for (const QString& line : over) std::cout << "  " << line.toStdString() << "\n";
    }
}

}  // namespace
}  // namespace tarvello::app
