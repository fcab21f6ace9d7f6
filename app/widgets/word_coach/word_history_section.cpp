/*
 * Shows a word's past takes as pages of tiles, occurrences in recordings and practice attempts
 * merged into one list, newest first. The section holds the config and page number; each change of
 * either ends in rebuild(), which sorts the entries, cuts out one page and hands each entry to a
 * tile through setEntry(). Tiles are matched to entries by key, so one that stays on the page
 * keeps its play state, while one that leaves is deleted. A tile redraws itself from its stored
 * entry in refresh(), at setEntry() and again when a play starts or ends. Work that could replace
 * or delete the widget being clicked is queued until its event handler has returned.
 */
#include "widgets/word_coach/word_history_section.hpp"

#include "engine/client/async.hpp"
#include "engine/scoring/decoder_witness_policy.hpp"
#include "l10n/local_dates.hpp"
#include "l10n/localization.hpp"
#include "tv_design_tokens/brand.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "util/ipa/ipa_display.hpp"
#include "widgets/flow_layout.hpp"
#include "widgets/practice/hear_it_buttons.hpp"
#include "widgets/review/phonetic_lines.hpp"
#include "widgets/take_review/history_audio_player.hpp"
#include "widgets/tv_button.hpp"
#include "widgets/tv_icons.hpp"
#include "widgets/word_coach/occurrence_mini_waveform.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

