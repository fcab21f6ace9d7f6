/*
 * Turns a drill sentence into speakable text and runs a spoken request as a chain of three waits:
 * synthesis, stopping the player, then playback. speak() draws a new number from a shared counter
 * and compares it again after each wait, so stop() and dispose() cancel a running request by
 * raising that counter. The callbacks can outlive the object, so they test a weakly held alive
 * flag before they touch a member. The player is made by the first request that gets past
 * synthesis.
 */
#include "services/reference_audio/drill_tts.hpp"

#include "engine/client/async.hpp"
#include "services/reference_audio/native_synthesizer.hpp"
#include "services/reference_audio/reading_speech_service.hpp"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace tarvello::app {

namespace {

QStringList blankTokens(const QString& text) {
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    QStringList out;
    for (const QString& t : text.split(blanks, Qt::SkipEmptyParts)) {
        const QString trimmed = t.trimmed();
        if (!trimmed.isEmpty()) out << trimmed;
    }
    return out;
}

bool isVowelSymbol(QString token) {
    // Membership is tested with U+02D0, the IPA length mark, taken out, so "iː" counts as "i". The
    // token comes in by value because remove() changes it.
    static const QSet<QString> vowels{"a", "æ", "ɑ", "ɒ", "ʌ", "e", "ɛ", "ə", "ɚ", "ɝ", "i",
                                      "ɪ", "o", "ɔ", "u", "ʊ", "y", "ɨ", "ø", "œ", "ɯ"};
    return vowels.contains(token.remove(QChar(0x02D0)));
}

// Counts through UCS-4 so that a character stored as a surrogate pair counts once, not twice.
int codePoints(const QString& s) {
    return static_cast<int>(s.toUcs4().size());
}

QStringList phonePieces(const QStringList& tokens) {
    QStringList pieces;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        // A non-vowel is joined only to a vowel directly after it, and the extra ++i skips the
        // vowel just used. "s t ɒ p" gives "s", "tɒ", "p": "s" stands alone because "t" follows
        // it.
        if (!isVowelSymbol(tokens[i]) && i + 1 < tokens.size() && isVowelSymbol(tokens[i + 1])) {
            pieces << tokens[i] + tokens[i + 1];
            ++i;
        } else {
            pieces << tokens[i];
        }
    }
    return pieces;
}

}  // namespace

bool looksLikePhonePrompt(const QString& text) {
    const QStringList tokens = blankTokens(text);
    return tokens.size() >= 3 &&
           std::all_of(tokens.begin(), tokens.end(), [](const QString& t) { return codePoints(t) < 4; });
}

QStringList drillTargetSoundPieces(const DrillSentence& sentence) {
    const QStringList tokens = blankTokens(sentence.text);
    return looksLikePhonePrompt(sentence.text) ? phonePieces(tokens) : tokens;
}

QString drillTargetSpeechText(const DrillSentence& sentence) {
    if (looksLikePhonePrompt(sentence.text)) {
        const QStringList pieces = phonePieces(blankTokens(sentence.text));
        if (!pieces.isEmpty()) return pieces.join(QLatin1Char(' '));
    }
    return sentence.text.trimmed();
}

DrillTts::DrillTts(std::shared_ptr<NativeSynthesizer> synthesizer, CaptureLog& log, QString language,
                   PlayerFactory makePlayer)
    : synthesizer_(std::move(synthesizer)),
      log_(&log),
      language_(std::move(language)),
      makePlayer_(std::move(makePlayer)) {}

DrillTts::DrillTts(Synthesize synthesize, QString language, PlayerFactory makePlayer)
    : synthesizeOverride_(std::move(synthesize)),
      language_(std::move(language)),
      makePlayer_(std::move(makePlayer)) {}

DrillTts::~DrillTts() {
    *alive_ = false;
    if (!disposed_) (void)dispose();
}

QFuture<SynthesizeResponse> DrillTts::synthesize(const ReadingRequest& request) const {
    // The override comes first because the constructor that sets it leaves synthesizer_ and log_
    // null. Without either source the error travels in the future, where speak() treats it like a
    // failed synthesis.
    if (synthesizeOverride_) return synthesizeOverride_(request);
    if (!synthesizer_ || !log_)
        return failedFuture<SynthesizeResponse>(
            std::make_exception_ptr(SynthesisException(QStringLiteral("No synthesizer"))));
    return ReadingSpeechService(settings_, synthesizer_, *log_).readSynthesis(request);
}

