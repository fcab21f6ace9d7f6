#include "screens/boundary_practice/boundary_practice_screen.hpp"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "l10n/localization.hpp"
#include "screens/practice_session/practice_session_scaffold.hpp"
#include "services/reference_audio/native_synthesizer.hpp"
#include "services/settings/settings_store.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "util/core/then_on.hpp"
#include "widgets/phrase_take/phrase_take_result.hpp"
#include "widgets/practice/hear_it_buttons.hpp"
#include "widgets/practice/measured_sentence_scorer.hpp"
#include "widgets/practice/practice_record_controls.hpp"
#include "widgets/review/transcript_block.hpp"
#include "widgets/take_review/history_audio_player.hpp"
#include "widgets/tv_button.hpp"
#include "widgets/tv_icons.hpp"
#include "widgets/tv_text.hpp"
#include "widgets/word_coach/practice_example_controls.hpp"
#include "widgets/word_coach/sequential_reference_player.hpp"

namespace tarvello::app {
namespace {

// The green and red the training screens use for right and wrong answers.
constexpr QRgb kPassed = 0xFF16D488;
constexpr QRgb kFailed = 0xFFFF5B5B;

bool inWords(const BoundaryItem& item, int index) {
    return index >= 0 && index < item.words().size();
}

TvText* text(const QString& value, double size, int weight, QWidget* parent, const QString& key = {},
             ColorRole color = {}, const QString& family = tokens::kFamilyInter) {
    tokens::TvTextStyle style;
    style.family = family;
    style.size = size;
    style.weight = weight;
    auto* t = new TvText({.text = value,
                          .style = style,
                          .color = std::move(color),
                          .wrap = true,
                          .alignment = Qt::AlignHCenter},
                         parent);
    if (!key.isEmpty()) t->setObjectName(key);
    return t;
}

// The sentence's words with the junction's link at `afterWord`.
QList<TranscriptWordData> linkedWords(const BoundaryItem& item,
                                      const std::optional<TranscriptWordLink>& link) {
    QList<TranscriptWordData> out;
    const QStringList words = item.words();
    for (int i = 0; i < words.size(); ++i) {
        TranscriptWordData w;
        w.text = words[i];
        w.index = i;
        if (i == item.point.afterWord && inWords(item, i + 1)) w.linkAfter = link;
        out << w;
    }
    return out;
}

TranscriptBlock* sentenceBlock(const BoundaryItem& item, const std::optional<TranscriptWordLink>& link,
                               double size, const QString& l1, const QString& l2, QWidget* parent) {
    TranscriptBlockConfig k;
    k.words = linkedWords(item, link);
    k.nativeLanguage = l1;
    k.targetLanguage = l2;
    k.maxWidth = 720;
    tokens::TvTextStyle style;
    style.size = size;
    style.weight = 700;
    style.height = 1.2;
    k.textStyle = style;
    return new TranscriptBlock(std::move(k), parent);
}

QString ruleNote(const AppLocalizations& t, BoundaryRequirement r) {
    switch (r) {
        case BoundaryRequirement::required:
            return t.boundaryRuleRequired();
        case BoundaryRequirement::forbidden:
            return t.boundaryRuleForbidden();
        case BoundaryRequirement::optional:
            break;
    }
    return t.boundaryRuleOptional();
}

// One reading of a perception trial: a bordered card the learner taps to pick it.
class ChoiceCard final : public QWidget {
  public:
    struct State {
        bool right = false, selected = false, revealed = false, playing = false;
    };
    ChoiceCard(State state, std::function<void()> onSelect, QWidget* parent)
        : QWidget(parent), state_(state), onSelect_(std::move(onSelect)) {
        if (onSelect_) setCursor(Qt::PointingHandCursor);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const auto& scheme = tokens::schemeOf(this);
        QRgb border = scheme.outline;
        if (state_.revealed)
            border = state_.right ? kPassed : state_.selected ? kFailed : scheme.outline;
        else if (state_.playing)
            border = scheme.primary;
        const bool heavy = state_.selected || state_.playing || (state_.revealed && state_.right);
        const double w = heavy ? 3 : 1.5;
        p.setPen(QPen(QColor::fromRgba(border), w));
        p.setBrush(QColor::fromRgba(scheme.surfaceContainerLow));
        p.drawRoundedRect(QRectF(rect()).adjusted(w / 2, w / 2, -w / 2, -w / 2), 16, 16);
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (onSelect_ && rect().contains(e->pos())) onSelect_();
        QWidget::mouseReleaseEvent(e);
    }

  private:
    State state_;
    std::function<void()> onSelect_;
};

// The replay icon that heads the correction round.
class ReplayMark final : public QWidget {
  public:
    explicit ReplayMark(QWidget* parent) : QWidget(parent) { setFixedSize(56, 56); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const auto& scheme = tokens::schemeOf(this);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(scheme.primaryContainer));
        p.drawEllipse(rect());
        paintIcon(p, TvIcon::repeat, QRectF(rect()).adjusted(14, 14, -14, -14),
                  QColor::fromRgba(scheme.onPrimaryContainer));
    }
};

}  // namespace

