/*
 * Runs a listening exercise one item at a time and redraws the page by building a fresh scaffold
 * config whenever its state changes. A first show primes and plays the current item; answer()
 * records one pick and reveals the verdict, and next() moves to the following item or to the
 * summary. Playback is asynchronous, so a run carries the value of generation_ it started with,
 * and a completion or timer holding an older value does nothing. The index, pick, results and
 * highlight are plain members that rebuild() turns into widgets, so they must be set before it
 * runs. Avatar and replay button instead follow the playing_ and render_ notifiers, which change
 * without a rebuild.
 */
#include "screens/training/perception_practice_screen.hpp"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>

#include "l10n/localization.hpp"
#include "screens/practice_session/practice_session_scaffold.hpp"
#include "screens/practice_session/session_leave_guard.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "util/core/then_on.hpp"
#include "widgets/flow_layout.hpp"
#include "widgets/practice/hear_it_buttons.hpp"
#include "widgets/review/reading_aid_views.hpp"
#include "widgets/tv_button.hpp"
#include "widgets/tv_icons.hpp"
#include "widgets/tv_text.hpp"
#include "widgets/voice/voice_avatars.hpp"

namespace tarvello::app {
namespace {

// Besides marking a correct answer, this green is the hover border of a choice and the border and
// badge of the comparison button that is sounding.
constexpr QRgb kPassed = 0xFF16D488;
constexpr QRgb kPassedDeep = 0xFF0E8A5A;
constexpr QRgb kPassedPale = 0xFFD8FBE8;
constexpr QRgb kFailed = 0xFFFF5B5B;

tokens::TvTextStyle textStyle(double size, int weight) {
    return tokens::TvTextStyle{tokens::kFamilyInter, size, weight, 0, 1.3, {}};
}

// The text wraps, so a long prompt or verdict grows downward instead of being cut off.
TvText* makeText(const QString& value, tokens::TvTextStyle s, QWidget* parent, ColorRole color = {},
                 Qt::Alignment align = Qt::AlignHCenter | Qt::AlignVCenter) {
    auto* t = new TvText(
        {.text = value, .style = std::move(s), .color = std::move(color), .wrap = true, .alignment = align},
        parent);
    return t;
}

// An answer of an identify item: the word as reading-aid text, its gloss under it.
class ChoiceButton final : public QAbstractButton {
  public:
    ChoiceButton(const QString& word, const std::optional<QString>& gloss, int index, const QString& language,
                 SettingsStore* settings, QWidget* parent)
        : QAbstractButton(parent) {
        setObjectName(QStringLiteral("perception-choice-%1").arg(index));
        setAccessibleName(word);
        setCursor(Qt::PointingHandCursor);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(20, 12, 20, 12);
        column->setSpacing(2);
        ReadingAidGate* label = makeReadingAidText({.text = word,
                                                    .languageCode = language,
                                                    .style = textStyle(20, 700),
                                                    .maxLines = 1,
                                                    .alignment = Qt::AlignCenter,
                                                    .store = settings},
                                                   this);
        // The label and the gloss below cover much of the button. Without this attribute they
        // would be the widgets under the cursor, and the button itself would not receive the press
        // directly.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        column->addWidget(label, 0, Qt::AlignCenter);
        if (gloss) {
            auto* g = new TvText({.text = *gloss,
                                  .style = textStyle(11, 500),
                                  .color = onSurfaceVariant(),
                                  .elide = true,
                                  .alignment = Qt::AlignCenter},
                                 this);
            g->setObjectName(QStringLiteral("perception-choice-gloss-%1").arg(index));
            g->setAttribute(Qt::WA_TransparentForMouseEvents);
            column->addWidget(g, 0, Qt::AlignCenter);
        }
        setMinimumHeight(64);
    }
    // The layout's hint already includes the margins, so this only sets a floor: content that
    // needs 90 by 50 still yields 140 by 64, which keeps short words easy to hit.
    QSize sizeHint() const override {
        const QSize inner = layout()->sizeHint();
        return {std::max(inner.width(), 140), std::max(inner.height(), 64)};
    }

