#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <optional>

#include "l10n/catalogue_data.hpp"
#include "l10n/localization.hpp"
#include "qt_print.hpp"

// The quoted texts of the Dutch, Portuguese, Turkish and Chinese catalogues, as the fixture
// files list them: key → text, a message written with {1}…{4} where its arguments go.
// Each is read back through the catalogue the way a screen reads it, so a slip in the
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

// Renders `key` with markers in place of its arguments: a text argument is passed as "{n}"
// itself, a number as a sentinel that no text holds, put back as "{n}" afterwards.
std::optional<QString> renderWithMarkers(const AppLocalizations& catalogue, const QString& key) {
    const l10n::KeyName* name = keyNamed(key);
    if (!name) return std::nullopt;
    if (name->kind == l10n::KeyKind::Text) return catalogue.textByName(key);
    const char* types = l10n::kMessageShapes[name->index].types;
    QStringList arguments;
    for (int i = 0; types[i]; ++i)
        arguments << (types[i] == 'i' ? QString::number(987654320 + i + 1)
                                      : QStringLiteral("{%1}").arg(i + 1));
    std::optional<QString> text = catalogue.textByName(key, arguments);
    if (text)
        for (int i = 0; types[i]; ++i)
            if (types[i] == 'i')
                text->replace(QString::number(987654320 + i + 1), QStringLiteral("{%1}").arg(i + 1));
    return text;
}

TEST(QuotedTexts, EveryQuotedTextComesBackVerbatimInItsLocale) {
    for (const char* locale : {"nl", "pt", "tr", "zh"}) {
        SCOPED_TRACE(locale);
        const QJsonObject fixture = readFixture(QString::fromLatin1(locale));
        ASSERT_GT(fixture.size(), 200);
        const auto catalogue = lookupAppLocalizations(AppLocale::fromTag(QString::fromLatin1(locale)));
        ASSERT_EQ(catalogue->localeName(), QString::fromLatin1(locale));
        for (auto it = fixture.begin(); it != fixture.end(); ++it) {
            SCOPED_TRACE(it.key().toStdString());
            const std::optional<QString> text = renderWithMarkers(*catalogue, it.key());
            ASSERT_TRUE(text.has_value()) << "no such key";
            EXPECT_EQ(*text, it.value().toString());
        }
    }
}

}  // namespace
}  // namespace tarvello::app
