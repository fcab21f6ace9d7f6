/*
 * Paints and lays out the stages of a take: a ready prompt, a count-in, the live transcript with
 * its notes, an analysing card, a footer with time and level bars, and the notices for a language
 * mismatch or a dropped WAV. Values come in through configs, setters and two notifiers, the
 * wording of times, steps and placeholders comes from the functions of capture_view_logic, and
 * user actions leave through callbacks. The hand-painted widgets store what they were given and
 * repaint from it. RecordingBody holds the most state: setInputs compares new inputs with the kept
 * ones to decide what to rebuild, and later settings changes are applied to that kept copy.
 */
#include "screens/capture/screen/capture_views.hpp"

#include "l10n/localization.hpp"
#include "screens/capture/screen/capture_transcript.hpp"
#include "services/settings/settings_store.hpp"
#include "state/engine_state.hpp"
#include "tv_design_tokens/brand.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "widgets/take_summary/capture_view_builders.hpp"
#include "widgets/take_summary/take_view_menu.hpp"
#include "widgets/tv_button.hpp"
#include "widgets/tv_icons.hpp"
#include "widgets/tv_text.hpp"
#include "widgets/window_size_class.hpp"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace tarvello::app {

namespace {

// Scales the colour's own alpha instead of replacing it: an opaque colour at 0.92 ends at 0.92,
// one already at half alpha with 0.5 ends at 0.25.
QColor rgba(QRgb c, double opacity = 1.0) {
    QColor out = QColor::fromRgba(c);
    out.setAlphaF(out.alphaF() * opacity);
    return out;
}

// Pixel sizes are whole numbers in QFont, so a fractional px is rounded to the nearest one. The
// weight is cast straight to QFont::Weight and has to lie in Qt's range of 1 to 1000.
QFont monoFont(double px, int weight = 500) {
    QFont f(tokens::tvMonoStyle().family);
    f.setPixelSize(static_cast<int>(std::lround(px)));
    f.setWeight(static_cast<QFont::Weight>(weight));
    return f;
}

QFont uiFont(double px, int weight = 500) {
    QFont f(QStringLiteral("Inter"));
    f.setPixelSize(static_cast<int>(std::lround(px)));
    f.setWeight(static_cast<QFont::Weight>(weight));
    return f;
}

// A paused scroll area of one column, its content aligned top-left.
QScrollArea* columnScroll(QWidget* content, QWidget* parent) {
    // The content arrives without a parent and is owned by the scroll area from setWidget on. Its
    // layout must already be in place by then, so callers build the whole column first.
    auto* scroll = new QScrollArea(parent);
    // Lets the column follow the viewport's width, which is what makes wrapped text reflow; with
    // the horizontal bar switched off, wider content could not be reached.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);
    // Has to come after setWidget, which turns background filling on for the widget it takes;
    // cleared earlier, the column would still paint over what lies behind it.
    content->setAutoFillBackground(false);
    return scroll;
}

// An amber notice line (the live take's notices).
TvText* amberNote(QWidget* parent, const QString& key) {
    auto* t = new TvText({.text = {},
                          .style = tokens::tvTheme().text.bodyMedium,
                          .color = fixedColor(0xFF8A5D00),
                          .wrap = true},
                         parent);
    t->setObjectName(key);
    t->setAutoFillBackground(true);
    QPalette pal = t->palette();
    // The fill is read from a default-built TvBrand, not from TvBrand::of(widget), and so pairs
    // with the literal ink colour above whatever theme scope the note sits in.
    pal.setColor(QPalette::Window, QColor::fromRgba(tokens::TvBrand{}.warningSoft));
    t->setPalette(pal);
    t->setContentsMargins(12, 8, 12, 8);
    // Starts hidden and without text; setShownText fills it and brings it up when there is a
    // notice.
    t->hide();
    return t;
}

// No value both clears and hides the line, so stale text does not stay behind. A present but empty
// string still leaves the line visible.
void setShownText(TvText* t, const std::optional<QString>& text) {
    t->setText(text.value_or(QString()));
    t->setVisible(text.has_value());
}

}  // namespace

// ---- footer ---------------------------------------------------------------------------

CaptureFooter::CaptureFooter(Notifier<double>* level, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("capture-footer"));
    setMinimumHeight(68);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Without a level source the footer still works and draws its bars at their minimum height.
    // The listener captures this, so its subscription is kept as a member of the footer.
    if (level) levelSub_ = level->listen([this](const double& v) { push(v); });
}

void CaptureFooter::setState(bool live, std::int64_t elapsedMs, int sampleRate) {
    // Elapsed time is pushed in often; an unchanged set of values costs no repaint.
    if (live == live_ && elapsedMs == elapsedMs_ && sampleRate == rate_) return;
    live_ = live;
    elapsedMs_ = elapsedMs;
    rate_ = sampleRate;
    update();
}

