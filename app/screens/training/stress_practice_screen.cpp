#include "screens/training/stress_practice_screen.hpp"

#include <QHBoxLayout>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include "l10n/localization.hpp"
#include "screens/practice_session/practice_session_scaffold.hpp"
#include "screens/practice_session/session_leave_guard.hpp"
#include "screens/training/perception_practice_screen.hpp"
#include "screens/training/practice_round_views.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "util/core/then_on.hpp"
#include "widgets/flow_layout.hpp"
#include "widgets/practice/hear_it_buttons.hpp"
#include "widgets/practice/practice_record_controls.hpp"
#include "widgets/tv_button.hpp"
#include "widgets/tv_icons.hpp"
#include "widgets/tv_text.hpp"
#include "widgets/voice/voice_avatars.hpp"
#include "widgets/word_coach/practice_take_views.hpp"

namespace tarvello::app {
namespace {
TvText* beatText(const QString& value, tokens::TvTextStyle s, const QString& key, ColorRole color = {}) {
    return training_views::centredText(value, std::move(s), key, std::move(color));
}
tokens::TvTextStyle beatStyle(double size, int weight) {
    return training_views::textStyle(size, weight);
}
}  // namespace

std::optional<int> stressSyllableFrom(const SentenceAttemptAnalysis& analysis, const StressWord& word) {
    for (const SentenceWordAnalysis& w : analysis.words) {
        const bool heard =
            !QString::fromStdString(w.actualIpa.value_or(std::string())).trimmed().isEmpty() || w.heard();
        if (!w.scoreable || !heard || QString::fromStdString(w.word) != word.word || !w.spokenStressIndex)
            continue;
        const int letter = *w.spokenStressIndex;
        int end = 0;
        for (int i = 0; i < word.syllables.size(); ++i) {
            end += static_cast<int>(word.syllables[i].size());
            if (end > letter) return letter >= 0 ? std::optional<int>(i) : std::nullopt;
        }
    }
    return std::nullopt;
}

SyllableChip::SyllableChip(Config config, QWidget* parent)
    : QAbstractButton(parent), config_(std::move(config)) {
    setText(config_.syllable);
    setAccessibleName(config_.syllable);
    setLocale(QLocale(config_.locale));
    setEnabled(static_cast<bool>(config_.onTap));
    if (config_.onTap) setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (config_.onTap) config_.onTap();
    });
}

QSize SyllableChip::sizeHint() const {
    const QFontMetrics m(beatStyle(24, 800).font());
    return {std::max(64, m.horizontalAdvance(config_.syllable) + 40), 60};
}

void SyllableChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto& scheme = tokens::schemeOf(this);
    const bool strong = config_.revealed || config_.chosen;
    const QColor colour = QColor::fromRgba(config_.revealed ? training_views::kPassed
                                           : config_.chosen ? training_views::kFailed
                                                            : scheme.outlineVariant);
    const double border = strong ? 3 : 1.5;
    p.setPen(QPen(colour, border));
    p.setBrush(QColor::fromRgba(isDown() ? scheme.surfaceContainerHigh : scheme.surfaceContainerLow));
    p.drawRoundedRect(QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2), 14, 14);
    p.setFont(beatStyle(24, strong ? 800 : 600).font());
    p.setPen(strong ? colour : QColor::fromRgba(scheme.onSurface));
    p.drawText(rect(), Qt::AlignCenter, config_.syllable);
}

