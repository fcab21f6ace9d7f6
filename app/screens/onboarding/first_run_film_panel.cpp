// The film step's panel: a poster with a play button until the film is loaded, then the
// player card with its transport. It loads the film when the step opens unless the
// system asks for reduced motion or the machine has little memory, and reports how long
// the film stayed on screen.
#include "l10n/localization.hpp"
#include "screens/onboarding/first_run_film_cache.hpp"
#include "screens/onboarding/onboarding_async.hpp"
#include "screens/onboarding/onboarding_steps.hpp"
#include "screens/onboarding/onboarding_widgets.hpp"
#include "services/settings/settings_store.hpp"
#include "util/capture_log/capture_log.hpp"
#include "widgets/tv_button.hpp"
#include "widgets/tv_icons.hpp"

#include <QAudioOutput>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QMediaPlayer>
#include <QNetworkAccessManager>
#include <QSlider>
#include <QStackedLayout>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QVideoWidget>

namespace tarvello::app {

namespace {

// The limit itself passes: start() refuses only a known amount below it, so exactly 4294967296
// bytes still loads the film.
constexpr qint64 kFilmMinMemoryBytes = 4294967296LL;

// Turns milliseconds into minutes and two-digit seconds, rounding down: 61500 ms gives 61 s and
// reads "1:01". A negative time reads "0:00", and minutes run on past the hour, so 3600000 ms
// reads "60:00".
QString clock(qint64 ms) {
    const qint64 s = std::max<qint64>(0, ms / 1000);
    return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

// The transport's buttons paint the design kit's glyphs and are named for what a press does now.
class FilmButton final : public QToolButton {
  public:
    FilmButton(const QString& key, QWidget* parent) : QToolButton(parent) {
        setObjectName(key);
        setAutoRaise(true);
        setIconSize(QSize(20, 20));
    }
    // Hides QWidget::show() for callers holding a FilmButton. The glyph is painted in the colour
    // the scheme has at this moment, so it has to be called again after a palette change.
    void show(TvIcon icon, const QString& name) {
        icon_ = icon;
        setIcon(iconImage(icon, QColor::fromRgba(tokens::schemeOf(this).onSurface), devicePixelRatioF(), 20));
        setToolTip(name);
        setAccessibleName(name);
    }
    TvIcon shownIcon() const { return icon_; }

  private:
    TvIcon icon_ = TvIcon::play;
};

// Wraps one local film file for its whole life. The buttons command the media player, and its
// signals in turn update the slider, the time and the glyphs, so what is shown follows the real
// playback state. The first load starts playback by itself.
class FirstRunFilmPlayer final : public QWidget {
  public:
    // `cannotPlay` hears once that the machine cannot play the film (no decoder, a broken file).
    FirstRunFilmPlayer(const QString& file, CaptureLog* log, std::function<void()> cannotPlay,
                       QWidget* parent)
        : QWidget(parent),
          log_(log),
          cannotPlay_(std::move(cannotPlay)),
          player_(new QMediaPlayer(this)),
          audio_(new QAudioOutput(this)) {
        setObjectName(QStringLiteral("first-run-film-player"));
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(0, 0, 0, 0);
        video_ = new QVideoWidget(this);
        video_->setMinimumSize(160, 120);
        col->addWidget(video_, 1);
        seek_ = new QSlider(Qt::Horizontal, this);
        seek_->setObjectName(QStringLiteral("first-run-film-seek"));
        col->addWidget(seek_);
        auto* row = new QHBoxLayout;
        row->addStretch(1);
        const auto tool = [this, row](const QString& key) {
            auto* b = new FilmButton(key, this);
            row->addWidget(b);
            return b;
        };
        playPause_ = tool(QStringLiteral("first-run-film-play-pause"));
        stop_ = tool(QStringLiteral("first-run-film-stop"));
        restart_ = tool(QStringLiteral("first-run-film-restart"));
        time_ = new QLabel(clock(0) + QStringLiteral(" / ") + clock(0), this);
        time_->setObjectName(QStringLiteral("first-run-film-time"));
        row->addWidget(time_);
        mute_ = tool(QStringLiteral("first-run-film-mute"));
        row->addStretch(1);
        col->addLayout(row);
        // Has to come after all four buttons exist, since it writes to each of them.
        showState();

        player_->setAudioOutput(audio_);
        player_->setVideoOutput(video_);
        audio_->setVolume(1.0);
        player_->setLoops(1);
        connect(playPause_, &QToolButton::clicked, this, [this] {
            if (player_->playbackState() == QMediaPlayer::PlayingState)
                player_->pause();
            else
                play();
        });
        // Pauses and rewinds instead of stopping the player, so the film rests at position 0 and
        // the next play starts from there.
        connect(stop_, &QToolButton::clicked, this, [this] {
            player_->pause();
            player_->setPosition(0);
        });
        connect(restart_, &QToolButton::clicked, this, [this] {
            player_->setPosition(0);
            play();
        });
        // Muting changes the volume but not the playback state, so no player signal would refresh
        // the glyph; it is done by hand here.
        connect(mute_, &QToolButton::clicked, this, [this] {
            muted_ = !muted_;
            audio_->setVolume(muted_ ? 0.0 : 1.0);
            showState();
        });
        // sliderMoved comes from the user's drag and not from setValue, so the position updates
        // below do not loop back as seeks.
        connect(seek_, &QSlider::sliderMoved, this, [this](int ms) { player_->setPosition(ms); });
        // The slider counts in milliseconds, so its value and the player's position need no
        // scaling. The int range is enough for about 24 days of film.
        connect(player_, &QMediaPlayer::durationChanged, this, [this](qint64 d) {
            seek_->setRange(0, static_cast<int>(d));
            showTime();
        });
        connect(player_, &QMediaPlayer::positionChanged, this, [this](qint64 p) {
            // While the user holds the handle, playback must not pull it away from under the
            // pointer; the time label still follows.
            if (!seek_->isSliderDown()) seek_->setValue(static_cast<int>(p));
            showTime();
        });
        connect(player_, &QMediaPlayer::playbackStateChanged, this, [this] { showState(); });
        connect(player_, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
            // The loaded status can be reported more than once; the flag keeps a later report from
            // restarting a film the user has paused.
            if (status == QMediaPlayer::LoadedMedia && !startedOnce_) {
                startedOnce_ = true;
                play();
            }
            if (status == QMediaPlayer::InvalidMedia) failed(QStringLiteral("invalid media"));
        });
        connect(player_, &QMediaPlayer::errorOccurred, this,
                [this](QMediaPlayer::Error, const QString& message) { failed(message); });
        // The source is set last so that the handlers above are already connected when loading
        // reports its duration, status or an error.
        player_->setSource(QUrl::fromLocalFile(file));
    }
    // Runs while the buttons and the player still exist, so a state change raised by the pause can
    // still reach showState().
    ~FirstRunFilmPlayer() override { player_->pause(); }

    QMediaPlayer* player() const { return player_; }

  protected:
    // Tooltips, accessible names and painted glyphs are stored results, so a new language or
    // palette shows up only once they are set again.
    void changeEvent(QEvent* event) override {
        if (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange) showState();
        QWidget::changeEvent(event);
    }

  private:
    // An unknown duration is 0, and position 0 would then count as the end; the duration > 0 test
    // keeps such a film from being rewound needlessly.
    void play() {
        // A film that has ended starts again from the beginning.
        if (player_->duration() > 0 && player_->position() >= player_->duration()) player_->setPosition(0);
        player_->play();
    }
    // One broken file may arrive here twice, as invalid media and as a player error. Each report
    // is logged, but the exchange empties the callback, so the panel hears of the first alone. The
    // timer is bound to this player and does not fire once it is gone.
    void failed(const QString& message) {
        if (log_) log_->log(QStringLiteral("firstRunFilm.error"), {{"err", message}});
        // The player goes with the answer: it is told in a turn of its own.
        if (auto tell = std::exchange(cannotPlay_, nullptr)) QTimer::singleShot(0, this, tell);
    }
    // Derives every glyph and name from the playback state and muted_, so it can be called at any
    // time after the buttons are built.
    void showState() {
        const AppLocalizations& t = AppLocalizations::of(this);
        const bool playing = player_->playbackState() == QMediaPlayer::PlayingState;
        playPause_->show(playing ? TvIcon::pause : TvIcon::play,
                         playing ? t.onboardingVideoPause() : t.onboardingVideoPlay());
        stop_->show(TvIcon::stop, t.audioPanelMicCheckStop());
        restart_->show(TvIcon::restart, t.onboardingVideoRestart());
        mute_->show(muted_ ? TvIcon::volumeOff : TvIcon::volume,
                    muted_ ? t.onboardingVideoUnmute() : t.onboardingVideoMute());
    }
    void showTime() {
        time_->setText(clock(player_->position()) + QStringLiteral(" / ") + clock(player_->duration()));
    }

    CaptureLog* log_;
    std::function<void()> cannotPlay_;
    QMediaPlayer* player_;
    QAudioOutput* audio_;
    QVideoWidget* video_;
    QSlider* seek_;
    FilmButton *playPause_, *stop_, *restart_, *mute_;
    QLabel* time_;
    bool muted_ = false;
    bool startedOnce_ = false;
};

// Moves from poster to player through one path: the first show calls start(), which asks for the
// memory size, then load() fetches the file and rebuild() draws the result. The flags and film_
// are the whole state; rebuild() reads them and replaces the content, so a change to them is not
// visible until it runs.
class FirstRunFilmPanel final : public QWidget {
  public:
    // The caption must not be null here, and the panel takes it over as a child. The language is
    // read once, so poster, film and log entries keep it even if the setting changes while the
    // panel is open.
    FirstRunFilmPanel(const StepContext& c, QWidget* caption, QWidget* parent)
        : QWidget(parent),
          env_(c.env),
          controller_(c.controller),
          language_(c.store->uiLanguage.value()),
          caption_(caption),
          column_(new QVBoxLayout(this)) {
        setObjectName(QStringLiteral("first-run-film-panel"));
        column_->setContentsMargins(0, 0, 0, 0);
        column_->setSpacing(0);
        caption_->setParent(this);
        auto follow = [this] { followReady(); };
        if (env_->setup) subs_.push_back(env_->setup->status.listen([follow](const auto&) { follow(); }));
        if (env_->warmup) subs_.push_back(env_->warmup->listen([follow](const auto&) { follow(); }));
        // Takes the present state as the starting point, so a panel opened when things are already
        // ready does not log a change to ready.
        ready_ = isReady();
        rebuild();
    }
    // The subscriptions go first because their callbacks hold a plain pointer to this panel.
    ~FirstRunFilmPanel() override {
        subs_.clear();
        recordExit();
    }

