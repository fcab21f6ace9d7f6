#pragma once

// Drill speech: the text a drill sentence is spoken as (a string of phones is regrouped into
// speakable consonant-vowel pieces) and the player that speaks it through the reading speech
// service in the drill content's language. A newer request, a stop or the disposal wins over an
// older one: each request checks its generation after every wait and then ends silently.

#include "data/content/drill_content.hpp"
#include "engine/records/synthesis_records.hpp"
#include "util/core/notifier.hpp"

#include <QFuture>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace tarvello::app {

class CaptureLog;
class NativeSynthesizer;
class SettingsStore;
struct ReadingRequest;

// At least three blank-separated tokens, each shorter than four code points.
bool looksLikePhonePrompt(const QString& text);
// For a phone prompt the regrouped pieces (a consonant followed by a vowel makes one piece);
// otherwise the words of the text.
QStringList drillTargetSoundPieces(const DrillSentence& sentence);
// The pieces joined with blanks for a phone prompt; otherwise the text trimmed.
QString drillTargetSpeechText(const DrillSentence& sentence);

// What plays a rendered file: `play` completes when playback ends.
class DrillTtsPlayer {
  public:
    virtual ~DrillTtsPlayer() = default;
    virtual QFuture<void> play(const QString& path) = 0;
    virtual QFuture<void> stop() = 0;
};

class DrillTts {
  public:
    using Synthesize = std::function<QFuture<SynthesizeResponse>(const ReadingRequest&)>;
    using PlayerFactory = std::function<std::unique_ptr<DrillTtsPlayer>()>;

    // `language` is the drill content's language: the sentence is voiced in it.
    DrillTts(std::shared_ptr<NativeSynthesizer> synthesizer, CaptureLog& log, QString language,
             PlayerFactory makePlayer);
    // For tests: synthesis without the reading speech service.
    DrillTts(Synthesize synthesize, QString language, PlayerFactory makePlayer);
    ~DrillTts();

    void setSettings(const SettingsStore* settings) { settings_ = settings; }
    const QString& language() const { return language_; }
    const std::shared_ptr<NativeSynthesizer>& synthesizer() const { return synthesizer_; }

    // Completes when playback ends or the request is abandoned; never fails.
    QFuture<void> speak(const QString& text, const QString& exerciseKey, double rate);
    QFuture<void> stop();
    QFuture<void> dispose();

    Notifier<bool>& speaking() { return speaking_; }
    Notifier<std::optional<SynthesizeResponse>>& lastResponse() { return lastResponse_; }
    bool disposed() const { return disposed_; }

  private:
    QFuture<SynthesizeResponse> synthesize(const ReadingRequest& request) const;
    DrillTtsPlayer& player();

    std::shared_ptr<NativeSynthesizer> synthesizer_;
    CaptureLog* log_ = nullptr;
    Synthesize synthesizeOverride_;
    const SettingsStore* settings_ = nullptr;
    QString language_;
    PlayerFactory makePlayer_;
    std::unique_ptr<DrillTtsPlayer> player_;
    std::shared_ptr<int> generation_ = std::make_shared<int>(0);
    bool disposed_ = false;
    Notifier<std::optional<SynthesizeResponse>> lastResponse_;
    Notifier<bool> speaking_{false};
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tarvello::app