QString boundaryLinkedAnalysisText(const BoundaryItem& item) {
    QStringList words = item.words();
    const int j = item.point.afterWord + 1;
    if (j < 0 || j >= words.size()) return item.text;
    words[j] = item.point.consonant + words[j];
    return words.join(QLatin1Char(' '));
}

QString boundaryReferenceText(const BoundaryItem& item) {
    QString chosen;
    if (item.point.requirement == BoundaryRequirement::forbidden) {
        if (item.readings) chosen = item.readings->unlinked;
    } else {
        chosen = item.readings && !item.readings->linked.trimmed().isEmpty()
                     ? item.readings->linked
                     : boundaryLinkedAnalysisText(item);
    }
    return chosen.trimmed().isEmpty() ? item.text : chosen.trimmed();
}

QStringList boundaryAnalysisTargets(const BoundaryItem& item) {
    QStringList raw;
    switch (item.point.requirement) {
        case BoundaryRequirement::optional:
            raw = {item.text, boundaryLinkedAnalysisText(item)};
            break;
        case BoundaryRequirement::forbidden:
            raw = {item.readings && !item.readings->unlinked.trimmed().isEmpty()
                       ? item.readings->unlinked.trimmed()
                       : item.text};
            break;
        case BoundaryRequirement::required:
            raw = {item.readings && !item.readings->linked.trimmed().isEmpty()
                       ? item.readings->linked.trimmed()
                       : boundaryLinkedAnalysisText(item)};
            break;
    }
    QStringList out;
    for (const QString& s : raw)
        if (!s.trimmed().isEmpty() && !out.contains(s)) out << s;
    return out;
}

SentenceDrillItem boundaryDrillItem(const BoundaryItem& item) {
    SentenceDrillItem d;
    d.id = item.id;
    d.text = item.text;
    d.ipa = item.point.requirement == BoundaryRequirement::forbidden ? item.ipaUnlinked : item.ipaLinked;
    d.analysisTargets = boundaryAnalysisTargets(item);
    const QStringList words = item.words();
    if (inWords(item, item.point.afterWord) && inWords(item, item.point.afterWord + 1))
        d.focusWords = {words[item.point.afterWord], words[item.point.afterWord + 1]};
    return d;
}

QString boundaryPhoneSpaced(const QString& ipa) {
    static const QRegularExpression space(QStringLiteral("\\s+"));
    QStringList phones;
    for (const QString& piece : ipa.split(space, Qt::SkipEmptyParts)) phones << tokenizeBoundaryIpa(piece);
    return phones.join(QLatin1Char(' '));
}

QString boundaryHeardIpa(const SentenceScore& score) {
    QStringList parts;
    for (const SentenceWordScore& w : score.words)
        if (w.actualIpa)
            if (const QString s = QString::fromStdString(*w.actualIpa).trimmed(); !s.isEmpty()) parts << s;
    return parts.join(QLatin1Char(' '));
}

BoundaryPairEvaluation boundaryPairEvaluationFor(const BoundaryItem& item, const SentenceScore& score) {
    // Word-split and phone-split IPA compare alike only as phones.
    return evaluateBoundaryPair(item.point.consonant, boundaryPhoneSpaced(boundaryHeardIpa(score)),
                                boundaryPhoneSpaced(item.ipaLinked), boundaryPhoneSpaced(item.ipaUnlinked),
                                item.point.requirement);
}

QList<std::optional<TranscriptWordLink>> boundaryLinksFor(const BoundarySession& session,
                                                          const SentenceDrillItem& drillItem,
                                                          const std::optional<SentenceScore>& score) {
    const auto it = std::find_if(session.items.begin(), session.items.end(),
                                 [&](const BoundaryItem& i) { return i.id == drillItem.id; });
    if (it == session.items.end()) return {};
    const BoundaryItem& item = *it;
    if (item.point.afterWord < 0 || !inWords(item, item.point.afterWord + 1)) return {};
    std::optional<BoundaryPairEvaluation> evaluation;
    if (score) evaluation = boundaryPairEvaluationFor(item, *score);
    QList<std::optional<TranscriptWordLink>> links;
    for (int i = 0; i < item.words().size(); ++i)
        links << (i == item.point.afterWord ? std::optional(boundaryMarkForEvaluation(
                                                  item.point.consonant, evaluation, item.point.requirement))
                                            : std::nullopt);
    return links;
}