QString CaptureFooter::elapsedText() const {
    return formatCaptureElapsed(elapsedMs_);
}
QString CaptureFooter::rateText() const {
    return sampleRateLabel(rate_);
}

void CaptureFooter::push(double level) {
    // Levels outside 0..1 are clamped here, so the painter can multiply by the strip's height
    // without a bar leaving it. Only the latest 48 are kept, one for each bar drawn.
    bars_.push_back(std::clamp(level, 0.0, 1.0));
    while (bars_.size() > 48) bars_.pop_front();
    update();
}

void CaptureFooter::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto& scheme = tokens::schemeOf(this);
    p.fillRect(rect(), rgba(scheme.surfaceContainer));
    p.fillRect(QRect(0, 0, width(), 1), rgba(scheme.outlineVariant));
    const QRect inner = rect().adjusted(32, 12, -32, -12);
    p.setFont(monoFont(13, 600));
    p.setPen(rgba(scheme.onSurface));
    p.drawText(QRect(inner.left(), inner.top(), 70, inner.height()), Qt::AlignVCenter | Qt::AlignLeft,
               elapsedText());
    p.setFont(monoFont(12));
    // The rate is measured before the wave is laid out, because the wave ends 16 px left of it.
    // The extra 4 px keep the right-aligned text from being cut.
    const int rateW = p.fontMetrics().horizontalAdvance(rateText()) + 4;
    p.setPen(rgba(scheme.onSurfaceVariant));
    p.drawText(QRect(inner.right() - rateW, inner.top(), rateW, inner.height()),
               Qt::AlignVCenter | Qt::AlignRight, rateText());
    // The live level: 48 bars, 44 high, newest at the right.
    const QRectF wave(inner.left() + 86, inner.center().y() - 22, inner.width() - 86 - rateW - 16, 44);
    // On a narrow footer the time, the rate and the gaps use up the row: with a rate 60 wide,
    // nothing is left for the bars at a footer width of 226.
    if (wave.width() <= 0) return;
    // With a footer 1000 wide and a rate 60 wide, the wave is 1000 - 64 - 86 - 60 - 16 = 774, so a
    // step is about 16.1 px: 60 % of it is bar and 20 % gap on either side.
    const double step = wave.width() / 48.0;
    const QColor ink = live_ ? QColor::fromRgba(tokens::TvBrand::of(this).accent) : rgba(scheme.outline);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    // Right-aligns a history that is not full yet: with 10 levels the offset is 38, slots 0 to 37
    // draw as silence and slot 38 shows the oldest level.
    const int offset = 48 - static_cast<int>(bars_.size());
    for (int i = 0; i < 48; ++i) {
        const double v = i >= offset ? bars_[i - offset] : 0.0;
        // Silence keeps a visible 2 px line; a level of 0.5 gives a bar 22 px high, centred on the
        // strip.
        const double h = std::max(2.0, v * wave.height());
        p.drawRoundedRect(
            QRectF(wave.left() + i * step + step * 0.2, wave.center().y() - h / 2, step * 0.6, h), 1, 1);
    }
}

// ---- analysing overlay ----------------------------------------------------------------