  protected:
    // QAbstractButton draws nothing itself, so the frame is painted here; the word and gloss are
    // child widgets and appear on top of it. Hover changes the border and a press changes the
    // fill.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const auto& scheme = tokens::schemeOf(this);
        const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
        p.setPen(QPen(QColor::fromRgba(underMouse() ? kPassed : scheme.outlineVariant), 1.5));
        p.setBrush(QColor::fromRgba(isDown() ? scheme.surfaceContainerHigh : scheme.surfaceContainerLow));
        p.drawRoundedRect(box, 16, 16);
    }
    // The border colour depends on underMouse(), so entering and leaving must each ask for a
    // repaint, or the hover colour would appear late or linger.
    void enterEvent(QEnterEvent* e) override {
        update();
        QAbstractButton::enterEvent(e);
    }
    void leaveEvent(QEvent* e) override {
        update();
        QAbstractButton::leaveEvent(e);
    }
};

// One row of the summary: the item's contrast and a check or a cross.
class SummaryRow final : public QWidget {
  public:
    SummaryRow(const QString& label, bool correct, int index, QWidget* parent)
        : QWidget(parent), correct_(correct) {
        setObjectName(QStringLiteral("perception-summary-row-%1").arg(index));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(16, 10, 16, 10);
        row->addWidget(new TvText({.text = label, .style = textStyle(14, 600), .elide = true}, this), 1);
        // Keeps the label clear of the icon that paintEvent() draws by hand, since the layout
        // knows nothing about it. In a row 300 wide the label ends at 300 - 16 - 24 = 260 and the
        // icon starts at 300 - 32 = 268. Change this together with the icon's rectangle.
        row->addSpacing(24);
        setMinimumHeight(40);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const auto& scheme = tokens::schemeOf(this);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(scheme.surfaceContainerLow));
        p.drawRoundedRect(QRectF(rect()), 12, 12);
        const QRectF icon(width() - 16 - 16, (height() - 16) / 2.0, 16, 16);
        paintIcon(p, correct_ ? TvIcon::check : TvIcon::close, icon,
                  QColor::fromRgba(correct_ ? kPassed : kFailed));
    }

  private:
    bool correct_;
};

// Callers cast the returned widget's layout() straight to QHBoxLayout, so the layout type here
// must not change without changing them too.
QWidget* row(QWidget* parent, int spacing = 12) {
    auto* w = new QWidget(parent);
    auto* layout = new QHBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return w;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

ComparisonPlayButton::ComparisonPlayButton(Config config, QWidget* parent)
    : QAbstractButton(parent), config_(std::move(config)) {
    setObjectName(QStringLiteral("perception-comparison-") + config_.letter);
    setCheckable(false);
    setCursor(Qt::PointingHandCursor);
    // A screen reader gets the word only when the config carries one. While the words are hidden
    // it announces just the letter, so the answer is not given away.
    setAccessibleName(config_.word ? config_.letter + ", " + *config_.word : config_.letter);
    if (config_.active)
        setAccessibleDescription(AppLocalizations::of(parent ? parent : this).accessibleStateSelected());
    // The icon's key says which glyph is up, so a test can read it.
    auto* icon = new QWidget(this);
    icon->setObjectName(
        QStringLiteral("perception-comparison-icon-%1-%2")
            .arg(config_.letter, config_.active ? QStringLiteral("true") : QStringLiteral("false")));
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The child has no area and draws nothing; paintEvent() paints the visible glyph from the same
    // active flag. The config never changes after construction, so the name stays in step with the
    // picture.
    icon->setGeometry(0, 0, 0, 0);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (config_.onTap) config_.onTap();
    });
}

QSize ComparisonPlayButton::sizeHint() const {
    return {160, 64};
}

QSize ComparisonPlayButton::minimumSizeHint() const {
    return {96, 64};
}