BoundaryPracticeScreen::BoundaryPracticeScreen(BoundaryPracticeScreenConfig config, QWidget* parent)
    : QWidget(parent), config_(std::move(config)) {
    setObjectName(QStringLiteral("boundary-practice-screen"));
    queue_ = config_.session.trials;
    PhraseTakeOptions options = config_.takeOptions;
    std::weak_ptr<bool> alive = alive_;
    options.onBeforeStart = [this, alive]() -> QFuture<void> {
        if (!alive.lock() || !reference_) return QtFuture::makeReadyFuture();
        return reference_->stop().onFailed([] {});
    };
    options.onTakeScored = [this, alive](const SentenceDrillItem&,
                                         const SentenceScore& score) -> QFuture<void> {
        if (!alive.lock()) return QtFuture::makeReadyFuture();
        const BoundaryTrial* trial = current();
        if (!trial || !isVisible()) return QtFuture::makeReadyFuture();
        const BoundaryItem item = trial->item;
        const BoundaryPairEvaluation evaluation = boundaryPairEvaluationFor(item, score);
        onTakeScored(score);
        return config_.onSpoken ? config_.onSpoken(item, score, evaluation) : QtFuture::makeReadyFuture();
    };
    const QString language = config_.language;
    SettingsStore* settings = config_.settings;
    take_ = std::make_unique<PhraseTakeController>(
        config_.language, config_.micDeviceId, config_.micDeviceLabel,
        [language, settings] { return measuredSentenceScorer(language, settings); }, std::move(options));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    scaffold_ = new PracticeSessionScaffold({}, this);
    layout->addWidget(scaffold_);
    listening_ = take_->listen([this] {
        if (take_->phase() != shownPhase_ || take_->phase() == PracticeRecordPhase::result) rebuild();
    });
    // A new reading voice: the player is rebuilt with it, the shown voice waits for the next render.
    if (config_.settings)
        voiceListening_ = config_.settings->listenReadingVoiceIdentity([this, alive] {
            if (!alive.lock()) return;
            ++voiceEpoch_;
            if (reference_) {
                (void)reference_->dispose();
                reference_.reset();
            }
            if (referenceVoice_) {
                referenceVoice_.reset();
                if (isVisible()) rebuild();
            }
            if (stage_ == Stage::main || stage_ == Stage::correction) primeCurrentAndNext();
        });
    if (queue_.isEmpty())
        stage_ = Stage::summary;
    else
        prepare();
    rebuild();
    // The first trial's audio is primed and its prompt autoplayed once the page is drawn.
    QMetaObject::invokeMethod(
        this,
        [this, alive] {
            if (!alive.lock()) return;
            if (!queue_.isEmpty() && stage_ != Stage::summary) primeCurrentAndNext();
            if (isVisible()) maybeAutoplayPrompt();
        },
        Qt::QueuedConnection);
}

BoundaryPracticeScreen::~BoundaryPracticeScreen() {
    *alive_ = false;
    alive_.reset();
    listening_ = {};
    voiceListening_.clear();
    take_->dispose();
    if (takePlayer_) takePlayer_->dispose();
    if (reference_) (void)reference_->dispose();
}

const BoundaryTrial* BoundaryPracticeScreen::current() const {
    if (stage_ == Stage::summary || stage_ == Stage::correctionIntro) return nullptr;
    return index_ >= 0 && index_ < queue_.size() ? &queue_[index_] : nullptr;
}

bool BoundaryPracticeScreen::isLast() const {
    return index_ >= queue_.size() - 1;
}

bool BoundaryPracticeScreen::recordBusy() const {
    return isPracticeTakeBusy(take_->phase());
}

bool BoundaryPracticeScreen::trialDone() const {
    const BoundaryTrial* trial = current();
    if (!trial) return false;
    if (trial->kind == BoundaryTrialKind::say) return take_->phase() == PracticeRecordPhase::result;
    return answered_.has_value();
}

int BoundaryPracticeScreen::correctCount() const {
    return int(std::count(results_.begin(), results_.end(), true));
}

QString BoundaryPracticeScreen::titleText() const {
    const AppLocalizations& t = AppLocalizations::of(this);
    if (stage_ == Stage::correctionIntro || stage_ == Stage::correction) return t.correctionRoundTitle();
    const QString phenomenon = config_.session.phenomenon.trimmed();
    return phenomenon.isEmpty()
               ? t.exerciseLinkBoundary()
               : t.exerciseLinkBoundary() + QStringLiteral(" (") + phenomenon + QLatin1Char(')');
}

QString BoundaryPracticeScreen::referenceKey() const {
    const BoundaryTrial* trial = current();
    return trial ? QStringLiteral("boundary:") + trial->id() : QString();
}

SequentialReferencePlayer* BoundaryPracticeScreen::referencePlayer() {
    if (!config_.synthesizer) return nullptr;
    if (!reference_) {
        SequentialReferencePlayerOptions o;
        o.settings = config_.settings;
        o.makePlayer = config_.makePlayer;
        reference_ = std::make_unique<SequentialReferencePlayer>(config_.language, config_.synthesizer, o);
    }
    return reference_.get();
}

void BoundaryPracticeScreen::prepare() {
    const BoundaryTrial* trial = current();
    if (trial && trial->kind == BoundaryTrialKind::say) take_->load(boundaryDrillItem(trial->item));
}