AnalyzingOverlay::AnalyzingOverlay(EngineState& engine, std::function<void()> onCancel, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("analyzing-overlay"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    const AppLocalizations& l10n = AppLocalizations::of(parent ? parent : this);
    // The card is filled from the notifier's current value, so it shows the right steps even when
    // the overlay is created midway and no further change has been reported.
    card_ =
        new AnalyzingProgressCard({.steps = composeAnalyzingSteps(l10n, engine.engineAnalyzeProgress.value()),
                                   .onCancel = std::move(onCancel),
                                   .linearProgress = false,
                                   .eyebrow = l10n.captureAnalyzingEyebrow(),
                                   .note = l10n.captureAnalyzingNote(),
                                   .fallbackTitle = l10n.captureAnalyzingTitle()},
                                  this);
    layout->addWidget(card_);
    // Later progress replaces the steps only; eyebrow, note and fallback title stay as built. The
    // localisation is looked up again on each change instead of keeping the constructor's
    // reference.
    sub_ = engine.engineAnalyzeProgress.listen([this](const EngineAnalyzeProgress& progress) {
        card_->setSteps(composeAnalyzingSteps(AppLocalizations::of(this), progress));
    });
}

// ---- count-in -------------------------------------------------------------------------

CountInOverlay::CountInOverlay(QStringList previewWords, QString cancelHint, QWidget* parent)
    : QWidget(parent), preview_(std::move(previewWords)), cancelHint_(std::move(cancelHint)) {
    setObjectName(QStringLiteral("capture-count-in"));
    // The bottom line names the key that cancels, so an empty hint falls back to Esc and the
    // sentence never has a hole in it.
    if (cancelHint_.isEmpty()) cancelHint_ = QStringLiteral("Esc");
}

void CountInOverlay::setRemaining(int remaining) {
    if (remaining == remaining_) return;
    remaining_ = remaining;
    update();
}

QString CountInOverlay::bottomLine() const {
    return AppLocalizations::of(this).captureCountInLine(remaining_, cancelHint_);
}

void CountInOverlay::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto& scheme = tokens::schemeOf(this);
    const tokens::TvBrand brand = tokens::TvBrand::of(this);
    // The faded preview of the text to be read, under a nearly opaque backdrop.
    p.setOpacity(0.18);
    p.setPen(rgba(scheme.onSurface));
    p.setFont(uiFont(30, 600));
    p.drawText(rect().adjusted(40, 40, -40, -40), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
               preview_.join(QLatin1Char(' ')));
    // Full opacity must be back before the backdrop is filled: painter opacity multiplies with the
    // colour's alpha, and 0.18 × 0.92 would leave the preview almost uncovered.
    p.setOpacity(1);
    p.fillRect(rect(), rgba(scheme.surface, 0.92));
    const QPointF c = rect().center();
    QFont label = uiFont(13, 600);
    label.setLetterSpacing(QFont::AbsoluteSpacing, 1.6);
    p.setFont(label);
    p.setPen(rgba(scheme.onSurfaceVariant));
    p.drawText(QRectF(0, c.y() - 120, width(), 20), Qt::AlignCenter,
               AppLocalizations::of(this).captureCountInBreathe());
    p.setFont(uiFont(120, 800));
    p.setPen(rgba(scheme.onSurface));
    p.drawText(QRectF(0, c.y() - 96, width(), 150), Qt::AlignCenter, QString::number(shownNumber()));
    // Maps the count to the highlighted dot: 3 lights the first, 2 the second, 1 the third. The
    // clamp keeps the last one lit at 0 and the first one lit for counts above 3.
    const int lit = std::clamp(3 - remaining_, 0, 2);
    const double dotsY = c.y() + 74;
    p.setFont(monoFont(13));
    const QString steps = QStringLiteral("3 · 2 · 1");
    const double textW = p.fontMetrics().horizontalAdvance(steps);
    // Centres dots and text as one group: three dots at a pitch of 18, a gap of 12, then the text.
    // With text 80 wide the group is 146 wide and starts 73 left of the centre.
    double x = c.x() - (3 * 18 + 12 + textW) / 2.0;
    for (int i = 0; i < 3; ++i) {
        p.setPen(Qt::NoPen);
        if (i == lit) {
            // The halo of radius 9 goes down first, so that the solid dot of radius 5 drawn after
            // the branch lies on top of it.
            p.setBrush(rgba(brand.accent, 0.25));
            p.drawEllipse(QPointF(x + 5, dotsY), 9, 9);
            p.setBrush(QColor::fromRgba(brand.accent));
        } else {
            p.setBrush(rgba(scheme.outlineVariant));
        }
        p.drawEllipse(QPointF(x + 5, dotsY), 5, 5);
        x += 18;
    }
    p.setPen(rgba(scheme.onSurfaceVariant));
    // After the loop x stands 54 past the start, just behind the third dot slot. Drawing at a
    // point sets the text's baseline, hence the 5 px shift down to line it up with the dots.
    p.drawText(QPointF(x + 12, dotsY + 5), steps);
    p.setFont(uiFont(14));
    p.drawText(QRectF(0, height() - 64, width(), 24), Qt::AlignCenter, bottomLine());
}

// ---- language mismatch ----------------------------------------------------------------

LanguageMismatchToast::LanguageMismatchToast(Config config, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("capture-language-mismatch-toast"));
    const auto& text = tokens::tvTheme().text;
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(40, 16, 40, 0);
    auto* card = new QWidget(this);
    card->setAutoFillBackground(true);
    QPalette pal = card->palette();
    pal.setColor(QPalette::Window, QColor::fromRgba(tokens::TvBrand{}.warningSoft));
    card->setPalette(pal);
    auto* l = new QHBoxLayout(card);
    l->setContentsMargins(16, 10, 16, 10);
    auto* words = new QVBoxLayout;
    words->addWidget(new TvText(
        {.text = config.eyebrow, .style = text.labelMedium, .color = fixedColor(0xFF8A5D00)}, card));
    words->addWidget(new TvText(
        {.text = config.body, .style = text.bodyMedium, .color = fixedColor(0xFF8A5D00), .wrap = true},
        card));
    // The words take the spare width, so the buttons keep their natural size at the right edge.
    l->addLayout(words, 1);
    // Switching needs both a label and a handler. If either is missing only the keep button
    // appears, which is the case for a detected code outside the registry.
    if (config.switchLabel && config.onSwitch)
        l->addWidget(new TvButton({.onPressed = config.onSwitch,
                                   .label = *config.switchLabel,
                                   .kind = TvButtonKind::primary,
                                   .size = TvButtonSize::sm,
                                   .key = QStringLiteral("capture-language-mismatch-switch")},
                                  card));
    l->addWidget(new TvButton({.onPressed = config.onKeep,
                               .label = config.keepLabel,
                               .kind = TvButtonKind::outline,
                               .size = TvButtonSize::sm,
                               .key = QStringLiteral("capture-language-mismatch-keep")},
                              card));
    outer->addStretch();
    outer->addWidget(card, 4);
    outer->addStretch();
}