DrillTtsPlayer& DrillTts::player() {
    if (!player_) player_ = makePlayer_();
    return *player_;
}

QFuture<void> DrillTts::speak(const QString& text, const QString& exerciseKey, double rate) {
    const QString trimmed = text.trimmed();
    // Returns before the counter is raised, so a blank text does not cancel a request that is
    // still running.
    if (trimmed.isEmpty() || disposed_ || !makePlayer_) return doneFuture();
    // Raised before synthesis starts, which makes older requests stale at once, even while this
    // one is still waiting for its audio.
    const int generation = ++*generation_;
    ReadingRequest request;
    request.locale = language_;
    request.text = trimmed;
    request.surface = ReadingSurface::word;
    request.exerciseId = exerciseKey;
    request.pace = ReadingPace::normal;
    // Out-of-range rates are pulled to the nearest bound: 5.0 becomes 2.0 and 0 becomes 0.1.
    request.rate = std::clamp(rate, 0.1, 2.0);
    request.align = false;
    QFuture<SynthesizeResponse> synthesis;
    try {
        synthesis = synthesize(request);
    } catch (...) {
        return doneFuture();
    }
    std::weak_ptr<bool> alive = alive_;
    auto current = [this, alive, generation] {
        // The flag must be checked first: if the object is gone, reading disposed_ or generation_
        // through `this` would touch freed memory.
        auto a = alive.lock();
        return a && *a && !disposed_ && *generation_ == generation;
    };
    Completer<void> out;
    whenDone<SynthesizeResponse>(
        synthesis, processContext(), [this, current, out](QFuture<SynthesizeResponse> done) {
            if (failureOf(done) || !current()) return out.complete();
            const SynthesizeResponse response = done.result();
            if (response.wavPath.isEmpty()) return out.complete();
            DrillTtsPlayer& p = player();
            // Kept so that a failed playback can put the earlier response back.
            const std::optional<SynthesizeResponse> previous = lastResponse_.value();
            QFuture<void> stopped;
            try {
                // Whether stopping throws or fails later, the chain goes on: the next callback
                // ignores the outcome of this future.
                stopped = p.stop();
            } catch (...) {
                stopped = doneFuture();
            }
            whenDone<void>(stopped, processContext(),
                           [this, current, out, response, previous](QFuture<void>) {
                               if (!current()) return out.complete();
                               // Set before speaking_ turns true, so whoever reacts to speaking_
                               // already finds the response being played.
                               lastResponse_.set(response);
                               speaking_.set(true);
                               QFuture<void> playing;
                               try {
                                   playing = player().play(response.wavPath);
                               } catch (...) {
                                   playing = failedFuture<void>(std::current_exception());
                               }
                               whenDone<void>(playing, processContext(),
                                              [this, current, out, response, previous](QFuture<void> played) {
                                                  if (!current()) return out.complete();
                                                  // Rolls back only while the notifier still holds
                                                  // this request's response, so a value set by someone
                                                  // else meanwhile is kept.
                                                  if (failureOf(played) && lastResponse_.value() == response)
                                                      lastResponse_.set(previous);
                                                  speaking_.set(false);
                                                  out.complete();
                                              });
                           });
        });
    return out.future();
}

QFuture<void> DrillTts::stop() {
    // Raising the counter also retires a request still in synthesis, when there may be no player
    // to stop yet.
    ++*generation_;
    speaking_.set(false);
    if (!player_) return doneFuture();
    try {
        return player_->stop();
    } catch (...) {
        return failedFuture<void>(std::current_exception());
    }
}

QFuture<void> DrillTts::dispose() {
    // A second call returns a finished future; it does not wait for the stop begun by the first.
    if (disposed_) return doneFuture();
    disposed_ = true;
    QFuture<void> stopped = stop();
    // Released once stopped; the player is gone before the instance is.
    player_.reset();
    return stopped;
}

}  // namespace tarvello::app
