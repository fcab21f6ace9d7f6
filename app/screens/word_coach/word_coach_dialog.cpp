/*
 * Runs a dialog that walks a learner through a queue of scored words, with a practice page for
 * recording a word again. Its state sits in member fields, the queue, the shared launch object and
 * an optional settings store; handlers change that state and call rebuild(), which discards the
 * content widgets and lays them out anew. The repair panel and the waveform are the exceptions:
 * they are parked and reused while they still belong to the word. Late answers check that the
 * dialog is alive and, for history, that the word is unchanged. Handlers that close the dialog
 * copy what they need first.
 */
#include "screens/word_coach/word_coach_dialog.hpp"

#include "data/content/sound_bank.hpp"
#include "engine/client/async.hpp"
#include "engine/scoring/feedback_profile.hpp"
#include "l10n/local_dates.hpp"
#include "l10n/localization.hpp"
#include "screens/home/modal_route.hpp"
#include "screens/home/nav_items.hpp"
#include "screens/home/routed_shell.hpp"
#include "services/reference_audio/reading_speech_service.hpp"
#include "services/settings/settings_store.hpp"
#include "shortcuts/key_chord.hpp"
#include "shortcuts/shortcut_scheme.hpp"
#include "tone/pinyin_annotation.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "tv_viz/atoms/score_chip.hpp"
#include "util/capture_log/capture_log.hpp"
#include "util/ipa/language_code.hpp"
#include "widgets/practice/practice_progress_marks.hpp"
#include "widgets/review/intonation_panels.hpp"
#include "widgets/score_tooltip.hpp"
#include "widgets/settings/segmented.hpp"
#include "widgets/settings/transcript_sound_control.hpp"
#include "widgets/take_review/history_audio_player.hpp"
#include "widgets/take_summary/capture_detail_rail.hpp"
#include "widgets/take_summary/feedback_tolerance_controls.hpp"
#include "widgets/tv_button.hpp"
#include "widgets/tv_text.hpp"
#include "widgets/voice/example_voice_switcher.hpp"
#include "widgets/word_coach/coach_view.hpp"
#include "widgets/word_coach/dual_word_waveform.hpp"
#include "widgets/word_coach/personal_training_toggle.hpp"
#include "widgets/word_coach/phoneme_chip_row.hpp"
#include "widgets/word_coach/phoneme_short_card.hpp"
#include "widgets/word_coach/practice_recording_notices.hpp"
#include "widgets/word_coach/pronunciation_feedback_form.hpp"
#include "widgets/word_coach/word_coach_ipa_pair.hpp"
#include "widgets/word_coach/word_history_section.hpp"
#include "widgets/word_coach/word_score_caps.hpp"
#include "widgets/word_repair/word_repair_page.hpp"

#include <QDateTime>
#include <QFrame>
#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

namespace tarvello::app {

namespace {

// These two sizes feed the estimate in wordCoachScoreRowStacks, which works from numbers alone and
// never measures a real chip row.
constexpr int kChip = 44;
constexpr int kChipGap = 4;

// With no capture id the text is "null", so session ids and panel keys keep the same shape, as in
// "repair-null-0".
QString capture(const std::optional<std::int64_t>& id) {
    return id ? QString::number(*id) : QStringLiteral("null");
}

// A plain box that paints a rounded fill and an optional outline from the theme.
class Card final : public QFrame {
  public:
    // Fill and border are functions of the colour scheme and run at paint time, so a card follows
    // a theme change with a plain repaint. An empty border function means no outline.
    Card(std::function<QRgb(const tokens::TvColorScheme&)> fill,
         std::function<std::optional<QRgb>(const tokens::TvColorScheme&)> border, int radius, QWidget* parent)
        : QFrame(parent), fill_(std::move(fill)), border_(std::move(border)), radius_(radius) {}

  protected:
    void paintEvent(QPaintEvent*) override {
        const auto& s = tokens::tvThemeOf(this).scheme;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The outline can be absent in two ways: no function was given, or the function returned
        // nothing for this scheme. Both end in no pen.
        const std::optional<QRgb> border = border_ ? border_(s) : std::nullopt;
        p.setPen(border ? QPen(QColor::fromRgba(*border), 1) : Qt::NoPen);
        p.setBrush(QColor::fromRgba(fill_(s)));
        // The half-pixel inset keeps the one-pixel pen inside the widget: a card 100 wide gets a
        // path from 0.5 to 99.5, and the pen then covers 0 to 100 without being clipped.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius_, radius_);
    }

  private:
    std::function<QRgb(const tokens::TvColorScheme&)> fill_;
    std::function<std::optional<QRgb>(const tokens::TvColorScheme&)> border_;
    int radius_;
};

// The background of the whole dialog; over a route's barrier a card leaves it clear, so the
// barrier shows around the card.
class Backdrop final : public QWidget {
  public:
    Backdrop(bool filled, QWidget* parent) : QWidget(parent), filled_(filled) {}

  protected:
    void paintEvent(QPaintEvent*) override {
        // The background is left clear only when both hold: the dialog is unfilled and it sits on
        // a modal route. Without a route there is no barrier to show, so even an unfilled backdrop
        // paints.
        if (!filled_ && ModalRoute::of(this)) return;
        QPainter p(this);
        const auto& s = tokens::tvThemeOf(this).scheme;
        p.fillRect(rect(), QColor::fromRgba(s.surfaceContainerLow));
    }

