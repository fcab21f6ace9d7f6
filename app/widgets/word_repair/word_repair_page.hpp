#pragma once

// One word of a take practised until it passes: the repair panel on a page of its own, with a
// way back, its takes saved to and read back from the learner's database under one repair
// session per opening of the word (so a second visit from the same opening finds them again).

#include "engine/client/async.hpp"
#include "engine/dao/error_library.hpp"
#include "engine/word_coach/word_coach_data.hpp"
#include "widgets/word_repair/single_word_repair_panel.hpp"
#include "widgets/word_repair/word_repair_queue.hpp"

#include <QWidget>

#include <functional>
#include <memory>

namespace tarvello::app {

class ErrorLibrary;

using ErrorLibraryHandleOpener = std::function<QFuture<std::shared_ptr<ErrorLibrary>>()>;

// Runs `use` on a handle of its own, closed afterwards also on failure.
template <typename T>
QFuture<T> withErrorLibrary(const ErrorLibraryHandleOpener& open,
                            std::function<QFuture<T>(ErrorLibrary&)> use) {
    Completer<T> out;
    QFuture<std::shared_ptr<ErrorLibrary>> opened;
    try {
        opened = open();
    } catch (...) {
        return failedFuture<T>(std::current_exception());
    }
    whenDone<std::shared_ptr<ErrorLibrary>>(
        opened, processContext(), [out, use](QFuture<std::shared_ptr<ErrorLibrary>> f) {
            if (std::exception_ptr failure = failureOf(f)) return out.fail(failure);
            const std::shared_ptr<ErrorLibrary> library = f.result();
            if (!library) return out.fail(std::make_exception_ptr(std::runtime_error("no database")));
            QFuture<T> work;
            try {
                work = use(*library);
            } catch (...) {
                work = failedFuture<T>(std::current_exception());
            }
            whenDone<T>(work, processContext(), [out, library](QFuture<T> done) {
                whenDone<void>(library->close(), processContext(), [out, done](QFuture<void>) {
                    if (std::exception_ptr failure = failureOf(done)) return out.fail(failure);
                    out.complete(QFuture<T>(done).result());
                });
            });
        });
    return out.future();
}

// "wc-" + the opening's time in microseconds + "#" + the take's id (none: empty) + "#" + index.
// The queue's outcome of a word whose repair ended with `status`.
WordRepairQueueOutcome queueOutcomeFor(WordRepairStatus status);

QString wordCoachRepairSessionId(std::int64_t openedUs, std::optional<std::int64_t> captureId, int wordIndex);

// The seed of a coached word: its word, target, the heard IPA and slipped sounds of its take,
// and where in the take it was said.
WordRepairSeed repairSeedForCoachedWord(const WordCoachData& word, const QString& nativeLanguage,
                                        const QString& workspaceId);

struct WordRepairPageEnv {
    WordCoachDataPtr word;
    QString nativeLanguage;
    QString workspaceId;
    QString sessionId;
    std::function<std::shared_ptr<WordRepairTakeRecorder>()> makeRecorder;
    std::function<QFuture<bool>(QWidget* host)> awaitEngine;
    // Each save and load opens its own handle and closes it; none: takes live in the panel only.
    std::function<QFuture<std::shared_ptr<ErrorLibrary>>()> openLibrary;
    std::shared_ptr<NativeSynthesizer> synthesizer;
    std::function<std::shared_ptr<HistoryAudioPlayer>()> makePlayer;
    std::function<void()> onOpenVoiceSettings;
    std::function<void()> onClose;
    SettingsStore* settings = nullptr;
    Clock* clock = nullptr;
};

class WordRepairPage final : public QWidget {
  public:
    explicit WordRepairPage(WordRepairPageEnv env, QWidget* parent = nullptr);
    SingleWordRepairPanel* panel() const { return panel_; }
    // The words of this page (the opened one) with the outcome of each.
    WordCoachRepairQueue& queue() { return *queue_; }

  private:
    WordRepairPageEnv env_;
    std::unique_ptr<WordCoachRepairQueue> queue_;
    SingleWordRepairPanel* panel_ = nullptr;
};

}  // namespace tarvello::app
