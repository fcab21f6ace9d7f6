#pragma once

// The transcript the capture screen's bodies share: live or script words as transcript word
// data, scored from the live result the way a saved take is scored (so the live view and the
// review agree), drawn by the transcript block; and the grammar corrections of the live take
// in a small card under it.

#include "data/display_modes/display_modes.hpp"
#include "data/prosody/records/analysis_markers.hpp"
#include "engine/review/live_review_transcript.hpp"
#include "engine/review/transcript_word_data.hpp"
#include "tv_design_tokens/tv_theme.hpp"
#include "util/core/subscription.hpp"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QVBoxLayout;
class QVariantAnimation;

namespace tarvello::app {

class AppLocalizations;
class SettingsStore;
class TranscriptBlock;
struct StitchedResult;
struct TakeAnalysisFields;

// The liaison notes of the catalogue; none without one.
LiaisonNotes liaisonNotesOf(const AppLocalizations* l10n);

// A word with nothing scored: its text and place, reached while it is stable.
TranscriptWordData plainTranscriptWord(const QString& text, int index, bool reached);

// One datum per live word: the scored datum at the same index when both words are the same
// word (case, punctuation and spelling variants aside), else a plain one. Whatever was scored,
// a word is reached exactly when its index is below `stableWordCount`.
QList<TranscriptWordData> captureTranscriptWordData(const QStringList& words, int stableWordCount,
                                                    const QList<TranscriptWordData>& scored);

class CaptureTranscript final : public QWidget {
  public:
    struct Config {
        QStringList words;
        int stableWordCount = 0;
        std::shared_ptr<const StitchedResult> result;  // none: every word plain
        bool showHeard = false;
        bool showWordScores = false;
        std::optional<QString> expectedText;
        std::optional<int> cursor;
        bool live = false;
        FeedbackTolerance tolerance = FeedbackTolerance::balanced;
        bool showIpa = true;
        bool showAccents = true;
        TranscriptPhoneticType phoneticType = TranscriptPhoneticType::ipa;
        QString learnerLanguage = QStringLiteral("en");
        QString targetLanguage;
        std::function<void(int)> onWordTap;
        std::optional<tokens::TvTextStyle> wordStyle;
        // Shown alone while there are no words (owned by the transcript once given).
        QPointer<QWidget> placeholder;
        // Its "settings.liveFullErrors" picks one or two phonetic lines; none: two.
        SettingsStore* settings = nullptr;
    };
    explicit CaptureTranscript(Config config, QWidget* parent = nullptr);
    ~CaptureTranscript() override;
    void setConfig(Config config);
    const Config& config() const { return config_; }
    const QList<TranscriptWordData>& wordData() const { return data_; }
    TranscriptBlock* block() const { return block_; }

  private:
    void rebuild();
    Config config_;
    LiveReviewTranscriptBuilder builder_;
    // The stored-analysis form of the last result, kept while the result is unchanged so the
    // builder's cache holds across refreshes.
    std::shared_ptr<const StitchedResult> lastResult_;
    std::shared_ptr<const TakeAnalysisFields> fields_;
    QList<TranscriptWordData> data_;
    TranscriptBlock* block_;
    Subscription fullErrorsSub_;
    SettingsStore* listened_ = nullptr;
};

// "GRAMMAR" and up to three corrections: "original" → "corrected" — explanation. Nothing
// (and no space) without corrections.
class InlineGrammarNudge final : public QWidget {
  public:
    explicit InlineGrammarNudge(QWidget* parent = nullptr);
    void setErrors(const QList<GrammarError>& errors);
    // The lines as plain text, as shown.
    QStringList lines() const;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    QList<GrammarError> errors_;
    QVBoxLayout* column_;
    QList<QLabel*> labels_;
    QVariantAnimation* enter_ = nullptr;
    double rise_ = 0;
};

}  // namespace tarvello::app
