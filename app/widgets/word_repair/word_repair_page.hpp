#pragma once

// One word of a take practised until it passes: the repair panel on a page of its own, with a
// way back, its takes saved to and read back from the learner's database under one repair
// session per opening of the word (so a second visit from the same opening finds them again).

#include "engine/word_coach/word_coach_data.hpp"
#include "widgets/word_repair/single_word_repair_panel.hpp"
#include "widgets/word_repair/word_repair_queue.hpp"

#include <QWidget>

#include <functional>
#include <memory>

namespace tarvello::app {

class ErrorLibrary;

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