  private:
    bool filled_;
};

// Wrapping and eliding exclude each other here: a text that may not wrap is elided instead. An
// empty key leaves the object name unset.
TvText* text(QWidget* parent, const QString& value, int size, int weight, ColorRole color = {},
             bool wrap = false, const QString& key = {}) {
    auto* t = new TvText({.text = value,
                          .style = tokens::TvTextStyle{tokens::kFamilyInter, double(size), weight},
                          .color = color,
                          .wrap = wrap,
                          .elide = !wrap},
                         parent);
    if (!key.isEmpty()) t->setObjectName(key);
    return t;
}

// A panel or waveform may be the one whose callback asked for the rebuild: it goes later.
template <typename W>
void dropLater(QPointer<W>& widget) {
    // Unparenting first takes the widget out of the content tree, so deleting that tree cannot
    // delete it earlier than planned. deleteLater then lets a handler still running inside it
    // return. Clearing the pointer makes the next build create a fresh widget.
    if (!widget) return;
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
    widget = nullptr;
}

// Returns an empty string when the scheme gives the action no chord; buildFooter then leaves the
// chord out of its tooltip.
QString chordText(const ShortcutScheme& scheme, ShortcutAction action) {
    const std::optional<KeyChord> chord = scheme.activatorFor(action);
    return chord ? ShortcutActivatorCodec::format(*chord) : QString();
}

}  // namespace

// Identifies one spoken word by its capture and its position there, not by its text, so the same
// word said twice has two keys. Queue lookup, practiced marks and waveform reuse all compare these
// keys.
WordCoachWordKey wordCoachWordKey(const WordCoachData& word) {
    return {word.captureId, word.wordIndex};
}

// Looks for the same spoken word first and for the same text only when that fails. Two passes are
// needed: with "the" at (5, 0) and again at (7, 2), a search for (7, 2) must give 1, while a
// single pass testing both would stop at 0. Null entries are skipped, and -1 means neither pass
// matched.
int wordCoachIndexForData(const QList<WordCoachDataPtr>& items, const WordCoachData& word) {
    const WordCoachWordKey key = wordCoachWordKey(word);
    for (int i = 0; i < items.size(); ++i)
        if (items[i] && wordCoachWordKey(*items[i]) == key) return i;
    for (int i = 0; i < items.size(); ++i)
        if (items[i] && items[i]->word == word.word) return i;
    return -1;
}

// Gives the queue a list without null entries that contains the word, by key or by text. An empty
// list becomes just the word; a list lacking it gets it at the front, ahead of the given order.
// The word itself must not be null, since it is dereferenced for the lookup.
QList<WordCoachDataPtr> normalizeWordCoachReviewItems(const WordCoachDataPtr& word,
                                                      const QList<WordCoachDataPtr>& items) {
    QList<WordCoachDataPtr> out;
    for (const WordCoachDataPtr& item : items)
        if (item) out.push_back(item);
    if (out.isEmpty()) return {word};
    if (wordCoachIndexForData(out, *word) < 0) out.prepend(word);
    return out;
}

// Chooses the layout from the width, then from what the host allows. Below 840 it is compact
// whatever the flags say. The wide layout needs 1000 and all four conditions, so at 1100 without
// history to show the result is standard, and at 900 it is standard in any case.
WordCoachComposition wordCoachComposition(int width, bool heightBounded, bool compactInput,
                                          bool showHistoryRail, bool showHistory) {
    if (width < 840) return WordCoachComposition::compact;
    if (heightBounded && !compactInput && showHistoryRail && showHistory && width >= 1000)
        return WordCoachComposition::wide;
    return WordCoachComposition::standard;
}

// Decides whether the total score goes under the chips instead of beside them. Five chips or fewer
// never stack, nor does any layout but the compact one. For 6 chips the row needs 6*44 + 5*4 + 44
// + 8 + 52 = 388, so an inner width of 387 stacks and 388 does not.
bool wordCoachScoreRowStacks(bool compactComposition, int n, int width) {
    if (!compactComposition || n <= 5) return false;
    return width < n * kChip + (n - 1) * kChipGap + 44 + 8 + 52;
}

// A missing title and a title of blanks are treated alike and give the generic wording. The date
// suffix is added after a dot only when something is left of it after trimming.
QString wordCoachSourceLinkText(const AppLocalizations& t, const std::optional<QString>& title,
                                const std::optional<QString>& dateSuffix) {
    const QString name = title ? title->trimmed() : QString();
    QString out = name.isEmpty() ? t.wordCoachSourceRecordingGeneric() : t.wordCoachSourceRecording(name);
    const QString suffix = dateSuffix ? dateSuffix->trimmed() : QString();
    if (!suffix.isEmpty()) out += QStringLiteral(" · ") + suffix;
    return out;
}

// Works out which take this was by counting the occurrences that started before it, beginning at
// 1. With occurrences on 1, 3 and 5 March and a source date of 5 March, n is 3; the comparison is
// strict, so the take does not count itself. Without a valid date or without occurrences there is
// no suffix.
std::optional<QString> wordCoachSourceTakeDateSuffix(const AppLocalizations& t,
                                                     const std::optional<QDateTime>& sourceDate,
                                                     const std::vector<WordOccurrenceRow>& occurrences) {
    if (!sourceDate || !sourceDate->isValid() || occurrences.empty()) return std::nullopt;
    qint64 n = 1;
    for (const WordOccurrenceRow& o : occurrences)
        if (o.captureStartedAt.isValid() && o.captureStartedAt < *sourceDate) ++n;
    // The day as the interface language writes it ("7 mars", "3月7日"), not English's "Mar 7".
    return t.wordCoachSourceRecordingTakeDate(n, l10n::localMonthDay(t.localeName(), *sourceDate));
}

// Names the next word when there is one with text. Otherwise a queue of two or more says skip and
// a single word says close, which agrees with skipAsClose in repairPanelFor. At index 2 of three
// words, the label is therefore the skip text.
QString wordCoachSkipLabel(const AppLocalizations& t, const QList<WordCoachDataPtr>& queue, int index) {
    if (index + 1 < queue.size()) {
        const QString next = queue[index + 1]->word.trimmed();
        if (!next.isEmpty()) return t.wordCoachNextWord(next);
    }
    return queue.size() >= 2 ? t.wordCoachSkipWord() : t.wordCoachClose();
}

// Keeps the full language tag with its region, unlike wordCoachTargetLanguage, which reduces it to
// a base code. A blank language falls back to en-US.
QString wordCoachSoundCardLanguage(const WordCoachData& word) {
    const QString language = word.language.trimmed();
    return language.isEmpty() ? QStringLiteral("en-US") : language;
}

// The base code drives feedback profiles and sound bank lookups. A blank language is passed on as
// no language, so that the fallback "en" applies.
QString wordCoachTargetLanguage(const WordCoachData& word) {
    return baseLanguageCode(word.language.trimmed().isEmpty() ? std::nullopt : std::optional(word.language),
                            QStringLiteral("en"));
}

// True only when the word has at least one sound that is not a match and every such sound was left
// unscored for a reason other than "absent". One sound that was scored, or that has no alignment
// at all, settles it as false, and so does a word where all sounds match.
bool wordCoachNeedsInspection(const WordCoachData& word) {
    bool any = false;
    for (const WordCoachPhoneme& p : word.phonemes) {
        if (p.kind == PhonemeKind::match) continue;
        // A sound known to be missing was judged: the word is scored, not left to inspect.
        if (!p.alignment || p.alignment->scoreable || p.alignment->reason == QLatin1String("absent"))
            return false;
        any = true;
    }
    return any;
}

// Picks the most specific explanation at hand: the breakdown's own text first, then a text made
// from the score. The dominant reason from the alignments is looked up only when there is no
// score, since it explains why the score is missing.
QString wordCoachTotalScoreTooltip(const AppLocalizations& t, const WordCoachData& word) {
    if (word.scoreBreakdown) return QString::fromStdString(word.scoreBreakdown->conciseExplanation());
    const std::optional<QString> reason = word.score ? std::nullopt
                                                     : dominantScoreReason(std::vector<PhonemeAlignment>(
                                                           word.alignments.begin(), word.alignments.end()));
    return scoreChipTooltip(scoreTooltipTexts(t), word.score, reason);
}

QString wordCoachPersonalTrainingMessage(const AppLocalizations& t, const QString& word, bool added) {
    return added ? t.myWordsAdded(word) : t.myWordsRemoved(word);
}

// ---------------------------------------------------------------------------------------------

WordCoachDialog::WordCoachDialog(WordCoachDialogInputs inputs, QWidget* parent)
    : QWidget(parent),
      in_(std::move(inputs)),
      phoneticType_(in_.initialPhoneticType),
      repairSessionPrefix_(QStringLiteral("wc-%1").arg(QDateTime::currentMSecsSinceEpoch() * 1000)) {
    // The object names set throughout this dialog are more than labels: openViewMenu, for one,
    // finds its anchor button by name.
    setObjectName(QStringLiteral("word-coach-dialog"));
    setFocusPolicy(Qt::StrongFocus);
    (new QVBoxLayout(this))->setContentsMargins(0, 0, 0, 0);
    noticeTimer_ = new QTimer(this);
    noticeTimer_->setSingleShot(true);
    // From here on in_.launch is never null, which is why the other methods dereference it without
    // a check. Its individual callbacks may still be empty and are tested before use.
    if (!in_.launch) in_.launch = std::make_shared<WordCoachLaunch>();
    const QList<WordCoachDataPtr> items = normalizeWordCoachReviewItems(in_.data, in_.reviewItems);
    // normalizeWordCoachReviewItems has made sure that the word is in the list, so the lookup
    // finds it. The lower bound of 0 keeps -1 from ever reaching the queue as a start index.
    const int start = std::max(0, wordCoachIndexForData(items, *in_.data));
    queue_ = std::make_unique<WordCoachRepairQueue>(
        start, std::vector<WordCoachDataPtr>(items.begin(), items.end()));
    // The start index is remembered before the subscription is made, because onQueueChanged
    // compares against it to tell a move from other notifications.
    lastQueueIndex_ = queue_->index();
    queueSub_ = queue_->listen([this] { onQueueChanged(); });
    // Rows handed in by the host fill the history at once; loadHistory replaces them when the
    // launch has a loader.
    if (in_.history) occurrences_ = *in_.history;
    if (in_.historyAttempts) attempts_ = *in_.historyAttempts;
    practicePageOpen_ = in_.openOnPracticePage;
    // Selects the first sound that is not a match, the one the learner most needs to see. If all
    // match, or there are no sounds, the index stays 0, so users of selectedPhoneme_ check it
    // against the list before reading.
    selectedPhoneme_ = 0;
    for (int i = 0; i < current().phonemes.size(); ++i)
        if (current().phonemes[i].kind != PhonemeKind::match) {
            selectedPhoneme_ = i;
            break;
        }
    const WordCoachLaunch& launch = *in_.launch;
    // The three players come as a set. If making one throws or returns null, all are released, so
    // the rest of the dialog sees either full playback or none.
    if (launch.makePlayer) {
        try {
            userPlayer_ = launch.makePlayer();
            targetPlayer_ = launch.makePlayer();
            phonemePlayer_ = launch.makePlayer();
        } catch (...) {
            userPlayer_.reset();
            targetPlayer_.reset();
            phonemePlayer_.reset();
        }
        if (!userPlayer_ || !targetPlayer_ || !phonemePlayer_) {
            userPlayer_.reset();
            targetPlayer_.reset();
            phonemePlayer_.reset();
        }
    }
    if (launch.loadSoundBank) {
        // The callback holds a weak reference to alive_, which expires with the dialog, and checks
        // it before touching any member. The same pattern guards the history and personal training
        // answers.
        std::weak_ptr<bool> alive = alive_;
        whenDone<SoundBank>(launch.loadSoundBank(), this, [this, alive](QFuture<SoundBank> f) {
            // A bank that fails to load leaves soundBank_ null. hasPhonemeSound then answers false
            // for each sound, and the dialog goes on without sound playback for the chips.
            if (alive.expired() || failureOf(f)) return;
            soundBank_ = std::make_shared<SoundBank>(f.result());
            rebuild();
        });
    }
    // Clearing the text is enough to remove the notice, since rebuild() draws the pill only for a
    // non-empty notice_.
    connect(noticeTimer_, &QTimer::timeout, this, [this] {
        notice_.clear();
        rebuild();
    });
    bindSettings();
    bindShortcuts();
    composition_ =
        wordCoachComposition(width(), in_.heightBounded, in_.compact, in_.showHistoryRail, showHistory());
    loadHistory();
    rebuild();
}

WordCoachDialog::~WordCoachDialog() {
    *alive_ = false;
    // Gives back the navigation suppression if the dialog goes away while its practice page is
    // open; otherwise the acquire would never be matched by a release.
    syncNavSuppression(false);
    // The subscription is dropped before the queue is disposed, so that no queue notification can
    // call into a dialog that is being torn down.
    queueSub_ = {};
    queue_->dispose();
    for (auto* p : {&userPlayer_, &targetPlayer_, &phonemePlayer_})
        if (*p) (void)(*p)->stop();
}

// What counts is whether the host supplied a list, not whether the list has rows. An empty list
// still shows the section, with the plain title and no count.
bool WordCoachDialog::showHistory() const {
    return in_.history.has_value() || in_.historyAttempts.has_value();
}

// Practice needs a recorder in every case. Beyond that, one of three grounds is enough: the word
// has a flagged issue, it is a proposed word, or the host allows practice of any word.
bool WordCoachDialog::canRepair() const {
    const WordCoachData& w = current();
    return in_.launch->repairRecorder && (w.hasFlaggedIssue() || w.isProposedWord || in_.practiceAnyWord);
}

// The page is derived from three conditions and is not a state of its own. If the queue moves to a
// word that cannot be repaired, the normal view appears while practicePageOpen_ stays set, and the
// page comes back on the next word that can be.
bool WordCoachDialog::pageMode() const {
    return practicePageOpen_ && !in_.compact && canRepair();
}
bool WordCoachDialog::practicePageShown() const {
    return pageMode();
}

bool WordCoachDialog::canCoach() const {
    // A sound heard but not expected has no target sound to coach: a word whose only slip is an
    // added sound has nothing for the coach to say.
    for (const WordCoachPhoneme& p : current().phonemes)
        if (p.kind != PhonemeKind::match && !p.expected.trimmed().isEmpty()) return true;
    return false;
}

// Joins two sources: the words passed during this dialog's life and those the host already knew to
// be practiced.
bool WordCoachDialog::isPracticed(const WordCoachData& word) const {
    const WordCoachWordKey key = wordCoachWordKey(word);
    return practicedThisSession_.count(key) || in_.practicedWords.count(key);
}

// The store wins whenever there is one; the local flag serves a dialog opened without settings.
// The view menu writes to whichever of the two is read here.
bool WordCoachDialog::soundsOn() const {
    return in_.launch->settings ? in_.launch->settings->transcriptSoundsOn.value() : localSoundsOn_;
}

// Without a settings store there is nothing to choose from, and the tolerance is balanced.
FeedbackTolerance WordCoachDialog::tolerance() const {
    return in_.launch->settings ? in_.launch->settings->feedbackTolerance.value()
                                : FeedbackTolerance::balanced;
}

// Returns the current word judged by the learner's tolerance and the target language's profile.
// Views read their scores and marks from here, while the queue's own item stays as it is for
// lookups by identity, as in loadHistory.
WordCoachDataPtr WordCoachDialog::displayed() const {
    const WordCoachData& w = current();
    const FeedbackDisplayProfile profile =
        FeedbackDisplayProfile::forLanguage(wordCoachTargetLanguage(w).toStdString(), tolerance());
    // Strict tolerance passes an empty rule, so no pair of sounds is treated as near enough; the
    // other settings use the profile's rule.
    const NearEquivalence rule =
        tolerance() == FeedbackTolerance::strict ? NearEquivalence{} : profile.nearEquivalence;
    return w.withScoreThresholds(profile.thresholds, rule, profile.contrastsLength);
}

// One dialog has one prefix, and each word adds its capture id and index. Coming back to a word
// therefore gives the same id, which lets the repair panel load the attempts made earlier in the
// session.
QString WordCoachDialog::repairSessionId() const {
    const WordCoachData& w = current();
    return repairSessionPrefix_ + QStringLiteral("#") + capture(w.captureId) + QStringLiteral("#") +
           QString::number(w.wordIndex);
}

// Only the sign of the offset matters: any negative value moves one word back and everything else
// one word forward.
void WordCoachDialog::goToReviewOffset(int offset) {
    if (offset < 0)
        queue_->previous();
    else
        queue_->next();
}

void WordCoachDialog::onQueueChanged() {
    // The queue can notify without having moved. Such a notification must not reset the selection
    // or close the sections the learner has opened.
    if (queue_->index() == lastQueueIndex_) return;
    lastQueueIndex_ = queue_->index();
    selectedPhoneme_ = 0;
    for (int i = 0; i < current().phonemes.size(); ++i)
        if (current().phonemes[i].kind != PhonemeKind::match) {
            selectedPhoneme_ = i;
            break;
        }
    // These two flags belong to the word, so they close on a move. The expanded state of the rail
    // sections is kept elsewhere and survives it.
    coachOpen_ = false;
    historyOpen_ = false;
    // The old rows are cleared only when a loader can bring new ones. Without a loader, the rows
    // the host supplied stay.
    if (in_.launch->loadHistoryForWord) {
        attempts_.clear();
        occurrences_.clear();
    }
    // Rebuilding before loading shows the new word at once with an empty history, and not the last
    // word's rows while the answer is on its way.
    rebuild();
    loadHistory();
}

void WordCoachDialog::loadHistory() {
    if (!in_.launch->loadHistoryForWord) return;
    const WordCoachDataPtr word = queue_->current();
    // Each request takes a new number, and an answer counts only if its number is still the
    // latest. If the learner moves from a word with request 4 to one with request 5, a late answer
    // to 4 is dropped. reloadAttempts draws from the same counter, so a newer request of either
    // kind outdates an older one.
    const int generation = ++historyGeneration_;
    QFuture<WordCoachLaunch::History> load;
    // A loader may throw instead of returning a failed future. Either way the history stays as it
    // is, and the dialog goes on without a message.
    try {
        load = in_.launch->loadHistoryForWord(*word);
    } catch (...) {
        return;
    }
    std::weak_ptr<bool> alive = alive_;
    whenDone<WordCoachLaunch::History>(load, this, [this, alive, word, generation](auto f) {
        if (alive.expired() || failureOf(f)) return;
        if (generation != historyGeneration_ || queue_->current() != word) return;
        const WordCoachLaunch::History h = f.result();
        occurrences_ = h.occurrences;
        attempts_ = h.attempts;
        rebuild();
    });
}

// Fetches the attempts again after the repair panel has stored one. The occurrences are left
// alone, because a practice attempt adds no new source recording to them.
void WordCoachDialog::reloadAttempts() {
    if (!in_.launch->onReloadHistoryAttempts) return;
    const WordCoachDataPtr word = queue_->current();
    const int generation = ++historyGeneration_;
    std::weak_ptr<bool> alive = alive_;
    whenDone<std::vector<WordRepairAttempt>>(
        in_.launch->onReloadHistoryAttempts(*word), this, [this, alive, word, generation](auto f) {
            if (alive.expired() || failureOf(f)) return;
            // The comparison with the current word is needed next to the number: when the launch
            // has no loadHistoryForWord, moving to another word starts no request, so the number
            // alone would not reveal the move.
            if (generation != historyGeneration_ || queue_->current() != word) return;
            attempts_ = f.result();
            rebuild();
        });
}

// In the wide layout the coach sits in the rail and its state is kept in the store, or in the rail
// flag without one. In the other layouts it uses coachOpen_, which closes when the word changes.
bool WordCoachDialog::coachOpen() const {
    if (composition_ == WordCoachComposition::wide)
        return in_.launch->settings ? in_.launch->settings->wordCoachCoachExpanded.value()
                                    : coachRailExpanded_;
    return coachOpen_;
}

// Differs from coachOpen() in the standard layout: history uses the kept state there too, and only
// the compact layout uses the flag that closes with each word.
bool WordCoachDialog::historyOpen() const {
    if (composition_ != WordCoachComposition::compact)
        return in_.launch->settings ? in_.launch->settings->wordCoachHistoryExpanded.value()
                                    : historyRailExpanded_;
    return historyOpen_;
}

// The layout test must stay the same as in coachOpen(); otherwise the button would change one flag
// while the view reads another.
void WordCoachDialog::toggleCoach() {
    SettingsStore* store = in_.launch->settings;
    if (composition_ == WordCoachComposition::wide) {
        if (store)
            (void)store->setWordCoachCoachExpanded(!store->wordCoachCoachExpanded.value());
        else
            coachRailExpanded_ = !coachRailExpanded_;
    } else {
        coachOpen_ = !coachOpen_;
    }
    // The rebuild is asked for here because bindSettings does not listen to the expanded values.
    // The same holds for toggleHistory.
    rebuild();
}

void WordCoachDialog::toggleHistory() {
    SettingsStore* store = in_.launch->settings;
    // Mirrors the layout test in historyOpen(), which is not the one the coach uses.
    if (composition_ != WordCoachComposition::compact) {
        if (store)
            (void)store->setWordCoachHistoryExpanded(!store->wordCoachHistoryExpanded.value());
        else
            historyRailExpanded_ = !historyRailExpanded_;
    } else {
        historyOpen_ = !historyOpen_;
    }
    rebuild();
}

void WordCoachDialog::openPracticePage() {
    practicePageOpen_ = true;
    rebuild();
}

void WordCoachDialog::closePracticePage() {
    practicePageOpen_ = false;
    rebuild();
}

// A skipped word completes its queue entry without an outcome; any other status is first
// translated to a queue outcome and recorded. The dialog reacts to a resulting move through
// onQueueChanged.
void WordCoachDialog::handleRepairResult(const WordRepairResult& result) {
    if (result.status == WordRepairStatus::skipped) return queue_->complete();
    queue_->recordOutcome(queueOutcomeFor(result.status));
}

void WordCoachDialog::handleRepairPassed(bool passed) {
    if (!passed) return;
    // The insert reports true only the first time a word is passed, so passing it again does not
    // rebuild. The rebuild keeps the practice panel, because the page is still open for the same
    // word.
    if (practicedThisSession_.insert(wordCoachWordKey(current())).second) rebuild();
}

// navSuppressed_ remembers whether this dialog holds a suppression, so that repeated calls with
// the same value do nothing and each acquire is matched by exactly one release. rebuild() calls
// this every time, and the destructor calls it last.
void WordCoachDialog::syncNavSuppression(bool active) {
    if (active && !navSuppressed_) {
        (void)ShellNavSuppression::instance().acquire(false);
        navSuppressed_ = true;
    } else if (!active && navSuppressed_) {
        ShellNavSuppression::instance().release(false);
        navSuppressed_ = false;
    }
}

// Stops all players and returns a future that completes once every stop has ended, so the repair
// panel can wait for silence. A stop that fails counts as ended too, since the result is not
// examined; waiting would otherwise hang on it.
QFuture<void> WordCoachDialog::stopPlayback() {
    std::vector<QFuture<void>> stops;
    for (const auto& p : {userPlayer_, targetPlayer_, phonemePlayer_}) {
        if (!p) continue;
        // A player that throws here is simply not counted, and the others are still stopped.
        try {
            stops.push_back(p->stop());
        } catch (...) {
        }
    }
    // Counts down the stops still running: with three players it goes 3, 2, 1, 0, and the last one
    // completes the future. It is shared because the callbacks outlive this call.
    auto left = std::make_shared<int>(int(stops.size()));
    Completer<void> done;
    // With nothing to wait for, no callback would ever run, so the future has to be completed
    // here.
    if (stops.empty()) {
        done.complete();
        return done.future();
    }
    for (const QFuture<void>& s : stops)
        whenDone<void>(s, processContext(), [left, done](QFuture<void>) {
            if (--*left == 0) done.complete();
        });
    return done.future();
}

// Tells a chip whether its sound can be played. The answer is false until the sound bank has
// arrived; the rebuild at that point makes the chips ask again. A sound made of several assets
// also needs the player.
bool WordCoachDialog::hasPhonemeSound(int index) const {
    const WordCoachData& w = current();
    if (index < 0 || index >= w.phonemes.size() || !soundBank_) return false;
    const QStringList assets =
        soundBank_->assetSequenceFor(w.phonemes[index].expected, wordCoachTargetLanguage(w));
    if (assets.isEmpty()) return false;
    return assets.size() == 1 || phonemePlayer_ != nullptr;
}

// The index may come from a chip or from the repair panel, so it is checked against the current
// word. With nothing to play, the future is already complete and the caller needs no special case.
QFuture<void> WordCoachDialog::playPhonemeSound(int index) {
    const WordCoachData& w = current();
    if (!phonemePlayer_ || !soundBank_ || index < 0 || index >= w.phonemes.size()) return doneFuture();
    const QStringList assets =
        soundBank_->assetSequenceFor(w.phonemes[index].expected, wordCoachTargetLanguage(w));
    if (assets.isEmpty()) return doneFuture();
    // One asset is played directly; several are handed over as a sequence and play as one sound.
    if (assets.size() == 1) return phonemePlayer_->playAsset(assets.first());
    return phonemePlayer_->playAssetSequence(assets);
}

// Joins the target and the chosen reading voice. A change of either gives a new key, so a resolved
// voice stored under the old key stops matching without having to be cleared.
QString WordCoachDialog::targetVoiceKeyFor(const WordCoachData& word) const {
    SettingsStore* store = in_.launch->settings;
    return wordCoachTargetSemanticKey(word) + QStringLiteral("|") +
           (store ? store->readingVoiceKey() : QString());
}

// Prefers the voice that the waveform reported for this same word and setting. Until there is a
// report, it predicts one by asking for the identity of a reading request: the persona if there is
// one, else plain enhanced or system according to the store.
EffectiveVoice WordCoachDialog::voiceForTarget(const WordCoachData& word) const {
    if (resolvedVoice_ && resolvedVoiceKey_ == targetVoiceKeyFor(word)) return *resolvedVoice_;
    SettingsStore* store = in_.launch->settings;
    const ReadingSpeechService speech(store, in_.launch->synthesizer, CaptureLog::instance());
    ReadingRequest request;
    request.locale = word.language;
    request.text = word.word;
    request.surface = ReadingSurface::word;
    request.exerciseId = wordCoachTargetSemanticKey(word);
    request.pace = ReadingPace::normal;
    const ReadingVoiceIdentity identity = speech.resolveVoiceIdentity(request);
    if (identity.persona) return EffectiveVoice::forPersona(*identity.persona);
    return store && store->wantsEnhancedVoice() ? EffectiveVoice::plainEnhanced() : EffectiveVoice::system();
}

void WordCoachDialog::onTargetVoiceResolved(const WordCoachData& word, const EffectiveVoice& voice) {
    // The key is taken at the moment of the report. If the word or the voice setting changes
    // before the timer fires, the stored key no longer matches and voiceForTarget ignores the
    // result.
    const QString key = targetVoiceKeyFor(word);
    // Never during the rebuild that reported it.
    QTimer::singleShot(0, this, [this, key, voice] {
        // A dialog that has been hidden in the meantime needs no new voice label, so the report is
        // dropped.
        if (!isVisible()) return;
        resolvedVoice_ = voice;
        resolvedVoiceKey_ = key;
        rebuild();
    });
}

// The host's onClose decides what closing means and can end the dialog's life. Callers must
// therefore copy callbacks and data out of the members before calling this and use only the copies
// afterwards.
void WordCoachDialog::closeDialog() {
    if (in_.onClose)
        in_.onClose();
    else
        hide();
}

// Settings open in the shell under the coach: the coach goes first, or it would cover them.
std::function<void()> WordCoachDialog::voiceSettingsOpener() {
    // Without a callback the result is an empty function and not one that does nothing, so the
    // receiving widgets can test whether voice settings can be opened.
    const std::function<void()> open = in_.launch->onOpenVoiceSettings;
    if (!open) return {};
    return [this, open] {
        closeDialog();
        open();
    };
}

// The screen stack itself: the route or page this dialog sits on is gone once it closes.
QWidget* WordCoachDialog::outlivingContext() const {
    // Tried from the longest lived to the nearest: the shell's screen stack, then the context the
    // modal route was opened from, and last the parent widget.
    if (ShellNavigator* stack = shellNavigatorUnder(this)) return stack;
    if (ModalRoute* route = ModalRoute::of(this); route && route->context()) return route->context();
    return parentWidget();
}

void WordCoachDialog::drillSound(const QString& sound) {
    const auto drill = in_.launch->drillSound;
    // The context and the callback are both taken before closing. The guarded pointer then covers
    // the case that closing also removed the context, where the drill is not opened.
    if (!drill) return;
    // The drill goes on the screen stack under the coach, so the coach makes way for it.
    const QPointer<QWidget> context = outlivingContext();
    closeDialog();
    if (context) drill(context, sound);
}

// Closes the coach, opens the card for the selected sound, and passes a callback that opens the
// coach again on the same word and queue. An index outside the word's sounds, or a launch without
// sound cards, gives a finished future.
QFuture<void> WordCoachDialog::openSoundCard() {
    const WordCoachData& w = current();
    if (selectedPhoneme_ < 0 || selectedPhoneme_ >= w.phonemes.size() || !in_.launch->openSoundCard)
        return doneFuture();
    const QString symbol = w.phonemes[selectedPhoneme_].expected;
    const QString language = wordCoachSoundCardLanguage(w);
    // Everything the reopened dialog needs is taken now: this one is gone by then.
    WordCoachDialogInputs again;
    // The reopened dialog starts from the current queue word and not from the one this dialog was
    // opened with, so the learner returns to where they left off.
    again.data = queue_->current();
    for (const WordCoachDataPtr& item : queue_->entries()) again.reviewItems.push_back(item);
    again.initialPhoneticType = in_.initialPhoneticType;
    // Keeps the difference between no list and an empty list, because showHistory() depends on it.
    // If the host gave attempts only and no occurrence has been loaded, history stays absent and
    // the attempts alone keep the section visible.
    again.history = occurrences_.empty() && !in_.history ? std::nullopt : std::optional(occurrences_);
    again.historyAttempts = showHistory() ? std::optional(attempts_) : std::nullopt;
    if (!showHistory()) again.history = std::nullopt;
    again.practicedWords = in_.practicedWords;
    again.heightBounded = in_.heightBounded;
    again.launch = in_.launch;
    again.onClose = in_.onClose;
    const std::shared_ptr<const WordCoachLaunch> launch = in_.launch;
    const QPointer<QWidget> context = outlivingContext();
    closeDialog();
    // The callback captures copies and not this, which no longer exists when the card closes. If
    // the context has gone too, or the launch cannot show a coach, nothing is reopened.
    return launch->openSoundCard(context, language, symbol, [launch, context, again] {
        if (!context || !launch->show) return;
        launch->show(context, again);
    });
}

// Passes a toggle change to the host, reports the outcome in a notice, and hands the same outcome
// to the toggle through the returned future.
QFuture<void> WordCoachDialog::setPersonalTraining(const WordCoachData& word, bool on) {
    if (!in_.onPersonalTrainingWordChanged) return doneFuture();
    const QString text = word.word;
    std::weak_ptr<bool> alive = alive_;
    Completer<void> out;
    QFuture<void> change;
    // A callback that throws at once is turned into a failed future, so both kinds of failure take
    // the one path below.
    try {
        change = in_.onPersonalTrainingWordChanged(word, on);
    } catch (...) {
        change = failedFuture<void>(std::current_exception());
    }
    // Run in the process context and not in the dialog's, so that the returned future is completed
    // even if the dialog has closed. The alive check covers only the notice, which needs the
    // dialog's members.
    whenDone<void>(change, processContext(), [this, alive, text, on, out](QFuture<void> f) {
        const std::exception_ptr failure = failureOf(f);
        if (!alive.expired()) {
            if (failure)
                showNotice(AppLocalizations::of(this).myWordsUpdateFailed(), true);
            else
                showNotice(wordCoachPersonalTrainingMessage(AppLocalizations::of(this), text, on), false);
        }
        // The toggle hears the failure too and shows the word's membership as it was.
        if (failure) return out.fail(failure);
        out.complete();
    });
    return out.future();
}

void WordCoachDialog::showNotice(const QString& message, bool isError) {
    // Stopping the timer first keeps the previous notice's timeout from clearing the new message.
    // Two notices one second apart thus leave the second visible for its full two seconds.
    noticeTimer_->stop();
    notice_ = message;
    noticeIsError_ = isError;
    rebuild();
    noticeTimer_->start(2000);
}

// Listens to the settings that change what the content shows, so a write to the store from
// anywhere refreshes the dialog. That is why the view menu's handlers do not ask for a rebuild
// when they write to the store.
void WordCoachDialog::bindSettings() {
    SettingsStore* s = in_.launch->settings;
    if (!s) return;
    const auto again = [this](const auto&) { rebuild(); };
    settingsSubs_.push_back(s->transcriptSoundsOn.listen(again));
    settingsSubs_.push_back(s->transcriptPhoneticType.listen(again));
    settingsSubs_.push_back(s->waveformComparisonLabels.listen(again));
    settingsSubs_.push_back(s->wordCoachShowPadding.listen(again));
    settingsSubs_.push_back(s->feedbackTolerance.listen(again));
    // New bindings need both steps: the shortcuts are made again, and the rebuild updates the
    // chords in the footer's tooltips.
    settingsSubs_.push_back(s->shortcutOverrides.listen([this](const auto&) {
        bindShortcuts();
        rebuild();
    }));
}

void WordCoachDialog::bindShortcuts() {
    // The old shortcuts must go before new ones are made. Qt treats two active shortcuts with the
    // same keys as ambiguous and activates neither in the normal way.
    for (QShortcut* s : shortcuts_) delete s;
    shortcuts_.clear();
    const ShortcutScheme scheme =
        in_.launch->settings ? in_.launch->settings->shortcutOverrides.value() : ShortcutScheme{};
    const auto bind = [&](ShortcutAction action, int offset) {
        const std::optional<KeyChord> chord = scheme.activatorFor(action);
        // An action without a chord, or with a chord that has no key sequence, gets no shortcut;
        // the footer's arrow buttons still work.
        if (!chord) return;
        const std::optional<QKeySequence> keys = keySequenceFor(*chord);
        if (!keys) return;
        auto* s = new QShortcut(*keys, this);
        // The shortcut reacts only while the focus is in the dialog or one of its children, so the
        // shell's own keys stay free. This is why showEvent takes the focus.
        s->setContext(Qt::WidgetWithChildrenShortcut);
        connect(s, &QShortcut::activated, this, [this, offset] { goToReviewOffset(offset); });
        shortcuts_.push_back(s);
    };
    bind(ShortcutAction::reviewWordLeft, -1);
    bind(ShortcutAction::reviewWordRight, 1);
}

void WordCoachDialog::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    setFocus(Qt::OtherFocusReason);
}

