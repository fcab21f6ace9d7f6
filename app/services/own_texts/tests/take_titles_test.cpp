#include <gtest/gtest.h>

#include <QRegularExpression>

#include "data/language_registry.hpp"
#include "services/own_texts/take_titles.hpp"
#include "services/own_texts/tests/own_texts_support.hpp"

namespace tarvello::app {
namespace {

using namespace testing;

TEST(TakeTitles, TheHeuristicTitleTakesALongEnoughPieceAndCutsItNeatly) {
    const QString at52 = QString(52, 'a') + ' ' + QString(22, 'b');   // 75 units, last space at 52
    const QString early = QString(20, 'c') + ' ' + QString(54, 'd');  // only space at 20
    const QString emoji = QString(59, 'e') + QStringLiteral("😀") + QString(20, 'f');  // a pair across unit 60
    const struct {
        const char* what;
        QString text;
        double seconds;
        QString title;
    } cases[] = {
        {"blank, 3.6 s", "  \n ", 3.6, QStringLiteral("Empty take \u00B7 4s")},
        {"blank, 0.5 s", "", 0.5, "Empty take"},
        {"second sentence", "Hi. It is a very long sentence about my day at work. Bye.", 2,
         "It is a very long sentence about my day at work"},
        {"three short pieces", "Yes. No. Maybe so.", 2, "Maybe so"},
        {"em dashes split", "Short one \u2014\u2014 and then a much longer second part here", 2,
         "and then a much longer second part here"},
        {"late space", at52, 2, QString(52, 'a') + QChar(0x2026)},
        {"early space", early, 2, (early.left(60)) + QChar(0x2026)},
        {"emoji at the cut", emoji, 2, QString(59, 'e') + QChar(0x2026)},
    };
    for (const auto& c : cases) {
        const QString title = summariseTake(60, c.text, c.seconds);
        EXPECT_EQ(title, c.title) << c.what;
        EXPECT_TRUE(title.isValidUtf16()) << c.what;
    }
}

struct TitleModel {
    std::optional<QString> answer;
    bool fails = false;
    QList<QString> asked{};
    TitleInvoker invoker() {
        return [this](const QString& text, int max, const std::optional<QString>&) {
            asked.append(text + '|' + QString::number(max));
            if (fails)
                return failedFuture<std::optional<QString>>(
                    std::make_exception_ptr(std::runtime_error("channel")));
            return QtFuture::makeReadyFuture(answer);
        };
    }
};

TEST(TakeTitles, AModelTitleIsUsedOnlyInTheSourcesLanguage) {
    const QString french = QStringLiteral("Nous avons marché dans les rues de Paris avec nos amis.");
    const QString russian = QStringLiteral("Мы гуляли по улицам Москвы вместе с друзьями весь день.");
    const struct {
        const char* what;
        std::optional<QString> tag;
        QString source;
        std::optional<QString> answer;
        bool fails;
        bool usesModel;
    } cases[] = {
        {"French title", "fr-FR", french, QStringLiteral("Promenade à Paris."), false, true},
        {"English title for French", "fr-FR", french, QStringLiteral("A walk with the friends and family"),
         false, false},
        {"Latin title for Russian", "ru-RU", russian, QStringLiteral("Walking in Moscow"), false, false},
        {"Cyrillic title", "ru", russian, QStringLiteral("Прогулка по Москве"), false, true},
        {"no answer", "en", french, std::nullopt, false, false},
        {"blank answer", "en", french, QStringLiteral(" ... "), false, false},
        {"failure", "en", french, std::nullopt, true, false},
        {"no tag", std::nullopt, russian, QStringLiteral("Anything goes"), false, true},
    };
    for (const auto& c : cases) {
        TitleModel model{c.answer, c.fails};
        const QString title = await(summariseTakeWithLlm(c.tag, c.source, 4, model.invoker()));
        const QString expected = c.usesModel ? QString(*c.answer).remove(QRegularExpression("[.!?]+$"))
                                             : summariseTake(60, c.source, 4);
        EXPECT_EQ(title, expected) << c.what;
        EXPECT_EQ(model.asked, QList<QString>({c.source + "|60"})) << c.what;
    }
    TitleModel unused{QStringLiteral("never")};
    EXPECT_EQ(await(summariseTakeWithLlm("en", " \n", 0.2, unused.invoker())), "Empty take");
    EXPECT_TRUE(unused.asked.isEmpty());
    TitleModel longAnswer{QString(52, 'a') + ' ' + QString(30, 'b')};
    EXPECT_EQ(await(summariseTakeWithLlm("en", "Some text", 1, longAnswer.invoker())),
              QString(52, 'a') + QChar(0x2026));
}

TEST(TakeTitles, LanguageLabelsComeFromTheRegistry) {
    EXPECT_EQ(languageLabelFor(std::nullopt), std::nullopt);
    settle(LanguageRegistry::ensureLoaded());
    ASSERT_TRUE(LanguageRegistry::isLoaded());
    const auto french = languageLabelFor(QStringLiteral("fr-FR"));
    ASSERT_TRUE(french.has_value());
    EXPECT_FALSE(french->contains('(')) << french->toStdString();
    EXPECT_EQ(languageLabelFor(QStringLiteral("xx-unknown")), std::nullopt);
}

}  // namespace
}  // namespace tarvello::app
