// The home cards, light and dark, wide and narrow, into
// <build>/gallery/home/<name>-<theme>-<width>.png: the hero card fresh, half done, done and with
// every ring gold (and its legend), the growth panel without takes, stale and with a change, the
// paired row, the challenge card in each mood, the offer and both settlement outcomes.
#include <QDir>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "screens/home_cards/challenge_card.hpp"
#include "screens/home_cards/clarity_painters.hpp"
#include "screens/home_cards/coach_rings.hpp"
#include "screens/home_cards/growth_panel.hpp"
#include "screens/home_cards/hero_card.hpp"
#include "screens/home_cards/tests/home_cards_fixture.hpp"
#include "tv_design_tokens/gallery_stage.hpp"
#include "widgets/tv_dialog.hpp"

namespace tarvello::app {
namespace {

using namespace home_cards_testing;

const tokens::ThemeMode kModes[] = {tokens::ThemeMode::light, tokens::ThemeMode::dark};

// The scaffold behind the cards, as the home page has it.
class Stage final : public QWidget {
  public:
    explicit Stage(QWidget* parent) : QWidget(parent) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(20, 20, 20, 20);
        column->setSpacing(16);
    }
    // The cast relies on the constructor having set a QVBoxLayout.
    void add(QWidget* w) { static_cast<QVBoxLayout*>(layout())->addWidget(w); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor::fromRgba(tokens::tvThemeOf(this).scaffoldBackground));
    }
};

// `settleMs`: time for the mascot's pop-in before the picture.
void shoot(const QString& name, int width, const std::function<void(Stage&)>& fill, int settleMs = 0) {
    // Each theme gets a window of its own, so fill runs once per theme and has to make new widgets
    // under the stage each time; they are deleted with the window.
    for (tokens::ThemeMode mode : kModes) {
        CardsWindow window({width, 400}, mode);
        auto* stage = new Stage(&window);
        fill(*stage);
        stage->setFixedWidth(width);
        // The first height is an estimate with a floor of 120, made before the cards have been
        // laid out at this width; it is measured again below.
        const int h = stage->layout()->totalHeightForWidth(width);
        window.resize(width, std::max(h, 120));
        stage->setGeometry(0, 0, width, std::max(h, 120));
        stage->show();
        // Laying out one widget can post further layout requests for others, so several passes run
        // before the height is measured again.
        for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
        // Once laid out at its width, each card knows its height there.
        const int settled = std::max(stage->layout()->totalHeightForWidth(width), 120);
        window.resize(width, settled);
        stage->setGeometry(0, 0, width, settled);
        for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
        // The condition is never true, so this is a plain pause of settleMs, and the false result
        // is expected.
        if (settleMs > 0) waitFor([] { return false; }, settleMs);
        for (QWidget* w : window.findChildren<QWidget*>()) {
            // Entry animations are brought to their end after the last layout, so the picture does
            // not depend on how far they had come.
            if (auto* rings = dynamic_cast<CoachRings*>(w)) rings->finishEntry();
            if (auto* panel = dynamic_cast<LearningGrowthPanel*>(w)) panel->finishEntry();
        }
        const QString dir = tokens::galleryDirFor(QStringLiteral("home"));
        QDir().mkpath(dir);
        // For example pair-dark-1100.png.
        const QString file =
            QDir(dir).filePath(QStringLiteral("%1-%2-%3.png")
                                   .arg(name, mode == tokens::ThemeMode::dark ? "dark" : "light")
                                   .arg(width));
        EXPECT_TRUE(window.grab().save(file)) << file.toStdString();
    }
}

Capture take(const QDateTime& at, int score) {
    Capture c;
    // Stored in UTC; growth turns it back to local time to find the day, so a take made at local
    // noon keeps its date.
    c.startedAt = at.toUTC();
    c.score = score;
    return c;
}

LearningGrowthPanel::Config growth(const std::vector<Capture>& takes,
                                   std::optional<std::map<std::string, std::int64_t>> ledger = std::nullopt) {
    LearningGrowthPanel::Config c;
    // A fixed noon, so the pictures do not change with the day of the run. The takes are dated
    // from the same moment elsewhere in these tests, and the two have to move together.
    c.now = QDateTime(QDate(2026, 12, 19), QTime(12, 0));
    for (const Capture& t : takes)
        c.capturesByDay[t.startedAt.toLocalTime().date().toString(Qt::ISODate).toStdString()].push_back(t);
    // The same takes go in twice, grouped by local day under keys such as 2026-12-18 and as a
    // plain list.
    c.recentCaptures = takes;
    c.ledgerBalances = std::move(ledger);
    return c;
}

