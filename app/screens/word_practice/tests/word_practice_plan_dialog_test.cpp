// The plan dialog on the real widgets: presets and modes by the words available, the count
// chips, pasted words through the review step and back, the count warnings and limits; and the
// script and language checks of pasted words. Sheets into <build>/gallery/word_practice.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "l10n/localization.hpp"
#include "screens/word_practice/practice_chips.hpp"
#include "screens/word_practice/word_practice_plan_dialog.hpp"
#include "tv_design_tokens/gallery_stage.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "widgets/tv_dialog.hpp"

namespace tarvello::app {
namespace {

const AppLocalizations& englishTexts() {
    static const auto english = lookupAppLocalizations(AppLocale::fromTag(u"en"));
    return *english;
}

void planPump() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

QString planTypedWords(int n) {
    QStringList out;
    for (int i = 0; i < n; ++i) {
        QString w = QStringLiteral("w");
        int k = i;
        do {
            w += QChar(u'a' + k % 26);
            k /= 26;
        } while (k > 0);
        out << w;
    }
    return out.join(QLatin1Char(' '));
}

struct PlanRig {
    std::unique_ptr<QWidget> host = std::make_unique<QWidget>();
    TvDialog* card = nullptr;
    WordPracticePlanDialog* dialog = nullptr;
    std::optional<std::optional<WordPracticePlan>> closed;
    int checks = 0;

