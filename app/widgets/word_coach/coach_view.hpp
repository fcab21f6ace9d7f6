#pragma once

// The word coach's "coach" section: one block per slipped sound of the word (its symbol and a
// one-line articulation hint), and, when on-device coaching is on, the coaching card under
// "Putting it together": the coaching text for the word's error pattern, minimal pairs to
// hear, drill words and drill sentences. The card asks for the on-device upgrade as soon as it
// is made and shows "Preparing your coaching…" meanwhile, for at most 6 s; then the upgraded
// text, or the templated one when no upgrade came.

#include "engine/coaching/records/coaching_records.hpp"
#include "engine/coaching/templated_coaching.hpp"
#include "engine/word_coach/word_coach_data.hpp"
#include "util/core/clock.hpp"

#include <QFuture>
#include <QHash>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QVBoxLayout;

namespace tarvello::app {

class CaptureLog;
class HistoryAudioPlayer;
class NativeSynthesizer;
class SettingsStore;

struct CoachViewConfig {
    WordCoachDataPtr data;
    QString nativeLanguage;  // the word's native language
    QString languageCode;    // base code of the word's target language; "en" when blank
    // Makes the coaching card; none: no card.
    std::function<QWidget*(QWidget* parent)> llmSlot;
};

class CoachView final : public QWidget {
  public:
    explicit CoachView(CoachViewConfig config, QWidget* parent = nullptr);
    // The explanations of the word's slipped sounds, one per symbol, in order of appearance,
    // written in `readerLanguage`.
    static std::vector<SoundExplanation> slippedSounds(const WordCoachData& data,
                                                       const QString& nativeLanguage,
                                                       const QString& languageCode,
                                                       const QString& readerLanguage);

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    CoachViewConfig config_;
};

struct CoachingCardConfig {
    CoachingContent content;  // templated, shown when no upgrade comes
    std::function<QFuture<std::optional<CoachingContent>>()> upgrade;
    QString language;  // target language tag, for the pair words' synthesis
    std::shared_ptr<NativeSynthesizer> synthesizer;
    const SettingsStore* settings = nullptr;
    std::function<void(const QString&)> onRecord;
    std::function<void(const QString&)> onOpenWord;          // none: drill chips record
    std::function<void(const QString&)> onPracticeSentence;  // none: sentence buttons record
    // The card's player; none: a player on the platform output with a 5 s stall limit.
    std::function<std::shared_ptr<HistoryAudioPlayer>()> makePlayer;
    Clock* clock = nullptr;
    CaptureLog* log = nullptr;
};

class CoachingCard final : public QWidget {
  public:
    static constexpr std::int64_t kUpgradeWaitMs = 6'000;

    explicit CoachingCard(CoachingCardConfig config, QWidget* parent = nullptr);
    ~CoachingCard() override;

    bool upgrading() const { return upgrading_; }
    const std::optional<CoachingContent>& upgraded() const { return upgraded_; }
    // Whether the content has anything to show: an explanation, pairs, words or sentences.
    static bool saysSomething(const CoachingContent& content);
    // The content shown: the upgraded one, else the templated one.
    const CoachingContent& shown() const { return upgraded_ ? *upgraded_ : config_.content; }
    // The provenance text of the footer.
    static QString provenance(const QWidget* scope, const CoachingContent& content);
    // Synthesises the word once per card (an empty answer is kept: the word stays silent) and
    // plays it from the start.
    QFuture<void> playWord(const QString& word);

  private:
    void runUpgrade();
    void rebuild();
    QWidget* cardBody(const CoachingContent& content);

    CoachingCardConfig config_;
    std::shared_ptr<HistoryAudioPlayer> player_;
    QHash<QString, QString> audioPaths_;
    std::optional<CoachingContent> upgraded_;
    bool upgrading_ = false;
    Subscription wait_;
    QVBoxLayout* column_;
    QWidget* body_ = nullptr;
    bool emptied_ = false;  // hidden for having nothing to say
};

}  // namespace tarvello::app