// ---- ready body -----------------------------------------------------------------------

ReadyBody::ReadyBody(Config config, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("capture-ready-body"));
    const auto& l10n = AppLocalizations::of(parent ? parent : this);
    const auto& text = tokens::tvTheme().text;
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(40, 24, 40, 24);
    // Built without a parent on purpose: columnScroll adopts it once its layout is complete.
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    // Script mode without a script falls back to the free-speech prompt, so the script is
    // dereferenced below only when this flag is true.
    const bool script = config.mode == ReadyBodyMode::script && config.script;
    auto* eyebrow = new TvText({.text = script ? l10n.captureScriptEyebrow(config.script->wordCount(),
                                                                           config.script->readAloudSeconds())
                                               : l10n.captureFreeSpeechEyebrow(),
                                .style = text.labelMedium.withLetterSpacing(1.4),
                                .color = onSurfaceVariant(),
                                .wrap = true,
                                .upperCase = true},
                               column);
    eyebrow->setObjectName(QStringLiteral("capture-ready-eyebrow"));
    layout->addWidget(eyebrow);

    // The error line with its retry actions.
    QWidget* errorView = nullptr;
    if (config.errorText) {
        errorView = new QWidget(column);
        errorView->setObjectName(QStringLiteral("capture-error-view"));
        auto* ev = new QVBoxLayout(errorView);
        ev->setContentsMargins(0, 0, 0, 0);
        auto* msg = new TvText({.text = *config.errorText,
                                .style = text.bodyLarge.withSize(18),
                                .color = [](const tokens::TvTheme& t) { return t.scheme.error; },
                                .wrap = true,
                                .alignment = Qt::AlignCenter},
                               errorView);
        msg->setObjectName(QStringLiteral("capture-error-text"));
        ev->addWidget(msg);
        // Retry and retake come as a pair and only when finishing can be tried again; any other
        // error shows its message alone. The stretches on both sides centre the two buttons.
        if (config.canRetryFinish) {
            auto* row = new QHBoxLayout;
            row->addStretch();
            row->addWidget(new TvButton({.onPressed = config.onRetryFinish,
                                         .label = l10n.captureRetryFinish(),
                                         .kind = TvButtonKind::ghost,
                                         .key = QStringLiteral("capture-retry-finish")},
                                        errorView));
            row->addWidget(new TvButton({.onPressed = config.onRetake,
                                         .label = l10n.onboardingFirstTakeRetake(),
                                         .kind = TvButtonKind::ghost,
                                         .key = QStringLiteral("capture-retake")},
                                        errorView));
            row->addStretch();
            ev->addLayout(row);
        }
    }

    if (script) {
        auto* preview = new TvText({.text = config.script->words.join(QLatin1Char(' ')),
                                    .style = text.headlineMedium.withSize(30).withWeight(600),
                                    .color = onSurfaceVariant(),
                                    .wrap = true},
                                   column);
        preview->setObjectName(QStringLiteral("capture-ready-script-preview"));
        layout->addWidget(preview);
        if (config.script->words.isEmpty() && errorView) layout->addWidget(errorView);
    } else {
        auto* headline = new TvText({.text = l10n.captureJustPressRecord(),
                                     .style = text.displaySmall.withSize(34).withWeight(800),
                                     .wrap = true},
                                    column);
        layout->addWidget(headline);
        // Only the keys this screen binds are named.
        const QStringList lines =
            l10n.captureReadyHelp(QStringLiteral("Enter"), QStringLiteral("Ctrl+R")).split(QLatin1Char('\n'));
        auto* help = new QWidget(column);
        help->setObjectName(QStringLiteral("capture-ready-help"));
        auto* helpLayout = new QVBoxLayout(help);
        helpLayout->setContentsMargins(0, 0, 0, 0);
        helpLayout->setSpacing(2);
        // An empty line of the help is given a single space as its text, so that its row still has
        // something to measure and the paragraph gap survives.
        for (const QString& line : lines)
            helpLayout->addWidget(new TvText({.text = line.isEmpty() ? QStringLiteral(" ") : line,
                                              .style = text.bodyLarge.withSize(18),
                                              .color = onSurfaceVariant(),
                                              .wrap = true},
                                             help));
        layout->addWidget(help);
    }
    // Takes up the spare height, so short content stays at the top of the scroll area instead of
    // spreading out.
    layout->addStretch();
    // The column scrolls on its own while the record row below stays outside it, so the button
    // remains in reach however long the script is.
    outer->addWidget(columnScroll(column, this), 1);
    auto* row = new QHBoxLayout;
    // While a recording is already starting the button gets an empty handler, so a second press
    // cannot ask for another start.
    record_ = new TvButton({.onPressed = config.starting ? std::function<void()>() : config.onRecord,
                            .label = l10n.commonRecord(),
                            .kind = TvButtonKind::primary,
                            .size = TvButtonSize::md,
                            .key = QStringLiteral("capture-ready-prompt-record")},
                           this);
    row->addWidget(record_);
    row->addStretch();
    // The pill comes from an optional factory, called with this body as the parent. Both the
    // factory and its result may be missing, and micPill_ then stays without a widget to place.
    if (config.micPill && (micPill_ = config.micPill(this))) row->addWidget(micPill_, 0, Qt::AlignVCenter);
    outer->addLayout(row);
    // In free speech the error goes below the record row, outside the scroll area, so it is not
    // scrolled out of sight. Adding it to this layout moves it from the column to the body.
    if (errorView && !script) outer->addWidget(errorView);
}