namespace tarvello::app {

// The one time both kinds of entry are sorted by: when the recording started for an occurrence,
// when the attempt was created for a practice take. Words of one recording therefore share a time.
QDateTime timelineTime(const WordTimelineEntry& entry) {
    if (const auto* o = std::get_if<WordTimelineOccurrence>(&entry)) return o->occurrence.captureStartedAt;
    return std::get<WordTimelineRepairAttempt>(entry).attempt.createdAt;
}

// Newest first. With occurrences at 10:00 and 10:05 and an attempt at 10:05, the result is the
// 10:05 occurrence, the 10:05 attempt, then the 10:00 occurrence.
std::vector<WordTimelineEntry> mergeTimeline(const std::vector<WordRepairAttempt>& attempts,
                                             const std::vector<WordOccurrenceRow>& occurrences) {
    std::vector<WordTimelineEntry> out;
    out.reserve(attempts.size() + occurrences.size());
    for (const WordOccurrenceRow& o : occurrences) out.emplace_back(WordTimelineOccurrence{o});
    for (const WordRepairAttempt& a : attempts) out.emplace_back(WordTimelineRepairAttempt{a});
    // Stable, so entries equal in both time and kind, such as two words of one recording, keep the
    // order the caller gave them and do not swap places between rebuilds.
    std::stable_sort(out.begin(), out.end(), [](const WordTimelineEntry& a, const WordTimelineEntry& b) {
        const QDateTime ta = timelineTime(a);
        const QDateTime tb = timelineTime(b);
        if (ta != tb) return tb < ta;
        // index() is the position of the held type in the variant, so this tie-break rests on the
        // order in which WordTimelineEntry lists its alternatives.
        return a.index() < b.index();  // an occurrence before a practice take
    });
    return out;
}

// The identity rebuild() uses to find the tile of an entry again, and the tile's object name. Two
// entries of one timeline must not share a key. Word 3 of capture 12 gives "word-history-12-3".
QString wordHistoryEntryKey(const WordTimelineEntry& entry) {
    if (const auto* o = std::get_if<WordTimelineOccurrence>(&entry))
        return QStringLiteral("word-history-%1-%2").arg(o->occurrence.captureId).arg(o->occurrence.wordIndex);
    const WordRepairAttempt& a = std::get<WordTimelineRepairAttempt>(entry).attempt;
    // An attempt without an id is told apart by session and attempt number: session "s1", attempt
    // 2 gives "word-history-attempt-s1#2". Its key changes once it has an id, so it then gets a
    // new tile.
    if (a.id) return QStringLiteral("word-history-attempt-%1").arg(*a.id);
    return QStringLiteral("word-history-attempt-%1#%2")
        .arg(QString::fromStdString(a.sessionId))
        .arg(a.attemptNumber);
}

// Each unit is cut, not rounded: 59 min 59 s is 59 minutes, 119 minutes is 1 hour, and from 24
// hours on the local month and day are shown.
QString relativeHistoryDate(const AppLocalizations& texts, const QDateTime& time, const QDateTime& now) {
    const qint64 ms = time.toUTC().msecsTo(now.toUTC());
    const qint64 minutes = ms / 60'000;
    // Also catches times ahead of `now`, whose difference is negative, so a clock that was set
    // back reads as "just now" and not as a negative count.
    if (minutes < 1) return texts.relativeJustNow();
    if (minutes < 60) return texts.relativeMinutesAgo(minutes);
    const qint64 hours = minutes / 60;
    if (hours < 24) return texts.relativeHoursAgo(hours);
    return l10n::localMonthDay(texts.localeName(), time);
}

// Fixed year-month-day hour:minute in local time, the same in every interface language. Month,
// day, hour and minute are padded to two digits, so month 3 and hour 9 become "03" and "09".
QString formatHistoryDate(const QDateTime& time) {
    const QDateTime local = time.toLocalTime();
    const QDate d = local.date();
    const QTime t = local.time();
    return QStringLiteral("%1-%2-%3 %4:%5")
        .arg(d.year())
        .arg(d.month(), 2, 10, QLatin1Char('0'))
        .arg(d.day(), 2, 10, QLatin1Char('0'))
        .arg(t.hour(), 2, 10, QLatin1Char('0'))
        .arg(t.minute(), 2, 10, QLatin1Char('0'));
}

namespace {

// Plain text by default, so a QLabel does not guess that a string holding markup is rich text. A
// caller that switches to rich text must escape what it puts in.
QLabel* historyLabel(const tokens::TvTextStyle& style, QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setFont(style.font());
    l->setTextFormat(Qt::PlainText);
    return l;
}

// Changes only the text role and keeps the rest of the palette. In a rich text label this colours
// the parts without a colour of their own, here the "Target" or "Heard" caption and the slashes.
void setLabelColor(QLabel* label, QRgb color) {
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, QColor::fromRgba(color));
    label->setPalette(p);
}

// One side of the diff as "Target  /t ɔ k/", each token in its tone, differing ones bold.
QString historyIpaLineHtml(const QString& label, const std::vector<PhonemeToken>& tokens,
                           const QString& language, QRgb match, QRgb differ, QRgb extra) {
    QString html = label.toHtmlEscaped() + QStringLiteral("&nbsp;&nbsp;/");
    // A side without tokens reads "/—/", so the line never shows two bare slashes.
    if (tokens.empty()) html += QStringLiteral("—");
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const PhonemeToken& t = tokens[i];
        if (i > 0) html += QLatin1Char(' ');
        const QString symbol = QString::fromStdString(t.symbol);
        // A token with an empty symbol still takes a place in the row, as a middle dot.
        const QString text = symbol.isEmpty() ? QStringLiteral("·") : ipaForLearnerDisplay(symbol, language);
        // Each kind besides match and differ falls to `extra`; the caller picks what that means
        // for its side, the missing tone for the target and the changed tone for the heard line.
        const QRgb tone = t.kind == PhonemeKind::match    ? match
                          : t.kind == PhonemeKind::differ ? differ
                                                          : extra;
        // The three values go into one arg() call, which fills the places in a single pass;
        // chained calls would also replace a "%1" that came in with the text. name() gives
        // #rrggbb, so any alpha is dropped.
        html += QStringLiteral("<span style=\"color:%1;%2\">%3</span>")
                    .arg(QColor::fromRgba(tone).name(),
                         t.kind == PhonemeKind::differ ? QStringLiteral("font-weight:700;") : QString(),
                         text.toHtmlEscaped());
    }
    return html + QLatin1Char('/');
}

// The rounded surface every history tile is drawn on; tappable when the host gave a callback.
class WordHistoryTileBase : public QWidget {
  public:
    using QWidget::QWidget;
    // Empty means the tile cannot be tapped. The mouse handlers test this, so a subclass must
    // leave it empty, not wrap an empty host callback in a lambda.
    std::function<void()> onTap;

