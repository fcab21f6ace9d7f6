/*
 * Stands in for a recorder in tests: start and stop hand out futures that stay pending until the
 * test completes or fails them, while prewarm and cancel return finished ones. Calls are counted,
 * and start keeps its texts, so a test can check what the code under test asked for. Settling runs
 * the event loop, so the effects have happened when the helper returns.
 */
#pragma once

// A sentence recorder whose every start, stop and cancel waits until the test settles it,
// with level and live-cursor feeds the test drives. Test-only code.

#include "services/audio/chunk_stream.hpp"
#include "services/word_recording/engine_sentence_recorder.hpp"

#include <QCoreApplication>

#include <stdexcept>
#include <vector>

namespace tarvello::app::practice_testing {

class FakeTakeRecorder final : public SentenceTakeRecorder {
  public:
    void setAnalysisTargets(const QStringList& targets) override {
        targets_ = cleanedAnalysisTargets(targets);
    }
    const QStringList& analysisTargets() const override { return targets_; }
    QFuture<void> prewarm() override {
        ++prewarms;
        return doneFuture();
    }
    QFuture<void> start(const QString& text) override {
        starts.push_back(text);
        // A fresh completer for each call, so opened and refuses settle the latest start only.
        startCall = Completer<void>();
        return startCall.future();
    }
    QFuture<SentenceAttemptAnalysis> stop() override {
        ++stops;
        stopCall = Completer<SentenceAttemptAnalysis>();
        return stopCall.future();
    }
    QFuture<void> cancel() override {
        ++cancels;
        return doneFuture();
    }
    LevelStream amplitude() override {
        return LevelStream([this](LevelStream::Listener l) {
            // There is one slot: a later listen replaces the earlier listener, and ending a
            // subscription empties it, after which level does nothing.
            levelListener = std::move(l);
            ++levelListens;
            return Subscription([this] { levelListener = {}; });
        });
    }
    EventStream<int>& liveWordCursor() override { return cursor; }

    // Settling the pending calls; each runs the event loop so continuations happen.
    void opened() {
        settle([this] { startCall.complete(); });
    }
    void refuses(const char* why = "Could not open the microphone.") {
        settle([this, why] { startCall.fail(std::runtime_error(why)); });
    }
    void analysed(SentenceAttemptAnalysis a = {}) {
        settle([this, a] { stopCall.complete(a); });
    }
    void stopFails() {
        settle([this] { stopCall.fail(std::runtime_error("engine down")); });
    }
    void stopFailingWith(std::exception_ptr failure) {
        settle([this, failure] { stopCall.fail(failure); });
    }
    void level(double v) const {
        if (levelListener.onLevel) levelListener.onLevel(v);
    }

    // Several passes, because a continuation may post further events that need another turn of the
    // loop.
    static void spin() {
        for (int i = 0; i < 6; ++i) QCoreApplication::processEvents();
    }
    template <typename F>
    static void settle(F f) {
        f();
        spin();
    }

    std::vector<QString> starts;
    int stops = 0, cancels = 0, prewarms = 0, levelListens = 0;
    Completer<void> startCall;
    Completer<SentenceAttemptAnalysis> stopCall;
    LevelStream::Listener levelListener;
    EventStream<int> cursor;

  private:
    QStringList targets_;
};

}  // namespace tarvello::app::practice_testing