// Everything is laid out from the two ends inward. At 160 by 64 the box runs from x 1.5 to 158.5,
// the badge from 13.5 to 45.5 and the icon starts at 124.5, which leaves the word 55.5 to 116.5, a
// width of 61. A longer word is elided to that width.
void ComparisonPlayButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto& scheme = tokens::schemeOf(this);
    const bool dark = scheme.isDark();
    const QRectF box = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    const QColor border = QColor::fromRgba(config_.active ? kPassed : scheme.outlineVariant);
    const QColor fill =
        QColor::fromRgba(config_.active ? (dark ? kPassedDeep : kPassedPale) : scheme.surfaceContainerLow);
    p.setPen(QPen(border, config_.active ? 3 : 1.5));
    p.setBrush(fill);
    p.drawRoundedRect(box, 18, 18);
    const QRectF badge(box.left() + 12, box.center().y() - 16, 32, 32);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(config_.active ? kPassed : scheme.surfaceContainerHigh));
    p.drawEllipse(badge);
    QFont f = textStyle(15, 800).font();
    p.setFont(f);
    p.setPen(QColor::fromRgba(config_.active ? 0xFF0C1410 : scheme.onSurface));
    p.drawText(badge, Qt::AlignCenter, config_.letter);
    const QRectF iconBox(box.right() - 12 - 22, box.center().y() - 11, 22, 22);
    paintIcon(p, config_.active ? TvIcon::graphicEq : TvIcon::play, iconBox,
              QColor::fromRgba(config_.active ? (dark ? 0xFFFFFFFF : kPassedDeep) : scheme.onSurfaceVariant));
    if (config_.word) {
        QFont w = textStyle(16, 700).font();
        p.setFont(w);
        p.setPen(QColor::fromRgba(scheme.onSurface));
        const QRectF wordBox(badge.right() + 10, box.top(), iconBox.left() - 8 - badge.right() - 10,
                             box.height());
        p.drawText(wordBox, Qt::AlignLeft | Qt::AlignVCenter,
                   TvText::elidedAtWord(QFontMetrics(w), *config_.word, static_cast<int>(wordBox.width())));
    }
}

// ---------------------------------------------------------------------------------------------