  protected:
    // A widget can be shown many times, for instance after being hidden by its window. The
    // automatic start is tried on the first show alone, even when that try ends in a skip.
    void showEvent(QShowEvent* e) override {
        QWidget::showEvent(e);
        if (started_) return;
        started_ = true;
        start(false);
    }

  private:
    // Either source is enough, and one that is absent counts as not ready.
    bool isReady() const {
        return (env_->setup && env_->setup->status.value().phase == FirstLaunchPhase::ready) ||
               (env_->warmup && env_->warmup->value() == EngineWarmupState::ready);
    }
    // Works one way: once ready_ is set, later status changes return at once, so the log entry is
    // written at most once.
    void followReady() {
        if (ready_ || !isReady()) return;
        ready_ = true;
        log(QStringLiteral("firstRunFilm.ready"), {});
        rebuild();
    }
    void log(const QString& event, const CaptureLogData& data) {
        if (env_->log) env_->log->log(event, data);
    }

    // A press on play overrides the reduced-motion preference but still goes through the memory
    // check. The motion check returns before busy_ is set, which leaves the play button usable
    // after a skip.
    void start(bool userInitiated) {
        if (busy_) return;
        if (!userInitiated && env_->reducedMotion && env_->reducedMotion()) {
            log(QStringLiteral("firstRunFilm.skipped"), {{"reason", "reduced_motion"}});
            return;
        }
        busy_ = true;  // the memory question is part of the load
        // Without a memory probe an already finished future stands in, so both cases run through
        // the same callback.
        QFuture<std::optional<qint64>> memory =
            env_->memoryBytes ? env_->memoryBytes() : QtFuture::makeReadyFuture(std::optional<qint64>());
        whenFinished<std::optional<qint64>>(
            this, memory, [this](std::optional<std::optional<qint64>> bytes, QString) {
                // The outer optional is empty when the question failed, the inner one when the
                // amount is unknown. Both become unknown, and unknown memory does not block the
                // film. A known 3221225472 bytes is below the limit and skips it.
                const std::optional<qint64> known = bytes.value_or(std::nullopt);
                if (known && *known < kFilmMinMemoryBytes) {
                    // Released here because load() is not reached; otherwise later presses would
                    // be ignored.
                    busy_ = false;
                    log(QStringLiteral("firstRunFilm.skipped"), {{"reason", "low_memory"}});
                    return;
                }
                load();
            });
    }