// Resizing fires often, so the content is rebuilt only when a choice made from the width differs
// from the one it was built with. Between those points the existing layouts stretch by themselves.
void WordCoachDialog::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const WordCoachComposition c =
        wordCoachComposition(width(), in_.heightBounded, in_.compact, in_.showHistoryRail, showHistory());
    // Takes off the insets on both sides, 2*16 in the compact layout and 2*20 in the others. A
    // compact dialog 419 wide has 387 left, and by the rule in wordCoachScoreRowStacks a word of
    // six sounds stacks there.
    const int inner = width() - (c == WordCoachComposition::compact ? 32 : 40);
    const bool narrow = wordCoachHeaderIsNarrow(inner);
    const bool stacked =
        wordCoachScoreRowStacks(c == WordCoachComposition::compact, int(current().phonemes.size()), inner);
    if (c != composition_ || narrow != builtNarrow_ || stacked != builtStacked_) {
        composition_ = c;
        rebuild();
    }
}

// ---------------------------------------------------------------------------------------------
// Building

SingleWordRepairPanel* WordCoachDialog::repairPanelFor(QWidget* parent) {
    const WordCoachData& w = current();
    // The key names the word the panel was made for. As long as it matches, the panel is only
    // moved under its new parent, and a recording or result in it survives the rebuild.
    const QString key = QStringLiteral("repair-%1-%2").arg(capture(w.captureId)).arg(w.wordIndex);
    if (repairPanel_ && repairPanelKey_ == key) {
        repairPanel_->setParent(parent);
        return repairPanel_;
    }
    dropLater(repairPanel_);
    const AppLocalizations& t = AppLocalizations::of(this);
    const WordCoachDataPtr shown = displayed();
    const WordCoachLaunch& launch = *in_.launch;
    // The callbacks below refer to the dialog, while data for the panel is copied in. The seed
    // comes from the queue's own item; the score and sounds come from the displayed one, so the
    // panel compares against what the learner was shown.
    SingleWordRepairPanelConfig c;
    // Stored under the launch's workspace, the one the word's history reads them back from.
    c.seed = repairSeedForCoachedWord(w, w.nativeLanguage, in_.launch->workspaceId.value_or(QString()));
    c.seed.l2Code = w.language.toStdString();
    c.recorder = launch.repairRecorder;
    c.scorer = WordRepairScorer{{90, 85}};
    if (shown->carrierPhrase && !shown->carrierPhrase->trimmed().isEmpty())
        c.carrierText = shown->carrierPhrase->toStdString();
    c.originalScore = shown->score;
    c.originalPhonemes = shown->phonemes;
    c.playerFactory = launch.makePlayer;
    c.synthesizer = launch.synthesizer;
    c.persistAttempt = launch.onSaveRepairAttempt;
    // Installed only when attempts can be fetched again. The new attempt then shows up in the
    // history section without reopening the dialog.
    if (launch.onReloadHistoryAttempts)
        c.onAttemptPersisted = [this](const WordRepairAttempt&) { reloadAttempts(); };
    const QString session = repairSessionId();
    if (launch.onLoadRepairAttempts) {
        const auto load = launch.onLoadRepairAttempts;
        // The seed is copied for the loader because c is moved into the panel further down.
        const WordRepairSeed seed = c.seed;
        c.loadSessionAttempts = [load, session, seed] { return load(session, seed); };
    }
    c.onResult = [this](const WordRepairResult& r) { handleRepairResult(r); };
    // Called from inside the panel, which the next rebuild discards because the page is closed.
    // The rebuild therefore waits for the event loop, so the panel can finish its handler first.
    c.onDone = [this] {
        if (!isVisible()) return;
        practicePageOpen_ = false;
        QTimer::singleShot(0, this, [this] { rebuild(); });
    };
    c.onPassed = [this](bool passed) { handleRepairPassed(passed); };
    c.stopExternalPlayback = [this] { return stopPlayback(); };
    if (phonemePlayer_) c.onPlayPhoneme = [this](int i) { (void)playPhonemeSound(i); };
    c.canPlayPhoneme = [this](int i) { return hasPhonemeSound(i); };
    c.sessionId = session;
    c.skipLabel = wordCoachSkipLabel(
        t, QList<WordCoachDataPtr>(queue_->entries().begin(), queue_->entries().end()), queue_->index());
    c.skipAsClose = queue_->entries().size() == 1;
    c.autoPlayTarget = launch.synthesizer != nullptr;  // nothing speaks the target without one
    c.awaitEngine = launch.awaitEngine;
    c.onOpenVoiceSettings = voiceSettingsOpener();
    c.settings = launch.settings;
    repairPanel_ = new SingleWordRepairPanel(std::move(c), parent);
    repairPanelKey_ = key;
    return repairPanel_;
}