    explicit PlanRig(int available, QString language = QStringLiteral("en-US"),
                     tokens::Brightness brightness = tokens::Brightness::light, int width = 620) {
        tokens::TvThemeScope::install(host.get(), tokens::tvTheme(brightness));
        new LocalizationScope(host.get(), AppLocale::fromTag(u"en"));
        auto* column = new QVBoxLayout(host.get());
        column->setContentsMargins(0, 0, 0, 0);
        card =
            new TvDialog({.width = 620, .padding = QMargins(28, 28, 28, 28), .scrollable = true}, host.get());
        column->addWidget(card);
        dialog = new WordPracticePlanDialog(
            available, std::move(language),
            [this] {
                ++checks;
                return QtFuture::makeReadyFuture(true);
            },
            [this](std::optional<WordPracticePlan> plan) { closed = plan; }, card);
        card->setChild(dialog);
        host->resize(width, 760);
        host->show();
        planPump();
    }
    template <class T = QAbstractButton>
    T* find(const QString& key) const {
        for (QWidget* w : dialog->findChildren<QWidget*>(key))
            if (auto* t = dynamic_cast<T*>(w); t && w->isVisibleTo(dialog)) return t;
        return nullptr;
    }
    QString startLabel() const { return dialog->startButton()->config().label; }
    bool startEnabled() const { return bool(dialog->startButton()->config().onPressed); }
    void click(const QString& key) {
        QAbstractButton* b = find(key);
        ASSERT_NE(b, nullptr) << key.toStdString();
        b->click();
        planPump();
    }
    void type(const QString& text) {
        dialog->input()->setPlainText(text);
        planPump();
    }
    QStringList warnings() const {
        QStringList out;
        for (QWidget* child : dialog->findChildren<QWidget*>())
            if (auto* w = dynamic_cast<PracticePlanWarning*>(child); w && w->isVisibleTo(dialog))
                out << (w->tone() == PracticePlanWarningTone::error ? "error: " : "caution: ") + w->text();
        return out;
    }
    QStringList pills(const QString& box) const {
        QStringList out;
        if (QWidget* b = find<QWidget>(box))
            for (QWidget* child : b->findChildren<QWidget*>())
                if (auto* p = dynamic_cast<PracticePill*>(child)) out << p->text();
        return out;
    }
    void save(const QString& name) {
        const QString folder = tokens::galleryDirFor(QStringLiteral("word_practice"));
        QDir().mkpath(folder);
        planPump();
        host->grab().save(folder + "/" + name + ".png");
    }
};

struct OpeningCase {
    int available;
    QList<int> presets;
    int count;
    WordPracticeMode mode;
    QStringList countChips;
};

class PlanOpening : public ::testing::TestWithParam<OpeningCase> {};

TEST_P(PlanOpening, PresetsAndModeFollowTheWordsAvailable) {
    const OpeningCase& c = GetParam();
    PlanRig rig(c.available);
    EXPECT_EQ(rig.dialog->presets(), c.presets);
    EXPECT_EQ(rig.dialog->selectedCount(), c.count);
    EXPECT_EQ(rig.dialog->selectedMode(), c.mode);
    QStringList chips;
    for (QAbstractButton* b : rig.dialog->findChildren<QAbstractButton*>())
        if (b->objectName().startsWith("practice-count-") && b->isVisibleTo(rig.dialog))
            chips << b->objectName() + (b->isChecked() ? "*" : "");
    EXPECT_EQ(chips, c.countChips);
    for (WordPracticeMode m :
         {WordPracticeMode::coach, WordPracticeMode::random, WordPracticeMode::topErrors})
        EXPECT_EQ(rig.dialog->modeSelector()->button(m)->isEnabled(), c.available > 0);
    EXPECT_TRUE(rig.dialog->modeSelector()->button(WordPracticeMode::custom)->isEnabled());
    EXPECT_EQ(rig.startEnabled(), c.available > 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlanOpening,
    ::testing::Values(
        OpeningCase{12,
                    {5, 10},
                    5,
                    WordPracticeMode::coach,
                    {"practice-count-5*", "practice-count-10", "practice-count-all"}},
        OpeningCase{10, {5}, 5, WordPracticeMode::coach, {"practice-count-5*", "practice-count-all"}},
        OpeningCase{20,
                    {5, 10, 15},
                    5,
                    WordPracticeMode::coach,
                    {"practice-count-5*", "practice-count-10", "practice-count-15", "practice-count-all"}},
        OpeningCase{4, {}, 4, WordPracticeMode::coach, {"practice-count-all*"}},
        // Nothing to draw from: own words only, and no count picker.
        OpeningCase{0, {}, 0, WordPracticeMode::custom, {}}));

TEST(PlanDialog, ACountChipAndStartCloseWithTheModeAndCount) {
    PlanRig rig(12);
    EXPECT_EQ(rig.checks, 1);
    EXPECT_EQ(rig.dialog->languageCheckAvailable(), std::optional<bool>(true));
    rig.click("word-practice-mode-topErrors");
    rig.click("practice-count-10");
    EXPECT_EQ(rig.startLabel(), QStringLiteral("Start"));
    rig.save("plan-top-errors-light");
    rig.click("practice-plan-start");
    ASSERT_TRUE(rig.closed);
    EXPECT_EQ(*rig.closed, (WordPracticePlan{WordPracticeMode::topErrors, 10, {}}));
    EXPECT_EQ(rig.checks, 1);
}

TEST(PlanDialog, EachAutomaticModeStartsWithThePreselectedCount) {
    for (const auto& [key, mode] : std::vector<std::pair<const char*, WordPracticeMode>>{
             {"word-practice-mode-coach", WordPracticeMode::coach},
             {"word-practice-mode-random", WordPracticeMode::random},
             {"word-practice-mode-topErrors", WordPracticeMode::topErrors}}) {
        PlanRig rig(12);
        rig.click(key);
        EXPECT_EQ(rig.startLabel(), QStringLiteral("Start")) << key;
        rig.click("practice-plan-start");
        ASSERT_TRUE(rig.closed) << key;
        EXPECT_EQ(*rig.closed, (WordPracticePlan{mode, 5, {}})) << key;
    }
}

TEST(PlanDialog, CloseAnswersNoPlan) {
    PlanRig rig(12);
    rig.click("practice-plan-close");
    ASSERT_TRUE(rig.closed);
    EXPECT_FALSE(*rig.closed);
}

TEST(PlanDialog, PastedWordsAreReviewedAsOneWordWithThreeCleanupChipsThenStart) {
    PlanRig rig(12);
    rig.click("word-practice-mode-custom");
    EXPECT_FALSE(rig.startEnabled());
    EXPECT_EQ(rig.startLabel(), QStringLiteral("Review"));
    rig.type(QStringLiteral("bonjour, bonjour 42"));
    EXPECT_EQ(rig.find<QLabel>("word-practice-custom-count")->text(), QStringLiteral("1 / 100 words"));
    rig.save("plan-custom-entry-light");
    rig.click("practice-plan-start");
    EXPECT_TRUE(rig.dialog->reviewing());
    EXPECT_FALSE(rig.closed);
    EXPECT_EQ(rig.startLabel(), QStringLiteral("Start"));
    EXPECT_EQ(rig.find<QLabel>("word-practice-review-count")->text(),
              QStringLiteral("1 unique word will be trained"));
    EXPECT_EQ(rig.pills("word-practice-cleanup-summary"),
              (QStringList{"1 duplicate word was removed", "1 numeric chunk was ignored",
                           "Punctuation was stripped"}));
    EXPECT_EQ(rig.pills("word-practice-review-words"), QStringList{"bonjour"});
    rig.save("plan-custom-review-light");
    rig.click("practice-plan-start");
    ASSERT_TRUE(rig.closed);
    EXPECT_EQ(*rig.closed, (WordPracticePlan{WordPracticeMode::custom, 1, {"bonjour"}}));
}

TEST(PlanDialog, TypingOrSwitchingModeAfterTheReviewReturnsToEditing) {
    PlanRig rig(12);
    rig.click("word-practice-mode-custom");
    rig.type(QStringLiteral("maison jardin"));
    rig.click("practice-plan-start");
    ASSERT_TRUE(rig.dialog->reviewing());
    rig.type(QStringLiteral("maison jardin porte"));
    EXPECT_FALSE(rig.dialog->reviewing());
    EXPECT_EQ(rig.startLabel(), QStringLiteral("Review"));
    EXPECT_NE(rig.find<QWidget>("word-practice-custom-input"), nullptr);
    rig.click("practice-plan-start");
    rig.click("practice-plan-edit");
    EXPECT_FALSE(rig.dialog->reviewing());
    rig.click("practice-plan-start");
    rig.click("word-practice-mode-random");
    rig.click("word-practice-mode-custom");
    EXPECT_FALSE(rig.dialog->reviewing());
    EXPECT_EQ(rig.dialog->input()->toPlainText(), QStringLiteral("maison jardin porte"));
    EXPECT_FALSE(rig.closed);
}

struct CountCase {
    int words;
    QStringList entryWarnings;
    bool canStart;
    bool counterRed;
};

class PastedCount : public ::testing::TestWithParam<CountCase> {};

TEST_P(PastedCount, WarningsAndTheLimitFollowTheUniqueWords) {
    const CountCase& c = GetParam();
    PlanRig rig(0);
    rig.type(planTypedWords(c.words));
    EXPECT_EQ(rig.warnings(), c.entryWarnings);
    EXPECT_EQ(rig.startEnabled(), c.canStart);
    const QColor counter =
        rig.find<QLabel>("word-practice-custom-count")->palette().color(QPalette::WindowText);
    EXPECT_EQ(counter == QColor::fromRgba(tokens::schemeOf(rig.dialog).error), c.counterRed);
}

const QString kCaution = QStringLiteral("caution: More than 50 words is probably too much for one exercise.");
INSTANTIATE_TEST_SUITE_P(
    Cases, PastedCount,
    ::testing::Values(CountCase{50, {}, true, false}, CountCase{51, {kCaution}, true, false},
                      CountCase{100, {kCaution}, true, false},
                      CountCase{101,
                                {"error: Keep this under 100 words. Punctuation is stripped automatically."},
                                false,
                                true}));

TEST(PlanDialog, TheReviewOfMoreThanFiftyWordsCautions) {
    PlanRig rig(0);
    rig.type(planTypedWords(60));
    rig.click("practice-plan-start");
    EXPECT_EQ(rig.warnings(),
              QStringList{
                  "caution: This plan has more than 50 words. That is probably too much for one exercise."});
}

TEST(PlanDialog, ALanguageWarningInformsWithoutBlockingTheStart) {
    PlanRig rig(0, QStringLiteral("en-US"));
    rig.type(QString::fromUtf8("привет мир"));
    ASSERT_EQ(rig.warnings().size(), 1);
    EXPECT_TRUE(rig.warnings().front().contains(QLatin1String("use Cyrillic script")));
    EXPECT_TRUE(rig.startEnabled());
    rig.save("plan-custom-script-warning-light");
}

struct ScriptCase {
    const char* name;
    QString language;
    QStringList words;
    bool warns;
};

class ScriptCheck : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(ScriptCheck, WarnsOnlyWhenAnotherScriptClearlyLeads) {
    const ScriptCase& c = GetParam();
    EXPECT_EQ(customPracticeScriptWarning(englishTexts(), c.language, c.words).has_value(), c.warns);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScriptCheck,
    ::testing::Values(ScriptCase{"cyrillicForEnglish",
                                 "en-US",
                                 {QString::fromUtf8("привет"), QString::fromUtf8("мир")},
                                 true},
                      ScriptCase{"latinForRussian", "ru-RU", {"hello", "world"}, true},
                      ScriptCase{"twoLettersAreTooFew", "ru-RU", {"ab"}, false},
                      // 4 Latin and 3 Cyrillic letters: the lead is under 60 %.
                      ScriptCase{"mixUnderSixtyPercent", "en-US", {"abcd", QString::fromUtf8("мир")}, false},
                      ScriptCase{"expectedScript", "fr-FR", {QString::fromUtf8("été"), "maison"}, false},
                      ScriptCase{"unCheckedLanguage", "ja-JP", {"hello", "world"}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ScriptCheck, TheWarningNamesBothScriptsAndTheLanguage) {
    const std::optional<QString> w = customPracticeScriptWarning(
        englishTexts(), "en-US", {QString::fromUtf8("привет"), QString::fromUtf8("мир")});
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->startsWith(
        "Warning: the language seems different from the target. These words use Cyrillic script, but "));
    EXPECT_TRUE(w->endsWith(" is set to Latin. You can still start.")) << w->toStdString();
    EXPECT_FALSE(customPracticeLanguageWarning(englishTexts(), "en-US", {}));
}

TEST(PlanDialog, NarrowTheModesWrapAsChips) {
    PlanRig wide(12, "en-US", tokens::Brightness::dark, 620);
    EXPECT_FALSE(wide.dialog->modeSelector()->isCompact());
    wide.save("plan-coach-dark-620");
    PlanRig narrow(12, "en-US", tokens::Brightness::dark, 420);
    EXPECT_TRUE(narrow.dialog->modeSelector()->isCompact());
    narrow.click("word-practice-mode-chip-random");
    EXPECT_EQ(narrow.dialog->selectedMode(), WordPracticeMode::random);
    narrow.save("plan-random-dark-420");
}

}  // namespace
}  // namespace tarvello::app
