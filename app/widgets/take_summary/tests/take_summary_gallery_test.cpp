// Renders the take summary views light and dark into
// <build>/gallery/take_summary/<name>-<theme>-<width>.png: history rows, the day timeline, the
// detail rail, the take view menu, the score chips and trace, and the capture controls.
#include <QCoreApplication>
#include <QDir>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "l10n/localization.hpp"
#include "tv_design_tokens/gallery_stage.hpp"
#include "util/core/typed_children.hpp"
#include "widgets/take_summary/capture_controls.hpp"
#include "widgets/take_summary/capture_detail_rail.hpp"
#include "widgets/take_summary/capture_timeline.hpp"
#include "widgets/take_summary/feedback_tolerance_controls.hpp"
#include "widgets/take_summary/review_score_summary.hpp"
#include "widgets/take_summary/take_view_menu.hpp"

namespace tarvello::app {
namespace {

using nlohmann::json;
using tokens::Brightness;

class Stage final : public tokens::GalleryStage {
  public:
    Stage(Brightness b, int width) : GalleryStage(b, width), texts_(this, AppLocale::fromTag(u"en")) {}

  private:
    LocalizationScope texts_;
};

using Builder = std::function<QWidget*(QWidget* stage)>;

void render(const char* name, int width, const Builder& build, int minHeight = 40,
            const std::function<void(QWidget*)>& afterShow = {}) {
    for (Brightness b : {Brightness::light, Brightness::dark}) {
        Stage stage(b, width);
        stage.resize(width, minHeight);
        QWidget* w = build(&stage);
        stage.layout_->addWidget(w);
        const int h = std::max(minHeight, stage.layout_->totalHeightForWidth(width));
        stage.resize(width, h);
        stage.show();
        QCoreApplication::processEvents();
        if (afterShow) afterShow(w);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const QString path = QDir(tokens::galleryDirFor(QStringLiteral("take_summary")))
                                 .filePath(QStringLiteral("%1-%2-%3.png")
                                               .arg(QString::fromLatin1(name))
                                               .arg(b == Brightness::dark ? "dark" : "light")
                                               .arg(width));
        EXPECT_TRUE(stage.grab().save(path)) << path.toStdString();
    }
}

json marker(const char* expected, const char* actual, int distance) {
    return {{"expected_ipa", expected}, {"actual_ipa", actual}, {"edit_distance", distance}};
}

std::string analysis(int errors) {
    json words = json::array();
    const char* sounds[][2] = {{"θ", "s"}, {"r", "w"}, {"æ", "e"}, {"r", "ɹ"}, {"ð", "d"}};
    const char* texts[] = {"the", "three", "red", "cats", "sat", "there", "rather", "quietly"};
    for (int i = 0; i < 8; ++i) {
        json w = {{"text", texts[i]}, {"accent_markers", json::array()}};
        if (i < errors) w["accent_markers"].push_back(marker(sounds[i % 5][0], sounds[i % 5][1], 1 + i % 4));
        words.push_back(w);
    }
    json rms = json::array();
    for (int i = 0; i < 120; ++i)
        rms.push_back(0.2 + 0.7 * std::abs(std::sin(i / 7.0)) * (i % 17 < 12 ? 1 : 0.2));
    return json{{"words", words}, {"rms_contour", rms}}.dump();
}

Capture take(std::int64_t id, const char* title, QDateTime at, double seconds, std::optional<int> score,
             int errors, bool audio) {
    Capture c;
    c.id = id;
    c.title = title;
    c.startedAt = std::move(at);
    c.durationS = seconds;
    if (score) c.score = *score;
    if (audio) c.audioPath = "/nowhere/take.wav";
    c.transcriptJson = analysis(errors);
    c.l2Code = "en";
    return c;
}

QDateTime utc(int d, int h, int m) {
    return QDateTime(QDate(2026, 3, d), QTime(h, m), Qt::UTC);
}

std::vector<Capture> takes() {
    return {take(1, "Morning read: The three red cats", utc(10, 8, 7), 59.6, 88, 1, false),
            take(2, "Café order, second try", utc(10, 7, 30), 75.2, 72, 4, false),
            take(3, "Free speech about the weekend", utc(9, 21, 5), 131, 54, 6, false),
            take(4, "Numbers drill", utc(6, 12, 30), 18.4, std::nullopt, 0, false)};
}

TEST(TakeSummaryGallery, RowsTimelineRailMenuAndControls) {
    QDir().mkpath(tokens::galleryDirFor(QStringLiteral("take_summary")));
    static FakeClock clock(utc(10, 18, 0));

    for (int width : {720, 400}) {
        render("capture-rows", width, [width](QWidget* stage) {
            auto* col = new QWidget;
            auto* l = new QVBoxLayout(col);
            l->setContentsMargins(0, 0, 0, 0);
            bool first = true;
            for (const Capture& c : takes()) {
                CaptureRow::Config rc;
                rc.capture = c;
                rc.selected = first;
                first = false;
                auto* row = new CaptureRow(rc, stage);
                row->resize(width - 32, 60);
                l->addWidget(row);
            }
            return col;
        });
    }
    render(
        "capture-timeline", 720,
        [](QWidget*) {
            CaptureTimeline::Config c;
            c.capturesByDay = groupCapturesByDay(takes());
            c.selected = takes()[0];
            c.onDeleteDay = [](const QDateTime&, const std::vector<Capture>&) {};
            c.showWeekChart = true;
            c.collapsibleDays = true;
            c.clock = &clock;
            auto* t = new CaptureTimeline(c);
            t->toggleCollapsed(QDateTime(QDate(2026, 3, 6), QTime(0, 0), Qt::UTC));
            return t;
        },
        900);
    render("capture-timeline-empty", 400, [](QWidget*) {
        CaptureTimeline::Config c;
        c.showWeekChart = true;
        c.emptyText = "Capture a take to start filling the timeline.";
        c.clock = &clock;
        return new CaptureTimeline(c);
    });
    render(
        "capture-detail-rail", 352,
        [](QWidget*) {
            json words = {{{"text", "think"}, {"accent_markers", {marker("θɪŋk", "sɪŋk", 1)}}},
                          {{"text", "rather"}, {"accent_markers", {marker("ɹæðɚ", "ɹɑzə", 3)}}}};
            Capture c = take(9, "The three red cats sat there", utc(10, 0, 7), 41.5, 76, 0, false);
            c.transcriptJson = json{{"words", words}}.dump();
            return new CaptureDetailRail({c, 320, 0.125, [](const AccentMarker&) {}, [] {}});
        },
        620);
    render(
        "capture-detail-rail-empty", 352, [](QWidget*) { return new CaptureDetailRail({}); }, 200);

    static TakeViewDisplay display;
    display.onFeedbackToleranceChanged = [](FeedbackTolerance) {};
    display.onReadingTextScaleChanged = [](double) {};
    display.onReviewTextScaleChanged = [](double) {};
    display.onReadingViewModeChanged = [](ReadingViewMode) {};
    display.onStressAccentsChanged = [](bool) {};
    display.readingTextScale = 1.2;
    for (int width : {720, 400}) {
        render("take-view-menu-inline", width, [](QWidget* stage) {
            return new TakeViewMenu(
                {TakeViewGroups::scriptReader, display, TakeViewPresentation::inlineControls}, stage);
        });
    }
    render("take-view-menu-panel", 420, [](QWidget* stage) {
        TakeViewMenu menu(
            {TakeViewGroups::scriptReader, display, TakeViewPresentation::menu, "view", "content"}, stage);
        return menu.buildControls(true);
    });

    render(
        "take-view-menu-dropdown", 720,
        [](QWidget* stage) {
            auto* top = new QWidget;
            auto* l = new QVBoxLayout(top);
            l->setContentsMargins(0, 0, 0, 0);
            l->addWidget(new TakeViewMenu(
                {TakeViewGroups::freeSpeech, display, TakeViewPresentation::menu, "view", "content"}, stage));
            l->addStretch(1);
            return top;
        },
        640, [](QWidget* w) { childOfType<TakeViewMenu>(w)->pressViewButton(); });

    render("score-breakdown", 720, [](QWidget*) {
        ReviewScoreResult r;
        r.policyId = "review_score.v1";
        r.language = "en-US";
        const auto metric = [](ReviewMetricId id, ReviewMetricStatus s, std::optional<double> v) {
            ReviewMetricTrace t;
            t.metric = id;
            t.status = s;
            t.score0to100 = v;
            t.reason = "continuous_in_phoneme_delivery";
            return t;
        };
        r.metrics = {metric(ReviewMetricId::pronunciation, ReviewMetricStatus::scored, 88.4),
                     metric(ReviewMetricId::readingAccuracy, ReviewMetricStatus::scored, 74),
                     metric(ReviewMetricId::sentenceMelody, ReviewMetricStatus::informational, 61.6),
                     metric(ReviewMetricId::commaPauses, ReviewMetricStatus::unavailable, std::nullopt),
                     metric(ReviewMetricId::lexicalStress, ReviewMetricStatus::disabled, std::nullopt),
                     metric(ReviewMetricId::fluency, ReviewMetricStatus::scored, 45)};
        auto* col = new QWidget;
        auto* l = new QVBoxLayout(col);
        l->addWidget(new ReviewScoreBreakdown({r, {}, [](const ReviewScoreResult&) {}}));
        r.overallScore0to100 = 77;
        r.pillars = {{ReviewScorePillar::meaning, 80},
                     {ReviewScorePillar::native, 70},
                     {ReviewScorePillar::clarity, std::nullopt}};
        r.scoredWeight = 70;
        r.configuredWeight = 100;
        l->addWidget(buildReviewScoreTrace(r, {}, col));
        return col;
    });

    render("capture-controls", 560, [](QWidget* stage) {
        auto* col = new QWidget;
        auto* l = new QVBoxLayout(col);
        l->setSpacing(16);
        l->addWidget(new FeedbackToleranceControl(
            {FeedbackTolerance::balanced, [](FeedbackTolerance) {}, false}, stage));
        auto* row = new QHBoxLayout;
        row->addWidget(new ReadingTextSizeControl({1.04, [](double) {}, true, QString("READ"), "a"}, stage));
        row->addWidget(new ReadingTextSizeControl({0.6, [](double) {}, true, std::nullopt, "b"}, stage));
        row->addWidget(new FeedbackToleranceIndicator({FeedbackTolerance::strict}, stage));
        row->addStretch(1);
        l->addLayout(row);
        l->addWidget(new SubScoreBar({"Pronunciation", 86}, stage));
        l->addWidget(new SubScoreBar({"Pace", 45}, stage));
        l->addWidget(new SubScoreBar({"Flow", std::nullopt}, stage));
        l->addWidget(new CaptureBottomActions(
            {false, false, false, "Pause", "Stop", true, true, true, [](bool) {}, [] {}, [] {}}, stage));
        l->addWidget(new CaptureBottomActions(
            {true, true, true, "Resume", "Stop", true, true, false, [](bool) {}, [] {}, [] {}}, stage));
        setMicInputStatus(
            {MicInputStatus::stale, QString("USB Microphone"), QString("USB Microphone · disconnected"), {}});
        auto* pill = new CaptureMicPill({}, nullptr, 5000, stage);
        l->addWidget(pill, 0, Qt::AlignLeft);
        for (std::optional<int> s : {std::optional<int>(92), std::optional<int>(78), std::optional<int>()})
            l->addWidget(new FirstTakeScoreChip(s, {}, stage));
        return col;
    });
    setMicInputStatus({});
}

}  // namespace
}  // namespace tarvello::app
