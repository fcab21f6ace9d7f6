// The script card's meta line, badges and chips, its tap, and gallery renders light and dark.
#include "widgets/script_card/script_practice_card.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "l10n/localization.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "widgets/tv_text.hpp"

#include <gtest/gtest.h>

namespace tarvello::app {
namespace {

template <class T>
T* named(QWidget* root, const QString& name) {
    for (QWidget* w : root->findChildren<QWidget*>())
        if (w->objectName() == name)
            if (auto* t = dynamic_cast<T*>(w)) return t;
    return nullptr;
}

BundledScript sample(const QString& provenance, QMap<QString, int> hits, const QString& summary = {}) {
    BundledScript s(
        Script(QStringLiteral("fr-paris"),
               QStringLiteral("Paris est une grande ville. Elle a un fleuve et beaucoup de ponts."),
               QStringLiteral("Une journée à Paris")),
        QStringLiteral("fr-FR"));
    s.level = QStringLiteral("B1");
    s.durationSecTarget = 42;
    s.provenance = provenance;
    s.phonemeHits = std::move(hits);
    s.summary = summary;
    return s;
}

TEST(ScriptPracticeCard, MetaBadgesAndChips) {
    // The minutes in the interface language's notation, the words in its plural forms.
    const auto en = lookupAppLocalizations(AppLocale::fromTag(u"en"));
    const auto de = lookupAppLocalizations(AppLocale::fromTag(u"de"));
    const auto ru = lookupAppLocalizations(AppLocale::fromTag(u"ru"));
    const struct {
        const AppLocalizations& texts;
        int seconds, words;
        const char* text;
    } meta[] = {{*en, 60, 12, "1.0 min · 12 words"},    {*en, 42, 1, "0.7 min · 1 word"},
                {*en, 150, 300, "2.5 min · 300 words"}, {*de, 42, 1, "0,7 Min. · 1 Wort"},
                {*de, 150, 21, "2,5 Min. · 21 Wörter"}, {*ru, 60, 21, "1,0 мин · 21 слово"},
                {*ru, 60, 5, "1,0 мин · 5 слов"}};
    for (const auto& m : meta)
        EXPECT_EQ(scriptCardMetaText(m.texts, m.seconds, m.words), QString::fromUtf8(m.text));

    const struct {
        const char* provenance;
        std::optional<QString> badge;
    } badges[] = {{"curated", "Public domain"},
                  {"generated", "Generated"},
                  {"founder", std::nullopt},
                  {"", std::nullopt}};
    for (const auto& b : badges) {
        EXPECT_EQ(scriptProvenanceLabel(*en, b.provenance), b.badge) << b.provenance;
        std::unique_ptr<ScriptPracticeCard> card(ScriptPracticeCard::bundled(sample(b.provenance, {})));
        auto* shown = named<QWidget>(card.get(), "script-card-provenance");
        EXPECT_EQ(shown != nullptr, b.badge.has_value()) << b.provenance;
    }

    const QMap<QString, int> five{{"a", 2}, {"e", 3}, {"i", 1}, {"o", 5}, {"u", 4}};
    EXPECT_EQ(scriptHitChipLabels(five), (QStringList{"/a/×2", "/e/×3", "/i/×1"}));
    std::unique_ptr<ScriptPracticeCard> card(ScriptPracticeCard::bundled(sample("founder", five)));
    EXPECT_TRUE(named<QWidget>(card.get(), "script-card-hit-2"));
    EXPECT_FALSE(named<QWidget>(card.get(), "script-card-hit-3"));
    EXPECT_EQ(named<TvText>(card.get(), "script-card-meta")->shownText(), "0.7 min · 13 words");
    // A blank summary leaves its line out.
    EXPECT_FALSE(named<QWidget>(card.get(), "script-card-summary"));
    std::unique_ptr<ScriptPracticeCard> summarised(
        ScriptPracticeCard::bundled(sample("founder", {}, "Un tour.")));
    EXPECT_TRUE(named<QWidget>(summarised.get(), "script-card-summary"));
}

TEST(ScriptPracticeCard, ReactsOnlyWithATapAction) {
    int taps = 0;
    const auto click = [](QWidget* w) {
        const QPointF at(10, 10);
        QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          {});
        QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, {}, {});
        QCoreApplication::sendEvent(w, &press);
        QCoreApplication::sendEvent(w, &release);
    };
    std::unique_ptr<ScriptPracticeCard> still(ScriptPracticeCard::bundled(sample("founder", {})));
    still->resize(400, 120);
    click(still.get());
    EXPECT_FALSE(still->tappable());
    EXPECT_EQ(still->focusPolicy(), Qt::NoFocus);
    std::unique_ptr<ScriptPracticeCard> tappable(
        ScriptPracticeCard::bundled(sample("founder", {}), [&taps] { ++taps; }));
    tappable->resize(400, 120);
    click(tappable.get());
    EXPECT_EQ(taps, 1);
    // The reader's badge follows its state.
    tappable->setLevelLabel("REC");
    EXPECT_EQ(tappable->levelLabel(), "REC");
}

TEST(ScriptPracticeCardGallery, WithAndWithoutBadgesAndChild) {
    const QString dir = qEnvironmentVariable("TARVELLO_GALLERY_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "no gallery folder";
    QDir().mkpath(dir + "/script_card");
    for (const auto b : {tokens::Brightness::light, tokens::Brightness::dark}) {
        const QString shade = b == tokens::Brightness::dark ? "dark" : "light";
        QWidget root;
        tokens::TvThemeScope::install(&root, tokens::tvTheme(b));
        auto* column = new QVBoxLayout(&root);
        column->setContentsMargins(16, 16, 16, 16);
        column->setSpacing(12);
        column->addWidget(ScriptPracticeCard::bundled(
            sample("curated", {{"ʁ", 6}, {"y", 4}, {"ɛ̃", 3}, {"o", 2}}, "Une promenade le long de la Seine."),
            [] {}));
        column->addWidget(ScriptPracticeCard::bundled(sample("founder", {})));
        auto* reading =
            new TvText({.text = "Paris est une grande ville. Elle a un fleuve et beaucoup de ponts.",
                        .style = tokens::tvTheme().text.bodyLarge,
                        .wrap = true});
        column->addWidget(new ScriptPracticeCard({.title = "Une journée à Paris",
                                                  .levelLabel = "REC",
                                                  .readAloudSeconds = 42,
                                                  .wordCount = 13,
                                                  .child = reading}));
        root.resize(560, root.sizeHint().height() + 40);
        root.show();
        QCoreApplication::processEvents();
        root.grab().save(dir + "/script_card/cards-" + shade + ".png");
    }
}

}  // namespace
}  // namespace tarvello::app