  protected:
    // Redraws the whole tile from its stored entry and the two flags below. It runs again at the
    // start and end of a play, so it must be repeatable and must not count on a new entry having
    // arrived.
    virtual void refresh() = 0;
    // Plays what `start` starts, the button showing it meanwhile; a failed play mutes the tile
    // for good.
    QFuture<void> runPlay(const std::function<QFuture<void>()>& start) {
        // The flag is set before `start` is called, and on completion it is cleared and the tile
        // redrawn before `done` completes. Whoever waits on the returned future thus finds the
        // tile settled. A failure ends in audioFailed_, not in the returned future.
        playing_ = true;
        refreshSoon();
        Completer<void> done;
        whenDone<void>(start(), this, [this, done](QFuture<void> finished) {
            if (failureOf(finished)) audioFailed_ = true;
            playing_ = false;
            refresh();
            done.complete();
        });
        return done.future();
    }
    // An unplayable tile gets the "no audio" label, an empty callback and a disabled button
    // together, so the three cannot disagree.
    void refreshPlayButton(const AppLocalizations& t, bool playable, std::function<QFuture<void>()> play) {
        HearItIconButton::Config c;
        c.label = playable ? t.wordCoachHistoryPlayTake() : t.wordCoachHistoryNoAudio();
        c.onPressed = playable ? HearItRun::Callback(std::move(play)) : HearItRun::Callback();
        c.playing = playing_;
        c.icon = TvIcon::play;
        c.key = QStringLiteral("word-history-play");
        play_->setConfig(c);
        play_->setEnabled(playable);
    }
    // Only runPlay() writes these two flags. setEntry() leaves them alone, so a tile reused for
    // the same key keeps its running play and its muted look.
    bool playing_ = false;
    bool audioFailed_ = false;
    // Set by the subclass constructor from historyTileFrame(). refreshPlayButton() uses it
    // unchecked, so refresh() must not run before that.
    HearItIconButton* play_ = nullptr;
    // After the play button's own press handling, which must not see its config replaced.
    void refreshSoon() {
        // `this` is the context object, so Qt drops the pending call if the tile is destroyed
        // first.
        QMetaObject::invokeMethod(
            this, [this] { refresh(); }, Qt::QueuedConnection);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // Inset by half a pixel so the 1 px outline lies on whole pixels inside the widget: at
        // width 100 the path runs from 0.5 to 99.5 and the stroke covers 0 to 1 and 99 to 100.
        // Without it the outer half would be clipped.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        const tokens::TvColorScheme& s = tokens::schemeOf(this);
        p.fillPath(path, QColor::fromRgba(s.surfaceContainerLow));
        p.setPen(QPen(QColor::fromRgba(s.outlineVariant), 1));
        p.drawPath(path);
    }
    // Accepting the press is what brings the release to this tile. Without a callback the press is
    // left unaccepted and goes on to the parent widget.
    void mousePressEvent(QMouseEvent* event) override { event->setAccepted(static_cast<bool>(onTap)); }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // Queued: opening an entry may rebuild the section and so delete this tile.
        if (onTap && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            QMetaObject::invokeMethod(
                this,
                [this] {
                    // Tested again because setEntry() may have replaced or emptied the callback
                    // between the release and this queued call.
                    if (onTap) onTap();
                },
                Qt::QueuedConnection);
    }
};

// The parts both tiles share: the play button on the left, a column on the right.
struct WordHistoryTileParts {
    // Both belong to the tile through Qt's parent and layout ownership; the struct only hands the
    // pointers to the subclass constructor.
    HearItIconButton* play = nullptr;
    QVBoxLayout* column = nullptr;
};

// Installs the tile's top-level layout, so it is called once per tile, from the constructor. The
// column has stretch 1 and takes all width the button leaves.
WordHistoryTileParts historyTileFrame(QWidget* tile) {
    auto* row = new QHBoxLayout(tile);
    row->setContentsMargins(10, 10, 12, 10);
    row->setSpacing(10);
    WordHistoryTileParts parts;
    // Created with an empty config; label, icon and callback arrive with the first
    // refreshPlayButton().
    parts.play = new HearItIconButton({}, tile);
    row->addWidget(parts.play, 0, Qt::AlignTop);
    parts.column = new QVBoxLayout;
    parts.column->setContentsMargins(0, 0, 0, 0);
    parts.column->setSpacing(0);
    row->addLayout(parts.column, 1);
    return parts;
}