void WordCoachDialog::rebuild() {
    // A request that arrives while a rebuild is running is dropped and not queued, because closing
    // or creating widgets below can call back into the dialog. A handler whose change must not be
    // lost asks through a zero timer, which fires after this one has ended.
    if (rebuilding_) return;
    rebuilding_ = true;
    // Done on each rebuild because pageMode() can change with the word as well as with the page's
    // own buttons.
    syncNavSuppression(pageMode());
    // The repair panel and the waveform outlive a rebuild: their takes and renders stay.
    if (repairPanel_) {
        // While the page stays open, the panel is parked under the dialog; left under content_, it
        // would be deleted along with it. Once the page is closed it is dropped, and opening it
        // again makes a new one.
        if (pageMode()) {
            repairPanel_->setParent(this);
            repairPanel_->hide();
        } else {
            dropLater(repairPanel_);
        }
    }
    // The waveform is parked even when the practice page is about to show. buildBody later decides
    // whether it still fits the word.
    if (wave_) {
        wave_->setParent(this);
        wave_->hide();
    }
    // The menu shows values read when it was opened and hangs from a button that is about to be
    // replaced.
    if (menu_) menu_->close();
    // A rebuild may run inside a handler of a button of the old content: it goes later.
    if (content_) {
        layout()->removeWidget(content_);
        content_->hide();
        content_->setParent(nullptr);
        content_->deleteLater();
        content_ = nullptr;
    }
    const int w = std::max(width(), 1);
    composition_ =
        wordCoachComposition(w, in_.heightBounded, in_.compact, in_.showHistoryRail, showHistory());
    const bool compactC = composition_ == WordCoachComposition::compact;
    const int inset = compactC ? 16 : 20;
    // The surface is limited to 720 in the standard layout and 1120 in the wide one; compact uses
    // the full width. At a width of 900 the layout is standard and inner is 720 - 40 = 680, while
    // at 400 it is 400 - 32 = 368.
    const int maxWidth = compactC ? w : composition_ == WordCoachComposition::wide ? 1120 : 720;
    const int inner = std::min(w, maxWidth) - 2 * inset;
    builtNarrow_ = wordCoachHeaderIsNarrow(inner);
    builtStacked_ = wordCoachScoreRowStacks(compactC, int(current().phonemes.size()), inner);

    // The compact layout and the practice page paint the whole background, even over a route; the
    // card layouts leave the barrier visible around them.
    content_ = new Backdrop(compactC || pageMode(), this);
    layout()->addWidget(content_);
    auto* outer = new QVBoxLayout(content_);
    outer->setContentsMargins(0, compactC ? 0 : 24, 0, compactC ? 0 : 24);
    auto* row = new QHBoxLayout;
    outer->addLayout(row, 1);
    Card* surface =
        compactC ? new Card([](const auto& s) { return s.surface; }, {}, 0, content_)
                 : new Card([](const auto& s) { return s.surface; },
                            [](const auto& s) { return std::optional<QRgb>(s.outline); }, 24, content_);
    surface->setObjectName(QStringLiteral("word-coach-surface"));
    if (!compactC) surface->setMaximumWidth(pageMode() ? 760 : maxWidth);
    // Outside the compact layout, stretches of 1, 100 and 1 give the surface nearly all the width
    // until it reaches its maximum. After that the two outer stretches share the rest equally and
    // keep it centred.
    row->addStretch(compactC ? 0 : 1);
    row->addWidget(surface, compactC ? 1 : 100);
    row->addStretch(compactC ? 0 : 1);
    auto* col = new QVBoxLayout(surface);
    col->setContentsMargins(inset, inset, inset, inset);
    col->setSpacing(0);
    if (pageMode()) {
        col->addWidget(buildPracticeHeader(surface));
        col->addSpacing(16);
        if (!in_.compact) {
            col->addWidget(buildFooter(surface));
            col->addSpacing(16);
        }
        auto* outerPage = new QWidget(surface);
        outerPage->setObjectName(QStringLiteral("word-coach-focused-practice-page"));
        auto* op = new QVBoxLayout(outerPage);
        op->setContentsMargins(0, 0, 0, 0);
        auto* innerPage = new QWidget(outerPage);
        innerPage->setObjectName(QStringLiteral("word-coach-compact-practice-page"));
        auto* ip = new QVBoxLayout(innerPage);
        ip->setContentsMargins(0, 0, 0, 0);
        // The panel is hidden, either parked by rebuild() or freshly reparented, so it has to be
        // shown explicitly once it is in the layout.
        SingleWordRepairPanel* panel = repairPanelFor(innerPage);
        ip->addWidget(panel);
        panel->show();
        op->addWidget(innerPage);
        col->addWidget(outerPage, 1);
    } else {
        col->addWidget(buildHeader(surface, builtNarrow_));
        const WordCoachDataPtr shown = displayed();
        if (wordCoachNeedsInspection(*shown)) {
            col->addSpacing(8);
            const QString inspect = AppLocalizations::of(surface).wordCoachInspectNote();
            auto* note = text(surface, inspect, 13, 400, onSurfaceVariant(), true,
                              QStringLiteral("needs-review-inspect-note"));
            note->setAccessibleName(inspect);
            col->addWidget(note);
        }
        const WordCoachLaunch& launch = *in_.launch;
        // The link is offered only when it leads somewhere new: the word has a recording, the
        // launch can open it, and it is not the recording the coach was opened from.
        const bool sourceLink = launch.onOpenSourceRecording && current().captureId &&
                                current().captureId != launch.openedFromCaptureId;
        if (sourceLink && !in_.compact) {
            col->addSpacing(8);
            const AppLocalizations& t = AppLocalizations::of(this);
            const std::optional<QString> title =
                launch.sourceRecordingTitleAt ? launch.sourceRecordingTitleAt(current()) : std::nullopt;
            const std::optional<QString> suffix = wordCoachSourceTakeDateSuffix(
                t, launch.sourceRecordingDateAt ? launch.sourceRecordingDateAt(current()) : std::nullopt,
                occurrences_);
            auto* link = new TvButton({.onPressed =
                                           [this] {
                                               // Word and callback are copied before the dialog
                                               // closes, as the members may be gone by the time the
                                               // recording opens.
                                               const WordCoachData word = current();
                                               const auto open = in_.launch->onOpenSourceRecording;
                                               closeDialog();
                                               open(word);
                                           },
                                       .label = wordCoachSourceLinkText(t, title, suffix),
                                       .kind = TvButtonKind::ghost,
                                       .size = TvButtonSize::sm,
                                       .prefixIcon = TvIcon::history,
                                       .shrinkWrap = true,
                                       .key = QStringLiteral("word-coach-source-recording")},
                                      surface);
            col->addWidget(link, 0, Qt::AlignLeft);
        } else if (!current().captureId && !in_.compact && in_.showPracticeRecording) {
            col->addSpacing(8);
            auto* badge =
                new Card([](const auto& s) { return s.surfaceContainerHighest; },
                         [](const auto& s) { return std::optional<QRgb>(s.outlineVariant); }, 12, surface);
            badge->setObjectName(QStringLiteral("word-coach-practice-recording-badge"));
            auto* bl = new QHBoxLayout(badge);
            bl->setContentsMargins(10, 4, 10, 4);
            bl->addWidget(text(badge, AppLocalizations::of(this).wordCoachPracticeRecordingBadge(), 12, 700));
            col->addWidget(badge, 0, Qt::AlignLeft);
        }
        col->addSpacing(16);
        col->addWidget(buildBody(surface), 1);
        if (!in_.compact) {
            col->addSpacing(16);
            col->addWidget(buildFooter(surface));
        }
    }
    if (!notice_.isEmpty()) {
        // The pill belongs to content_ but to no layout, so it floats over the other widgets and
        // takes no room from them. It ignores the mouse, so that buttons underneath can still be
        // clicked.
        auto* pill = new Card([](const auto& s) { return s.inverseSurface; }, {}, 20, content_);
        pill->setObjectName(QStringLiteral("word-coach-personal-training-notice"));
        pill->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* pl = new QHBoxLayout(pill);
        pl->setContentsMargins(16, 10, 16, 10);
        pl->addWidget(text(pill, notice_, 14, 700,
                           [](const tokens::TvTheme& th) { return th.scheme.onInverseSurface; }));
        // The size must be settled before the move, which uses the pill's width and height to
        // place it 16 pixels from the right and bottom edges. The lower bound of 0 keeps it inside
        // a very small dialog.
        pill->adjustSize();
        pill->move(std::max(0, w - pill->width() - 16), std::max(0, height() - pill->height() - 16));
        pill->raise();
        pill->setAccessibleName(notice_);
    }
    // A widget created under a parent that is already visible stays hidden until it is shown, so
    // replaced content needs this call.
    content_->show();
    rebuilding_ = false;
}