    void load() {
        // The poster stays up for now, since rebuild() also wants film_, which is set when the
        // file arrives.
        showPlayer_ = true;
        ++loads_;
        // The panel's own network manager is made when the environment has none, and kept for
        // further tries. As a child of the panel it outlives this call, which the local cache
        // object does not.
        if (!http_ && !env_->http) http_ = new QNetworkAccessManager(this);
        FirstRunFilmCache cache(env_->http ? *env_->http : *http_, env_->film);
        whenFinished<QString>(this, cache.load(language_),
                              [this](std::optional<QString> file, QString error) {
                                  // Both outcomes end the busy state and rebuild: a file leads to
                                  // the player, an error to the poster with the unavailable text
                                  // and a play button for another try.
                                  busy_ = false;
                                  if (file) {
                                      film_ = *file;
                                      watched_.start();
                                      log(QStringLiteral("firstRunFilm.start"), {{"locale", language_}});
                                  } else {
                                      log(QStringLiteral("firstRunFilm.error"), {{"err", error}});
                                      failed_ = true;
                                  }
                                  rebuild();
                              });
    }

    // Reports seconds since the film file arrived, so 12500 ms gives 12.5 and paused time counts
    // too. When no film was loaded the timer is invalid and 0 is reported.
    void recordExit() {
        if (exitRecorded_) return;
        exitRecorded_ = true;
        const double seconds = watched_.isValid() ? watched_.elapsed() / 1000.0 : 0.0;
        if (env_->recordFilmWatched) env_->recordFilmWatched(seconds);
    }