// A word as spoken inside a longer recording: date, score, waveform slice, target and heard
// sounds, and a chip for each failed phoneme. The constructor only builds empty widgets;
// setEntry() must follow before refresh() can run, since refresh() reads diff_ unchecked.
class WordHistoryOccurrenceTile final : public WordHistoryTileBase {
  public:
    explicit WordHistoryOccurrenceTile(QWidget* parent) : WordHistoryTileBase(parent) {
        WordHistoryTileParts parts = historyTileFrame(this);
        play_ = parts.play;
        const tokens::TvTextTheme& text = tokens::tvThemeOf(parent).text;
        auto* top = new QHBoxLayout;
        top->setSpacing(8);
        date_ = historyLabel(text.bodyMedium.withWeight(600), this);
        date_->setObjectName(QStringLiteral("word-history-date"));
        score_ = historyLabel(text.titleMedium.withWeight(700), this);
        score_->setObjectName(QStringLiteral("word-history-score"));
        top->addWidget(date_, 1);
        top->addWidget(score_);
        parts.column->addLayout(top);
        parts.column->addSpacing(6);
        wave_ = new OccurrenceMiniWaveform({}, this);
        wave_->setObjectName(QStringLiteral("word-history-wave"));
        parts.column->addWidget(wave_);
        parts.column->addSpacing(4);
        target_ = historyLabel(text.bodySmall, this);
        // Rich text is needed for the coloured spans of historyIpaLineHtml(), which escapes the
        // caption and the symbols.
        target_->setTextFormat(Qt::RichText);
        target_->setObjectName(QStringLiteral("word-history-target"));
        heard_ = historyLabel(text.bodySmall, this);
        heard_->setTextFormat(Qt::RichText);
        heard_->setObjectName(QStringLiteral("word-history-heard"));
        parts.column->addWidget(target_);
        parts.column->addWidget(heard_);
        // The chips have a widget of their own so that hiding it also removes the 6 px gap above
        // them, which is a margin of its layout.
        chips_ = new QWidget(this);
        chips_->setObjectName(QStringLiteral("word-history-failed"));
        chipsLayout_ = new FlowLayout(chips_, 6, 4, false);
        chipsLayout_->setContentsMargins(0, 6, 0, 0);
        parts.column->addWidget(chips_);
    }

    void setEntry(const WordOccurrenceRow& row, std::shared_ptr<HistoryAudioPlayer> player,
                  std::function<void(const WordOccurrenceRow&)> open, const QString& language) {
        // Must be worked out before row_ and language_ are overwritten below, as it compares the
        // new values with the old ones. The diff is kept because refresh() also runs when a play
        // starts or ends, with the sounds unchanged.
        const bool diffStale = !diff_ || row.actualIpa != row_.actualIpa ||
                               row.expectedIpa != row_.expectedIpa || language != language_;
        row_ = row;
        player_ = std::move(player);
        language_ = language;
        // A missing heard transcription is compared as an empty string, so diff_ has a value after
        // the first call in every case.
        if (diffStale)
            diff_ = decoderWitnessIpaEvidence(row_.actualIpa.value_or(std::string()), row_.expectedIpa,
                                              language_.toStdString())
                        .diff;
        // The lambda reads row_ when tapped, so it opens the entry the tile holds at that time.
        // The test on `open` keeps onTap empty when the host gave no callback.
        onTap = open ? std::function<void()>([this, open] { open(row_); }) : std::function<void()>();
        setCursor(open ? Qt::PointingHandCursor : Qt::ArrowCursor);
        refresh();
    }

    bool playing() const { return playing_; }
    bool audioFailed() const { return audioFailed_; }

  private:
    // canPlaySlice() is the condition under which play() and refresh() read audioPath, start and
    // end without further checks; keep the test in front of any new use of them.
    bool canPlay() const { return player_ && row_.canPlaySlice() && !audioFailed_; }

    // Returns an already finished future when there is nothing to play, so the tile neither shows
    // a play nor gets muted for it.
    QFuture<void> play() {
        if (!player_ || !row_.canPlaySlice()) return doneFuture();
        return runPlay([this] {
            // Plays only the word's stretch of the recording. The bounds are microseconds: 1200000
            // to 1650000 is 0.45 s of audio.
            return player_->playFrom(QString::fromStdString(*row_.audioPath), PlayerMicros(*row_.start),
                                     PlayerMicros(*row_.end));
        });
    }