void BoundaryPracticeScreen::primeTrial(const BoundaryTrial& trial) {
    SequentialReferencePlayer* player = referencePlayer();
    if (!player) return;
    const QString key = QStringLiteral("boundary:") + trial.id();
    (void)player->prime(boundaryReferenceText(trial.item), key).onFailed([] {});
    if (trial.kind == BoundaryTrialKind::listen)
        for (const BoundaryNoticeChoice& c : trial.choices)
            if (!c.spokenText.trimmed().isEmpty())
                (void)player->prime(c.spokenText, key, c.ipa).onFailed([] {});
}

void BoundaryPracticeScreen::primeCurrentAndNext() {
    if (queue_.isEmpty()) return;
    if (index_ < queue_.size()) primeTrial(queue_[index_]);
    if (index_ + 1 < queue_.size()) primeTrial(queue_[index_ + 1]);
}

void BoundaryPracticeScreen::maybeAutoplayPrompt() {
    if (!config_.settings || !config_.settings->wordPracticeAutoplay.value()) return;
    const BoundaryTrial* trial = current();
    if (!trial) return;
    if (trial->kind == BoundaryTrialKind::say)
        (void)sayReference();
    else if (trial->kind == BoundaryTrialKind::listen)
        playBothChoices();
}

QFuture<void> BoundaryPracticeScreen::sayReference(std::optional<double> rate) {
    const BoundaryTrial* trial = current();
    if (!trial) return QtFuture::makeReadyFuture();
    const QString reference = boundaryReferenceText(trial->item);
    SequentialReferencePlayer* player = referencePlayer();
    if (reference.trimmed().isEmpty() || !player) return QtFuture::makeReadyFuture();
    const int epoch = ++voiceEpoch_;
    spoken_ << reference;
    std::weak_ptr<bool> alive = alive_;
    const bool enhanced = config_.settings && config_.settings->wantsEnhancedVoice();
    auto played = player->playWordResult(reference, rate, referenceKey());
    return onFailedOn(thenOn(played, this,
                             [this, alive, epoch, enhanced](const std::optional<SynthesizeResponse>& reply) {
                                 if (!alive.lock() || epoch != voiceEpoch_ || !isVisible()) return;
                                 referenceVoice_ = EffectiveVoice::of(reply, enhanced);
                                 rebuild();
                             }),
                      this, [this, alive, epoch] {
                          if (!alive.lock() || epoch != voiceEpoch_) return;
                          if (referenceVoice_) {
                              referenceVoice_.reset();
                              rebuild();
                          }
                      });
}

QFuture<void> BoundaryPracticeScreen::playChoiceNow(int i) {
    const BoundaryTrial* trial = current();
    if (!trial || i < 0 || i >= trial->choices.size()) return QtFuture::makeReadyFuture();
    const BoundaryNoticeChoice choice = trial->choices[i];
    SequentialReferencePlayer* player = referencePlayer();
    if (choice.spokenText.trimmed().isEmpty() || !player) return QtFuture::makeReadyFuture();
    playingChoice_ = i;
    spoken_ << choice.spokenText;
    rebuild();
    std::weak_ptr<bool> alive = alive_;
    const auto settle = [this, alive, i] {
        if (!alive.lock() || playingChoice_ != i) return;
        playingChoice_.reset();
        if (isVisible()) rebuild();
    };
    return onFailedOn(thenOn(player->playWord(choice.spokenText, choice.ipa, referenceKey()), this, settle),
                      this, settle);
}

void BoundaryPracticeScreen::playChoice(int i) {
    (void)playChoiceNow(i);
}

void BoundaryPracticeScreen::playBothChoices() {
    const BoundaryTrial* trial = current();
    if (!trial) return;
    const QString id = trial->id();
    const int count = int(trial->choices.size());
    std::weak_ptr<bool> alive = alive_;
    auto step = std::make_shared<std::function<void(int)>>();
    *step = [this, alive, id, count, step](int i) {
        if (!alive.lock() || i >= count || answered_ || !current() || current()->id() != id) return;
        (void)thenOn(playChoiceNow(i), this, [this, alive, id, count, step, i] {
            if (!alive.lock() || answered_ || !current() || current()->id() != id) return;
            if (i + 1 < count) QTimer::singleShot(350, this, [step, i] { (*step)(i + 1); });
        });
    };
    (*step)(0);
}

void BoundaryPracticeScreen::record(const BoundaryTrial& trial, bool correct) {
    results_[trial.id()] = correct;
    mistakes_.record(trial.id(), correct);
}

void BoundaryPracticeScreen::answer(int i) {
    const BoundaryTrial* trial = current();
    if (!trial || trial->kind == BoundaryTrialKind::say || answered_) return;
    const BoundaryTrial picked = *trial;
    const bool correct = i == picked.correctIndex;
    answered_ = i;
    record(picked, correct);
    rebuild();
    // The reference is the answer's model reading, whatever the autoplay setting.
    (void)sayReference();
    if (config_.onHeard) (void)config_.onHeard(picked, correct);
}