// ---- recording body -------------------------------------------------------------------

namespace {

// The live words scored from the live result, with the learner's transcript switches.
CaptureTranscript::Config liveTranscriptConfig(const StitchedResult& stitched, bool live,
                                               SettingsStore* settings, std::function<void(int)> onWordTap) {
    CaptureTranscript::Config c;
    // Words answer to taps only while the take is not live, so the handler is left out during
    // recording.
    if (!live) c.onWordTap = std::move(onWordTap);
    c.words = stitched.words;
    c.stableWordCount = stitched.stableWordCount;
    // The config gets its own immutable copy of the result, so the transcript does not change
    // under the widget when the caller's result moves on.
    c.result = std::make_shared<const StitchedResult>(stitched);
    c.live = live;
    c.settings = settings;
    // The switches are read once, at this moment, which is why a settings change has to build a
    // new config. Without a store the defaults of CaptureTranscript::Config apply.
    if (settings) {
        c.tolerance = settings->feedbackTolerance.value();
        c.showIpa = settings->transcriptSoundsOn.value();
        c.showAccents = settings->stressAccentsEnabled.value();
        c.phoneticType = settings->transcriptPhoneticType.value();
        c.learnerLanguage = settings->l1Language.value();
        c.targetLanguage = settings->l2Language.value();
    }
    return c;
}

}  // namespace

// Creates the whole set of widgets once; setInputs afterwards only changes texts, configs and
// visibility. Placeholder and live words are two widgets in the same column, and setInputs shows
// one or the other. The notes that depend on the take's state start hidden, so an untouched body
// shows none of them.
RecordingBody::RecordingBody(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("capture-recording-body"));
    const auto& text = tokens::tvTheme().text;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(40, 16, 40, 8);
    layout->setSpacing(10);
    headline_ = new TvText(
        {.text = {}, .style = text.labelMedium.withLetterSpacing(1.4), .color = onSurfaceVariant()}, this);
    headline_->setObjectName(QStringLiteral("recording-headline"));
    headRow_ = new QHBoxLayout;
    headRow_->setContentsMargins(0, 0, 0, 0);
    headRow_->addWidget(headline_, 1, Qt::AlignVCenter);
    layout->addLayout(headRow_);
    quality_ = new TvText({.text = {}, .style = text.labelMedium, .color = onSurfaceVariant()}, this);
    quality_->setObjectName(QStringLiteral("recording-quality-pill"));
    quality_->hide();
    layout->addWidget(quality_);
    drop_ = amberNote(this, QStringLiteral("recording-catchup-banner"));
    layout->addWidget(drop_);
    auto* column = new QWidget;
    auto* col = new QVBoxLayout(column);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);
    flushing_ = new TvText({.text = AppLocalizations::of(parent ? parent : this).captureFlushingNote(),
                            .style = text.bodyMedium,
                            .color = onSurfaceVariant(),
                            .wrap = true},
                           column);
    flushing_->hide();
    col->addWidget(flushing_);
    transcript_ = new TvText(
        {.text = {}, .style = text.headlineMedium.withSize(28).withWeight(600), .wrap = true}, column);
    transcript_->setObjectName(QStringLiteral("live-transcript-text"));
    col->addWidget(transcript_);
    live_ = new CaptureTranscript({}, column);
    live_->hide();
    col->addWidget(live_);
    nudge_ = new InlineGrammarNudge(column);
    col->addWidget(nudge_);
    silent_ =
        new TvText({.text = {}, .style = text.bodyMedium, .color = onSurfaceVariant(), .wrap = true}, column);
    silent_->setObjectName(QStringLiteral("recording-silent-ranges"));
    silent_->hide();
    col->addWidget(silent_);
    col->addStretch();
    scroll_ = columnScroll(column, this);
    scroll_->setObjectName(QStringLiteral("live-transcript-area"));
    layout->addWidget(scroll_, 1);
}