    void refresh() override {
        const AppLocalizations& t = AppLocalizations::of(this);
        const tokens::TvColorScheme& s = tokens::schemeOf(this);
        const tokens::TvBrand brand = tokens::TvBrand::of(this);
        const bool muted = audioFailed_;
        refreshPlayButton(t, canPlay(), [this] { return play(); });
        const QRgb textColor = muted ? s.onSurfaceVariant : s.onSurface;
        date_->setText(formatHistoryDate(row_.captureStartedAt));
        setLabelColor(date_, textColor);
        score_->setVisible(row_.score.has_value());
        if (row_.score) score_->setText(QString::number(*row_.score));
        setLabelColor(score_, textColor);
        // Depends on the slice alone, not on canPlay(): without a player, or after a failed play,
        // the waveform stays, in the failed case in the muted colour.
        wave_->setVisible(row_.canPlaySlice());
        if (row_.canPlaySlice())
            wave_->setConfig({QString::fromStdString(*row_.audioPath), std::chrono::microseconds(*row_.start),
                              std::chrono::microseconds(*row_.end),
                              QColor::fromRgba(muted ? s.onSurfaceVariant : brand.accent)});
        const PhoneticTonePalette tones = PhoneticTonePalette::of(this);
        const QString targetLabel = t.commonTarget();
        const QString heardLabel = t.commonHeard();
        // On the target side a token that neither matches nor differs gets the missing tone.
        target_->setText(historyIpaLineHtml(targetLabel, diff_->expected, language_, tones.matched,
                                            tones.target, tones.missing));
        const QString stamp =
            QString::fromStdString(row_.targetNotationStamp.value_or(std::string())).trimmed();
        // The tooltip carries the raw notation stamp of the target, with "null" for one that is
        // absent or only spaces. This text is not translated.
        target_->setToolTip(targetLabel + QStringLiteral(" · target_notation_stamp=") +
                            (stamp.isEmpty() ? QStringLiteral("null") : stamp));
        setLabelColor(target_, s.onSurfaceVariant);
        // A transcription of only spaces counts as nothing heard, and the line is hidden instead
        // of showing "/—/".
        const bool heard = row_.actualIpa && !QString::fromStdString(*row_.actualIpa).trimmed().isEmpty();
        heard_->setVisible(heard);
        if (heard) {
            const PhoneticColorRow row = tones.heardRowTones(std::nullopt);
            // Differing and extra sounds share one colour here; the bold type of the differing
            // ones still tells them apart.
            heard_->setText(
                historyIpaLineHtml(heardLabel, diff_->heard, language_, row.base, row.changed, row.changed));
            heard_->setToolTip(heardLabel);
        }
        setLabelColor(heard_, s.onSurfaceVariant);
        // The chips are made anew on each refresh. takeAt() only detaches the item, so the label
        // and the layout item each have to be deleted, or old chips would remain as children of
        // chips_.
        while (QLayoutItem* item = chipsLayout_->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        chips_->setVisible(!row_.failedPhonemes.empty());
        const tokens::TvTextStyle chipStyle = tokens::tvThemeOf(this).text.labelMedium;
        for (const std::string& phoneme : row_.failedPhonemes) {
            auto* chip = historyLabel(chipStyle, chips_);
            chip->setObjectName(QStringLiteral("word-history-failed-chip"));
            const QString symbol = QString::fromStdString(phoneme);
            chip->setText(symbol.isEmpty() ? QString() : ipaForLearnerDisplay(symbol, language_));
            chip->setContentsMargins(6, 2, 6, 2);
            const QRgb fg = muted ? s.onSurfaceVariant : s.onErrorContainer;
            const QRgb bg = muted ? s.surfaceContainerHighest : s.errorContainer;
            // A style sheet and not setLabelColor(), because the chip also needs a filled
            // background with round corners.
            chip->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 8px; }")
                                    .arg(QColor::fromRgba(fg).name(), QColor::fromRgba(bg).name()));
            chipsLayout_->addWidget(chip);
        }
    }

    WordOccurrenceRow row_;
    std::shared_ptr<HistoryAudioPlayer> player_;
    QString language_;
    // Empty only until the first setEntry().
    std::optional<PhonemeDiff> diff_;
    QLabel* date_;
    QLabel* score_;
    OccurrenceMiniWaveform* wave_;
    QLabel* target_;
    QLabel* heard_;
    QWidget* chips_;
    FlowLayout* chipsLayout_;
};

// A practice take of the word alone: a heading with a microphone, the score or a "couldn't score"
// note, the waveform and a relative time. Unlike the occurrence tile it plays its whole file and
// has no sound diff.
class WordHistoryAttemptTile final : public WordHistoryTileBase {
  public:
    explicit WordHistoryAttemptTile(QWidget* parent) : WordHistoryTileBase(parent) {
        WordHistoryTileParts parts = historyTileFrame(this);
        play_ = parts.play;
        const tokens::TvTextTheme& text = tokens::tvThemeOf(parent).text;
        // The contents sit in an inner widget with a fixed object name, because rebuild() names
        // the tile itself after its entry key.
        surface_ = new QWidget(this);
        surface_->setObjectName(QStringLiteral("word-history-attempt-tile"));
        auto* column = new QVBoxLayout(surface_);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        auto* top = new QHBoxLayout;
        top->setSpacing(6);
        mic_ = new QLabel(surface_);
        mic_->setFixedSize(14, 14);
        heading_ = historyLabel(text.labelMedium.withWeight(700), surface_);
        heading_->setObjectName(QStringLiteral("word-history-practice-label"));
        score_ = historyLabel(text.titleMedium.withWeight(700), surface_);
        score_->setObjectName(QStringLiteral("word-history-score"));
        unscored_ = historyLabel(text.bodySmall, surface_);
        unscored_->setObjectName(QStringLiteral("word-history-unscored"));
        // Starts from the font historyLabel() set, so size and weight stay and only the slant
        // changes.
        QFont italic = unscored_->font();
        italic.setItalic(true);
        unscored_->setFont(italic);
        top->addWidget(mic_);
        top->addWidget(heading_);
        top->addStretch(1);
        top->addWidget(score_);
        top->addWidget(unscored_);
        column->addLayout(top);
        column->addSpacing(6);
        wave_ = new OccurrenceMiniWaveform({}, surface_);
        wave_->setObjectName(QStringLiteral("word-history-wave"));
        column->addWidget(wave_);
        column->addSpacing(2);
        when_ = historyLabel(text.bodyMedium.withWeight(600), surface_);
        when_->setObjectName(QStringLiteral("word-history-when"));
        column->addWidget(when_);
        parts.column->addWidget(surface_);
    }