QWidget* WordCoachDialog::buildPracticeHeader(QWidget* parent) {
    const AppLocalizations& t = AppLocalizations::of(this);
    auto* head = new QWidget(parent);
    head->setObjectName(QStringLiteral("word-coach-compact-practice-header"));
    auto* row = new QHBoxLayout(head);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* back = new TvButton({.onPressed = [this] { closePracticePage(); },
                               .label = QStringLiteral("←"),
                               .kind = TvButtonKind::ghost,
                               .size = TvButtonSize::sm,
                               .shrinkWrap = true,
                               .key = QStringLiteral("word-coach-practice-back")},
                              head);
    back->setToolTip(t.commonBack());
    row->addWidget(back);
    row->addWidget(text(head, t.wordCoachPracticeThisWord(), 22, 700), 1);
    // The narrow layout has room for the back button only; closing then goes through the normal
    // view's header.
    if (composition_ != WordCoachComposition::compact) {
        auto* close = new TvButton({.onPressed = [this] { closeDialog(); },
                                    .label = QString(),
                                    .kind = TvButtonKind::ghost,
                                    .size = TvButtonSize::sm,
                                    .prefixIcon = TvIcon::close,
                                    .shrinkWrap = true,
                                    .key = QStringLiteral("word-coach-close")},
                                   head);
        close->setToolTip(t.ipaClose());
        row->addWidget(close);
    }
    return head;
}

// On a narrow header the button keeps only its icon, and the tooltip carries the label.
QWidget* WordCoachDialog::buildViewMenuButton(QWidget* parent, bool narrow) {
    const AppLocalizations& t = AppLocalizations::of(this);
    auto* button = new TvButton({.onPressed = [this] { openViewMenu(); },
                                 .label = narrow ? QString() : t.wordCoachView(),
                                 .kind = TvButtonKind::outline,
                                 .size = TvButtonSize::sm,
                                 .prefixIcon = TvIcon::unfoldMore,
                                 .shrinkWrap = true,
                                 .key = QStringLiteral("word-coach-view-menu")},
                                parent);
    button->setToolTip(t.wordCoachView());
    return button;
}