void BoundaryPracticeScreen::startTake(bool retry) {
    std::weak_ptr<bool> alive = alive_;
    QFuture<bool> ready = config_.awaitEngine ? config_.awaitEngine(this) : QtFuture::makeReadyFuture(true);
    (void)thenOn(ready, this, [this, alive, retry](bool ok) {
        if (!ok || !alive.lock()) return;
        if (retry) take_->retry();
        (void)take_->start();
    });
}

void BoundaryPracticeScreen::onTakeScored(const SentenceScore& score) {
    const BoundaryTrial* trial = current();
    if (!trial) return;
    const BoundaryPairEvaluation evaluation = boundaryPairEvaluationFor(trial->item, score);
    if (evaluation.status != BoundaryPairStatus::unscored)
        record(*trial, evaluation.status == BoundaryPairStatus::correct);
    const bool autoplay = !config_.settings || config_.settings->practiceAutoplayMine.value();
    if (!autoplay || !score.audioPath || score.audioPath->empty()) return;
    const QString path = QString::fromStdString(*score.audioPath);
    std::weak_ptr<bool> alive = alive_;
    QTimer::singleShot(0, this, [this, alive, path] {
        if (!alive.lock() || !isVisible() || !take_->score() ||
            take_->score()->audioPath != path.toStdString())
            return;
        playYours(path);
    });
}

void BoundaryPracticeScreen::playYours(const QString& path) {
    if (path.isEmpty()) return;
    if (!takePlayer_)
        takePlayer_ = config_.makePlayer ? config_.makePlayer() : std::make_unique<TapedeckHistoryPlayer>();
    (void)takePlayer_->play(path).onFailed([] {});
}

void BoundaryPracticeScreen::clearTrialState() {
    answered_.reset();
    playingChoice_.reset();
    referenceVoice_.reset();
    ++voiceEpoch_;
    if (reference_) (void)reference_->stop().onFailed([] {});
    if (takePlayer_) (void)takePlayer_->stop().onFailed([] {});
}

void BoundaryPracticeScreen::next() {
    if (stage_ != Stage::main && stage_ != Stage::correction) return;
    if (isLast()) {
        if (stage_ == Stage::main && !mistakes_.outstanding().isEmpty()) {
            stage_ = Stage::correctionIntro;
            clearTrialState();
            rebuild();
        } else {
            finish();
        }
        return;
    }
    ++index_;
    clearTrialState();
    prepare();
    rebuild();
    primeCurrentAndNext();
    maybeAutoplayPrompt();
}

void BoundaryPracticeScreen::finish() {
    if (config_.onFinished) config_.onFinished(correctCount(), int(results_.size()));
    stage_ = Stage::summary;
    (void)take_->cancel();
    rebuild();
}

void BoundaryPracticeScreen::startCorrection() {
    if (stage_ != Stage::correctionIntro) return;
    const QStringList ids = mistakes_.takeForCorrection();
    QList<BoundaryTrial> round;
    for (const BoundaryTrial& t : config_.session.trials)
        if (ids.contains(t.id())) round << t;
    if (round.isEmpty()) {
        finish();
        return;
    }
    stage_ = Stage::correction;
    queue_ = round;
    index_ = 0;
    clearTrialState();
    prepare();
    rebuild();
    primeCurrentAndNext();
    maybeAutoplayPrompt();
}

void BoundaryPracticeScreen::setRewards(std::vector<PracticeReward> rewards) {
    config_.rewards = std::move(rewards);
    if (stage_ == Stage::summary) rebuild();
}

std::function<void()> BoundaryPracticeScreen::finishOnClose() {
    if (stage_ != Stage::main && stage_ != Stage::correction) return {};
    if (!isLast() || !trialDone()) return {};
    if (stage_ == Stage::main && !mistakes_.outstanding().isEmpty()) return {};
    return [this] { next(); };
}