    // The clock is kept as a bare pointer and read on each later refresh(), so it must outlive the
    // tile; null stands for the system clock.
    void setEntry(const WordRepairAttempt& attempt, std::shared_ptr<HistoryAudioPlayer> player,
                  std::function<void(const WordRepairAttempt&)> open, Clock* clock) {
        attempt_ = attempt;
        player_ = std::move(player);
        clock_ = clock;
        onTap = open ? std::function<void()>([this, open] { open(attempt_); }) : std::function<void()>();
        setCursor(open ? Qt::PointingHandCursor : Qt::ArrowCursor);
        refresh();
    }

  private:
    // A path of only spaces counts as no audio. play() and refresh() read audioPath only after
    // this test.
    bool hasAudio() const {
        return attempt_.audioPath && !QString::fromStdString(*attempt_.audioPath).trimmed().isEmpty();
    }
    bool canPlay() const { return player_ && hasAudio() && !audioFailed_; }

    QFuture<void> play() {
        if (!player_ || !hasAudio()) return doneFuture();
        return runPlay([this] { return player_->play(QString::fromStdString(*attempt_.audioPath)); });
    }

    void refresh() override {
        const AppLocalizations& t = AppLocalizations::of(this);
        const tokens::TvColorScheme& s = tokens::schemeOf(this);
        const tokens::TvBrand brand = tokens::TvBrand::of(this);
        const bool muted = audioFailed_;
        refreshPlayButton(t, canPlay(), [this] { return play(); });
        // Sized in device pixels and then given the ratio, so the icon stays sharp: at ratio 2 it
        // is 28 by 28 pixels, drawn on as 14 by 14. Painted on each refresh to follow the current
        // accent colour and ratio.
        QPixmap mic(14 * devicePixelRatioF(), 14 * devicePixelRatioF());
        mic.setDevicePixelRatio(devicePixelRatioF());
        mic.fill(Qt::transparent);
        {
            // The inner block ends the painter before the pixmap is handed to the label.
            QPainter p(&mic);
            p.setRenderHint(QPainter::Antialiasing);
            paintIcon(p, TvIcon::mic, QRectF(0, 0, 14, 14), QColor::fromRgba(brand.accent));
        }
        mic_->setPixmap(mic);
        heading_->setText(t.wordCoachHistoryPracticeTake());
        setLabelColor(heading_, brand.accent);
        // The status wins over the number: an attempt marked unscored shows the note even if it
        // has a score. When this is false a score exists, so it can be read below.
        const bool unscored = !attempt_.score || attempt_.status == WordRepairStatus::unscored;
        score_->setVisible(!unscored);
        unscored_->setVisible(unscored);
        if (!unscored) score_->setText(QString::number(*attempt_.score));
        setLabelColor(score_, muted ? s.onSurfaceVariant : s.onSurface);
        unscored_->setText(t.wordCoachHistoryCouldntScore());
        setLabelColor(unscored_, s.onSurfaceVariant);
        wave_->setVisible(hasAudio());
        // No start or end is given, in line with play(), which plays the file as a whole.
        if (hasAudio())
            wave_->setConfig({QString::fromStdString(*attempt_.audioPath), std::nullopt, std::nullopt,
                              QColor::fromRgba(muted ? s.onSurfaceVariant : brand.accent)});
        const Clock& clock = clock_ ? *clock_ : Clock::system();
        // Worked out at refresh time only; the text does not advance by itself while the tile
        // stays on screen.
        when_->setText(relativeHistoryDate(t, attempt_.createdAt, clock.now()));
        setLabelColor(when_, muted ? s.onSurfaceVariant : s.onSurface);
    }

    WordRepairAttempt attempt_;
    std::shared_ptr<HistoryAudioPlayer> player_;
    Clock* clock_ = nullptr;
    QWidget* surface_;
    QLabel* mic_;
    QLabel* heading_;
    QLabel* score_;
    QLabel* unscored_;
    OccurrenceMiniWaveform* wave_;
    QLabel* when_;
};

}  // namespace