// Opens the menu with the display choices, or closes it if it is already open. Every control
// follows one pattern: with a store it writes there and the listeners in bindSettings rebuild, and
// without one the first controls change a local field and call later().
void WordCoachDialog::openViewMenu() {
    if (menu_) {
        menu_->close();
        return;
    }
    const AppLocalizations& t = AppLocalizations::of(this);
    SettingsStore* store = in_.launch->settings;
    auto* menu = new Card([](const auto& s) { return s.surface; },
                          [](const auto& s) { return std::optional<QRgb>(s.outline); }, 16, this);
    menu->setObjectName(QStringLiteral("word-coach-view-menu-content"));
    menu->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    // Deletion on close is what ends a menu; the pointer menu_ then goes back to null, which the
    // test at the top relies on.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setAttribute(Qt::WA_TranslucentBackground);
    auto* col = new QVBoxLayout(menu);
    col->setContentsMargins(16, 16, 16, 16);
    col->setSpacing(12);
    QPointer<WordCoachDialog> self(this);
    const auto later = [self] {
        // The menu closes with the rebuild; a change applies once the menu's own event is done.
        QTimer::singleShot(0, self, [self] {
            if (self) self->rebuild();
        });
    };
    TranscriptSoundControl::Config sc;
    sc.soundsOn = soundsOn();
    sc.onSoundsChanged = [this, store, later](bool v) {
        if (store)
            (void)store->setTranscriptSoundsOn(v);
        else {
            localSoundsOn_ = v;
            later();
        }
    };
    sc.phoneticType = store ? store->transcriptPhoneticType.value() : phoneticType_;
    sc.onPhoneticTypeChanged = [this, store, later](TranscriptPhoneticType v) {
        if (store)
            (void)store->setTranscriptPhoneticType(v);
        else {
            phoneticType_ = v;
            later();
        }
    };
    sc.presentation = TranscriptSoundControlPresentation::explanatory;
    sc.texts = {t.reviewSounds(),     t.reviewSoundsTooltipOn(), t.reviewSoundsTooltipOff(),   t.reviewIpa(),
                t.reviewTranscript(), t.reviewShowIpaSymbols(),  t.reviewShowTransliteration()};
    col->addWidget(new TranscriptSoundControl(sc, menu));
    // A switch kept in the settings store, or for this dialog only when there is none.
    const auto storedToggle = [&](bool stored, bool& local, std::function<void(bool)> keep, QString label,
                                  QString tooltipOn, QString tooltipOff, QString key) {
        // The handler keeps a reference to the dialog's own field, which lasts long enough because
        // the menu is a child of the dialog. The presence of keep, not of the store, decides where
        // a change goes, so callers pass keep only when there is a store.
        col->addWidget(new LabeledToggle({.value = store ? stored : local,
                                          .onChanged =
                                              [&local, keep = std::move(keep), later](bool v) {
                                                  if (keep)
                                                      keep(v);
                                                  else {
                                                      local = v;
                                                      later();
                                                  }
                                              },
                                          .label = std::move(label),
                                          .tooltipOn = std::move(tooltipOn),
                                          .tooltipOff = std::move(tooltipOff),
                                          .key = std::move(key)},
                                         menu));
    };
    storedToggle(
        store && store->waveformComparisonLabels.value(), localComparisonLabels_,
        store ? std::function<void(bool)>([store](bool v) { (void)store->setWaveformComparisonLabels(v); })
              : nullptr,
        t.compareToggle(), t.compareTooltipOn(), t.compareTooltipOff(),
        QStringLiteral("word-coach-compare-toggle"));
    storedToggle(store && store->wordCoachShowPadding.value(), localShowPadding_,
                 store
                     ? std::function<void(bool)>([store](bool v) { (void)store->setWordCoachShowPadding(v); })
                     : nullptr,
                 t.wordCoachPadToggle(), t.wordCoachPadTooltipOn(), t.wordCoachPadTooltipOff(),
                 QStringLiteral("word-coach-pad-toggle"));
    col->addWidget(text(menu, t.feedbackToleranceLabel(), 12, 600, onSurfaceVariant()));
    col->addSpacing(-4);
    col->addWidget(new FeedbackToleranceControl({.tolerance = tolerance(),
                                                 .onChanged =
                                                     [store](FeedbackTolerance v) {
                                                         if (store) (void)store->setFeedbackTolerance(v);
                                                     }},
                                                menu));
    menu->adjustSize();
    QWidget* anchor = findChild<QWidget*>(QStringLiteral("word-coach-view-menu"));
    // The menu hangs 4 pixels under its button. If it would pass the dialog's right edge less 8 it
    // is moved left, though not beyond 8 from the left edge. With the dialog at x 100 and 900
    // wide, the limit is 992; a menu 240 wide at 850 would end at 1090, so it moves to 752.
    QPoint at = anchor ? anchor->mapToGlobal(QPoint(0, anchor->height() + 4)) : mapToGlobal(QPoint(16, 16));
    const QPoint right = mapToGlobal(QPoint(width() - 8, 0));
    if (at.x() + menu->width() > right.x())
        at.setX(std::max(mapToGlobal(QPoint(8, 0)).x(), right.x() - menu->width()));
    menu->move(at);
    menu->show();
    menu_ = menu;
}

QWidget* WordCoachDialog::buildHeader(QWidget* parent, bool narrow) {
    const AppLocalizations& t = AppLocalizations::of(this);
    const WordCoachDataPtr shown = displayed();
    // The same profile that displayed() judged the word with also supplies the score chip's
    // thresholds, so the chip's rating agrees with the marks on the sounds.
    const FeedbackDisplayProfile profile =
        FeedbackDisplayProfile::forLanguage(wordCoachTargetLanguage(*shown).toStdString(), tolerance());
    SettingsStore* store = in_.launch->settings;
    const TranscriptPhoneticType type = store ? store->transcriptPhoneticType.value() : phoneticType_;
    auto* head = new QWidget(parent);
    head->setObjectName(QStringLiteral("word-coach-header"));
    auto* row = new QHBoxLayout(head);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* left = new QVBoxLayout;
    left->setSpacing(narrow ? 4 : 8);
    auto* wordLine = new QWidget(head);
    if (narrow) wordLine->setObjectName(QStringLiteral("word-coach-compact-word-fit"));
    auto* wl = new QHBoxLayout(wordLine);
    wl->setContentsMargins(0, 0, 0, 0);
    wl->setSpacing(narrow ? 12 : 16);
    wl->addWidget(new WordCoachHeaderWord(shown, narrow ? 0.8 : 1.0, wordLine));
    if (isPracticed(current())) {
        auto* mark = new PracticedMark(true, wordLine);
        mark->setObjectName(QStringLiteral("word-coach-practiced-mark"));
        wl->addWidget(mark);
    }
    // On a normal header the pronunciation stands beside the word; on a narrow one it goes on a
    // line of its own below. The recording issue chip follows the same split.
    if (!narrow && soundsOn())
        wl->addWidget(new WordCoachIpaPair(
            {.data = shown, .showTransliteration = type == TranscriptPhoneticType::transcript}, wordLine));
    const bool issue = shown->recordingQuality != RecordingQuality::ok;
    const auto issueChip = [&](QWidget* owner) {
        auto* chip = new RecordingIssueChip(shown->recordingQuality, owner);
        chip->setObjectName(QStringLiteral("word-coach-recording-issue"));
        chip->setAccessibleName(chip->text());
        return chip;
    };
    if (!narrow && issue) wl->addWidget(issueChip(wordLine));
    wl->addStretch(1);
    left->addWidget(wordLine);
    if (narrow && soundsOn())
        left->addWidget(new WordCoachIpaPair(
            {.data = shown, .showTransliteration = type == TranscriptPhoneticType::transcript}, head));
    if (narrow && issue) {
        left->addSpacing(4);
        left->addWidget(issueChip(head), 0, Qt::AlignLeft);
    }
    row->addLayout(left, 1);
    auto* right = new QHBoxLayout;
    right->setSpacing(8);
    right->addWidget(buildViewMenuButton(head, narrow), 0, Qt::AlignTop);
    // The toggle needs both callbacks, one to read the membership and one to change it. A toggle
    // that could do only half would mislead, so it is left out.
    if (in_.isPersonalTrainingWord && in_.onPersonalTrainingWordChanged) {
        // The item is captured when the header is built, so a change is applied to the word the
        // toggle stood beside, even if the queue moves on.
        const WordCoachDataPtr word = queue_->current();
        auto* toggle = new PersonalTrainingToggle(
            {.enabled = in_.isPersonalTrainingWord(*shown),
             .onChanged = [this, word](bool on) { return setPersonalTraining(*word, on); },
             .buttonKey = QStringLiteral("word-coach-my-words-toggle")},
            head);
        right->addWidget(toggle, 0, Qt::AlignTop);
    }
    // A narrow header has no room for the score; there it appears only in the score row of the
    // body.
    if (!narrow) {
        auto* chip = new viz::ScoreChip({.score = shown->score,
                                         .size = 48,
                                         .goodThreshold = profile.thresholds.wordPassScore,
                                         .nearThreshold = profile.thresholds.wordNearScore},
                                        head);
        chip->setObjectName(QStringLiteral("word-coach-header-score"));
        chip->setToolTip(wordCoachTotalScoreTooltip(t, *shown));
        right->addWidget(chip, 0, Qt::AlignTop);
    }
    right->addSpacing(-4);
    auto* close = new TvButton({.onPressed = [this] { closeDialog(); },
                                .label = QString(),
                                .kind = TvButtonKind::ghost,
                                .size = TvButtonSize::sm,
                                .prefixIcon = TvIcon::close,
                                .shrinkWrap = true,
                                .key = QStringLiteral("word-coach-close")},
                               head);
    close->setToolTip(t.ipaClose());
    right->addWidget(close, 0, Qt::AlignTop);
    row->addLayout(right);
    row->setAlignment(right, Qt::AlignTop);
    return head;
}