QWidget* BoundaryPracticeScreen::buildChoiceCard(const BoundaryTrial& trial, int i, QWidget* parent) {
    const AppLocalizations& t = AppLocalizations::of(this);
    const BoundaryNoticeChoice& choice = trial.choices[i];
    const bool revealed = answered_.has_value();
    const bool hidden = trial.kind == BoundaryTrialKind::listen && !revealed;
    const bool right = i == trial.correctIndex;
    ChoiceCard::State state{right, answered_ == i, revealed, playingChoice_ == i};
    auto* card = new ChoiceCard(
        state, revealed ? std::function<void()>() : [this, i] { answer(i); }, parent);
    card->setObjectName(QStringLiteral("boundary-choice-%1").arg(i));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(8);
    if (trial.kind == BoundaryTrialKind::listen) {
        const bool playing = playingChoice_ == i;
        auto* play = new HearItButton({.label = t.boundaryListenOption(i + 1),
                                       .onPressed = [this, i] { playChoice(i); },
                                       .playing = playing,
                                       .emphasis = HearItEmphasis::modifier,
                                       .icon = TvIcon::play,
                                       .key = playing ? QStringLiteral("boundary-choice-playing-%1").arg(i)
                                                      : QStringLiteral("boundary-choice-play-%1").arg(i)});
        column->addWidget(play, 0, Qt::AlignHCenter);
        if (hidden)
            column->addWidget(new TvButton({.onPressed = [this, i] { answer(i); },
                                            .label = t.boundaryListenPick(),
                                            .kind = TvButtonKind::secondary,
                                            .shrinkWrap = true,
                                            .key = QStringLiteral("boundary-choice-pick-%1").arg(i)}),
                              0, Qt::AlignHCenter);
    }
    if (!hidden) {
        TranscriptWordLink link;
        link.verdict = choice.isLinked ? TranscriptLinkVerdict::expected : TranscriptLinkVerdict::blocked;
        link.label = trial.item.point.consonant;
        link.tone = !revealed ? TranscriptLinkTone::neutral
                    : right   ? TranscriptLinkTone::good
                              : TranscriptLinkTone::bad;
        auto* block = sentenceBlock(trial.item, link, 26, config_.nativeLanguage, config_.language, card);
        block->setObjectName(QStringLiteral("boundary-choice-transcript-%1").arg(i));
        block->setAttribute(Qt::WA_TransparentForMouseEvents);
        column->addWidget(block, 0, Qt::AlignHCenter);
        const QString note = choice.isLinked ? t.boundaryChoiceLinked(trial.item.point.consonant)
                                             : t.boundaryChoiceApart(trial.item.point.consonant);
        auto* n =
            text(note, 14, 500, card, QStringLiteral("boundary-choice-note-%1").arg(i), onSurfaceVariant());
        n->setAttribute(Qt::WA_TransparentForMouseEvents);
        column->addWidget(n);
        auto* ipa = text(choice.ipa, 13, 400, card, QStringLiteral("boundary-choice-ipa-%1").arg(i),
                         onSurfaceVariant(), tokens::kFamilyMono);
        ipa->setAttribute(Qt::WA_TransparentForMouseEvents);
        column->addWidget(ipa);
    }
    return card;
}

QWidget* BoundaryPracticeScreen::buildPerception(const BoundaryTrial& trial) {
    const AppLocalizations& t = AppLocalizations::of(this);
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("boundary-perception"));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    layout->addWidget(
        text(trial.kind == BoundaryTrialKind::listen ? t.boundaryListenPrompt() : t.boundaryNoticePrompt(),
             22, 800, page, QStringLiteral("boundary-notice-prompt")));
    for (int i = 0; i < trial.choices.size(); ++i) layout->addWidget(buildChoiceCard(trial, i, page));
    if (trial.kind == BoundaryTrialKind::listen && !answered_) {
        Notifier<bool>* playing = reference_ ? &reference_->playing() : nullptr;
        auto* both = new HearItButton({.label = t.boundaryListenPlayBoth(),
                                       .onPressed = [this] { playBothChoices(); },
                                       .playingListenable = playing,
                                       .emphasis = HearItEmphasis::modifier,
                                       .icon = TvIcon::repeat,
                                       .key = QStringLiteral("boundary-listen-play-both")});
        layout->addWidget(both, 0, Qt::AlignHCenter);
        layout->addWidget(text(t.boundaryListenHint(), 14, 500, page, QStringLiteral("boundary-listen-hint"),
                               onSurfaceVariant()));
    }
    if (answered_) {
        const bool correct = *answered_ == trial.correctIndex;
        layout->addWidget(text(correct ? t.perceptionCorrect() : t.perceptionNotThisTime(), 20, 800, page,
                               QStringLiteral("boundary-notice-verdict"),
                               fixedColor(correct ? kPassed : kFailed)));
        layout->addWidget(text(ruleNote(t, trial.item.point.requirement), 15, 600, page,
                               QStringLiteral("boundary-notice-rule")));
        Notifier<bool>* playing = reference_ ? &reference_->playing() : nullptr;
        auto* hear = new HearItButton({.label = t.readingHearPassage(),
                                       .onPressed = [this] { (void)sayReference(); },
                                       .playingListenable = playing,
                                       .emphasis = HearItEmphasis::primary,
                                       .icon = TvIcon::volume,
                                       .key = QStringLiteral("boundary-notice-hear")});
        layout->addWidget(hear, 0, Qt::AlignHCenter);
        layout->addWidget(text(t.boundaryNoticeReference(), 12, 500, page, {}, onSurfaceVariant()));
    }
    layout->addStretch(1);
    return page;
}