QString RecordingBody::headline() const {
    return headline_->config().text;
}
// Reads from whichever of the two transcript widgets is in use. isVisibleTo(this) asks only about
// visibility inside the body, so the answer also holds while the body itself is not on screen.
QString RecordingBody::transcriptText() const {
    return live_->isVisibleTo(this) ? in_.stitched.words.join(QLatin1Char(' ')) : transcript_->config().text;
}
std::optional<QString> RecordingBody::silentHint() const {
    return silent_->isVisibleTo(this) ? std::optional(silent_->config().text) : std::nullopt;
}

void RecordingBody::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // From 1020 wide the transcript keeps a reading width of 0.72 × the area, 640..980.
    const int w = scroll_->width();
    // An area 1000 wide sets no limit; 1200 gives 0.72 × 1200 = 864, and 1400 would give 1008 but
    // stops at 980. QWIDGETSIZE_MAX lifts an earlier limit again when the area shrinks.
    const int limit = w >= 1020 ? std::clamp(static_cast<int>(0.72 * w), 640, 980) : QWIDGETSIZE_MAX;
    transcript_->setMaximumWidth(limit);
    // Both widgets get the same limit, so the text does not change width when the first word
    // replaces the placeholder.
    live_->setMaximumWidth(limit);
}

// Runs on each setInputs, so the same store returns at once and an open menu is not rebuilt under
// the user. A new store replaces the menu and its listeners; a null store removes both.
void RecordingBody::bindViewMenu(SettingsStore* settings) {
    if (settings == menuStore_) return;
    menuStore_ = settings;
    // The old store's subscriptions go first, so its changes no longer restyle a transcript that
    // now belongs to another store.
    viewSubs_.clear();
    // Deletion waits for the event loop, so a call that comes out of the menu's own handler does
    // not destroy it while it is still running.
    if (viewMenu_) viewMenu_->deleteLater();
    viewMenu_ = nullptr;
    if (!settings) return;
    viewMenu_ = new TakeViewMenu({.groups = TakeViewGroups::freeSpeech,
                                  .display = TakeViewDisplay::fromSettings(*settings),
                                  .presentation = TakeViewPresentation::menu,
                                  .buttonKey = QStringLiteral("free-speech-view-menu"),
                                  .contentKey = QStringLiteral("free-speech-view-menu-content"),
                                  .parts = takeViewMenuParts(settings),
                                  .scopeSettings = settings},
                                 this);
    headRow_->addWidget(viewMenu_, 0, Qt::AlignRight | Qt::AlignVCenter);
    // Whatever changes the switches (this menu or another screen), the words follow.
    for (const TakeViewListenable& listen : takeViewListenables(*settings))
        viewSubs_.push_back(listen([this] { restyleTranscript(); }));
}

// Rebuilds the live words from the inputs kept by the last setInputs, with the switches read
// afresh. Without words there is nothing to restyle; the next words pick up the current settings
// when they arrive.
void RecordingBody::restyleTranscript() {
    if (!in_.stitched.words.isEmpty())
        live_->setConfig(liveTranscriptConfig(in_.stitched, !in_.paused, in_.settings, in_.onWordTap));
}