std::vector<Capture> twelveWeeks() {
    const QDateTime now(QDate(2026, 12, 19), QTime(12, 0));
    std::vector<Capture> takes;
    // One mean score for each week, the oldest first; a 0 marks a week without takes, which leaves
    // ten weeks and 30 takes.
    const int means[] = {58, 61, 0, 63, 66, 64, 0, 69, 71, 74, 76, 72};
    for (int w = 0; w < 12; ++w) {
        if (!means[w]) continue;
        // Week 11 is the present one. Its first take is today, while the last of week 0 lies 11 *
        // 7 + 2 = 79 days back. The three scores lie around the mean, 57, 58 and 59 for 58, so the
        // week keeps it.
        for (int k = 0; k < 3; ++k) takes.push_back(take(now.addDays(-(11 - w) * 7 - k), means[w] - 1 + k));
    }
    return takes;
}

Challenge challenge(std::int64_t progress, std::int64_t target, double days, std::int64_t stake,
                    ChallengeKind kind) {
    // The real clock is used because the challenge cards below get no moment of their own; what
    // stays fixed is the time left, not the dates.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    Challenge c;
    c.id = 11;
    c.kind = kind;
    c.target = target;
    c.progress = progress;
    c.stake = stake;
    c.startedAt = now.addDays(-2);
    // Days may be a fraction: 0.5 gives 43,200 seconds, and 0 ends the challenge now.
    c.endsAt = now.addSecs(static_cast<qint64>(days * 86'400));
    return c;
}

TEST(HomeCardsGallery, HeroCardStates) {
    const struct {
        const char* name;
        TodayWorkout workout;
        DailyActivity activity;
    } cases[] = {{"hero-fresh", workout({}, WorkoutSituation::firstDay), DailyActivity::empty()},
                 {"hero-half", workout({"review", "drill"}), day(750, 2, 1)},
                 {"hero-done", workout({"review", "drill", "reading", "free"}), day(900, 2, 2)},
                 {"hero-gold", workout({"review", "drill", "reading", "free"}), day(1500, 3, 3)}};
    // Four states at three widths in two themes make 24 pictures.
    for (const auto& c : cases)
        for (int width : {680, 440, 290})
            shoot(QString::fromLatin1(c.name), width, [&](Stage& stage) {
                auto* card = new WorkoutHeroCard(
                    {.minutesLabel = QStringLiteral("6 / 15 min"), .workout = c.workout}, &stage);
                // Set by hand, as the configuration has no reader for the activity.
                card->setActivity(c.activity);
                stage.add(card);
            });
    // The why list open, and the pinned legend over the card.
    shoot(QStringLiteral("hero-why"), 680, [](Stage& stage) {
        auto* card =
            new WorkoutHeroCard({.workout = workout({"review"}, WorkoutSituation::lowSignal)}, &stage);
        card->setActivity(day(400, 1, 1));
        card->toggleWhy();
        stage.add(card);
    });
    // Not done through shoot, because the rings must be clicked between the layout and the
    // picture, and the window needs room below the card for the legend.
    for (tokens::ThemeMode mode : kModes) {
        CardsWindow window({680, 640}, mode);
        auto* stage = new Stage(&window);
        stage->setGeometry(0, 0, 680, 640);
        auto* card = new WorkoutHeroCard({.workout = workout({"review"})}, stage);
        card->setActivity(day(400, 1, 1));
        stage->add(card);
        // Takes up the spare height, so the card keeps to the top at its own height.
        static_cast<QVBoxLayout*>(stage->layout())->addStretch(1);
        stage->show();
        QCoreApplication::processEvents();
        CoachRings* rings = card->visual()->rings();
        rings->finishEntry();
        // The point scales with the rings: 47 above the centre at a width of 132, 94 at 264. The
        // product is formed first, since -47 / 132 alone would be 0 in whole numbers.
        QTest::mouseClick(rings, Qt::LeftButton, {},
                          rings->rect().center() + QPoint(0, -47 * rings->width() / 132));
        QCoreApplication::processEvents();
        const QString dir = tokens::galleryDirFor(QStringLiteral("home"));
        QDir().mkpath(dir);
        EXPECT_TRUE(window.grab().save(
            QDir(dir).filePath(QStringLiteral("hero-legend-%1-680.png")
                                   .arg(mode == tokens::ThemeMode::dark ? "dark" : "light"))));
    }
}

TEST(HomeCardsGallery, GrowthPanelStates) {
    const QDateTime now(QDate(2026, 12, 19), QTime(12, 0));
    // The newest take is three weeks before the fixed day, on 28 November, and the other a day
    // earlier.
    const std::vector<Capture> stale = {take(now.addDays(-21), 64), take(now.addDays(-22), 68)};
    const std::map<std::string, std::int64_t> ledger{{"path_xp", 120}, {"crystal", 2}};
    for (int width : {1100, 460, 300}) {
        shoot(QStringLiteral("growth-no-takes"), width,
              [&](Stage& s) { s.add(new LearningGrowthPanel(growth({}), &s)); });
        shoot(QStringLiteral("growth-stale"), width,
              [&](Stage& s) { s.add(new LearningGrowthPanel(growth(stale), &s)); });
        shoot(QStringLiteral("growth-delta"), width,
              [&](Stage& s) { s.add(new LearningGrowthPanel(growth(twelveWeeks(), ledger), &s)); });
    }
}

TEST(HomeCardsGallery, PairedRow) {
    shoot(QStringLiteral("pair"), 1100, [&](Stage& stage) {
        // Both cards are children of this widget and only it joins the stage, as on the page when
        // it is wide. The stage leaves 1100 - 40 = 1060 for the row.
        auto* pair = new QWidget(&stage);
        auto* row = new EqualHeightRow(pair);
        auto* card = new WorkoutHeroCard(
            {.minutesLabel = QStringLiteral("6 / 15 min"), .workout = workout({"review"})}, pair);
        card->setActivity(day(750, 2, 1));
        row->addWidget(card);
        row->addWidget(
            new LearningGrowthPanel(growth(twelveWeeks(), {{{"path_xp", 320}, {"crystal", 3}}}), pair));
        stage.add(pair);
    });
}

TEST(HomeCardsGallery, ChallengeCardMoodsAndDialogs) {
    const struct {
        const char* name;
        Challenge challenge;
    } cases[] = {{"challenge-cheer", challenge(7, 7, 0.5, 0, ChallengeKind::streakDays)},
                 {"challenge-proud", challenge(2, 3, 4.5, 5, ChallengeKind::streakDays)},
                 {"challenge-determined", challenge(1, 5, 5.5, 0, ChallengeKind::planDays)},
                 {"challenge-worried", challenge(0, 1, 0.4, 2, ChallengeKind::pathStage)}};
    // The 650 ms let the mascot's pop-in end. The time left counts from the real clock: 0.4 days
    // in the last case are 9 hours and 36 minutes.
    for (const auto& c : cases)
        for (int width : {640, 360})
            shoot(
                QString::fromLatin1(c.name), width,
                [&](Stage& s) { s.add(new ChallengeCard({.challenge = c.challenge}, &s)); }, 650);
    // The helper leaves state and payout at their defaults, so an ended challenge gets them by
    // hand.
    Challenge won = challenge(3, 3, 0, 5, ChallengeKind::streakDays);
    won.state = ChallengeState::won;
    won.payout = 15;
    Challenge lost = challenge(1, 3, 0, 0, ChallengeKind::streakDays);
    lost.state = ChallengeState::lost;
    // The dialog goes into the stage's layout like any card, so that the grab of the window
    // includes it.
    const auto dialog = [](QWidget* content, Stage& s) {
        auto* card = new TvDialog({.width = 440}, &s);
        card->setChild(content);
        s.add(card);
    };
    for (int width : {480, 360}) {
        shoot(
            QStringLiteral("settled-won"), width,
            [&](Stage& s) {
                auto* view = new ChallengeSettlementView({won, 15}, false, [] {});
                // Held at 550 ms, so the picture shows the same moment on each run, whatever the
                // pause in shoot.
                view->animation().pause();
                view->animation().setCurrentTime(550);
                dialog(view, s);
            },
            650);
        shoot(
            QStringLiteral("settled-won-reduced"), width,
            [&](Stage& s) {
                // With the flag true the animation is not touched, so this picture is taken as the
                // view stands after the pause.
                dialog(new ChallengeSettlementView({won, 15}, true, [] {}), s);
            },
            650);
        shoot(
            QStringLiteral("settled-lost"), width,
            [&](Stage& s) {
                dialog(new ChallengeSettlementView({lost, 0}, true, [] {}), s);
            },
            650);
        shoot(
            QStringLiteral("offer"), width,
            [&](Stage& s) {
                // The answer goes nowhere, as nothing is clicked here.
                dialog(new ChallengeOfferView({ChallengeKind::planDays, 5, 7, 0},
                                              [](std::optional<std::int64_t>) {}),
                       s);
            },
            650);
    }
}

}  // namespace
}  // namespace tarvello::app