QWidget* WordCoachDialog::buildScoreRow(QWidget* parent, int width) {
    const WordCoachDataPtr shown = displayed();
    const bool compactC = composition_ == WordCoachComposition::compact;
    const FeedbackDisplayProfile profile =
        FeedbackDisplayProfile::forLanguage(wordCoachTargetLanguage(*shown).toStdString(), tolerance());
    SettingsStore* store = in_.launch->settings;
    PhonemeChipsWithDetail::Config c;
    c.phonemes = shown->phonemes;
    // Hands out the learner's version of a sound by index and nothing for an index outside the
    // word. Holding shown by value keeps the data alive for as long as the widget may ask.
    c.learnerPhonemeAt = [shown](int i) -> std::optional<WordCoachPhoneme> {
        if (i < 0 || i >= shown->phonemes.size()) return std::nullopt;
        return shown->phonemeForLearner(i);
    };
    c.selectedIndex = selectedPhoneme_;
    // The call comes from a chip inside the content that the rebuild replaces, so the rebuild
    // waits until the chip's handler has returned. The index is stored at once, so anything read
    // before then is already right.
    c.onSelectedChanged = [this](int i) {
        selectedPhoneme_ = i;
        QTimer::singleShot(0, this, [this] { rebuild(); });
    };
    // Left empty without a player, so the row can tell that its chips do not play.
    if (phonemePlayer_) c.onPlayPhoneme = [this](int i) { (void)playPhonemeSound(i); };
    c.canPlayPhoneme = [this](int i) { return hasPhonemeSound(i); };
    c.showSounds = soundsOn();
    c.useTranscript =
        (store ? store->transcriptPhoneticType.value() : phoneticType_) == TranscriptPhoneticType::transcript;
    c.showHelp = true;
    c.helpMentionsDetailCard = true;
    c.compact = compactC;
    c.language = {shown->nativeLanguage, wordCoachTargetLanguage(*shown), shown->language};
    c.profile = profile;
    if (!in_.compact && in_.launch->feedbackPrefs) {
        const PronunciationFeedbackReportButtonConfig report{
            .data = shown,
            .profile = profile,
            .compact = compactC,
            .services = {store, in_.launch->auth, in_.launch->feedbackPrefs, this, nullptr}};
        c.utilityActions = [report] {
            return QList<QWidget*>{new PronunciationFeedbackReportButton(report)};
        };
    }
    // The detail widget creates the chips and passes them in; this function only arranges them
    // with the total score. The arrangement is fixed for the width given here, and resizeEvent
    // rebuilds when another width would change it.
    c.rowBuilder = [this, shown, compactC, profile, width](QWidget* owner, PhonemeChipRow* chips) {
        auto* box = new QWidget(owner);
        box->setObjectName(QStringLiteral("word-coach-score-row"));
        chips->setParent(box);
        chips->setObjectName(QStringLiteral("word-coach-phoneme-chips"));
        auto* score = new QWidget(box);
        score->setObjectName(QStringLiteral("word-coach-total-score"));
        auto* sc = new QVBoxLayout(score);
        sc->setContentsMargins(0, 0, 0, 0);
        sc->setSpacing(8);
        auto* chipBox = new QWidget(score);
        chipBox->setFixedWidth(compactC ? 52 : 84);
        auto* sl = new QVBoxLayout(chipBox);
        sl->setContentsMargins(0, 0, 0, 0);
        sl->setSpacing(4);
        auto* chip = new viz::ScoreChip({.score = shown->score,
                                         .size = compactC ? 44.0 : 52.0,
                                         .goodThreshold = profile.thresholds.wordPassScore,
                                         .nearThreshold = profile.thresholds.wordNearScore},
                                        chipBox);
        chip->setObjectName(QStringLiteral("word-coach-total-score-chip"));
        chip->setToolTip(wordCoachTotalScoreTooltip(AppLocalizations::of(this), *shown));
        sl->addWidget(chip, 0, Qt::AlignHCenter);
        sl->addWidget(
            text(chipBox, AppLocalizations::of(this).practiceScoreCaption(), 12, 700, onSurfaceVariant()), 0,
            Qt::AlignHCenter);
        sc->addWidget(chipBox, 0, Qt::AlignHCenter);
        // Caps are shown only when the breakdown has active ones. Outside the compact layout they
        // stand under the score; in it they go beside the score or, when stacked, to its left
        // under the chips.
        const bool caps = shown->scoreBreakdown && !shown->scoreBreakdown->activeCaps().empty();
        if (!compactC && caps)
            sc->addWidget(new WordScoreCapsRow({.breakdown = shown->scoreBreakdown, .stacked = true}, score));
        const bool stacked = wordCoachScoreRowStacks(compactC, int(shown->phonemes.size()), width);
        if (!stacked) {
            auto* row = new QHBoxLayout(box);
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(8);
            row->addWidget(chips, 1, Qt::AlignTop);
            row->addWidget(score, 0, Qt::AlignTop);
            if (compactC && caps)
                row->addWidget(
                    new WordScoreCapsRow({.breakdown = shown->scoreBreakdown, .compareHint = true}, box));
            // Records on the widget which arrangement was chosen, so that it can be read from
            // outside without inspecting the layouts.
            box->setProperty("stacked", false);
        } else {
            auto* colL = new QVBoxLayout(box);
            colL->setContentsMargins(0, 0, 0, 0);
            colL->setSpacing(8);
            colL->addWidget(chips);
            auto* under = new QHBoxLayout;
            if (caps)
                under->addWidget(
                    new WordScoreCapsRow({.breakdown = shown->scoreBreakdown, .compareHint = true}, box), 1);
            else
                under->addStretch(1);
            under->addWidget(score, 0, Qt::AlignVCenter);
            colL->addLayout(under);
            box->setProperty("stacked", true);
        }
        return box;
    };
    auto* detail = new PhonemeChipsWithDetail(std::move(c), parent);
    detail->setObjectName(QStringLiteral("word-coach-phoneme-detail"));
    return detail;
}

// Makes a titled card that opens and closes for the coach and history sections. It keeps no state:
// the toggle changes a flag elsewhere, and the rebuild calls this again with the new value of
// open. The child is built only for an open card, so a closed section costs nothing.
QWidget* WordCoachDialog::railDisclosure(QWidget* parent, const QString& key, const QString& buttonKey,
                                         const QString& title, bool open, std::function<void()> toggle,
                                         const std::function<QWidget*(QWidget*)>& child) {
    auto* card = new Card(
        [](const auto& s) {
            QColor c = QColor::fromRgba(s.surfaceContainerHighest);
            c.setAlphaF(0.4);
            // rgba() keeps the alpha set just above, where rgb() would return an opaque colour.
            // Card reads the value with fromRgba, so the tint reaches the painter.
            return c.rgba();
        },
        {}, 16, parent);
    card->setObjectName(key);
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(0, 0, 0, open ? 12 : 0);
    col->setSpacing(0);
    auto* header = new TvButton({.onPressed = std::move(toggle),
                                 .label = title,
                                 .kind = TvButtonKind::ghost,
                                 .size = TvButtonSize::md,
                                 .suffixIcon = open ? TvIcon::minus : TvIcon::expandMore,
                                 .key = buttonKey},
                                card);
    col->addWidget(header);
    // Made inside the card, so that it finds the window's theme and texts while it is built.
    if (open && child) {
        auto* inner = new QHBoxLayout;
        inner->setContentsMargins(12, 0, 12, 0);
        inner->addWidget(child(card));
        col->addLayout(inner);
    }
    return card;
}

QWidget* WordCoachDialog::buildCoachSection(QWidget* parent) {
    // Returns null when there is no section to show; buildBody checks for that and then leaves out
    // the spacing as well.
    if (!canCoach() || in_.compact) return nullptr;
    const WordCoachDataPtr shown = displayed();
    CoachViewConfig c;
    c.data = shown;
    c.nativeLanguage = shown->nativeLanguage;
    c.languageCode = wordCoachTargetLanguage(*shown);
    // The templated coaching of the pattern the word was chosen for, when the launch has one.
    // Asked with the queue's own item: the launch knows its words by identity.
    const std::shared_ptr<const WordCoachLaunch> launch = in_.launch;
    const WordCoachDataPtr item = queue_->current();
    const QString reader = AppLocalizations::of(this).localeName();
    // The coaching card is added only when the launch has content for this item and the content
    // has something to say. Otherwise llmSlot stays empty and the view shows without the card.
    if (launch->coachingContentAt && item)
        if (const std::optional<CoachingContent> content = launch->coachingContentAt(*item, reader);
            content && CoachingCard::saysSomething(*content)) {
            CoachingCardConfig card;
            card.content = *content;
            // The upgrade captures the launch, the item and the language by value, so a call made
            // later does not depend on the dialog's current word.
            if (launch->coachingUpgradeAt)
                card.upgrade = [launch, item, reader] { return launch->coachingUpgradeAt(*item, reader); };
            card.language = shown->language;
            card.synthesizer = launch->synthesizer;
            card.settings = launch->settings;
            card.onOpenWord = launch->onOpenWord;
            card.onPracticeSentence = launch->onPracticeSentence;
            card.makePlayer = launch->makePlayer;
            c.llmSlot = [card](QWidget* slotParent) -> QWidget* {
                return new CoachingCard(card, slotParent);
            };
        }
    return railDisclosure(
        parent, QStringLiteral("word-coach-coach-section"), QStringLiteral("word-coach-coach-button"),
        AppLocalizations::of(this).wordCoachCoach(), coachOpen(), [this] { toggleCoach(); },
        [c](QWidget* card) { return new CoachView(c, card); });
}

QWidget* WordCoachDialog::buildHistorySection(QWidget* parent) {
    if (!showHistory() || in_.compact) return nullptr;
    const AppLocalizations& t = AppLocalizations::of(this);
    // Both kinds of rows count together: 2 occurrences and 3 attempts give a title with 5, and
    // none at all gives the title without a number.
    const qint64 count = qint64(occurrences_.size() + attempts_.size());
    // Capturing t by reference works because railDisclosure calls this before it returns. A child
    // kept for later would need its own lookup.
    const auto child = [this, &t](QWidget* card) -> QWidget* {
        auto* box = new QWidget(card);
        auto* col = new QVBoxLayout(box);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(8);
        col->addWidget(text(box, t.wordCoachHistoryCaption(), 13, 400, onSurfaceVariant(), true,
                            QStringLiteral("word-coach-history-caption")));
        WordHistorySectionConfig h;
        h.occurrences = occurrences_;
        h.attempts = attempts_;
        // The history shares the player with the learner's side of the waveform, so there is one
        // player for the learner's recordings and not a second one that could sound over it.
        h.player = userPlayer_;
        if (in_.launch->onOpenHistoryOccurrence)
            h.onOpenOccurrence = [this](const WordOccurrenceRow& row) {
                // Copied to a local before closing, because closing may destroy the dialog
                // together with this handler's captures.
                const auto open = in_.launch->onOpenHistoryOccurrence;
                closeDialog();
                open(row);
            };
        if (in_.launch->onOpenHistoryAttempt)
            h.onOpenAttempt = [this](const WordRepairAttempt& a) {
                const auto open = in_.launch->onOpenHistoryAttempt;
                closeDialog();
                open(a);
            };
        h.language = current().language;
        col->addWidget(new WordHistorySection(std::move(h), box));
        return box;
    };
    return railDisclosure(
        parent, QStringLiteral("word-coach-history"), QStringLiteral("word-coach-history-button"),
        count == 0 ? t.wordCoachHistoryTitle() : t.wordCoachHistoryTitleCount(count), historyOpen(),
        [this] { toggleHistory(); }, child);
}