PerceptionPracticeScreen::PerceptionPracticeScreen(Config config, QWidget* parent)
    : QWidget(parent), config_(std::move(config)) {
    setObjectName(QStringLiteral("perception-practice-screen"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    PracticeInterjectionHost::Env env;
    env.playing = [this] { return &playing_; };
    env.rebuild = [this] { rebuild(); };
    // The host gets a weak reference to alive_ rather than the screen pointer, so asking whether
    // the screen is shown remains valid after the destructor has reset it.
    std::weak_ptr<bool> alive = alive_;
    env.shown = [alive] { return !alive.expired(); };
    // The host must exist before the first rebuild(), which asks it for a toast, and so must the
    // scaffold, without which rebuild() returns at once.
    interjections_ = std::make_unique<PracticeInterjectionHost>(std::move(env));
    scaffold_ = new PracticeSessionScaffold({}, this);
    layout->addWidget(scaffold_);
    rebuild();
}

PerceptionPracticeScreen::~PerceptionPracticeScreen() {
    // Resetting this first makes the host's shown() answer false and finishPlayback() return
    // early, so a completion arriving during the rest of the teardown does not rebuild a page that
    // is going away.
    alive_.reset();
    interjections_->disposeInterjectionHost();
    rendersSub_ = {};
    if (audio_) (void)audio_->stop();
}

void PerceptionPracticeScreen::setRewards(std::vector<PracticeReward> rewards) {
    // Rewards appear only on the summary. Ones that arrive earlier, for instance from inside
    // onFinished, are just stored, and the rebuild that next() does afterwards picks them up.
    if (rewards == config_.rewards) return;
    config_.rewards = std::move(rewards);
    if (finished_) rebuild();
}

// The key is built from the current item, so priming and playing the same word within one item
// pass the same key to the audio object.
QString PerceptionPracticeScreen::semanticKey() const {
    return QStringLiteral("perception:") + item().id;
}

// Creates the player on first use and returns null when there is no factory or the factory yields
// nothing; in the latter case the next call tries again. Callers must handle null. Renders are
// forwarded into render_, which the speaker avatar reads.
PerceptionAudio* PerceptionPracticeScreen::audio() {
    if (!audio_ && config_.makeAudio) {
        audio_ = config_.makeAudio();
        if (audio_ && audio_->renders())
            rendersSub_ = audio_->renders()->listen(
                [this](const std::optional<SynthesizeResponse>& r) { render_.set(r); });
    }
    return audio_.get();
}

// Non-empty only for an identify item with exactly two choices. An item with three choices, or a
// same-or-different item, gets an empty list and so no side-by-side player after the answer.
QStringList PerceptionPracticeScreen::comparisonChoices() const {
    if (config_.set.isEmpty()) return {};
    const PerceptionItem& it = item();
    return it.task == PerceptionTask::identify && it.choices.size() == 2 ? it.choices : QStringList{};
}

// The words that can be played singly, by position: both prompt words of a same-or-different item,
// otherwise the two choices of an identify item. prime(), playComparison(), the sequence and the
// lettered buttons all index this list, so they agree on which word is A and which is B.
QStringList PerceptionPracticeScreen::audibleChoices() const {
    if (config_.set.isEmpty()) return {};
    const PerceptionItem& it = item();
    if (it.task == PerceptionTask::sameDifferent && it.prompt.size() == 2) return it.prompt;
    return comparisonChoices();
}

// Walks from item 0 and stops at the first index without a result, so the list has no holes and
// its position is the item index. Results {0: true, 1: false} give [true, false].
QList<bool> PerceptionPracticeScreen::scoredPasses() const {
    QList<bool> passes;
    for (int i = 0;; ++i) {
        const auto result = results_.find(i);
        if (result == results_.end()) break;
        passes.append(result->second);
    }
    return passes;
}

void PerceptionPracticeScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A widget can be shown more than once, for example after being hidden; started_ keeps a later
    // show from replaying the item by itself.
    if (started_ || config_.set.isEmpty()) return;
    started_ = true;
    // After the first frame: the first item's words are rendered while the page settles.
    QTimer::singleShot(0, this, [this] {
        prime();
        play();
    });
}

void PerceptionPracticeScreen::prime() {
    PerceptionAudio* a = audio();
    if (!a) return;
    // The futures are dropped on purpose: priming is a head start, and playback does not wait for
    // it.
    for (const QString& word : audibleChoices()) (void)a->prime(word, semanticKey());
}

void PerceptionPracticeScreen::play() {
    if (config_.set.isEmpty()) return;
    // A same-or-different pair is stepped word by word so that each button can light up in turn.
    // Other items play their prompt with no highlight.
    if (item().task == PerceptionTask::sameDifferent && audibleChoices().size() == 2)
        comparisonSequence();
    else
        playback(item().prompt, std::nullopt);
}

void PerceptionPracticeScreen::playComparison(int index) {
    const QStringList choices = audibleChoices();
    // An item without comparable words has an empty list, so any index is ignored here.
    if (index < 0 || index >= choices.size()) return;
    playback({choices[index]}, index);
}

// Starts a run that replaces the one before it. Say the prompt plays as generation 4 and the
// learner taps B, which becomes 5: when run 4 ends, finishPlayback(4) sees the mismatch and leaves
// B's highlight and playing_ alone.
void PerceptionPracticeScreen::playback(const QStringList& texts, std::optional<int> highlight) {
    const int generation = ++generation_;
    highlight_ = highlight;
    rebuild();
    playing_.set(true);
    PerceptionAudio* a = audio();
    // With no player or no text the run still goes through finishPlayback(), so the highlight and
    // playing_ set above are cleared again.
    if (!a || texts.isEmpty()) {
        finishPlayback(generation);
        return;
    }
    QFuture<void> run;
    // The player may throw before it returns a future. No continuation would then exist to end the
    // run, so it is ended here.
    try {
        run = texts.size() == 1 ? a->playWord(texts.first(), semanticKey())
                                : a->playEachSound(texts, semanticKey());
    } catch (...) {
        finishPlayback(generation);
        return;
    }
    (void)thenOn(run, this, [this, generation](QFuture<void>) { finishPlayback(generation); });
}

// The common end of a run: clears the highlight and lowers playing_, but only for the run that is
// still current. next() does the same by hand when the set ends, because it has already moved
// generation_ on.
void PerceptionPracticeScreen::finishPlayback(int generation) {
    if (alive_ == nullptr || generation != generation_) return;
    highlight_.reset();
    rebuild();
    playing_.set(false);
}

void PerceptionPracticeScreen::comparisonSequence() {
    const int generation = ++generation_;
    playing_.set(true);
    comparisonStep(generation, 0);
}

// Plays word i, then schedules the next step. For two words: A lights and plays, the highlight
// clears for kGapMs, B lights and plays, and the run finishes. The generation is checked on entry
// and again after the word, so a tap or a move to another item ends the chain at either point.
void PerceptionPracticeScreen::comparisonStep(int generation, int i) {
    const QStringList choices = audibleChoices();
    if (generation != generation_) return;
    if (i >= choices.size()) {
        finishPlayback(generation);
        return;
    }
    highlight_ = i;
    rebuild();
    PerceptionAudio* a = audio();
    QFuture<void> run;
    try {
        // Without a player a ready future stands in for the sound, so the buttons still light in
        // turn and the run ends normally.
        run = a ? a->playWord(choices[i], semanticKey()) : QtFuture::makeReadyFuture();
    } catch (...) {
        finishPlayback(generation);
        return;
    }
    const bool last = i == choices.size() - 1;
    (void)thenOn(run, this, [this, generation, i, last](QFuture<void> done) {
        if (generation != generation_) return;
        try {
            // The future has already finished, so this does not block; it rethrows an error stored
            // in it, which ends the sequence instead of going on to the next word.
            done.waitForFinished();
        } catch (...) {
            finishPlayback(generation);
            return;
        }
        if (last) {
            finishPlayback(generation);
            return;
        }
        // The highlight goes out during the gap while playing_ stays true, because the sequence as
        // a whole is still running.
        highlight_.reset();
        rebuild();
        QTimer::singleShot(kGapMs, this, [this, generation, i] { comparisonStep(generation, i + 1); });
    });
}

void PerceptionPracticeScreen::answer(int index) {
    // An item takes one answer. The picked_ check stops a second press from counting twice, which
    // keeps correct_ equal to the number of true entries in results_.
    if (finished_ || picked_ || config_.set.isEmpty()) return;
    const PerceptionItem current = item();
    const bool correct = index == current.answerIndex;
    picked_ = index;
    // Stored before rebuild() and scoredPasses(), which both read it: the verdict comes from this
    // entry, and the host must see the answer just given.
    results_[index_] = correct;
    if (correct) ++correct_;
    rebuild();
    interjections_->considerInterjection(scoredPasses(), false, static_cast<int>(config_.set.items.size()));
    if (config_.onHeard) (void)config_.onHeard(current, correct);
}

void PerceptionPracticeScreen::next() {
    // Moving on requires an answer, so no item can be skipped and results_ fills without gaps.
    if (finished_ || !picked_) return;
    interjections_->dropPendingInterjection();
    if (isLast()) {
        // Called before finished_ is set and the summary is built, so a handler can still supply
        // rewards in time. The guard above means a finished set does not report again.
        if (config_.onFinished) config_.onFinished(correct_, static_cast<int>(config_.set.items.size()));
        finished_ = true;
        // Invalidates the current run before stopping the sound, so its completion or a pending
        // gap timer finds an old generation. That is why the highlight and playing_ are cleared
        // directly below.
        ++generation_;
        if (audio_) (void)audio_->stop();
        highlight_.reset();
        playing_.set(false);
        rebuild();
        return;
    }
    ++index_;
    // The pick must be gone before rebuild(), or the new item would open with a verdict. play()
    // then starts a new generation, which drops whatever was left running from the previous item.
    picked_.reset();
    highlight_.reset();
    rebuild();
    prime();
    play();
}

QWidget* PerceptionPracticeScreen::comparisonPlayer(bool showWords) {
    auto* player = row(nullptr);
    player->setObjectName(QStringLiteral("perception-comparison-player"));
    const QStringList choices = audibleChoices();
    for (int i = 0; i < choices.size(); ++i) {
        // Character 65 is A, so index 0 shows A and index 1 shows B.
        const QString letter(QChar(65 + i));
        auto* button =
            new ComparisonPlayButton({.letter = letter,
                                      .word = showWords ? std::optional<QString>(choices[i]) : std::nullopt,
                                      .active = highlight_ == i,
                                      .onTap = [this, i] { playComparison(i); }});
        // The radius of 18 matches the corners drawn in ComparisonPlayButton::paintEvent(); change
        // the two together.
        auto* halo = SpeakingHalo::wrap(button, highlight_ == i, 18.0, player);
        static_cast<QHBoxLayout*>(player->layout())->addWidget(halo, 1);
    }
    return player;
}

QWidget* PerceptionPracticeScreen::buildBody() {
    const AppLocalizations& t = AppLocalizations::of(this);
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(24, 16, 24, 16);
    column->setSpacing(20);
    const PerceptionItem& it = item();
    auto* contrast =
        makeText(it.contrastLabel(QStringLiteral("  ·  ")), textStyle(15, 600), body, onSurfaceVariant());
    contrast->setObjectName(QStringLiteral("perception-contrast"));
    column->addWidget(contrast);
    const bool sameDifferent = it.task == PerceptionTask::sameDifferent;
    auto* prompt = makeText(sameDifferent ? t.perceptionSameOrDifferent() : t.perceptionWhichDidYouHear(),
                            textStyle(26, 800), body);
    prompt->setObjectName(QStringLiteral("perception-prompt"));
    column->addWidget(prompt);
    if (sameDifferent) {
        // Before the answer the buttons show letters only, since seeing the two words would settle
        // the question. After it the words appear.
        column->addWidget(comparisonPlayer(picked_.has_value()));
    } else {
        // The avatar and the button get pointers to the screen's own notifiers, so they react to a
        // render or to the end of playback without waiting for a rebuild.
        auto* avatar = new SpeakerAvatar({.lastReply = &render_, .playing = &playing_, .size = 44});
        auto* again = new HearItButton({.label = t.perceptionPlayAgain(),
                                        .onPressed = [this] { play(); },
                                        .playingListenable = &playing_,
                                        .emphasis = HearItEmphasis::modifier,
                                        .icon = TvIcon::volume,
                                        .speakerAvatar = avatar,
                                        .key = QStringLiteral("perception-play-again")});
        // Its label never shrinks to an ellipsis on a narrow window.
        again->setMinimumWidth(again->sizeHint().width());
        column->addWidget(HearItButton::withHalo(again, body), 0, Qt::AlignHCenter);
        column->addSpacing(8);  // room for the halo
    }
    if (picked_) {
        // answer() writes this entry before it rebuilds, so a set picked_ guarantees that it
        // exists.
        const bool correct = results_[index_];
        auto* verdict = makeText(correct ? t.perceptionCorrect() : t.perceptionNotThisTime(),
                                 textStyle(24, 800), body, fixedColor(correct ? kPassed : kFailed));
        verdict->setObjectName(QStringLiteral("perception-verdict"));
        column->addWidget(verdict);
        QString reveal;
        if (sameDifferent)
            reveal = it.answerIndex == 1 ? t.perceptionWasDifferent(it.prompt.first(), it.prompt.last())
                                         : t.perceptionWasSame(it.prompt.first());
        else
            reveal = t.perceptionYouHeard(it.prompt.first());
        auto* revealText = makeText(reveal, textStyle(17, 600), body);
        revealText->setObjectName(QStringLiteral("perception-reveal"));
        column->addWidget(revealText);
        // Glosses are matched to choices by position, so they are usable only when both lists have
        // the same length. With choices [ship, sheep] and the prompt sheep, the index is 1 and the
        // second gloss is shown.
        if (!sameDifferent && it.glosses.size() == it.choices.size() &&
            it.choices.contains(it.prompt.first())) {
            auto* gloss = makeText(it.glosses[it.choices.indexOf(it.prompt.first())], textStyle(14, 500),
                                   body, onSurfaceVariant());
            gloss->setObjectName(QStringLiteral("perception-reveal-gloss"));
            column->addWidget(gloss);
        }
        // A pair of equal words is listed once: [pen, pen] becomes [pen].
        QStringList played;
        for (const QString& word : it.prompt)
            if (!played.contains(word)) played.append(word);
        auto* aids =
            new ReadingAidGate({.languageCode = config_.language,
                                .store = config_.settings,
                                .builder = [played, language = config_.language, settings = config_.settings](
                                               const ReadingAidProvider* provider) -> QWidget* {
                                    // Without a provider there is no aid to add, and the words are
                                    // already named in the reveal line.
                                    if (!provider) return nullptr;
                                    auto* line = row(nullptr, 16);
                                    auto* layout = static_cast<QHBoxLayout*>(line->layout());
                                    layout->addStretch(1);
                                    for (const QString& word : played)
                                        layout->addWidget(makeReadingAidText({.text = word,
                                                                              .languageCode = language,
                                                                              .style = textStyle(18, 600),
                                                                              .alignment = Qt::AlignCenter,
                                                                              .force = true,
                                                                              .store = settings}));
                                    layout->addStretch(1);
                                    return line;
                                }},
                               body);
        column->addWidget(aids);
        // Lets the learner replay both choices of an identify item against each other. A
        // same-or-different item returns an empty list here, because its player already stands
        // above.
        if (!comparisonChoices().isEmpty()) column->addWidget(comparisonPlayer(true));
    }
    column->addStretch(1);
    return body;
}

QWidget* PerceptionPracticeScreen::buildFooter() {
    const AppLocalizations& t = AppLocalizations::of(this);
    auto* footer = new QWidget;
    auto* column = new QVBoxLayout(footer);
    column->setContentsMargins(24, 12, 24, 20);
    const PerceptionItem& it = item();
    if (picked_) {
        // The local variable hides the method of the same name, hence this->next() inside the
        // handler.
        auto* next = new TvButton({.onPressed = [this] { this->next(); },
                                   .label = isLast() ? t.phrasePracticeFinish() : t.perceptionNext(),
                                   .kind = TvButtonKind::primary,
                                   .size = TvButtonSize::lg,
                                   .key = QStringLiteral("perception-next")},
                                  footer);
        column->addWidget(next);
        return footer;
    }
    if (it.task == PerceptionTask::sameDifferent) {
        auto* options = row(footer);
        // The order is part of the scoring: the button's position is compared with answerIndex, so
        // 0 must stay same and 1 different.
        const QStringList labels{t.perceptionSame(), t.perceptionDifferent()};
        for (int i = 0; i < 2; ++i)
            static_cast<QHBoxLayout*>(options->layout())
                ->addWidget(new TvButton({.onPressed = [this, i] { answer(i); },
                                          .label = labels[i],
                                          .kind = TvButtonKind::outline,
                                          .size = TvButtonSize::lg,
                                          .key = QStringLiteral("perception-choice-%1").arg(i)},
                                         options),
                            1);
        column->addWidget(options);
        return footer;
    }
    // If the counts differ, glosses are left out for the whole item rather than risk pairing one
    // with the wrong word.
    const bool glossed = it.glosses.size() == it.choices.size();
    const auto choice = [&](int i, QWidget* parent) {
        auto* b =
            new ChoiceButton(it.choices[i], glossed ? std::optional<QString>(it.glosses[i]) : std::nullopt, i,
                             config_.language, config_.settings, parent);
        connect(b, &QAbstractButton::clicked, this, [this, i] { answer(i); });
        return b;
    };
    // Up to two choices share the width equally in one row; more go into a flow layout that can
    // break onto further lines.
    if (it.choices.size() <= 2) {
        auto* options = row(footer);
        for (int i = 0; i < it.choices.size(); ++i)
            static_cast<QHBoxLayout*>(options->layout())->addWidget(choice(i, options), 1);
        column->addWidget(options);
    } else {
        auto* options = new QWidget(footer);
        auto* flow = new FlowLayout(options, 12, 12, true);
        for (int i = 0; i < it.choices.size(); ++i) flow->addWidget(choice(i, options));
        column->addWidget(options);
    }
    return footer;
}

QWidget* PerceptionPracticeScreen::buildSummary() {
    const AppLocalizations& t = AppLocalizations::of(this);
    std::vector<QWidget*> rows;
    // The map is ordered by key, so rows follow the order of the items, and the key doubles as the
    // index into the set.
    for (const auto& [index, correct] : results_)
        rows.push_back(new SummaryRow(config_.set.items[index].contrastLabel(), correct, index, nullptr));
    auto* summary = new PracticeSessionSummary(
        {.headline = t.perceptionSummaryHeadline(correct_, static_cast<int>(config_.set.items.size())),
         .subhead = t.perceptionSummarySubhead(),
         .rows = rows,
         .rewards = config_.rewards,
         .onDone = [this] { (void)requestLeavePracticeSession(this, {.warn = false}); }},
        this);
    summary->setObjectName(QStringLiteral("perception-summary"));
    // The summary's own closing button answers to the screen's key.
    if (auto* done = summary->findChild<QWidget*>(QStringLiteral("practice-summary-done")))
        done->setObjectName(QStringLiteral("perception-summary-done"));
    return summary;
}

// Builds the whole page again from the current members and hands it to the scaffold. An empty set
// has no current item, so nothing is built; item() relies on that check.
void PerceptionPracticeScreen::rebuild() {
    if (!scaffold_ || config_.set.isEmpty()) return;
    const AppLocalizations& t = AppLocalizations::of(this);
    const int total = static_cast<int>(config_.set.items.size());
    PracticeSessionScaffold::Config c;
    c.eyebrow = t.exerciseSoundPerception();
    // The title counts from one while current counts from zero: the first of ten items gives 1 and
    // 10 here and 0 below. next() does not advance past the last item, so the summary keeps the
    // final number.
    c.title = t.phrasePracticeProgress(std::min(index_ + 1, total), total);
    c.total = total;
    c.current = index_;
    c.showProgress = true;
    c.hasWork = index_ > 0 || !results_.empty();
    c.finished = finished_;
    // Once the last item is answered, closing the page goes through next(), so onFinished still
    // runs even though the learner did not press the finish button.
    if (picked_ && isLast() && !finished_) c.finishOnClose = [this] { next(); };
    c.maxContentWidth = 720;
    c.titleKey = QStringLiteral("perception-progress");
    c.scrollBody = true;
    c.settings = config_.settings;
    if (finished_) {
        // The summary keeps its own height; the space below stays empty.
        auto* column = new QWidget;
        auto* layout = new QVBoxLayout(column);
        layout->setContentsMargins(24, 8, 24, 24);
        layout->addWidget(buildSummary());
        layout->addStretch(1);
        c.body = column;
    } else {
        // Footer and toast are set only while items remain; the summary brings its own closing
        // button.
        c.body = buildBody();
        c.footer = buildFooter();
        c.interjection = interjections_->interjectionToast(this);
    }
    scaffold_->setConfig(std::move(c));
}

}  // namespace tarvello::app
