#include "widgets/phrase_take/phrase_take_result.hpp"

#include "data/prosody/stress/stress_display.hpp"
#include "engine/scoring/feedback_profile.hpp"
#include "engine/word_coach/word_coach_builders.hpp"
#include "l10n/localization.hpp"
#include "services/settings/settings_store.hpp"
#include "util/ipa/ipa_display.hpp"
#include "widgets/practice/measured_sentence_scorer.hpp"
#include "widgets/review/sentence_transcript_words.hpp"
#include "widgets/review/transcript_block.hpp"
#include "widgets/take_summary/capture_view_builders.hpp"
#include "widgets/tv_text.hpp"
#include "widgets/window_size_class.hpp"
#include "widgets/word_coach/practice_word_result.hpp"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tarvello::app {

namespace {

constexpr QRgb kPassed = 0xFF16D488;
constexpr QRgb kFailed = 0xFFFF5B5B;
constexpr QRgb kMuted = 0xFFB5B1A8;

const SentenceWordScore* wordWithIndex(const SentenceScore& score, int index) {
    for (const SentenceWordScore& w : score.words)
        if (w.index == index) return &w;
    return nullptr;
}

std::optional<int> roundedMean(std::optional<int> a, std::optional<int> b) {
    if (a && b) return static_cast<int>(std::lround((*a + *b) / 2.0));
    return a ? a : b;
}

QString text(const std::optional<std::string>& s) {
    return s ? QString::fromStdString(*s) : QString();
}

}  // namespace

QString phraseResultTargetIpa(const SentenceScore& score, const QString& languageCode) {
    QStringList pieces;
    for (const SentenceWordScore& w : score.words) {
        const QString expected = QString::fromStdString(w.expectedIpa);
        const StressDisplay stress = resolveStressDisplay(w.spokenStressIndex, expected, languageCode,
                                                          w.stressMarker, QString::fromStdString(w.word));
        const QString shaped = expectedIpaForStressDisplay(expected, stress).trimmed();
        if (!shaped.isEmpty()) pieces << shaped;
    }
    return ipaForLearnerDisplay(pieces.join(QLatin1Char(' ')), languageCode);
}

WordCoachDataPtr phraseResultCoachData(const PhraseTakeResultConfig& config, const SentenceScore& score,
                                       int wordIndex) {
    const QString native =
        config.nativeLanguage.trimmed().isEmpty() ? QStringLiteral("en") : config.nativeLanguage;
    const std::optional<QString> audio =
        score.audioPath ? std::optional<QString>(QString::fromStdString(*score.audioPath)) : std::nullopt;
    std::optional<int> pair;
    if (config.boundaryLinks) {
        const auto& links = *config.boundaryLinks;
        const auto hasEntry = [&](int i) { return i >= 0 && i < links.size() && links[i].has_value(); };
        if (hasEntry(wordIndex))
            pair = wordIndex;
        else if (hasEntry(wordIndex - 1))
            pair = wordIndex - 1;
    }
    if (pair) {
        const SentenceWordScore* first = wordWithIndex(score, *pair);
        const SentenceWordScore* second = wordWithIndex(score, *pair + 1);
        if (!first || !second) return nullptr;
        QStringList heard;
        for (const SentenceWordScore* w : {first, second})
            if (const QString h = text(w->actualIpa).trimmed(); !h.isEmpty()) heard << h;
        QList<PhonemeAlignment> alignments = first->alignments;
        alignments += second->alignments;
        RepairTakeOptions options;
        options.engineWordScore = roundedMean(first->engineScore, second->engineScore);
        return wordCoachDataForRepairTake(
            heard.join(QLatin1Char(' ')), alignments, config.junctionIpa.value_or(config.item.ipa), native,
            roundedMean(first->score, second->score), config.languageCode, audio,
            QString::fromStdString(first->word) + QLatin1Char(' ') + QString::fromStdString(second->word),
            options);
    }
    const SentenceWordScore* word = wordWithIndex(score, wordIndex);
    if (!word && !score.words.empty()) word = &score.words.front();
    if (!word) return nullptr;
    RepairTakeOptions options;
    options.engineWordScore = word->engineScore;
    options.stressMarker = word->stressMarker;
    options.actualStressOrthoIndex = word->spokenStressIndex;
    if (word->recognizedWord) options.recognizedWord = QString::fromStdString(*word->recognizedWord);
    return wordCoachDataForRepairTake(
        text(word->actualIpa), word->alignments, QString::fromStdString(word->expectedIpa), native,
        word->score, config.languageCode, audio, QString::fromStdString(word->word), options);
}

