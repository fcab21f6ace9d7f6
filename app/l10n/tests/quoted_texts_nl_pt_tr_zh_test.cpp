#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <QStringList>
#include <optional>

#include "l10n/catalogue_data.hpp"
#include "l10n/localization.hpp"
#include "qt_print.hpp"

// The quoted texts of the Dutch, Portuguese, Turkish and Chinese catalogues, as the fixture
// files list them: key → text, or the forms of a counted message, written as the catalogue
// files write them ("{name}" where an argument goes, "{@supportEmail}" for the build setting).
// Each is read back through the compiled catalogue the way a screen reads it, so a slip in the
// catalogue file, a renamed placeholder or an argument put in the wrong place all show.

namespace tarvello::app {
namespace {

QJsonObject readFixture(const QString& locale) {
    const QString path =
        qEnvironmentVariable("TV_L10N_SOURCE_DIR") + "/tests/fixtures/quoted." + locale + ".json";
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << path.toStdString();
        return {};
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (!doc.isObject()) ADD_FAILURE() << path.toStdString() << ": " << error.errorString().toStdString();
    return doc.object();
}

const l10n::KeyName* keyNamed(const QString& key) {
    for (int i = 0; i < l10n::kKeyNameCount; ++i)
        if (key == QLatin1String(l10n::kKeyNames[i].name)) return &l10n::kKeyNames[i];
    return nullptr;
}

// Renders `key` with each argument shown as "{name}", the base's parameter name: a text
// argument is passed as that marker itself, a number as a sentinel that no text holds, put
// back as the marker afterwards. A template that swaps two arguments so renders them in the
// wrong places.
std::optional<QString> renderWithNames(const AppLocalizations& catalogue, const QString& key,
                                       const QStringList& parameterNames) {
    const l10n::KeyName* name = keyNamed(key);
    if (!name) return std::nullopt;
    if (name->kind == l10n::KeyKind::Text) return catalogue.textByName(key);
    const char* types = l10n::kMessageShapes[name->index].types;
    QStringList arguments;
    for (int i = 0; types[i]; ++i) {
        const QString shown = QStringLiteral("{%1}").arg(parameterNames.value(i, QString::number(i)));
        arguments << (types[i] == 'i' ? QString::number(987654320 + i) : shown);
    }
    std::optional<QString> text = catalogue.textByName(key, arguments);
    if (text)
        for (int i = 0; types[i]; ++i)
            if (types[i] == 'i')
                text->replace(QString::number(987654320 + i),
                              QStringLiteral("{%1}").arg(parameterNames.value(i, QString::number(i))));
    return text;
}

// The base's parameter names of a message, in order ("count:int,name:text" → count, name).
QStringList parameterNames(const QJsonObject& english, const QString& key) {
    QStringList names;
    const QString params = english.value(key).toObject().value("params").toString();
    for (const QString& part : params.split(u',', Qt::SkipEmptyParts))
        names << part.section(u':', 0, 0).trimmed();
    return names;
}

// A counted message, form by form: each form the fixture gives is rendered with a count that
// selects it in these locales (0 the zero form, 1 the one form, 7 the other form), inside the
// text around the forms where there is one; the other arguments show as "{name}".
void expectCountedForms(const AppLocalizations& catalogue, const QString& key, const QStringList& names,
                        const QString& countName, const QJsonObject& forms) {
    const QMap<QString, qint64> countFor = {{"zero", 0}, {"one", 1}, {"other", 7}};
    for (auto form = forms.begin(); form != forms.end(); ++form) {
        if (form.key() == u"text") continue;
        SCOPED_TRACE(form.key().toStdString());
        ASSERT_TRUE(countFor.contains(form.key())) << "no count selects this form here";
        const QString count = QString::number(countFor.value(form.key()));
        // Other numbers go in as sentinels no text holds and come back as their markers.
        const l10n::KeyName* shape = keyNamed(key);
        ASSERT_TRUE(shape) << "no such key";
        const char* types = l10n::kMessageShapes[shape->index].types;
        QStringList arguments;
        for (int i = 0; i < names.size(); ++i)
            arguments << (names[i] == countName ? count
                          : types[i] == 'i'     ? QString::number(987654320 + i)
                                                : "{" + names[i] + "}");
        QString expected = form->toString().replace("{" + countName + "}", count);
        if (forms.contains("text")) expected = forms.value("text").toString().replace("{form}", expected);
        QString shown = catalogue.textByName(key, arguments).value_or("<none>");
        for (int i = 0; i < names.size(); ++i)
            if (names[i] != countName && types[i] == 'i')
                shown.replace(QString::number(987654320 + i), "{" + names[i] + "}");
        EXPECT_EQ(shown, expected);
    }
}

QJsonObject englishCatalogue() {
    QFile file(qEnvironmentVariable("TV_L10N_SOURCE_DIR") + "/catalogue/en.json");
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

TEST(QuotedTexts, EveryQuotedTextComesBackVerbatimInItsLocale) {
    const QJsonObject english = englishCatalogue();
    ASSERT_FALSE(english.isEmpty());
    for (const char* locale : {"nl", "pt", "tr", "zh"}) {
        SCOPED_TRACE(locale);
        const QJsonObject fixture = readFixture(QString::fromLatin1(locale));
        ASSERT_GT(fixture.size(), 200);
        const auto catalogue = lookupAppLocalizations(AppLocale::fromTag(QString::fromLatin1(locale)));
        ASSERT_EQ(catalogue->localeName(), QString::fromLatin1(locale));
        for (auto it = fixture.begin(); it != fixture.end(); ++it) {
            SCOPED_TRACE(it.key().toStdString());
            if (it.value().isObject()) {
                expectCountedForms(*catalogue, it.key(), parameterNames(english, it.key()),
                                   english.value(it.key()).toObject().value("plural").toString(),
                                   it.value().toObject());
                continue;
            }
            const QString expected = it.value().toString();
            if (expected.contains(u"{@")) continue;  // holds a build setting, not a fixed text
            const std::optional<QString> text =
                renderWithNames(*catalogue, it.key(), parameterNames(english, it.key()));
            ASSERT_TRUE(text.has_value()) << "no such key";
            EXPECT_EQ(*text, expected);
        }
    }
}

// The support address stands where the text names it, in each locale's own sentence.
TEST(QuotedTexts, TheSupportAddressIsInsertedIntoTheLocaleSentence) {
    struct Case {
        const char* locale;
        const char* before;
        const char* after;
    };
    const Case cases[] = {
        {"nl", "contact op met ", "."},
        {"pt", "entre em contato com ", "."},
        {"tr", "Sorun devam ederse ", " ile iletişime geçin."},
        {"zh", "请联系", "。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        const auto catalogue = lookupAppLocalizations(AppLocale::fromTag(QString::fromLatin1(c.locale)));
        const QString text = catalogue->accountDeleteFailed();
        const QRegularExpression shape(QRegularExpression::escape(QString::fromUtf8(c.before)) +
                                       QStringLiteral("[^\\s@]+@[^\\s@]+\\.[a-z]+") +
                                       QRegularExpression::escape(QString::fromUtf8(c.after)) + u'$');
        EXPECT_TRUE(shape.match(text).hasMatch()) << text.toStdString();
    }
}

}  // namespace
}  // namespace tarvello::app
