#include "widgets/word_repair/word_repair_page.hpp"

#include "engine/client/async.hpp"
#include "engine/dao/error_library.hpp"
#include "l10n/localization.hpp"
#include "widgets/tv_button.hpp"

#include <QHBoxLayout>
#include <QVBoxLayout>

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

WordRepairPage::WordRepairPage(WordRepairPageEnv env, QWidget* parent)
    : QWidget(parent),
      env_(std::move(env)),
      queue_(std::make_unique<WordCoachRepairQueue>(0, std::vector<WordCoachDataPtr>{env_.word})) {
    setObjectName(QStringLiteral("word-repair-page"));
    const AppLocalizations& t = AppLocalizations::of(parent ? parent : this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 16, 24, 24);
    column->setSpacing(12);
    auto* header = new QHBoxLayout;
    header->addWidget(new TvButton({.onPressed =
                                        [this] {
                                            if (env_.onClose) env_.onClose();
                                        },
                                    .label = t.commonBack(),
                                    .kind = TvButtonKind::ghost,
                                    .size = TvButtonSize::sm,
                                    .shrinkWrap = true,
                                    .key = QStringLiteral("word-repair-back")},
                                   this));
    header->addStretch(1);
    column->addLayout(header);

    const WordCoachData& word = *env_.word;
    SingleWordRepairPanelConfig c;
    c.seed = repairSeedForCoachedWord(word, env_.nativeLanguage, env_.workspaceId);
    c.recorder = env_.makeRecorder ? env_.makeRecorder() : nullptr;
    // The word coach's marks: the word at 90, its slipped sounds at 85.
    c.scorer = WordRepairScorer{{90, 85}};
    if (word.carrierPhrase && !word.carrierPhrase->trimmed().isEmpty())
        c.carrierText = word.carrierPhrase->toStdString();
    c.originalScore = word.score;
    c.playerFactory = env_.makePlayer;
    c.synthesizer = env_.synthesizer;
    c.originalPhonemes = word.phonemes;
    c.sessionId = env_.sessionId;
    c.skipLabel = t.wordCoachSkipWord();
    c.skipAsClose = true;
    c.awaitEngine = env_.awaitEngine;
    c.onOpenVoiceSettings = env_.onOpenVoiceSettings;
    c.settings = env_.settings;
    c.clock = env_.clock;
    if (env_.openLibrary) {
        const ErrorLibraryHandleOpener open = env_.openLibrary;
        c.persistAttempt = [open](const WordRepairAttempt& attempt) {
            return withErrorLibrary<WordRepairAttempt>(
                open, [attempt](ErrorLibrary& library) { return library.addRepairAttempt(attempt); });
        };
        const std::string session = env_.sessionId.toStdString();
        const std::string l2 = c.seed.l2Code;
        const std::string token = stripPracticeWordPunctuation(c.seed.word);
        const std::string expected = c.seed.expectedIpa;
        c.loadSessionAttempts = [open, session, l2, token, expected] {
            return withErrorLibrary<std::vector<WordRepairAttempt>>(open, [=](ErrorLibrary& library) {
                return library.queryRepairAttempts(session, l2, token, expected);
            });
        };
    }
    // Skip and done both end the page: the host shows the word again.
    const std::function<void()> close = env_.onClose;
    WordCoachRepairQueue* queue = queue_.get();
    c.onPassed = [queue](bool) { queue->recordOutcome(WordRepairQueueOutcome::passed); };
    c.onResult = [queue, close](const WordRepairResult& result) {
        queue->recordOutcome(queueOutcomeFor(result.status));
        if (close) close();
    };
    panel_ = new SingleWordRepairPanel(std::move(c), this);
    column->addWidget(panel_, 1);
}

}  // namespace tarvello::app