// The range, the two arrows and the page number under the tiles.
class WordHistoryPager final : public QWidget {
  public:
    explicit WordHistoryPager(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("word-history-pager"));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(4, 4, 4, 0);
        row->setSpacing(6);
        range_ = new QLabel(this);
        range_->setObjectName(QStringLiteral("word-history-page-label"));
        QFont mono(tokens::kFamilyMono);
        mono.setPixelSize(11);
        range_->setFont(mono);
        row->addWidget(range_);
        row->addStretch(1);
        back_ = new TvButton({.label = QStringLiteral("‹"),
                              .kind = TvButtonKind::ghost,
                              .size = TvButtonSize::xs,
                              .shrinkWrap = true,
                              .key = QStringLiteral("word-history-prev")},
                             this);
        pageText_ = new QLabel(this);
        pageText_->setObjectName(QStringLiteral("word-history-page-number"));
        forward_ = new TvButton({.label = QStringLiteral("›"),
                                 .kind = TvButtonKind::ghost,
                                 .size = TvButtonSize::xs,
                                 .shrinkWrap = true,
                                 .key = QStringLiteral("word-history-next")},
                                this);
        row->addWidget(back_);
        row->addWidget(pageText_);
        row->addWidget(forward_);
    }

    // `page` counts from 0, while `first` and `last` count from 1 for display: page 1 of 3 shows
    // as "2/3". The callbacks are used only where there is a page to go to.
    void present(int first, int last, int total, int page, int pageCount, std::function<void()> back,
                 std::function<void()> forward) {
        const AppLocalizations& t = AppLocalizations::of(this);
        range_->setText(t.wordHistoryRange(first, last, total));
        setLabelColor(range_, tokens::schemeOf(this).onSurfaceVariant);
        pageText_->setText(QStringLiteral("%1/%2").arg(page + 1).arg(pageCount));
        // Changes a copy of the present config, so the label, size and key set in the constructor
        // are kept.
        TvButton::Config b = back_->config();
        // On the first page the arrow gets an empty callback, as the other arrow does on the last
        // page.
        b.onPressed = page > 0 ? std::move(back) : std::function<void()>();
        back_->setConfig(b);
        back_->setToolTip(t.wordHistoryPrevPage());
        TvButton::Config f = forward_->config();
        f.onPressed = page < pageCount - 1 ? std::move(forward) : std::function<void()>();
        forward_->setConfig(f);
        forward_->setToolTip(t.wordHistoryNextPage());
    }

  private:
    QLabel* range_;
    QLabel* pageText_;
    TvButton* back_;
    TvButton* forward_;
};

