#include "widgets/word_repair/word_repair_page.hpp"

#include "engine/client/async.hpp"
#include "engine/dao/error_library.hpp"

namespace tarvello::app {

QString wordCoachRepairSessionId(std::int64_t openedUs, std::optional<std::int64_t> captureId,
                                 int wordIndex) {
    return QStringLiteral("wc-%1#%2#%3")
        .arg(openedUs)
        .arg(captureId ? QString::number(*captureId) : QString())
        .arg(wordIndex);
}

WordRepairSeed repairSeedForCoachedWord(const WordCoachData& word, const QString& nativeLanguage,
                                        const QString& workspaceId) {
    WordRepairSeed seed;
    seed.word = word.word.toStdString();
    seed.expectedIpa = word.expectedIpa.toStdString();
    seed.l2Code = (word.language.isEmpty() ? QStringLiteral("en-US") : word.language).toStdString();
    const QString native = word.nativeLanguage.isEmpty() ? nativeLanguage : word.nativeLanguage;
    if (!native.isEmpty()) seed.l1Code = native.toStdString();
    seed.entryPoint = WordRepairEntryPoint::wordCoach;
    if (!word.heardIpa.trimmed().isEmpty()) seed.actualIpaBefore = word.heardIpa.toStdString();
    for (const WordCoachPhoneme& p : word.phonemes)
        if (p.kind != PhonemeKind::match && !p.expected.isEmpty())
            seed.missedPhonemes.push_back(p.expected.toStdString());
    if (!workspaceId.isEmpty()) seed.workspaceId = workspaceId.toStdString();
    seed.sourceCaptureId = word.captureId;
    seed.sourceWordIndex = word.wordIndex;
    seed.sourceStart = word.wordStart;
    seed.sourceEnd = word.wordEnd;
    if (word.audioPath) seed.sourceAudioPath = word.audioPath->toStdString();
    return seed;
}

WordRepairQueueOutcome queueOutcomeFor(WordRepairStatus status) {
    switch (status) {
        case WordRepairStatus::passed:
            return WordRepairQueueOutcome::passed;
        case WordRepairStatus::failed:
            return WordRepairQueueOutcome::failed;
        case WordRepairStatus::unscored:
            return WordRepairQueueOutcome::unscored;
        case WordRepairStatus::skipped:
            break;
    }
    return WordRepairQueueOutcome::skipped;
}

}  // namespace tarvello::app
