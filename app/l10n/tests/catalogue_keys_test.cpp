#include <gtest/gtest.h>

#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QString>
#include <QTextStream>
#include <cstring>
#include <map>
#include <string>

#include "data/phoneme_card_texts.hpp"
#include "l10n/catalogue_data.hpp"
#include "l10n/localization.hpp"
#include "qt_print.hpp"

namespace tarvello::app {
namespace {

struct ExpectedKey {
    bool message = false;
    QString types;  // "int,text" or "-"
    int plural = -1;
};

QMap<QString, ExpectedKey> expectedKeys() {
    const QString path = qEnvironmentVariable("TV_L10N_SOURCE_DIR") + "/tests/expected_keys.txt";
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        ADD_FAILURE() << "cannot read " << path.toStdString();
        return {};
    }
    QMap<QString, ExpectedKey> keys;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(u'#')) continue;
        const QStringList parts = line.split(u' ');
        ExpectedKey key;
        key.message = parts.value(1) == u"message";
        key.types = parts.value(2);
        if (parts.value(3).startsWith(u"plural:")) key.plural = parts.value(3).mid(7).toInt();
        keys.insert(parts[0], key);
    }
    return keys;
}

TEST(CatalogueKeys, EveryKeyTheDescriptionsNameExistsWithItsParameters) {
    const QMap<QString, ExpectedKey> expected = expectedKeys();
    ASSERT_GT(expected.size(), 2000);
    QMap<QString, const l10n::KeyName*> actual;
    for (int i = 0; i < l10n::kKeyNameCount; ++i)
        actual.insert(QString::fromLatin1(l10n::kKeyNames[i].name), &l10n::kKeyNames[i]);
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        const l10n::KeyName* key = actual.value(it.key());
        if (!key) {
            ADD_FAILURE() << "missing from the catalogue";
            continue;
        }
        ASSERT_EQ(key->kind == l10n::KeyKind::Message, it->message);
        if (!it->message) continue;
        const l10n::MessageShape& shape = l10n::kMessageShapes[key->index];
        QStringList types;
        for (const char* t = shape.types; *t; ++t) types << (*t == 'i' ? "int" : "text");
        EXPECT_EQ(types.isEmpty() ? QString("-") : types.join(u','), it->types);
        EXPECT_EQ(shape.pluralArg, it->plural);
    }
    for (auto it = actual.cbegin(); it != actual.cend(); ++it) {
        EXPECT_TRUE(expected.contains(it.key())) << it.key().toStdString() << " is in no description";
    }
}

TEST(CatalogueKeys, EveryLocaleHasATextForEveryKey) {
    for (int l = 0; l < l10n::kLocaleCount; ++l) {
        const l10n::LocaleData& locale = l10n::kLocales[l];
        SCOPED_TRACE(locale.name);
        for (int i = 0; i < l10n::kTextCount; ++i) EXPECT_GT(std::strlen(locale.texts[i]), 0u) << i;
        for (int i = 0; i < l10n::kMessageCount; ++i) {
            const l10n::MessageData& m = locale.messages[i];
            if (l10n::kMessageShapes[i].pluralArg < 0) {
                EXPECT_NE(m.text, nullptr) << l10n::kMessageShapes[i].key;
            } else {
                EXPECT_NE(m.forms[l10n::kFormCount - 1], nullptr) << l10n::kMessageShapes[i].key;
            }
        }
    }
}

// Texts say what holds on this system: no other platform's name, its tools or its on-device
// model. "Apple" stays where it names the sign-in provider or the store a subscription was
// bought in.
// The sound card's texts and mark legend are written per interface language outside the
// catalogue: a language the catalogue gains must gain its columns there too.
TEST(CatalogueKeys, TheSoundCardIsWrittenInEveryCatalogueLanguage) {
    QStringList card;
    for (const char* code : kCardTextLanguages) card << QString::fromLatin1(code);
    QStringList catalogue = supportedLocaleCodes();
    card.sort();
    catalogue.sort();
    EXPECT_EQ(card, catalogue);
}

TEST(CatalogueKeys, NoTextNamesAnotherPlatform) {
    const QRegularExpression otherPlatform(
        QStringLiteral("macOS|\\bMac\\b|「Mac|„Mac|Xcode|trunnel|Apple Intelligence|\\biOS\\b"));
    const QRegularExpression apple(QStringLiteral("Apple"));
    const QStringList appleAllowed{"accountDeleteAppleSignIn", "accountPanelDeleteWarning",
                                   "onboardingAccountAppleCta"};
    // A desktop is clicked and pressed, not tapped; its keys are named as the keyboard names
    // them. The articulation texts and sound families use "tap" as the phonetic term.
    const QRegularExpression appleKeys(QStringLiteral("[⌘⌥⌃]"));
    const std::map<std::string, QString> touch = {
        {"en", "\\btap(s|ped|ping)?\\b"},
        {"de", "\\btippe\\b|tippen,|zum \\w+ tippen|tippen zum"},
        {"es", "\\btoca (para|en|grabar|cualquier|una?)\\b"},
        {"fr", "\\btouchez\\b"},
        {"it", "\\btocca (per|su|registra|una?)\\b"},
        {"ja", "タップ"},
        {"ko", "탭하|탭해"},
        {"lt", "bakstel|palieskite"},
        {"nl", "\\btik\\b"},
        {"pt", "\\btoque (em|para|numa?)\\b|\\btocar em\\b"},
        {"ru", "коснитесь|тапн"},
        {"tr", "dokunun|dokunarak"},
        {"zh", "点按|轻点|轻触"},
    };
    const auto phonetic = [](const char* key) {
        return std::strncmp(key, "howToMake", 9) == 0 || std::strncmp(key, "libraryCategory", 15) == 0;
    };
    for (int l = 0; l < l10n::kLocaleCount; ++l) {
        const l10n::LocaleData& locale = l10n::kLocales[l];
        SCOPED_TRACE(locale.name);
        for (int i = 0; i < l10n::kKeyNameCount; ++i) {
            const l10n::KeyName& key = l10n::kKeyNames[i];
            QStringList texts;
            if (key.kind != l10n::KeyKind::Message) {
                texts << QString::fromUtf8(locale.texts[key.index]);
            } else {
                const l10n::MessageData& m = locale.messages[key.index];
                if (m.text) texts << QString::fromUtf8(m.text);
                for (const char* form : m.forms)
                    if (form) texts << QString::fromUtf8(form);
            }
            for (const QString& text : texts) {
                EXPECT_FALSE(text.contains(otherPlatform)) << key.name << ": " << text.toStdString();
                if (!appleAllowed.contains(QString::fromLatin1(key.name)))
                    EXPECT_FALSE(text.contains(apple)) << key.name << ": " << text.toStdString();
                EXPECT_FALSE(text.contains(appleKeys)) << key.name << ": " << text.toStdString();
                const QRegularExpression tapped(touch.at(locale.name),
                                                QRegularExpression::CaseInsensitiveOption |
                                                    QRegularExpression::UseUnicodePropertiesOption);
                if (!phonetic(key.name))
                    EXPECT_FALSE(text.contains(tapped)) << key.name << ": " << text.toStdString();
            }
        }
    }
}

}  // namespace
}  // namespace tarvello::app