QWidget* BoundaryPracticeScreen::buildSayPrompt(const BoundaryTrial& trial) {
    const AppLocalizations& t = AppLocalizations::of(this);
    auto* column = new QWidget;
    column->setObjectName(QStringLiteral("boundary-say"));
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    if (const auto error = take_->error())
        layout->addWidget(text(phraseTakeErrorText(*error, t), 15, 600, column,
                               QStringLiteral("boundary-say-error"), fixedColor(kFailed)));
    const auto links = boundaryLinksFor(config_.session, boundaryDrillItem(trial.item), std::nullopt);
    auto* block = sentenceBlock(trial.item, links.value(trial.item.point.afterWord), 28,
                                config_.nativeLanguage, config_.language, column);
    block->setObjectName(QStringLiteral("boundary-say-prompt"));
    layout->addWidget(block, 0, Qt::AlignHCenter);
    const BoundaryPoint& p = trial.item.point;
    const QString note = p.requirement == BoundaryRequirement::required ? t.boundaryChoiceLinked(p.consonant)
                         : p.requirement == BoundaryRequirement::forbidden
                             ? t.boundaryChoiceApart(p.consonant)
                             : t.boundaryRuleOptional();
    layout->addWidget(text(note, 15, 500, column, QStringLiteral("boundary-say-note"), onSurfaceVariant()));
    PracticeExampleControls::Config c;
    c.languageCode = config_.language;
    c.onPlayExample = [this] { return sayReference(); };
    c.onPlaySlow = [this] { return sayReference(0.5); };
    c.exampleKey = QStringLiteral("boundary-say-play-example");
    c.slowKey = QStringLiteral("practice-play-slow");
    c.showVoiceChip = true;
    c.voice = referenceVoice_;
    c.enabled = !recordBusy() && config_.synthesizer;
    c.exampleSemanticKey = referenceKey();
    c.settings = config_.settings;
    if (reference_) {
        c.examplePreparing = &reference_->preparing();
        c.targetPlaying = &reference_->playing();
        c.playbackPosition = reference_->position();
    }
    layout->addWidget(new PracticeExampleControls(std::move(c), column), 0, Qt::AlignHCenter);
    layout->addWidget(text(t.boundarySayPrompt(), 14, 500, column));
    return column;
}

QWidget* BoundaryPracticeScreen::buildSayResult(const BoundaryTrial& trial, const SentenceScore& score) {
    const AppLocalizations& t = AppLocalizations::of(this);
    const BoundaryPairEvaluation evaluation = boundaryPairEvaluationFor(trial.item, score);
    const BoundaryPoint& p = trial.item.point;
    PhraseTakeResultConfig c;
    c.item = boundaryDrillItem(trial.item);
    c.score = score;
    c.languageCode = config_.language;
    c.nativeLanguage = config_.nativeLanguage;
    c.boundaryLinks = boundaryLinksFor(config_.session, c.item, score);
    const bool linkedModel = p.requirement == BoundaryRequirement::required ||
                             (p.requirement == BoundaryRequirement::optional &&
                              evaluation.reading == BoundaryReadingMatch::linked);
    c.junctionIpa = linkedModel ? trial.item.ipaLinked : trial.item.ipaUnlinked;
    c.statusOverride = evaluation.status == BoundaryPairStatus::correct     ? SentenceStatus::passed
                       : evaluation.status == BoundaryPairStatus::incorrect ? SentenceStatus::failed
                                                                            : SentenceStatus::unscored;
    if (evaluation.reading == BoundaryReadingMatch::linked)
        c.detail = t.boundaryChoiceLinked(p.consonant);
    else if (evaluation.reading == BoundaryReadingMatch::unlinked)
        c.detail = t.boundaryChoiceApart(p.consonant);
    c.showScore = false;
    c.onPlayExample = [this] { return sayReference(); };
    c.onPlaySlowly = [this] { return sayReference(0.5); };
    if (score.audioPath && !score.audioPath->empty()) {
        const QString path = QString::fromStdString(*score.audioPath);
        c.onPlayYours = [this, path] {
            playYours(path);
            return QtFuture::makeReadyFuture();
        };
    }
    c.exampleVoice = referenceVoice_;
    c.exampleSemanticKey = referenceKey();
    if (reference_) {
        c.examplePreparing = &reference_->preparing();
        c.targetPlaying = &reference_->playing();
        c.playbackPosition = reference_->position();
    }
    c.resultKey = QStringLiteral("boundary-say-result");
    c.transcriptKey = QStringLiteral("boundary-say-transcript");
    c.coverageKey = QStringLiteral("boundary-say-coverage");
    c.settings = config_.settings;
    return new PhraseTakeResult(std::move(c));
}

QWidget* BoundaryPracticeScreen::buildSay(const BoundaryTrial& trial) {
    const auto& score = take_->score();
    if (take_->phase() == PracticeRecordPhase::result && score) return buildSayResult(trial, *score);
    return buildSayPrompt(trial);
}

