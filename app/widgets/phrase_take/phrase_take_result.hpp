#pragma once

// The result a phrase screen shows for a scored take: the practised word's result card with
// the sentence's verdict, its target IPA and its scored transcript, the count of scored words
// under it (not in a compact window), and a tap on a word opening the word coach for it (or
// for the junction pair it belongs to). Drawn for the feedback tolerance in force: a change
// of the setting re-scores the stored take at once.

#include "engine/review/transcript_word_link.hpp"
#include "engine/scoring/sentence_practice_scorer.hpp"
#include "engine/word_coach/word_coach_data.hpp"
#include "services/exercises/sentence_drill_item.hpp"
#include "services/models/enhanced_voice.hpp"
#include "services/reference_audio/effective_voice.hpp"
#include "util/core/notifier.hpp"

#include <QFuture>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace tarvello::app {

class SettingsStore;
class SensitivityAwareSentenceScore;
class TvText;
class WindowWidthWatcher;

struct PhraseTakeResultConfig {
    SentenceDrillItem item;
    SentenceScore score;  // as the screen stored it
    QString languageCode;
    QString nativeLanguage;  // empty: "en" for the word coach
    // Junction marks of boundary practice: a word index with an entry starts a linked pair.
    std::optional<QList<std::optional<TranscriptWordLink>>> boundaryLinks;
    std::optional<QString> junctionIpa;  // a pair's expected IPA; the item's when none
    std::optional<SentenceStatus> statusOverride;
    std::optional<QString> detail;
    bool showScore = false;
    std::function<QFuture<void>()> onPlayExample, onPlaySlowly, onPlayYours;
    std::function<void()> onVoiceSettings;
    std::optional<EffectiveVoice> exampleVoice;
    QString exampleSemanticKey;
    Notifier<bool>* examplePreparing = nullptr;
    Notifier<bool>* targetPlaying = nullptr;
    Notifier<double>* playbackPosition = nullptr;
    QString resultKey = QStringLiteral("phrase-result");
    QString transcriptKey = QStringLiteral("phrase-result-transcript");
    QString coverageKey = QStringLiteral("phrase-result-coverage");
    SettingsStore* settings = nullptr;
    // Whether the enhanced voice is on disk, for the voice named while no reply names one.
    EnhancedVoiceOnDisk voiceOnDisk = EnhancedVoiceOnDisk::process();
    // Opens the word coach for a tapped word; the host screen sets it (nothing opens without).
    std::function<void(const WordCoachDataPtr&)> onOpenWordCoach;
};

// The coach data of a tap on the word with `wordIndex` of `score`: the junction pair it
// belongs to when the config has boundary links, else the word itself; none when nothing
// can be coached.
WordCoachDataPtr phraseResultCoachData(const PhraseTakeResultConfig& config, const SentenceScore& score,
                                       int wordIndex);

// The take's target IPA: each word's expected IPA shaped for stress display, joined by single
// spaces, in the learner-facing notation of the language.
QString phraseResultTargetIpa(const SentenceScore& score, const QString& languageCode);

class PhraseTakeResult final : public QWidget {
  public:
    explicit PhraseTakeResult(PhraseTakeResultConfig config, QWidget* parent = nullptr);
    ~PhraseTakeResult() override;
    const PhraseTakeResultConfig& config() const { return config_; }
    // The score as drawn, re-measured for the tolerance in force.
    const SentenceScore& shownScore() const;
    // What a tap on the word does (the transcript's taps come here).
    void openWord(int wordIndex);

  private:
    QWidget* build(QWidget* parent, const SentenceScore& score);
    void placeCoverage();

    PhraseTakeResultConfig config_;
    SensitivityAwareSentenceScore* scored_ = nullptr;
    QPointer<TvText> coverage_;
    WindowWidthWatcher* watcher_ = nullptr;
};

}  // namespace tarvello::app
