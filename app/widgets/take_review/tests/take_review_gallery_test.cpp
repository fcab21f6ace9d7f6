// Renders the waveform compare, the waveform dock and the native example panel, light and
// dark, into <build>/gallery/take_review/<name>-<theme>-<width>.png.
#include "widgets/take_review/native_example_panel.hpp"

#include "l10n/localization.hpp"
#include "services/reference_audio/tests/reference_fakes.hpp"
#include "testsupport/wait/rest_wait.hpp"
#include "tv_design_tokens/gallery_stage.hpp"
#include "widgets/take_review/tests/fake_audio_backend.hpp"
#include "widgets/take_review/tests/fake_history_player.hpp"
#include "widgets/take_review/tests/wav_fixtures.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace tarvello::app {
namespace {

using tokens::Brightness;
using viz::PhoSeg;
using viz::PhoSegKind;

class Stage final : public tokens::GalleryStage {
  public:
    Stage(Brightness b, int width) : GalleryStage(b, width), texts_(this, AppLocale::fromTag(u"en")) {}

  private:
    LocalizationScope texts_;
};

using Builder = std::function<QWidget*()>;

void render(const char* name, int width, const Builder& build) {
    for (Brightness b : {Brightness::light, Brightness::dark}) {
        Stage stage(b, width);
        QWidget* w = build();
        stage.layout_->addWidget(w);
        stage.show();
        // Envelopes load off the UI thread.
        test_wait::waitForRest();
        const int h = std::max(60, stage.layout_->totalHeightForWidth(width));
        stage.resize(width, h);
        QCoreApplication::processEvents();
        const QString path = QDir(tokens::galleryDirFor(QStringLiteral("take_review")))
                                 .filePath(QStringLiteral("%1-%2-%3.png")
                                               .arg(QString::fromLatin1(name))
                                               .arg(b == Brightness::dark ? "dark" : "light")
                                               .arg(width));
        EXPECT_TRUE(stage.grab().save(path)) << path.toStdString();
    }
}

std::vector<PhoSeg> learnerSegs() {
    return {{"h", 0.10, 0.16, PhoSegKind::ok, {}, QString("hello"), true},
            {QString::fromUtf8("ə"), 0.16, 0.22, PhoSegKind::near, QString::fromUtf8("ɛ"), QString("hello"),
             false},
            {"l", 0.22, 0.30, PhoSegKind::ok, {}, QString("hello"), false},
            {QString::fromUtf8("oʊ"), 0.30, 0.42, PhoSegKind::ok, {}, QString("hello"), false},
            {"w", 0.50, 0.56, PhoSegKind::off, QString("w"), QString("world"), true},
            {QString::fromUtf8("ɝ"), 0.56, 0.70, PhoSegKind::near, {}, QString("world"), false},
            {"l", 0.70, 0.78, PhoSegKind::ok, {}, QString("world"), false},
            {"d", 0.78, 0.86, PhoSegKind::ok, {}, QString("world"), false}};
}

struct Fixture {
    QTemporaryDir dir;
    QString take = testing::writeFile(dir.filePath("take.wav"), testing::toneWav(300, 1400, 300));
    QString example = testing::writeFile(dir.filePath("example.wav"), testing::toneWav(150, 1100, 150));
    testing::FakeHistoryPlayer userHistory, exampleHistory;
    HistoryToWaveformPlayer user{userHistory, take, 2s};
    HistoryToWaveformPlayer target{exampleHistory, example, 1400ms};

    WaveformCompareConfig compare(viz::WaveformPresentation presentation) {
        WaveformCompareConfig c;
        c.userSegments = learnerSegs();
        c.userDuration = 2s;
        c.userWavPath = take;
        c.userPlayer = &user;
        c.userSegmentsInClipTime = true;
        c.exampleSegments = buildExpectedPronunciationSegs({}, {"hello", "world"});
        c.exampleDuration = 1400ms;
        c.exampleWavPath = example;
        c.examplePlayer = &target;
        c.exampleLocale = "en-US";
        c.exampleDetail = "en-US · reference timing";
        c.presentation = presentation;
        c.onModeChanged = [](WaveformCompareMode) {};
        c.onPlayExampleSlowly = [] {};
        return c;
    }
};

TEST(TakeReviewGallery, CompareDockAndExamplePanel) {
    QDir().mkpath(tokens::galleryDirFor(QStringLiteral("take_review")));
    Fixture f;
    for (int width : {720, 400}) {
        render("compare-simple", width,
               [&] { return new WaveformCompare(f.compare(viz::WaveformPresentation::simple)); });
    }
    render("compare-detailed", 720, [&] {
        auto c = f.compare(viz::WaveformPresentation::detailed);
        c.rendering = true;
        c.pitch = std::vector<std::optional<double>>{};
        c.onTogglePitch = [](bool) {};
        return new WaveformCompare(c);
    });
    for (bool expanded : {false, true}) {
        render(expanded ? "dock-expanded" : "dock-collapsed", 720, [&] {
            WaveformHostConfig lane;
            lane.segments = learnerSegs();
            lane.segmentsInClipTime = true;
            lane.duration = 2s;
            lane.wavPath = f.take;
            lane.player = &f.user;
            lane.laneLabel = "YOU";
            WaveformHostConfig full = lane;
            full.laneLabel.reset();
            return new WaveformDock({.title = "WAVEFORM",
                                     .collapsedChild = new WaveformReviewWithEnvelope(lane),
                                     .expandedChild = new WaveformReviewWithEnvelope(full),
                                     .expanded = expanded,
                                     .topBorder = true,
                                     .padding = QMargins(0, 8, 0, 8)});
        });
    }

    // The panel while rendering, after a failed render, and with its example.
    CaptureLog log;
    ExampleRenderCache cache{QString()};
    auto transport = std::make_shared<testing_support::FakeSynthesisTransport>();
    auto panel = [&](const char* name) {
        render(name, 720, [&] {
            NativeExamplePanelConfig config;
            config.words = {"hello", "world"};
            config.locale = "en-US";
            config.userSegments = learnerSegs();
            config.userSegmentsInClipTime = true;
            config.userDuration = 2s;
            config.userWavPath = f.take;
            config.userPlayer = &f.user;
            NativeExampleServices s;
            s.synthesizer = std::make_shared<NativeSynthesizer>(transport, log);
            s.cache = &cache;
            s.log = &log;
            s.makeTargetHost = [] { return std::make_unique<testing::FakeHistoryPlayer>(); };
            return new NativeExampleWaveformPanel(config, s);
        });
    };
    panel("example-panel-rendering");
    transport->autoReply = [](const SynthesizeRequest&) -> SynthesizeResponse {
        throw SynthesisException("engine down");
    };
    panel("example-panel-unavailable");
    transport->autoReply = [&](const SynthesizeRequest& r) {
        SynthesizeResponse out = testing_support::audio(f.example, 1400);
        out.locale = r.locale;
        return out;
    };
    panel("example-panel-compare");
}

}  // namespace
}  // namespace tarvello::app
