#include "widgets/word_repair/word_repair_rules.hpp"

#include "engine/takes/word_normalization.hpp"
#include "services/settings/settings_store.hpp"

#include <QChar>

#include <algorithm>

namespace tarvello::app {

namespace {

bool isEdge(char32_t c) {
    return QChar::isSpace(c) || isTokenPunctuation(c);
}

}  // namespace

std::string stripPracticeWordPunctuation(const std::string& text) {
    const std::u32string s = QString::fromStdString(text).toStdU32String();
    std::size_t from = 0, to = s.size();
    while (from < to && isEdge(s[from])) ++from;
    while (to > from && isEdge(s[to - 1])) --to;
    return QString::fromStdU32String(s.substr(from, to - from)).trimmed().toStdString();
}

QString wordRepairExampleSemanticKey(const WordRepairSeed& seed) {
    const QString workspace = seed.workspaceId && !seed.workspaceId->empty()
                                  ? QString::fromStdString(*seed.workspaceId)
                                  : u"local"_qs;
    const QString source = seed.sourceCaptureId
                               ? QString::number(*seed.sourceCaptureId)
                               : QString::fromStdString(stripPracticeWordPunctuation(seed.word));
    return QStringLiteral("error-review:%1:%2:%3")
        .arg(workspace, source, QString::number(seed.sourceWordIndex.value_or(0)));
}

FeedbackDisplayProfile measuredFeedbackProfile(const SettingsStore* settings,
                                               const std::string& languageCode) {
    return FeedbackDisplayProfile::forLanguage(
        languageCode, settings ? settings->feedbackTolerance.value() : FeedbackTolerance::balanced);
}

WordRepairScoringPolicy measuredWordRepairPolicy(const SettingsStore* settings,
                                                 const std::string& languageCode) {
    return wordRepairScoringPolicyForProfile(measuredFeedbackProfile(settings, languageCode), languageCode);
}

const char* repairStageName(RepairStage stage) {
    switch (stage) {
        case RepairStage::inspect:
            return "inspect";
        case RepairStage::starting:
            return "starting";
        case RepairStage::recording:
            return "recording";
        case RepairStage::analyzing:
            return "analyzing";
        case RepairStage::compare:
            return "compare";
        case RepairStage::error:
            return "error";
    }
    return "inspect";
}

WordRepairAttempt repairAttemptFromScore(const WordRepairSeed& seed, const std::string& sessionId,
                                         const WordRepairPrompt& prompt, const WordRepairScore& score,
                                         const WordAttemptAnalysis& analysis, const QDateTime& now) {
    WordRepairAttempt a;
    a.sessionId = sessionId;
    a.workspaceId = seed.workspaceId;
    a.l1Code = seed.l1Code;
    a.l2Code = seed.l2Code;
    a.token = stripPracticeWordPunctuation(seed.word);
    a.expectedIpa = seed.expectedIpa;
    a.actualIpaBefore = seed.actualIpaBefore;
    a.analyzedActualIpa = score.heardIpa;
    a.sourceCaptureId = seed.sourceCaptureId;
    a.sourceWordIndex = seed.sourceWordIndex;
    if (seed.sourceStart) a.sourceStartMs = seed.sourceStart->count();
    if (seed.sourceEnd) a.sourceEndMs = seed.sourceEnd->count();
    a.entryPoint = seed.entryPoint;
    a.attemptNumber = 0;
    a.status = score.status;
    if (score.status != WordRepairStatus::unscored && score.score) a.score = *score.score;
    for (const auto& [phone, value] : score.targetPhonemeScores) a.targetPhonemeScores[phone] = value;
    a.phonemeAlignments.assign(analysis.phonemes.begin(), analysis.phonemes.end());
    a.audioPath = score.audioPath;
    a.promptText = score.carrierPhrase.value_or(prompt.text);
    a.createdAt = now;
    return a;
}

WordRepairPrompt isolatedRepairPrompt(const WordRepairSeed& seed) {
    return {WordRepairPromptKind::isolated, stripPracticeWordPunctuation(seed.word)};
}

WordRepairPrompt repairPromptAfterTake(const WordRepairPrompt& current, const WordRepairScore& score,
                                       const WordRepairScorer& scorer,
                                       const std::optional<std::string>& carrierText,
                                       const WordRepairSeed& seed) {
    // The reset looks at the prompt the take was made with, escalation at the current one.
    if (score.promptKind == WordRepairPromptKind::carrierPhrase) return isolatedRepairPrompt(seed);
    if (current.kind != WordRepairPromptKind::isolated) return current;
    if (scorer.shouldEscalate(carrierText, score, seed))
        return {WordRepairPromptKind::carrierPhrase,
                QString::fromStdString(*carrierText).trimmed().toStdString()};
    return current;
}

std::vector<WordRepairAttempt> renumberedRepairAttempts(std::vector<WordRepairAttempt> attempts) {
    std::int64_t n = 0;
    for (WordRepairAttempt& a : attempts) a = a.withAttemptNumber(++n);
    return attempts;
}

RepairVerdictLook repairVerdictFor(WordRepairStatus status, std::optional<std::int64_t> score,
                                   bool recognized, const FeedbackDisplayProfile& profile) {
    switch (status) {
        case WordRepairStatus::passed:
            return {RepairVerdict::passed, RepairVerdictTone::good};
        case WordRepairStatus::failed:
            return {RepairVerdict::keepPracticing, score.value_or(0) < profile.thresholds.wordNearScore
                                                       ? RepairVerdictTone::off
                                                       : RepairVerdictTone::near};
        default:
            return {recognized ? RepairVerdict::recognizedUnscored : RepairVerdict::unheard,
                    RepairVerdictTone::muted};
    }
}

int phonemeDeltaValue(std::int64_t score, int offset) {
    return static_cast<int>(std::clamp<std::int64_t>(score + offset, 0, 100));
}

}  // namespace tarvello::app