StressPracticeScreen::StressPracticeScreen(Config config, QWidget* parent)
    : QWidget(parent), config_(std::move(config)) {
    setObjectName(QStringLiteral("stress-practice-screen"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    scaffold_ = new PracticeSessionScaffold({}, this);
    layout->addWidget(scaffold_);
    rebuild();
}

StressPracticeScreen::~StressPracticeScreen() {
    *alive_ = false;
    // The controls listen to this screen's notifiers: they go first.
    delete scaffold_;
    scaffold_ = nullptr;
    takeSub_ = {};
    rendersSub_ = {};
    if (controller_) controller_->dispose();
    if (audio_) (void)audio_->stop();
}

TrainingTakeController& StressPracticeScreen::controller() {
    if (!controller_) {
        controller_ = makePracticeTakeController(
            {alive_, config_.makeRecorder ? config_.makeRecorder() : nullptr,
             [this](const SentenceAttemptAnalysis& a) { return takeAnalysed(a); },
             [this] { return audio_ ? audio_->stop() : QtFuture::makeReadyFuture(); }});
        takeSub_ = controller_->listen([this] { rebuild(); });
    }
    return *controller_;
}

void StressPracticeScreen::setRewards(std::vector<PracticeReward> rewards) {
    if (rewards == config_.rewards) return;
    config_.rewards = std::move(rewards);
    if (finished_) rebuild();
}

int StressPracticeScreen::passedCount() const {
    return static_cast<int>(
        std::count_if(results_.begin(), results_.end(), [](const auto& r) { return r.second; }));
}

bool StressPracticeScreen::recordBusy() const {
    if (!controller_) return false;
    return isPracticeTakeBusy(controller_->phase());
}

bool StressPracticeScreen::answered() const {
    if (round().kind == StressRoundKind::listen) return picked_.has_value();
    return controller_ && controller_->phase() == PracticeRecordPhase::result;
}

PerceptionAudio* StressPracticeScreen::audio() {
    if (!audio_ && config_.makeAudio) {
        audio_ = config_.makeAudio();
        if (audio_ && audio_->renders())
            rendersSub_ = audio_->renders()->listen(
                [this](const std::optional<SynthesizeResponse>& r) { render_.set(r); });
    }
    return audio_.get();
}

void StressPracticeScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (started_ || config_.set.isEmpty()) return;
    started_ = true;
    std::weak_ptr<bool> alive = alive_;
    QTimer::singleShot(0, this, [this, alive] {
        if (alive.lock() && isVisible() && round().kind == StressRoundKind::listen) play();
    });
}

void StressPracticeScreen::play() {
    if (finished_ || config_.set.isEmpty()) return;
    PerceptionAudio* a = audio();
    if (!a) return;
    const StressWord& word = round().word;
    const int generation = ++playGeneration_;
    playing_.set(true);
    QFuture<void> run;
    try {
        run = a->playWord(word.word, QStringLiteral("stress:") + word.word);
    } catch (...) {
        run = QtFuture::makeReadyFuture();
    }
    (void)thenOn(run, this, [this, generation](QFuture<void>) {
        if (generation == playGeneration_) playing_.set(false);
    });
    if (!isLast() && config_.set.rounds[index_ + 1].kind == StressRoundKind::listen) {
        const QString following = config_.set.rounds[index_ + 1].word.word;
        try {
            (void)a->prime(following, QStringLiteral("stress:") + following).onFailed([] {});
        } catch (...) {
        }
    }
}

void StressPracticeScreen::pick(int syllable) {
    if (finished_ || round().kind != StressRoundKind::listen || picked_) return;
    const bool correct = syllable == round().word.stress;
    picked_ = syllable;
    results_[index_] = correct;
    rebuild();
    if (config_.onHeard) (void)config_.onHeard(round(), correct);
}

QFuture<void> StressPracticeScreen::takeAnalysed(const SentenceAttemptAnalysis& analysis) {
    if (finished_ || config_.set.isEmpty()) return QtFuture::makeReadyFuture();
    const StressRound current = round();
    const std::optional<int> heard = stressSyllableFrom(analysis, current.word);
    const std::optional<bool> placed =
        heard ? std::optional<bool>(*heard == current.word.stress) : std::nullopt;
    heard_ = heard.value_or(-1);
    hasResult_ = true;
    if (placed) results_[index_] = *placed;
    rebuild();
    return config_.onSpoken ? config_.onSpoken(current, placed, heard) : QtFuture::makeReadyFuture();
}

void StressPracticeScreen::startTake(bool reset) {
    if (finished_ || round().kind != StressRoundKind::say) return;
    std::weak_ptr<bool> alive = alive_;
    QFuture<bool> ready = config_.awaitEngine ? config_.awaitEngine(this) : QtFuture::makeReadyFuture(true);
    (void)thenOn(ready, this, [this, alive, reset](bool ok) {
        if (!ok || !alive.lock() || !isVisible()) return;
        if (reset) {
            heard_.reset();
            hasResult_ = false;
            controller().reset();
            rebuild();
        }
        (void)controller().start(round().word.word).onFailed([] {});
    });
}

void StressPracticeScreen::next() {
    if (finished_) return;
    if (isLast()) {
        if (config_.onFinished)
            config_.onFinished(passedCount(), static_cast<int>(config_.set.rounds.size()));
        finished_ = true;
        ++playGeneration_;
        if (audio_) (void)audio_->stop();
        playing_.set(false);
        rebuild();
        return;
    }
    ++index_;
    picked_.reset();
    heard_.reset();
    hasResult_ = false;
    if (controller_) controller_->reset();
    rebuild();
    if (round().kind == StressRoundKind::listen) play();
}

QString StressPracticeScreen::partOfSpeech(const QString& pos) const {
    const AppLocalizations& t = AppLocalizations::of(this);
    if (pos == QLatin1String("noun")) return t.partOfSpeechNoun();
    if (pos == QLatin1String("verb")) return t.partOfSpeechVerb();
    if (pos == QLatin1String("adjective")) return t.partOfSpeechAdjective();
    if (pos == QLatin1String("adverb")) return t.partOfSpeechAdverb();
    return pos;
}

QString StressPracticeScreen::summaryLabel(const StressWord& word) const {
    if (!word.homograph) return word.word;
    if (!word.context.isEmpty()) return word.word + QStringLiteral(" · ") + word.context;
    if (!word.pos.isEmpty()) return word.word + QStringLiteral(" · ") + partOfSpeech(word.pos);
    return word.word;
}

QWidget* StressPracticeScreen::buildBody() {
    const AppLocalizations& t = AppLocalizations::of(this);
    const StressRound& r = round();
    const StressWord& w = r.word;
    const bool listen = r.kind == StressRoundKind::listen;
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(24, 16, 24, 16);
    column->setSpacing(16);
    if (controller_ && controller_->failed())
        column->addWidget(beatText(trainingTakeFailureText(*controller_, t), beatStyle(15, 600),
                                   "stress-error", fixedColor(training_views::kFailed)));
    column->addWidget(
        listen ? beatText(t.stressWhichSyllable(), beatStyle(26, 800), "stress-prompt")
               : beatText(t.stressSayThisWord(), beatStyle(14, 500), "stress-prompt", onSurfaceVariant()));
    if (w.homograph && !w.pos.isEmpty())
        column->addWidget(beatText(t.stressAsPartOfSpeech(partOfSpeech(w.pos)), beatStyle(15, 600),
                                   "stress-pos", onSurfaceVariant()));
    if (!w.context.isEmpty()) {
        auto* context = beatText(w.context, beatStyle(15, 500), "stress-context", onSurfaceVariant());
        context->setLocale(QLocale(training_views::targetLocaleName(config_.language)));
        context->setAccessibleName(w.context);
        column->addWidget(context);
    }
    auto* chips = new QWidget(body);
    chips->setObjectName(QStringLiteral("stress-syllables"));
    auto* flow = new FlowLayout(chips, 8, 8, true);
    const bool hasAnswer = listen ? picked_.has_value() : hasResult_;
    const std::optional<int> chosen = listen ? picked_ : heard_;
    for (int i = 0; i < w.syllables.size(); ++i) {
        SyllableChip::Config c{.syllable = w.syllables[i],
                               .revealed = hasAnswer && i == w.stress,
                               .chosen = chosen == i,
                               .locale = training_views::targetLocaleName(config_.language)};
        if (listen && !picked_) c.onTap = [this, i] { pick(i); };
        auto* chip = new SyllableChip(std::move(c), chips);
        chip->setObjectName(QStringLiteral("stress-syllable-%1").arg(i));
        flow->addWidget(chip);
    }
    column->addWidget(chips, 0, Qt::AlignHCenter);
    if (listen) {
        if (picked_) {
            const bool correct = results_[index_];
            column->addWidget(beatText(
                correct ? t.perceptionCorrect() : t.perceptionNotThisTime(), beatStyle(24, 800),
                "stress-verdict", fixedColor(correct ? training_views::kPassed : training_views::kFailed)));
            column->addWidget(
                beatText(t.stressTheBeatIsOn(w.syllables[w.stress]), beatStyle(17, 600), "stress-reveal"));
        }
    } else if (!hasResult_) {
        if (w.ttsSafe) {
            auto* hear =
                new HearItButton({.label = t.readingHearPassage(),
                                  .onPressed = recordBusy() ? std::function<void()>() : [this] { play(); },
                                  .playingListenable = &playing_,
                                  .emphasis = HearItEmphasis::primary,
                                  .key = QStringLiteral("stress-play-word")});
            hear->setMinimumWidth(hear->sizeHint().width());
            column->addWidget(HearItButton::withHalo(hear, body), 0, Qt::AlignHCenter);
        }
        column->addWidget(
            beatText(t.stressPlaceTheBeat(), beatStyle(15, 500), "stress-verdict", onSurfaceVariant()));
    } else if (heard_ == -1) {
        column->addWidget(beatText(t.stressCouldNotTell(), beatStyle(17, 600), "stress-verdict",
                                   fixedColor(training_views::kFailed)));
    } else {
        const bool right = *heard_ == w.stress;
        column->addWidget(beatText(right ? t.stressRightSyllable() : t.stressWrongSyllable(),
                                   beatStyle(24, 800), "stress-verdict",
                                   fixedColor(right ? training_views::kPassed : training_views::kFailed)));
        column->addWidget(
            beatText(right ? t.stressTheBeatIsOn(w.syllables[w.stress])
                           : t.stressYouStressed(w.syllables.value(*heard_), w.syllables[w.stress]),
                     beatStyle(17, 600), "stress-reveal"));
    }
    column->addStretch(1);
    return body;
}

QWidget* StressPracticeScreen::buildFooter() {
    const AppLocalizations& t = AppLocalizations::of(this);
    auto* footer = new QWidget;
    auto* column = new QVBoxLayout(footer);
    column->setContentsMargins(24, 12, 24, 20);
    if (round().kind == StressRoundKind::listen) {
        if (picked_) {
            column->addWidget(new TvButton({.onPressed = [this] { next(); },
                                            .label = isLast() ? t.phrasePracticeFinish() : t.perceptionNext(),
                                            .kind = TvButtonKind::primary,
                                            .size = TvButtonSize::lg,
                                            .key = QStringLiteral("stress-next")},
                                           footer));
        } else {
            auto* avatar = new SpeakerAvatar({.lastReply = &render_, .playing = &playing_, .size = 44});
            auto* again = new HearItButton({.label = t.perceptionPlayAgain(),
                                            .onPressed = [this] { play(); },
                                            .playingListenable = &playing_,
                                            .emphasis = HearItEmphasis::primary,
                                            .speakerAvatar = avatar,
                                            .key = QStringLiteral("stress-play-again")});
            again->setMinimumWidth(again->sizeHint().width());
            column->addWidget(HearItButton::withHalo(again, footer), 0, Qt::AlignHCenter);
        }
        return footer;
    }
    PracticeRecordControls::Config r;
    r.phase = controller_ ? controller_->phase() : PracticeRecordPhase::prompt;
    r.onStop = [this] { (void)controller().stopAndHandle(); };
    r.keyPrefix = QStringLiteral("practice");
    r.isLast = isLast();
    r.nextLabel = isLast() ? t.phrasePracticeFinish() : t.perceptionNext();
    if (r.phase == PracticeRecordPhase::result) {
        r.onRecord = [this] { startTake(true); };
        r.onNext = [this] { next(); };
    } else {
        r.onRecord = [this] { startTake(false); };
    }
    column->addWidget(new PracticeRecordControls(std::move(r)));
    return footer;
}

QWidget* StressPracticeScreen::buildSummary() {
    const AppLocalizations& t = AppLocalizations::of(this);
    std::vector<QWidget*> rows;
    for (const auto& [index, passed] : results_) {
        auto* row = new PracticeSummaryRow({.word = summaryLabel(config_.set.rounds[index].word),
                                            .trailing = new training_views::ResultMark(passed)});
        row->setObjectName(QStringLiteral("stress-summary-row-%1").arg(index));
        rows.push_back(row);
    }
    auto* summary = new PracticeSessionSummary(
        {.headline = t.stressSummaryHeadline(passedCount(), static_cast<int>(config_.set.rounds.size())),
         .subhead = t.stressSummarySubhead(),
         .rows = rows,
         .rewards = config_.rewards,
         .onDone = [this] { (void)requestLeavePracticeSession(this, {.warn = false}); }},
        this);
    summary->setObjectName(QStringLiteral("stress-summary"));
    if (auto* done = summary->findChild<QWidget*>(QStringLiteral("practice-summary-done")))
        done->setObjectName(QStringLiteral("stress-summary-done"));
    return summary;
}

void StressPracticeScreen::rebuild() {
    if (!scaffold_ || config_.set.isEmpty()) return;
    const AppLocalizations& t = AppLocalizations::of(this);
    const int total = static_cast<int>(config_.set.rounds.size());
    PracticeSessionScaffold::Config c;
    c.eyebrow = t.exerciseStressPlace();
    c.title = t.phrasePracticeProgress(std::min(index_ + 1, total), total);
    c.total = total;
    c.current = index_;
    c.showProgress = true;
    c.showMicIndicator = true;
    c.hasWork = index_ > 0 || !results_.empty() || hasResult_;
    c.finished = finished_;
    if (!finished_ && isLast() && answered()) c.finishOnClose = [this] { next(); };
    c.onLeave = [this] {
        if (controller_) (void)controller_->cancel();
    };
    c.maxContentWidth = 720;
    c.titleKey = QStringLiteral("stress-progress");
    c.scrollBody = true;
    c.settings = config_.settings;
    if (finished_) {
        auto* column = new QWidget;
        auto* layout = new QVBoxLayout(column);
        layout->setContentsMargins(24, 8, 24, 24);
        layout->addWidget(buildSummary());
        layout->addStretch(1);
        c.body = column;
    } else {
        c.body = buildBody();
        c.footer = buildFooter();
    }
    scaffold_->setConfig(std::move(c));
}

}  // namespace tarvello::app