PhraseTakeResult::PhraseTakeResult(PhraseTakeResultConfig config, QWidget* parent)
    : QWidget(parent), config_(std::move(config)) {
    setObjectName(QStringLiteral("phrase-take-result"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    scored_ = new SensitivityAwareSentenceScore(
        config_.settings, config_.score, config_.languageCode,
        [this](QWidget* parent, const SentenceScore& score) { return build(parent, score); }, this);
    column->addWidget(scored_);
    watcher_ = new WindowWidthWatcher(this, [this] { placeCoverage(); });
}

PhraseTakeResult::~PhraseTakeResult() = default;

const SentenceScore& PhraseTakeResult::shownScore() const {
    return scored_->shownScore();
}

void PhraseTakeResult::placeCoverage() {
    if (coverage_) coverage_->setVisible(!isCompactWindow(this));
}

QWidget* PhraseTakeResult::build(QWidget* parent, const SentenceScore& score) {
    const AppLocalizations& t = AppLocalizations::of(parent);
    const FeedbackTolerance tolerance = practiceFeedbackTolerance(config_.settings);
    const std::string language = config_.languageCode.toStdString();
    auto* body = new QWidget(parent);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The transcript of the scored words, the card's body.
    TranscriptBlockConfig tc;
    tc.words = sentenceScoreTranscriptWords(score, config_.boundaryLinks, t.phrasePracticeWordMissing(),
                                            FeedbackDisplayPolicy::forLanguage(language, tolerance),
                                            t.phrasePracticeUnscored());
    tc.phonetics = config_.settings ? config_.settings->transcriptSoundsOn.value() : false;
    tc.phoneticType =
        config_.settings ? config_.settings->transcriptPhoneticType.value() : TranscriptPhoneticType::ipa;
    tc.wordScores = config_.settings ? config_.settings->showWordScores.value() : false;
    tc.intonationMode = IntonationDisplayMode::off;
    tc.toneMode = ToneOverlayMode::compare;
    tc.legendAlignment = LegendAlignment::center;
    tc.maxWidth = 720;
    tc.nativeLanguage = config_.nativeLanguage.isEmpty() ? QStringLiteral("en") : config_.nativeLanguage;
    tc.targetLanguage = config_.languageCode;
    tc.onWordTap = [this](int i) { openWord(i); };
    // Centred under the card, at most 720 wide.
    auto* footer = new QWidget;
    auto* centred = new QHBoxLayout(footer);
    centred->setContentsMargins(0, 0, 0, 0);
    auto* transcript = new TranscriptBlock(std::move(tc), footer);
    transcript->setObjectName(config_.transcriptKey);
    // The block sets its lines from the left: as wide as its widest line, it sits centred.
    transcript->layoutFor(720);
    double used = 0;
    for (int i = 0; i < transcript->wordCount(); ++i) used = std::max(used, transcript->wordRect(i).right());
    transcript->setMaximumWidth(used > 0 ? static_cast<int>(std::ceil(used)) + 2 : 720);
    centred->addStretch(1);
    centred->addWidget(transcript);
    centred->addStretch(1);

    const SentenceStatus status = config_.statusOverride.value_or(score.status);
    PracticeWordResult::Config c;
    c.word = QString::fromStdString(score.targetText);
    c.expectedIpa = phraseResultTargetIpa(score, config_.languageCode);
    c.languageCode = config_.languageCode;
    c.nativeLanguage = config_.nativeLanguage;
    // One accent over a whole phrase would mislead; the target IPA carries each word's stress.
    c.showStress = false;
    c.profile = FeedbackDisplayProfile::forLanguage(language, tolerance);
    switch (status) {
        case SentenceStatus::passed:
            c.verdict = t.phrasePracticeStatusClear();
            c.verdictColor = kPassed;
            break;
        case SentenceStatus::unscored:
            c.verdict = t.phrasePracticeUnscored();
            c.verdictColor = kMuted;
            break;
        case SentenceStatus::failed:
            c.verdict = t.phrasePracticeStatusKeepGoing();
            c.verdictColor = kFailed;
            break;
    }
    c.verdictDetail = config_.detail.value_or(QString());
    c.recordingQuality = score.recordingQuality;
    if (config_.showScore) c.score = score.overallScore;
    c.onPlayExample = config_.onPlayExample;
    c.onPlaySlow = config_.onPlaySlowly;
    c.exampleKey = QStringLiteral("practice-play-example");
    c.slowKey = QStringLiteral("phrase-result-play-slow");
    c.onOpenVoiceSettings = config_.onVoiceSettings ? config_.onVoiceSettings : [] {};
    c.voice = config_.exampleVoice;
    c.exampleSemanticKey = config_.exampleSemanticKey;
    c.examplePreparing = config_.examplePreparing;
    c.targetPlaying = config_.targetPlaying;
    c.playbackPosition = config_.playbackPosition;
    c.showVoiceChip = !config_.item.hasRecordedPrompt();
    c.onPlayYours = config_.onPlayYours;
    c.yoursKey = QStringLiteral("practice-play-yours");
    c.footer = footer;
    c.settings = config_.settings;
    c.voiceOnDisk = config_.voiceOnDisk;
    auto* card = new PracticeWordResult(std::move(c), body);
    card->setObjectName(config_.resultKey);
    column->addWidget(card);

    auto* coverage =
        new TvText({.text = t.phrasePracticeCoverage(score.scoredWordCount, score.promptWordCount),
                    .style = tokens::TvTextStyle{}.withSize(13).withWeight(500),
                    .color = onSurfaceVariant(),
                    .wrap = true,
                    .alignment = Qt::AlignHCenter | Qt::AlignVCenter},
                   body);
    coverage->setObjectName(config_.coverageKey);
    column->addSpacing(8);
    column->addWidget(coverage);
    coverage_ = coverage;
    placeCoverage();
    return body;
}

void PhraseTakeResult::openWord(int wordIndex) {
    const WordCoachDataPtr data = phraseResultCoachData(config_, shownScore(), wordIndex);
    if (!data || !isVisible() || !config_.onOpenWordCoach) return;
    config_.onOpenWordCoach(data);
}

}  // namespace tarvello::app