// Lays out the scrolling main column: voice chip, waveform, tones, score row and sound card link.
// The coach and history sections follow in the same column, or move to a rail on the right in the
// wide layout.
QWidget* WordCoachDialog::buildBody(QWidget* parent) {
    const AppLocalizations& t = AppLocalizations::of(this);
    const WordCoachDataPtr shown = displayed();
    const bool wide = composition_ == WordCoachComposition::wide;
    auto* body = new QWidget(parent);
    body->setObjectName(QStringLiteral("word-coach-body"));
    auto* bodyRow = new QHBoxLayout(body);
    bodyRow->setContentsMargins(0, 0, 0, 0);
    bodyRow->setSpacing(16);
    auto* scroll = new QScrollArea(body);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* main = new QWidget(scroll);
    main->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    auto* col = new QVBoxLayout(main);
    col->setContentsMargins(0, 0, wide ? 4 : 0, 0);
    col->setSpacing(0);
    const FeedbackDisplayProfile profile =
        FeedbackDisplayProfile::forLanguage(wordCoachTargetLanguage(*shown).toStdString(), tolerance());
    // The voice chip needs settings to change the voice in; the waveform below needs a synthesizer
    // for its target side. Either can therefore appear without the other.
    if (userPlayer_ && targetPlayer_ && in_.launch->settings) {
        auto* chipRow = new QHBoxLayout;
        chipRow->addStretch(1);
        auto* chip = new ExampleVoiceChip({.onOpenVoiceSettings = voiceSettingsOpener(),
                                           .locale = shown->language,
                                           .voice = voiceForTarget(*shown)},
                                          main);
        chip->setObjectName(QStringLiteral("word-coach-example-voice"));
        chipRow->addWidget(chip);
        col->addLayout(chipRow);
        col->addSpacing(8);
    }
    if (userPlayer_ && targetPlayer_ && in_.launch->synthesizer) {
        SettingsStore* store = in_.launch->settings;
        DualWordWaveformConfig c;
        c.data = shown;
        c.userPlayer = userPlayer_;
        c.targetPlayer = targetPlayer_;
        c.comparisonLabels = store ? store->waveformComparisonLabels.value() : localComparisonLabels_;
        c.showPadding = store ? store->wordCoachShowPadding.value() : localShowPadding_;
        c.profile = profile;
        c.synthesizer = in_.launch->synthesizer;
        c.settings = store;
        c.onTargetVoice = [this, shown](const EffectiveVoice& voice) {
            onTargetVoiceResolved(*shown, voice);
        };
        // Compares keys and not pointers, because displayed() may return a different object on
        // each rebuild. For the same word the parked waveform takes the new configuration and
        // keeps its rendered audio; for another word it is dropped and made again.
        if (wave_ && wave_->config().data &&
            wordCoachWordKey(*wave_->config().data) == wordCoachWordKey(*shown)) {
            wave_->setConfig(std::move(c));
            wave_->setParent(main);
        } else {
            dropLater(wave_);
            wave_ = new DualWordWaveform(std::move(c), main);
        }
        wave_->setObjectName(QStringLiteral("word-coach-dual-waveform"));
        col->addWidget(wave_);
        // rebuild() hid the waveform explicitly, and such a widget does not come back when its
        // parent is shown.
        wave_->show();
        col->addSpacing(16);
    }
    // Tones are shown only for a Mandarin target, and only when the word has a tone analysis.
    if (isMandarinTargetLanguage(std::optional(shown->language)) && shown->toneAnalysis) {
        auto* tone = new ToneObservePanel(shown->toneAnalysis, main);
        tone->setObjectName(QStringLiteral("word-coach-tone-observe"));
        col->addWidget(tone);
        col->addSpacing(16);
    }
    // Leaves out the insets and, in the wide layout, the rail of 396 with its gap of 16. At a
    // width of 1120 that is 1120 - 40 - 412 = 668. The lower bound of 0 covers a dialog that has
    // not been given a size yet.
    const int inner = std::max(
        0, width() - (composition_ == WordCoachComposition::compact ? 32 : 40) - (wide ? 396 + 16 : 0));
    col->addWidget(buildScoreRow(main, inner));
    // Guards the read of the selected sound in the label below; a word without sounds keeps the
    // selection at 0 but has nothing at that index.
    const bool hasPhoneme = selectedPhoneme_ >= 0 && selectedPhoneme_ < shown->phonemes.size();
    if (!in_.compact && in_.showSoundCardLink && hasPhoneme && in_.launch->openSoundCard) {
        col->addSpacing(12);
        auto* card =
            new TvButton({.onPressed = [this] { (void)openSoundCard(); },
                          .label = t.wordCoachOpenSoundCard(shown->phonemes[selectedPhoneme_].expected),
                          .kind = TvButtonKind::ghost,
                          .size = TvButtonSize::sm,
                          .prefixIcon = TvIcon::gridView,
                          .shrinkWrap = true,
                          .key = QStringLiteral("word-coach-sound-card")},
                         main);
        col->addWidget(card, 0, Qt::AlignLeft);
    }
    // In one column the coach comes before the history; the rail uses the opposite order.
    if (!wide)
        if (QWidget* coach = buildCoachSection(main)) {
            col->addSpacing(12);
            col->addWidget(coach);
        }
    if (!wide)
        if (QWidget* history = buildHistorySection(main)) {
            col->addSpacing(16);
            col->addWidget(history);
        }
    col->addStretch(1);
    scroll->setWidget(main);
    main->setAutoFillBackground(false);  // setWidget fills it
    bodyRow->addWidget(scroll, 1);
    if (wide) {
        auto* rail = new QScrollArea(body);
        rail->setObjectName(QStringLiteral("word-coach-right-rail"));
        rail->setFrameShape(QFrame::NoFrame);
        rail->setWidgetResizable(true);
        rail->setFixedWidth(396);
        rail->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        rail->viewport()->setAutoFillBackground(false);
        auto* railBody = new QWidget(rail);
        auto* rc = new QVBoxLayout(railBody);
        rc->setContentsMargins(16, 0, 0, 0);
        rc->setSpacing(0);
        // Built first and remembered, so that the gap above the coach is added only when there is
        // a history above it.
        QWidget* history = buildHistorySection(railBody);
        if (history) rc->addWidget(history);
        if (QWidget* coach = buildCoachSection(railBody)) {
            if (history) rc->addSpacing(12);
            rc->addWidget(coach);
        }
        rc->addStretch(1);
        rail->setWidget(railBody);
        railBody->setAutoFillBackground(false);
        auto* line = new Card([](const auto& s) { return s.outline; }, {}, 0, body);
        line->setFixedWidth(1);
        bodyRow->addWidget(line);
        // The spacing is set to 0 so that the line can touch the rail, and the gap is then
        // inserted by hand at position 1. The order becomes main column, 16 pixels, line, rail;
        // the rail's own left margin provides the space on its other side.
        bodyRow->setSpacing(0);
        bodyRow->insertSpacing(1, 16);
        bodyRow->addWidget(rail);
    }
    return body;
}

// Builds the row of navigation and actions. The normal view puts it at the bottom, and the
// practice page puts it under the header, without the button that opens that page.
QWidget* WordCoachDialog::buildFooter(QWidget* parent) {
    const AppLocalizations& t = AppLocalizations::of(this);
    const ShortcutScheme scheme =
        in_.launch->settings ? in_.launch->settings->shortcutOverrides.value() : ShortcutScheme{};
    auto* footer = new QWidget(parent);
    footer->setObjectName(QStringLiteral("word-coach-footer-row"));
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The chord is read from the same scheme that bindShortcuts uses, so the tooltip names the key
    // that works. Without a chord only the plain text remains.
    const auto tip = [&](ShortcutAction action) {
        const QString chord = chordText(scheme, action);
        return chord.isEmpty() ? t.wordCoachPrevNext()
                               : t.wordCoachPrevNext() + QStringLiteral("  ·  ") + chord;
    };
    // At either end of the queue the matching arrow gets an empty function for its handler, so
    // there is no move to make past the first or last word.
    const bool hasPrev = queue_->index() > 0;
    const bool hasNext = !queue_->atEnd();
    auto* prev = new TvButton({.onPressed = hasPrev ? std::function<void()>([this] { goToReviewOffset(-1); })
                                                    : std::function<void()>(),
                               .label = QStringLiteral("←"),
                               .kind = TvButtonKind::ghost,
                               .size = TvButtonSize::md,
                               .shrinkWrap = true,
                               .key = QStringLiteral("word-coach-prev")},
                              footer);
    prev->setToolTip(tip(ShortcutAction::reviewWordLeft));
    row->addWidget(prev);
    // A word the queue placed for an error pattern carries that pattern instead of a position.
    const bool pattern = in_.launch->queuePatternAt && in_.launch->queuePatternAt(current()).has_value();
    // The position is shown only when there is something to count, so a single word has no pill.
    if (!in_.compact && !pattern && queue_->entries().size() >= 2) {
        row->addSpacing(4);
        auto* pill = new Card([](const auto& s) { return s.surfaceContainerHigh; }, {}, 14, footer);
        pill->setObjectName(QStringLiteral("word-coach-queue-progress"));
        auto* pl = new QHBoxLayout(pill);
        pl->setContentsMargins(12, 4, 12, 4);
        pl->addWidget(text(pill, queue_->headerTitle(), 14, 800));
        pill->setAccessibleName(queue_->headerTitle() + QStringLiteral(" — ") + current().word);
        row->addWidget(pill);
        row->addSpacing(4);
    }
    auto* next = new TvButton({.onPressed = hasNext ? std::function<void()>([this] { goToReviewOffset(1); })
                                                    : std::function<void()>(),
                               .label = QStringLiteral("→"),
                               .kind = TvButtonKind::ghost,
                               .size = TvButtonSize::md,
                               .shrinkWrap = true,
                               .key = QStringLiteral("word-coach-next")},
                              footer);
    next->setToolTip(tip(ShortcutAction::reviewWordRight));
    row->addWidget(next);
    // The button and the page share canRepair(), so the button is never offered for a word whose
    // page would not open. When it is absent, a stretch takes its place and keeps the arrows on
    // the left.
    if (!pageMode() && canRepair()) {
        row->addSpacing(12);
        auto* tryWord = new QWidget(footer);
        tryWord->setObjectName(QStringLiteral("word-coach-try-word"));
        auto* tl = new QHBoxLayout(tryWord);
        tl->setContentsMargins(0, 0, 0, 0);
        tl->addWidget(new TvButton({.onPressed = [this] { openPracticePage(); },
                                    .label = t.wordCoachPracticeThisWord(),
                                    .kind = TvButtonKind::primary,
                                    .size = TvButtonSize::lg,
                                    .prefixIcon = TvIcon::mic,
                                    .key = QStringLiteral("word-coach-practice-cta")},
                                   tryWord));
        row->addWidget(tryWord, 1);
    } else {
        row->addStretch(1);
    }
    if (in_.launch->drillSound) {
        // The selected sound, or the word itself when no sound is selected.
        const WordCoachData& word = current();
        // The fallback to the word depends on the index alone. A selected sound with no expected
        // symbol gives an empty text, and the button then has no handler.
        const bool onPhoneme = selectedPhoneme_ >= 0 && selectedPhoneme_ < int(word.phonemes.size());
        const QString sound = (onPhoneme ? word.phonemes[selectedPhoneme_].expected : word.word).trimmed();
        row->addSpacing(12);
        QPointer<WordCoachDialog> self(this);
        row->addWidget(new TvButton(
            {.onPressed = sound.isEmpty() ? std::function<void()>() : std::function<void()>([self, sound] {
                 if (self) self->drillSound(sound);
             }),
             .label = t.wordCoachDrill(sound),
             .kind = TvButtonKind::primary,
             .size = TvButtonSize::lg,
             .shrinkWrap = true,
             .key = QStringLiteral("word-coach-drill")},
            footer));
    }
    return footer;
}

}  // namespace tarvello::app