// Brings the body in line with a new snapshot. The order matters at the end: the comparisons need
// the previous inputs in in_, so the new ones are stored last.
void RecordingBody::setInputs(Inputs in) {
    bindViewMenu(in.settings);
    const auto& l10n = AppLocalizations::of(this);
    const QWidget* top = window();
    // Either side below 600 makes it compact, so a window of 900 × 550 gets the short headline
    // too. The top-level window is measured, not this body.
    const bool compact = top && (top->width() < 600 || top->height() < 600);
    headline_->setText(recordingHeadline(l10n, compact, in.paused));
    setShownText(quality_, recordingQualityText(l10n, in.stitched.recordingQuality));
    setShownText(drop_, in.audioDropNotice);
    flushing_->setVisible(in.paused && in.pausedFlushing);
    const bool empty = in.stitched.words.isEmpty();
    transcript_->setVisible(empty);
    live_->setVisible(!empty);
    // Restyling words is skipped unless something it depends on has changed. Handlers cannot be
    // compared, so only their presence counts: swapping one for another does not reach the
    // transcript until something else changes. The last test covers a transcript that has not been
    // filled yet.
    if (!empty && (!(in.stitched == in_.stitched) || in.paused != in_.paused || in.settings != in_.settings ||
                   bool(in.onWordTap) != bool(in_.onWordTap) || live_->wordData().isEmpty()))
        live_->setConfig(liveTranscriptConfig(in.stitched, !in.paused, in.settings, in.onWordTap));
    nudge_->setErrors(in.stitched.grammarErrors);
    // The plain text widget is kept up to date even while the live words hide it. The placeholder
    // is set smaller, lighter and paler (18 px, 500) than a transcript (28 px, 600), so it does
    // not read as speech.
    transcript_->setConfig(
        {.text = empty ? recordingPlaceholderText(l10n, in.paused, in.previewReady, in.starting, in.health,
                                                  in.voiceDetected)
                       : in.stitched.words.join(QLatin1Char(' ')),
         .style =
             tokens::tvTheme().text.headlineMedium.withSize(empty ? 18 : 28).withWeight(empty ? 500 : 600),
         .color = empty ? onSurfaceVariant() : onSurface(),
         .wrap = true});
    // Silent regions are reported only in a pause; during recording the line stays hidden even if
    // the result already lists some.
    setShownText(silent_, in.paused && !in.stitched.silentRanges.isEmpty()
                              ? std::optional(silentRangesHint(l10n, in.stitched.silentRanges))
                              : std::nullopt);
    // Follows new words while recording; a new take lowers the count.
    const int words = static_cast<int>(in.stitched.words.size());
    // Going from 5 to 7 words scrolls, staying at 7 does not, and dropping to 0 resets the count
    // so the next take scrolls from its first word. Words that arrive in a pause are not counted,
    // so the first update after resuming scrolls down to them.
    if (!in.paused && words > lastWordCount_) {
        lastWordCount_ = words;
        // The new text has not been laid out yet, so the bar's maximum is still the old one.
        // Waiting for the event loop lets the layout run first, and passing this as context drops
        // the call if the body is gone by then.
        QTimer::singleShot(0, this, [this] {
            QScrollBar* bar = scroll_->verticalScrollBar();
            auto* anim = new QVariantAnimation(this);
            anim->setStartValue(bar->value());
            anim->setEndValue(bar->maximum());
            anim->setDuration(220);
            anim->setEasingCurve(QEasingCurve::OutCubic);
            connect(anim, &QVariantAnimation::valueChanged, bar,
                    [bar](const QVariant& v) { bar->setValue(v.toInt()); });
            // The animation deletes itself when done; otherwise each new word would leave one
            // behind as a child of the body.
            anim->start(QAbstractAnimation::DeleteWhenStopped);
        });
    } else if (words < lastWordCount_) {
        lastWordCount_ = words;
    }
    // Must stay the last step: in is used up here, and the checks above compare it with the old
    // in_.
    in_ = std::move(in);
}

// ---- dropped WAV ------------------------------------------------------------------------

DropHoverOverlay::DropHoverOverlay(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("capture-drop-hover-overlay"));
    // Mouse events pass through to the widgets underneath, so the hint does not block them while
    // it is shown.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QString DropHoverOverlay::message() const {
    return AppLocalizations::of(this).captureDropHint();
}

void DropHoverOverlay::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor accent = QColor::fromRgba(tokens::kTvBrand.accent);
    p.fillRect(rect(), rgba(tokens::kTvBrand.accent, 0.08));
    p.setPen(QPen(accent, 2));
    p.setBrush(Qt::NoBrush);
    // A 2 px pen is centred on its path, so the frame is inset by 1 to keep the full stroke inside
    // the widget.
    p.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
    QFont f = tokens::tvTheme().text.titleMedium.font();
    f.setWeight(QFont::DemiBold);
    const QFontMetrics fm(f);
    const QString text = message();
    // The box is sized from the text with 24 px at either side and 14 above and below: a text of
    // 200 × 20 gives 248 × 48.
    const QSize box(fm.horizontalAdvance(text) + 48, fm.height() + 28);
    const QRectF r(QPointF((width() - box.width()) / 2.0, (height() - box.height()) / 2.0), QSizeF(box));
    p.setPen(Qt::NoPen);
    p.setBrush(accent);
    p.drawRoundedRect(r, 12, 12);
    p.setPen(Qt::white);
    p.setFont(f);
    p.drawText(r, Qt::AlignCenter, text);
}

namespace {
// Line breaking and painting share this width and the font below. If they differed, lines measured
// as fitting could be cut when drawn.
constexpr int kDropBadgeTextWidth = 360;
QFont dropBadgeFont() {
    return tokens::tvTheme().text.bodyMedium.withWeight(500).font();
}
}  // namespace

DroppedWavBadge::DroppedWavBadge(std::function<void()> onDismiss, QWidget* parent)
    : QWidget(parent), onDismiss_(std::move(onDismiss)) {
    setObjectName(QStringLiteral("capture-dropped-wav-badge"));
    setCursor(Qt::PointingHandCursor);
    setAccessibleDescription(AppLocalizations::of(parent ? parent : this).captureWavDismiss());
}