QWidget* BoundaryPracticeScreen::buildActions(const BoundaryTrial& trial) {
    const AppLocalizations& t = AppLocalizations::of(this);
    if (trial.kind != BoundaryTrialKind::say) {
        if (!answered_) return nullptr;
        return new TvButton({.onPressed = [this] { next(); },
                             .label = isLast() ? t.phrasePracticeFinish() : t.perceptionNext(),
                             .key = QStringLiteral("boundary-notice-next")});
    }
    const auto phase = take_->phase();
    PracticeRecordControls::Config r;
    r.phase = phase;
    r.onStop = [this] { (void)take_->stopAndScore(); };
    r.showRetry = true;
    r.keyPrefix = QStringLiteral("practice");
    r.isLast = isLast();
    r.nextLabel = isLast() ? t.phrasePracticeFinish() : t.phrasePracticeNext();
    if (phase == PracticeRecordPhase::result) {
        r.onRecord = [this] { startTake(true); };
        r.onNext = [this] { next(); };
    } else if (phase == PracticeRecordPhase::error) {
        r.onRecord = [this] { startTake(true); };
    } else {
        r.onRecord = [this] { startTake(false); };
    }
    return new PracticeRecordControls(std::move(r));
}

QWidget* BoundaryPracticeScreen::buildCorrectionIntro() {
    const AppLocalizations& t = AppLocalizations::of(this);
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 24, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(new ReplayMark(page), 0, Qt::AlignHCenter);
    layout->addWidget(
        text(t.correctionRoundTitle(), 24, 800, page, QStringLiteral("boundary-correction-intro")));
    layout->addWidget(text(t.correctionRoundIntro(int(mistakes_.outstanding().size())), 16, 500, page,
                           QStringLiteral("boundary-correction-count"), onSurfaceVariant()));
    layout->addStretch(1);
    return page;
}

QWidget* BoundaryPracticeScreen::buildSummary() {
    const AppLocalizations& t = AppLocalizations::of(this);
    PracticeSessionSummary::Config c;
    const int correct = correctCount(), total = int(results_.size());
    c.headline = t.boundarySummaryHeadline(correct, total);
    if (correct == total) c.subhead = t.correctionRoundNothingToFix();
    c.rewards = config_.rewards;
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    auto* summary = new PracticeSessionSummary(std::move(c), page);
    summary->setObjectName(QStringLiteral("boundary-summary"));
    column->addWidget(summary);
    column->addStretch(1);
    return page;
}

void BoundaryPracticeScreen::rebuild() {
    // A rebuild asked for while the scaffold takes the last one's views runs after it.
    if (rebuilding_) {
        rebuildAgain_ = true;
        return;
    }
    rebuilding_ = true;
    do {
        rebuildAgain_ = false;
        rebuildOnce();
    } while (rebuildAgain_);
    rebuilding_ = false;
}

void BoundaryPracticeScreen::rebuildOnce() {
    const AppLocalizations& t = AppLocalizations::of(this);
    shownPhase_ = take_->phase();
    const BoundaryTrial* trial = current();
    PracticeSessionScaffold::Config c;
    c.eyebrow = titleText();
    const bool progressStage = stage_ == Stage::main || stage_ == Stage::correction;
    c.title =
        progressStage ? t.phrasePracticeProgress(index_ + 1, int(queue_.size())) : t.exerciseLinkBoundary();
    c.titleKey = QStringLiteral("boundary-progress");
    c.total = stage_ == Stage::summary ? 0 : int(queue_.size());
    c.current = index_;
    c.showProgress = stage_ != Stage::summary;
    const bool saying = progressStage && trial && trial->kind == BoundaryTrialKind::say;
    c.showViewMenu = saying;
    c.showTolerance = saying;
    c.viewGroups = TakeViewGroups::drillPractice;
    c.showMicIndicator = true;
    c.hasWork = index_ >= 1 || !results_.isEmpty();
    c.finished = stage_ == Stage::summary;
    c.finishOnClose = finishOnClose();
    c.onLeave = [this] { (void)take_->cancel(); };
    c.maxContentWidth = 720;
    c.scrollBody = true;
    c.settings = config_.settings;
    switch (stage_) {
        case Stage::summary:
            c.body = buildSummary();
            c.footer = new TvButton({.onPressed =
                                         [this] {
                                             if (scaffold_) (void)scaffold_->requestClose();
                                         },
                                     .label = t.commonDone(),
                                     .size = TvButtonSize::md,
                                     .key = QStringLiteral("boundary-summary-done")});
            break;
        case Stage::correctionIntro:
            c.body = buildCorrectionIntro();
            c.footer = new TvButton({.onPressed = [this] { startCorrection(); },
                                     .label = t.correctionRoundStart(),
                                     .key = QStringLiteral("boundary-correction-start")});
            break;
        case Stage::main:
        case Stage::correction:
            if (trial) {
                c.body = trial->kind == BoundaryTrialKind::say ? buildSay(*trial) : buildPerception(*trial);
                c.footer = buildActions(*trial);
            }
            break;
    }
    scaffold_->setConfig(std::move(c));
}

}  // namespace tarvello::app