WordHistorySection::WordHistorySection(WordHistorySectionConfig config, QWidget* parent)
    : QWidget(parent), config_(std::move(config)) {
    setObjectName(QStringLiteral("word-history-section"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(8);
    auto* list = new QWidget(this);
    list->setObjectName(QStringLiteral("word-history-list"));
    // rebuild() creates tiles as children of this layout's parent widget, so `list` owns them.
    column_ = new QVBoxLayout(list);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(8);
    outer->addWidget(list);
    empty_ = new QLabel(AppLocalizations::of(parent ? parent : this).wordHistoryNoEarlierTakes(), this);
    empty_->setObjectName(QStringLiteral("word-history-empty"));
    empty_->setAccessibleName(static_cast<QLabel*>(empty_)->text());
    static_cast<QLabel*>(empty_)->setAlignment(Qt::AlignCenter);
    empty_->setContentsMargins(0, 20, 0, 20);
    setLabelColor(static_cast<QLabel*>(empty_), tokens::schemeOf(parent ? parent : this).onSurfaceVariant);
    outer->addWidget(empty_);
    pager_ = new WordHistoryPager(this);
    outer->addWidget(pager_);
    // Comes last because rebuild() uses column_, empty_ and pager_.
    rebuild();
}

WordHistorySection::~WordHistorySection() = default;

// A changed number of entries returns to the first page, where the newest ones are. With the same
// number, as when a score is updated, the reader stays on the current page. Only the total counts,
// so one entry removed and another added also keeps the page.
void WordHistorySection::setConfig(WordHistorySectionConfig config) {
    const std::size_t before = config_.occurrences.size() + config_.attempts.size();
    const std::size_t after = config.occurrences.size() + config.attempts.size();
    config_ = std::move(config);
    if (after != before) {
        page_ = 0;
    } else if (after == 0) {
        page_ = 0;
    } else {
        // Index of the last page: with 5 entries to a page, 11 entries give (11 - 1) / 5 = 2. Zero
        // entries are handled above because the unsigned `after - 1` would wrap around.
        page_ = std::min(page_, static_cast<int>((after - 1) / kPageSize));
    }
    rebuild();
}

int WordHistorySection::pageCount() const {
    const std::size_t n = config_.occurrences.size() + config_.attempts.size();
    // Rounds up: with 5 to a page, 10 entries make 2 pages and 11 make 3. The test for 0 keeps the
    // unsigned `n - 1` from wrapping.
    return n == 0 ? 0 : static_cast<int>((n - 1) / kPageSize) + 1;
}

int WordHistorySection::page() const {
    // With no entries the upper bound would be -1; max() lifts it to 0, as clamp() needs a range
    // that is not reversed.
    return std::clamp(page_, 0, std::max(0, pageCount() - 1));
}

// Takes any number and moves it to the nearest existing page, so the arrows can pass page - 1 or
// page + 1 unchecked.
void WordHistorySection::showPage(int page) {
    page_ = std::clamp(page, 0, std::max(0, pageCount() - 1));
    rebuild();
}

// In display order, which tiles_ cannot give since it is sorted by key. The pointers hold until
// the next rebuild(), which may delete tiles.
std::vector<QWidget*> WordHistorySection::tiles() const {
    return order_;
}

void WordHistorySection::rebuild() {
    const std::vector<WordTimelineEntry> timeline = mergeTimeline(config_.attempts, config_.occurrences);
    const int n = static_cast<int>(timeline.size());
    empty_->setVisible(n == 0);
    const int page = this->page();
    const int first = page * kPageSize;
    // The last page may be short: with 5 to a page and 11 entries, page 2 runs from 10 to 11 and
    // holds one tile.
    const int end = std::min(first + kPageSize, n);
    std::map<QString, QWidget*> kept;
    // Emptying the layout deletes only its items. The tile widgets live on as children of the
    // list, still held in tiles_, and are put back or deleted below.
    order_.clear();
    while (QLayoutItem* item = column_->takeAt(0)) delete item;
    for (int i = first; i < end; ++i) {
        const WordTimelineEntry& entry = timeline[i];
        const QString key = wordHistoryEntryKey(entry);
        QWidget* tile = nullptr;
        // A tile found here is taken out of tiles_, so that what is left after the loop is exactly
        // the tiles no longer on the page.
        if (auto it = tiles_.find(key); it != tiles_.end()) {
            tile = it->second;
            tiles_.erase(it);
        }
        if (const auto* o = std::get_if<WordTimelineOccurrence>(&entry)) {
            // The cast gives null both for no tile and for one of the other kind, so either case
            // ends in a new tile; deleting a null pointer does nothing.
            auto* t = dynamic_cast<WordHistoryOccurrenceTile*>(tile);
            if (!t) {
                delete tile;
                t = new WordHistoryOccurrenceTile(column_->parentWidget());
            }
            t->setEntry(o->occurrence, config_.player, config_.onOpenOccurrence, config_.language);
            tile = t;
        } else {
            auto* t = dynamic_cast<WordHistoryAttemptTile*>(tile);
            if (!t) {
                delete tile;
                t = new WordHistoryAttemptTile(column_->parentWidget());
            }
            t->setEntry(std::get<WordTimelineRepairAttempt>(entry).attempt, config_.player,
                        config_.onOpenAttempt, config_.clock);
            tile = t;
        }
        tile->setObjectName(key);
        column_->addWidget(tile);
        // A widget created under a parent already on screen starts hidden, so a new tile is shown
        // explicitly.
        tile->show();
        kept[key] = tile;
        order_.push_back(tile);
    }
    // A tile that left the page loses its state.
    for (auto& [key, tile] : tiles_) delete tile;
    // Must follow the deletions directly, since until here tiles_ still holds the pointers just
    // deleted.
    tiles_ = std::move(kept);
    pager_->setVisible(n > kPageSize);
    if (n > kPageSize)
        // Queued: the arrow pressed is reconfigured by the rebuild.
        pager_->present(
            first + 1, end, n, page, pageCount(),
            [this, page] {
                // `page` is the number at the time of this rebuild, so two presses that arrive
                // before the next one ask for the same page and do not skip one.
                QMetaObject::invokeMethod(
                    this, [this, page] { showPage(page - 1); }, Qt::QueuedConnection);
            },
            [this, page] {
                QMetaObject::invokeMethod(
                    this, [this, page] { showPage(page + 1); }, Qt::QueuedConnection);
            });
}

}  // namespace tarvello::app