    void rebuild() {
        // The caption belongs to the panel, not to the content it sits in: take it out
        // before that content goes, so the next content can show it again.
        if (caption_) {
            caption_->hide();
            caption_->setParent(this);
        }
        // Deletion is deferred because the call may come from a widget inside this content, such
        // as the player. Hiding it at once keeps old and new content from sharing the column
        // meanwhile.
        if (content_) {
            content_->hide();
            content_->deleteLater();
        }
        content_ = new QWidget(this);
        auto* col = new QVBoxLayout(content_);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(0);
        // Both are needed: film_ stays set after a playback failure, and clearing showPlayer_ is
        // what brings the poster back.
        if (showPlayer_ && film_) {
            QPointer<FirstRunFilmPanel> self(this);
            col->addWidget(new FirstRunFilmPlayer(
                               *film_, env_->log,
                               [self] {
                                   if (!self) return;
                                   self->showPlayer_ = false;
                                   self->cannotPlay_ = true;
                                   self->rebuild();
                               },
                               content_),
                           1);
            col->addSpacing(16);
        } else {
            const AppLocalizations& texts = AppLocalizations::of(this);
            auto* poster = new QWidget(content_);
            poster->setObjectName(QStringLiteral("first-run-film-poster"));
            poster->setMinimumSize(240, 180);
            auto* stack = new QStackedLayout(poster);
            stack->setStackingMode(QStackedLayout::StackAll);
            const QString asset = onboardingPreviewAsset(language_, QStringLiteral("poster"));
            auto* picture = new OnboardingPicture(asset, QSize(480, 360), poster);
            picture->setObjectName(QStringLiteral("first-run-film-poster-picture"));
            // A missing picture is logged and the poster is built all the same, so the play button
            // remains.
            if (picture->missing() && env_->log)
                env_->log->log(QStringLiteral("onboarding.preview.missing"), {{"asset", asset}});
            auto* playBox = new QWidget(poster);
            auto* pc = new QVBoxLayout(playBox);
            auto* play = new TvButton({.onPressed =
                                           [this] {
                                               // Tested before failed_ is cleared, so a press
                                               // during a running load changes nothing.
                                               if (busy_) return;
                                               failed_ = false;
                                               start(true);
                                           },
                                       .size = TvButtonSize::lg,
                                       .prefixIcon = TvIcon::play,
                                       .key = QStringLiteral("first-run-film-play")},
                                      playBox);
            // The button carries an icon and no label, so screen readers need the name set here.
            play->setAccessibleName(texts.onboardingVideoPlay());
            pc->addWidget(play, 0, Qt::AlignCenter);
            // Added before the picture because the first widget becomes the stack's current one,
            // and with StackAll the current one lies on top, where it can be seen and clicked.
            stack->addWidget(playBox);
            stack->addWidget(picture);
            // Playing again would fail again where the machine cannot play it.
            if (cannotPlay_) playBox->hide();
            // The poster as tall as its picture, the caption right under it.
            col->addWidget(poster);
            col->addSpacing(8);
            // One of three things sits under the poster. A playback failure outranks a load
            // failure, and the caption appears when neither happened.
            if (cannotPlay_) {
                // The machine has no way to play it (a decoder missing): say so and lead on.
                auto* cannot = onboardingText(content_, texts.onboardingFilmCannotPlay(), 14,
                                              onSurfaceVariant(), 400, Qt::AlignCenter);
                cannot->setObjectName(QStringLiteral("first-run-film-cannot-play"));
                col->addWidget(cannot);
                col->addSpacing(8);
                // The handler captures the controller and not the panel, since moving on may
                // remove this panel. The step changes inside next() itself; the dropped future
                // covers just the saving.
                OnboardingController* controller = controller_;
                auto* next = new TvButton({.onPressed = [controller] { (void)controller->next(); },
                                           .label = texts.companionActionContinue(),
                                           .kind = TvButtonKind::outline,
                                           .key = QStringLiteral("first-run-film-next")},
                                          content_);
                col->addWidget(next, 0, Qt::AlignCenter);
            } else if (failed_) {
                auto* unavailable = onboardingText(content_, texts.onboardingFilmUnavailable(), 14,
                                                   onSurfaceVariant(), 400, Qt::AlignCenter);
                unavailable->setObjectName(QStringLiteral("first-run-film-unavailable"));
                col->addWidget(unavailable);
            } else if (caption_) {
                col->addWidget(caption_);
                // Needed because rebuild() hid the caption at its start.
                caption_->show();
            }
            col->addStretch(1);
        }
        column_->addWidget(content_);
    }

    OnboardingEnvPtr env_;
    OnboardingController* controller_;
    QString language_;
    // Guarded pointer: if the caption is destroyed elsewhere it reads null and rebuild() leaves it
    // out.
    QPointer<QWidget> caption_;
    QVBoxLayout* column_;
    QPointer<QWidget> content_;
    QNetworkAccessManager* http_ = nullptr;
    std::optional<QString> film_;
    QElapsedTimer watched_;
    std::vector<Subscription> subs_;
    int loads_ = 0;
    // failed_ means the load failed and may be tried again; cannotPlay_ means playback failed, and
    // it stays set for the panel's life.
    bool ready_ = false, showPlayer_ = false, failed_ = false, busy_ = false, started_ = false,
         exitRecorded_ = false, cannotPlay_ = false;
};

}  // namespace

// The parent owns the returned panel, and the panel takes the caption, which must not be null.
QWidget* buildFirstRunFilmPanel(QWidget* parent, const StepContext& context, QWidget* caption) {
    return new FirstRunFilmPanel(context, caption, parent);
}

}  // namespace tarvello::app