// An error wins over a name when both are given, and with neither the text is empty. The text has
// to be set before the size is asked for, because sizeHint measures the lines made from it.
void DroppedWavBadge::setState(const std::optional<QString>& name, const std::optional<QString>& error) {
    rejected_ = error.has_value();
    const AppLocalizations& t = AppLocalizations::of(this);
    text_ = error ? t.captureWavRejected(*error) : name ? t.captureWavLoaded(*name) : QString();
    setAccessibleName(text_);
    setToolTip(text_);
    updateGeometry();
    adjustSize();
    update();
}

// Splits the text into at most two lines. The first takes as much as fits, and the second takes
// the rest and is elided if that is still too long. An empty text gives no lines.
QStringList DroppedWavBadge::lines() const {
    const QFontMetrics fm(dropBadgeFont());
    QStringList out;
    QString rest = text_;
    while (!rest.isEmpty() && out.size() < 2) {
        if (out.size() == 1 || fm.horizontalAdvance(rest) <= kDropBadgeTextWidth) {
            out << TvText::elidedAtWord(fm, rest, kDropBadgeTextWidth);
            break;
        }
        // The longest head that fits, broken at a space when there is one.
        int cut = 1;
        while (cut < rest.size() && fm.horizontalAdvance(rest.left(cut + 1)) <= kDropBadgeTextWidth) ++cut;
        // Looks one character past the cut, so a space right at the edge counts: if "ab hello"
        // just fits in "ab hello world", the break falls after "hello" and not after "ab". Without
        // a space, as in many file names, the break stays in mid-word.
        const int space = rest.left(cut + 1).lastIndexOf(QLatin1Char(' '));
        if (space > 0 && cut < rest.size()) cut = space;
        out << rest.left(cut);
        // Trimming removes the space at the break, so the second line does not start indented.
        rest = rest.mid(cut).trimmed();
    }
    return out;
}

QSize DroppedWavBadge::sizeHint() const {
    const QFontMetrics fm(dropBadgeFont());
    int textW = 0;
    const QStringList ls = lines();
    for (const QString& l : ls) textW = std::max(textW, fm.horizontalAdvance(l));
    // An empty badge still reserves one line, so its height does not collapse to the icon alone
    // when the line is taller.
    const int textH = std::max<int>(1, static_cast<int>(ls.size())) * fm.lineSpacing();
    // Padding 12, icon 18, gap 8, text, gap 8, close 14, padding 12.
    return {12 + 18 + 8 + textW + 8 + 14 + 12, std::max(18, textH) + 20};
}

void DroppedWavBadge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto& scheme = tokens::schemeOf(this);
    const QRgb fill = rejected_ ? scheme.errorContainer : scheme.secondaryContainer;
    const QColor ink = QColor::fromRgba(rejected_ ? scheme.onErrorContainer : scheme.onSecondaryContainer);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(fill));
    p.drawRoundedRect(QRectF(rect()), 12, 12);
    const QRectF icon(12, height() / 2.0 - 9, 18, 18);
    if (rejected_) {
        // A warning triangle with its mark.
        p.setPen(QPen(ink, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // The brush still holds the badge's fill here, so the triangle reads as an outline in the
        // ink colour.
        p.drawPolygon(QPolygonF({QPointF(icon.center().x(), icon.top() + 1),
                                 icon.bottomRight() - QPointF(0, 1), icon.bottomLeft() - QPointF(0, 1)}));
        p.drawLine(QPointF(icon.center().x(), icon.top() + 7), QPointF(icon.center().x(), icon.bottom() - 6));
        // With the round cap of the pen a single point becomes the dot of the exclamation mark.
        p.drawPoint(QPointF(icon.center().x(), icon.bottom() - 3.5));
    } else {
        paintIcon(p, TvIcon::graphicEq, icon, ink);
    }
    p.setPen(ink);
    p.setFont(dropBadgeFont());
    const QFontMetrics fm(dropBadgeFont());
    const QStringList ls = lines();
    // Centres the block of lines, so one line sits level with the icon and two are spread evenly
    // around it.
    double y = (height() - ls.size() * fm.lineSpacing()) / 2.0;
    for (const QString& l : ls) {
        // The left edge of 38 is the padding, icon and gap counted in sizeHint (12 + 18 + 8); a
        // change there has to be made here as well.
        p.drawText(QRectF(38, y, kDropBadgeTextWidth, fm.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter, l);
        y += fm.lineSpacing();
    }
    paintIcon(p, TvIcon::close, QRectF(width() - 12 - 14, height() / 2.0 - 7, 14, 14), ink);
}

// The whole badge dismisses, not only the close icon. Qt sends the release to the widget that was
// pressed even if the pointer has left it, so the position check lets the user back out by
// dragging away.
void DroppedWavBadge::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onDismiss_) onDismiss_();
}

}  // namespace tarvello::app
