#pragma once
// What both syllable screens' tests share: a clip player that logs the assets it is asked to play
// and can hold a clip until the test lets it end or a stop until the test settles it, and a
// clearly scored take of one word.

#include <QDir>
#include <QStringList>

#include "screens/practice_session/tests/session_fixture.hpp"
#include "testsupport/wait/rest_wait.hpp"
#include "widgets/practice/tests/fake_take_recorder.hpp"
#include "widgets/take_review/history_audio_player.hpp"
#include "widgets/tv_text.hpp"

namespace tarvello::app::syllable_testing {

// The stops asked of a clip player; while `hold` is set, each waits until the test settles it.
struct ClipStops {
    bool hold = false;
    int count = 0;
    Completer<void> pending;
};

class ClipPlayer final : public HistoryAudioPlayer {
  public:
    ClipPlayer(QStringList* log, bool* hold, ClipStops* stops = nullptr)
        : log_(log), hold_(hold), stops_(stops) {}
    QFuture<void> play(const QString& path) override { return playAsset(path); }
    QFuture<void> playFrom(const QString& path, std::optional<PlayerMicros>,
                           std::optional<PlayerMicros>) override {
        return playAsset(path);
    }
    QFuture<void> playAsset(const QString& asset) override {
        *log_ << asset;
        playing_.set(true);
        if (*hold_) {
            held_ = Completer<void>();
            return held_.future();
        }
        playing_.set(false);
        return QtFuture::makeReadyFuture();
    }
    QFuture<void> playAssetSequence(const QStringList& assets) override {
        for (const QString& a : assets) (void)playAsset(a);
        return QtFuture::makeReadyFuture();
    }
    QFuture<void> preload(const QString&) override { return QtFuture::makeReadyFuture(); }
    QFuture<void> preloadAsset(const QString&) override { return QtFuture::makeReadyFuture(); }
    QFuture<void> stop() override {
        playing_.set(false);
        if (stops_) ++stops_->count;
        if (!stops_ || !stops_->hold) return QtFuture::makeReadyFuture();
        stops_->pending = Completer<void>();
        return stops_->pending.future();
    }
    QFuture<void> seek(PlayerMicros) override { return QtFuture::makeReadyFuture(); }
    QFuture<void> setSpeed(double) override { return QtFuture::makeReadyFuture(); }
    QFuture<void> setVolume(double) override { return QtFuture::makeReadyFuture(); }
    void dispose() override {}

  private:
    QStringList* log_;
    bool* hold_;
    ClipStops* stops_;
    Completer<void> held_;
};

// A take of `word`, heard as `ipa`, with one engine score.
inline SentenceAttemptAnalysis takeOf(const QString& word, const char* ipa, std::optional<int> score = 95,
                                      RecordingQuality quality = RecordingQuality::ok) {
    SentenceAttemptAnalysis a;
    a.targetText = word.toStdString();
    a.recordingQuality = quality;
    SentenceWordAnalysis w;
    w.word = word.toStdString();
    w.expectedIpa = ipa;
    w.actualIpa = ipa;
    w.engineScore = score;
    w.startMs = 0;
    w.endMs = 300;
    a.words.push_back(w);
    return a;
}

// A picture of the window for the gallery (TARVELLO_GALLERY_DIR), when one is asked for.
inline void galleryShot(QWidget* window, const QString& name) {
    const QString dir = qEnvironmentVariable("TARVELLO_GALLERY_DIR");
    if (dir.isEmpty()) return;
    QDir().mkpath(dir + "/syllable_practice");
    QCoreApplication::processEvents();
    window->grab().save(dir + "/syllable_practice/" + name + ".png");
}

// The window, its shown widgets and the clicks and takes of a test.
struct ScreenDriver {
    QWidget* shown(const QString& name) const { return window.shown(name); }
    // The named widget once it shows: on a loaded machine a screen's rebuild can still be
    // under way when a short pause ends.
    QWidget* awaitShown(const QString& name) const {
        QWidget* w = nullptr;
        session_testing::spinUntil([&] { return (w = shown(name)) != nullptr; }, 3000);
        return w;
    }
    QString textOf(const QString& name) const {
        auto* t = dynamic_cast<TvText*>(awaitShown(name));
        return t ? t->shownText() : QString();
    }
    bool press(const QString& name) {
        QWidget* w = awaitShown(name);
        if (!w) return false;
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        test_wait::waitForRest();
        return true;
    }
    void take(TrainingTakeController& controller, const SentenceAttemptAnalysis& analysis,
              const QString& button = "practice-record") {
        EXPECT_TRUE(press(button)) << button.toStdString();
        recorder->opened();
        (void)controller.stopAndHandle();
        recorder->analysed(analysis);
        test_wait::waitForRest();
    }
    QStringList clips;
    bool holdClips = false;
    ClipStops stops;
    std::shared_ptr<practice_testing::FakeTakeRecorder> recorder =
        std::make_shared<practice_testing::FakeTakeRecorder>();
    session_testing::SessionWindow window{nullptr, {900, 1000}};
};

}  // namespace tarvello::app::syllable_testing
