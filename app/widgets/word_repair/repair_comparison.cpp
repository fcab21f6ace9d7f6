#include "widgets/word_repair/repair_comparison.hpp"

#include "engine/scoring/pronunciation_score_band.hpp"
#include "engine/word_coach/word_coach_builders.hpp"
#include "l10n/localization.hpp"
#include "services/settings/settings_store.hpp"
#include "tv_design_tokens/brand.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "tv_design_tokens/tv_theme.hpp"
#include "widgets/flow_layout.hpp"
#include "widgets/tv_button.hpp"
#include "widgets/tv_text.hpp"
#include "widgets/window_size_class.hpp"
#include "widgets/word_coach/dual_word_waveform.hpp"
#include "widgets/word_coach/practice_recording_notices.hpp"
#include "widgets/word_coach/practice_take_views.hpp"
#include "widgets/word_coach/practice_word_result.hpp"
#include "widgets/word_coach/word_coach_ipa_pair.hpp"
#include "widgets/word_coach/word_score_caps.hpp"
#include "widgets/word_repair/word_repair_rules.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace tarvello::app {

namespace {

struct BandColors {
    QRgb strong;
    QRgb soft;
};

BandColors bandColors(PhonemeVisual visual) {
    const tokens::TvBrand& b = tokens::kTvBrand;
    switch (visual) {
        case PhonemeVisual::good:
            return {b.success, b.successSoft};
        case PhonemeVisual::near:
            return {b.warning, b.warningSoft};
        case PhonemeVisual::off:
            return {b.danger, b.dangerSoft};
        case PhonemeVisual::unscored:
            break;
    }
    return {b.neutral, b.neutralSoft};
}

QString wordLabel(const WordRepairSeed& seed) {
    const QString word = QString::fromStdString(stripPracticeWordPunctuation(seed.word));
    return word.isEmpty() ? QStringLiteral("…") : word;
}

FeedbackDisplayProfile profileFor(const WordRepairSeed& seed, const SettingsStore* settings) {
    return measuredFeedbackProfile(settings, seed.l2Code);
}

QString scoreText(std::optional<int> score) {
    return score ? QString::number(*score) : QStringLiteral("—");
}

// A chevron in a round 36 px button.
class ChevronButton final : public QAbstractButton {
  public:
    ChevronButton(bool left, QWidget* parent) : QAbstractButton(parent), left_(left) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }
    QSize sizeHint() const override { return {36, 36}; }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const tokens::TvTheme& theme = tokens::tvThemeOf(this);
        if (isEnabled() && (underMouse() || hasFocus())) {
            p.setPen(Qt::NoPen);
            p.setBrush(tokens::color(theme.scheme.surfaceContainerHigh));
            p.drawEllipse(rect().adjusted(1, 1, -1, -1));
        }
        QColor ink = tokens::color(theme.scheme.onSurface);
        if (!isEnabled()) ink.setAlphaF(0.3);
        QPen pen(ink, 2.2);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        p.setPen(pen);
        const QPointF c = QRectF(rect()).center();
        const double d = left_ ? 1 : -1;
        QPainterPath path;
        path.moveTo(c + QPointF(4 * d, -7));
        path.lineTo(c + QPointF(-3 * d, 0));
        path.lineTo(c + QPointF(4 * d, 7));
        p.drawPath(path);
    }
    void enterEvent(QEnterEvent* e) override {
        QAbstractButton::enterEvent(e);
        update();
    }
    void leaveEvent(QEvent* e) override {
        QAbstractButton::leaveEvent(e);
        update();
    }

  private:
    bool left_;
};

}  // namespace

WordCoachDataPtr repairTakeCoachData(const WordRepairSeed& seed, const WordAttemptAnalysis& analysis) {
    RepairTakeOptions options;
    if (analysis.expectedIpa) options.engineExpectedIpa = QString::fromStdString(*analysis.expectedIpa);
    options.stressMarker = analysis.stressMarker;
    options.recordingQuality = analysis.quality;
    return wordCoachDataForRepairTake(
        QString::fromStdString(analysis.heardIpa.value_or(std::string())), analysis.phonemes,
        QString::fromStdString(seed.expectedIpa), QString::fromStdString(seed.l1Code.value_or(std::string())),
        analysis.scoreable ? analysis.score : std::nullopt, QString::fromStdString(seed.l2Code),
        analysis.audioPath.empty() ? std::nullopt
                                   : std::optional<QString>(QString::fromStdString(analysis.audioPath)),
        wordLabel(seed), options);
}

// --- small views ----------------------------------------------------------------------------------

BestBadge::BestBadge(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("repair-best-badge"));
    text_ = AppLocalizations::of(parent ? parent : this).repairPanelBest();
    setAccessibleName(text_);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize BestBadge::sizeHint() const {
    QFont f(tokens::kFamilyInter);
    f.setPixelSize(12);
    f.setWeight(QFont::Black);
    return {QFontMetrics(f).horizontalAdvance(text_) + 16, 22};
}

void BestBadge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(tokens::color(tokens::kTvBrand.successSoft));
    p.drawRoundedRect(QRectF(rect()), 8, 8);
    QFont f(tokens::kFamilyInter);
    f.setPixelSize(12);
    f.setWeight(QFont::Black);
    p.setFont(f);
    p.setPen(tokens::color(tokens::kTvBrand.accentStrong));
    p.drawText(rect(), Qt::AlignCenter, text_);
}

ScoreDelta::ScoreDelta(Config config, QWidget* parent) : QWidget(parent), config_(std::move(config)) {
    setObjectName(QStringLiteral("repair-score-delta"));
    const AppLocalizations& t = AppLocalizations::of(parent ? parent : this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* was = new TvText({.text = earlierText(),
                            .style = tokens::TvTextStyle{tokens::kFamilyMono, 16, 600},
                            .color = onSurfaceVariant()},
                           this);
    was->setObjectName(QStringLiteral("repair-score-delta-was"));
    auto* arrow = new TvText({.text = QStringLiteral("→"),
                              .style = tokens::TvTextStyle{tokens::kFamilyInter, 16, 600},
                              .color = onSurfaceVariant()},
                             this);
    newColor_ = config_.newScore
                    ? bandColors(phonemeVisualForScore(config_.newScore, config_.profile.thresholds)).strong
                    : 0;
    auto* now = new TvText({.text = newText(),
                            .style = tokens::TvTextStyle{tokens::kFamilyMono, 18, 800},
                            .color = config_.newScore ? fixedColor(newColor_) : onSurface()},
                           this);
    now->setObjectName(QStringLiteral("repair-score-delta-now"));
    if (!config_.explanation.isEmpty()) now->setToolTip(config_.explanation);
    row->addStretch(1);
    row->addWidget(was);
    row->addWidget(arrow);
    row->addWidget(now);
    row->addStretch(1);
    setAccessibleName(
        t.repairScoreSemantics(earlierText(), config_.newScore ? newText() : QStringLiteral("not scored")));
}

QString ScoreDelta::earlierText() const {
    return scoreText(config_.originalScore);
}
QString ScoreDelta::newText() const {
    return scoreText(config_.newScore);
}

PhonemeDeltaChips::PhonemeDeltaChips(Config config, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("repair-phoneme-delta-chips"));
    auto* flow = new FlowLayout(this, 6, 6);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const auto& [phone, score] : config.scores) {
        const int value = phonemeDeltaValue(score, config.correctionOffset);
        const BandColors c = bandColors(phonemeVisualForScore(value, config.profile.thresholds));
        auto* chip =
            new QLabel(QStringLiteral("%1 · %2").arg(QString::fromStdString(phone)).arg(value), this);
        chip->setObjectName(QStringLiteral("repair-phoneme-delta-%1").arg(chips_.size()));
        QFont f(tokens::kFamilyMono);
        f.setPixelSize(12);
        f.setWeight(QFont::Black);
        chip->setFont(f);
        chip->setTextFormat(Qt::PlainText);
        chip->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border: 1px solid %1; "
                                           "border-radius: 10px; padding: 2px 8px; }")
                                .arg(QColor::fromRgba(c.strong).name(), QColor::fromRgba(c.soft).name()));
        flow->addWidget(chip);
        chips_.append(chip);
        values_.append(value);
    }
}

QStringList PhonemeDeltaChips::chipTexts() const {
    QStringList out;
    for (QLabel* l : chips_) out << l->text();
    return out;
}

AttemptArrows::AttemptArrows(Config config, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("repair-attempt-arrows"));
    const AppLocalizations& t = AppLocalizations::of(parent ? parent : this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    const auto make = [&](bool left, std::function<void()> action, const char* key, const QString& tip,
                          const QString& spoken) {
        auto* b = new ChevronButton(left, this);
        b->setObjectName(QString::fromLatin1(key));
        b->setToolTip(tip);
        b->setAccessibleName(config.semanticPrefix + spoken);
        b->setEnabled(static_cast<bool>(action));
        if (action) QObject::connect(b, &QAbstractButton::clicked, b, [action] { action(); });
        row->addWidget(b);
        return b;
    };
    previous_ = make(true, config.onPrevious, "repair-attempt-prev", t.repairPrevTake(),
                     t.repairPrevCorrectionTake());
    next_ =
        make(false, config.onNext, "repair-attempt-next", t.repairNextTake(), t.repairNextCorrectionTake());
}

ContinueBar::ContinueBar(Config config, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("repair-continue-bar"));
    const AppLocalizations& t = AppLocalizations::of(parent ? parent : this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* skip = new TvButton({.onPressed = config.onSkip ? config.onSkip : [] {},
                               .label = config.skipLabel,
                               .kind = TvButtonKind::ghost,
                               .size = TvButtonSize::md,
                               .prefixIcon = config.skipAsClose ? std::optional(TvIcon::close) : std::nullopt,
                               .key = QStringLiteral("repair-skip")},
                              this);
    skip->setToolTip(config.skipLabel);
    skip->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    row->addWidget(skip, 1, Qt::AlignLeft);
    auto* done = new TvButton({.onPressed = config.onDone ? config.onDone : [] {},
                               .label = t.repairPanelDoneLabel(),
                               .kind = TvButtonKind::primary,
                               .size = TvButtonSize::md,
                               .shrinkWrap = true,
                               .key = QStringLiteral("repair-done")},
                              this);
    row->addWidget(done, 0);
}

CorrectionWaveform::CorrectionWaveform(Config config, QWidget* parent) : QWidget(parent) {
    const QString path = QString::fromStdString(config.attempt.audioPath.value_or(std::string()));
    setObjectName(QStringLiteral("repair-correction-waveform-") + path);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    lane_ = new PracticeTakeWaveform({.audioPath = path,
                                      .label = wordLabel(config.seed),
                                      .scored = config.attempt.status != WordRepairStatus::unscored,
                                      .player = config.player,
                                      .presentation = viz::WaveformPresentation::detailed,
                                      .settings = config.settings,
                                      .laneLabel = AppLocalizations::of(this).repairPanelCorrectionLabel()},
                                     this);
    lane_->setObjectName(QStringLiteral("repair-correction-waveform"));
    column->addWidget(lane_);
}

CorrectionTargetHeader::CorrectionTargetHeader(WordCoachDataPtr data, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("repair-correction-target-header"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (!data) return;
    if (data->stressMarker) {
        column->addWidget(new WordCoachHeaderWord(data, 0.42, this), 0, Qt::AlignHCenter);
        column->addSpacing(4);
    }
    column->addWidget(new WordCoachIpaPair({.data = data, .showTransliteration = false, .scale = 0.72}, this),
                      0, Qt::AlignHCenter);
}

// --- the aligned correction -----------------------------------------------------------------------

AlignedCorrection::AlignedCorrection(Config config, QWidget* parent)
    : QWidget(parent), config_(std::move(config)), column_(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("repair-correction-aligned"));
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    if (config_.settings)
        padding_ = config_.settings->wordCoachShowPadding.listen([this](const bool&) { rebuild(); });
    rebuild();
}

AlignedCorrection::~AlignedCorrection() = default;

void AlignedCorrection::rebuild() {
    while (QLayoutItem* item = column_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    const WordAttemptAnalysis& a = config_.analysis;
    const WordCoachDataPtr data = repairTakeCoachData(config_.seed, a);
    if (a.quality != RecordingQuality::ok) {
        if (a.quality == RecordingQuality::silent)
            column_->addWidget(new NoSoundNotice({config_.settings, {}}, this));
        else
            column_->addWidget(new RecordingIssueChip(a.quality, this), 0, Qt::AlignHCenter);
        column_->addSpacing(8);
    }
    if (!data) {
        // The take alone, as a record made from the analysis.
        WordRepairAttempt temp;
        temp.l2Code = config_.seed.l2Code;
        temp.expectedIpa = config_.seed.expectedIpa;
        temp.token = stripPracticeWordPunctuation(config_.seed.word);
        temp.entryPoint = config_.seed.entryPoint;
        temp.status = a.scoreable ? WordRepairStatus::failed : WordRepairStatus::unscored;
        if (!a.audioPath.empty()) temp.audioPath = a.audioPath;
        temp.createdAt = QDateTime::currentDateTime();
        column_->addWidget(new CorrectionWaveform(
            {temp, config_.seed, config_.correctionPlayer.get(), config_.settings}, this));
        return;
    }
    const FeedbackDisplayProfile profile = profileFor(config_.seed, config_.settings);
    const WordCoachDataPtr scored = data->withScoreThresholds(
        profile.thresholds, profile.scoringNearEquivalence(), profile.contrastsLength);
    column_->addWidget(new CorrectionTargetHeader(data, this));
    column_->addSpacing(8);
    DualWordWaveformConfig c;
    c.data = scored;
    c.userPlayer = config_.correctionPlayer;
    c.targetPlayer = config_.referencePlayer;
    c.comparisonLabels = true;
    c.showPadding = !config_.settings || config_.settings->wordCoachShowPadding.value();
    c.showTarget = false;
    c.profile = profile;
    c.synthesizer = config_.synthesizer;
    c.targetRenderTimeout = std::chrono::seconds(20);
    c.settings = config_.settings;
    c.clock = config_.clock;
    auto* lane = new DualWordWaveform(std::move(c), this);
    lane->setObjectName(QStringLiteral("repair-correction-dual-waveform"));
    column_->addWidget(lane);
    if (scored->scoreBreakdown && !scored->scoreBreakdown->activeCaps().empty()) {
        column_->addSpacing(8);
        column_->addWidget(new WordScoreCapsRow({.breakdown = scored->scoreBreakdown}, this), 0,
                           Qt::AlignHCenter);
    }
}

// --- the correction row ---------------------------------------------------------------------------

ComparisonRows::ComparisonRows(Config config, QWidget* parent) : QWidget(parent), config_(std::move(config)) {
    setObjectName(QStringLiteral("repair-comparison"));
    const AppLocalizations& t = AppLocalizations::of(parent ? parent : this);
    const tokens::TvTheme& theme = tokens::tvThemeOf(parent ? parent : this);
    goodColor_ = tokens::kTvBrand.success;
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    row_ = new QWidget(this);
    row_->setObjectName(QStringLiteral("repair-row-correction"));
    row_->installEventFilter(this);
    rowColumn_ = new QVBoxLayout(row_);
    rowColumn_->setSpacing(0);
    outer->addWidget(row_);

    const WordRepairAttempt& at = config_.attempt;
    const FeedbackDisplayProfile profile = profileFor(config_.seed, config_.settings);
    const bool unscored = at.status == WordRepairStatus::unscored;
    const WordCoachDataPtr data =
        config_.analysis ? repairTakeCoachData(config_.seed, *config_.analysis) : nullptr;
    const bool recognizedUnscored = unscored && config_.analysis && config_.analysis->recognized();
    const bool unheard = unscored && !recognizedUnscored;
    const QString audio = QString::fromStdString(at.audioPath.value_or(std::string()));
    const bool hasAudio = !audio.isEmpty();

    // The take's lane: under the target when it was heard, else alone.
    QWidget* visual = nullptr;
    if (hasAudio) {
        const bool aligned = config_.analysis && config_.analysis->recognized() && config_.correctionPlayer &&
                             config_.referencePlayer;
        if (aligned) {
            auto* box = new QWidget(row_);
            box->setObjectName(QStringLiteral("repair-correction-aligned-") + audio);
            auto* bc = new QVBoxLayout(box);
            bc->setContentsMargins(0, 0, 0, 0);
            bc->addWidget(new AlignedCorrection(
                {config_.seed, *config_.analysis, config_.correctionPlayer, config_.referencePlayer,
                 config_.synthesizer, config_.settings, config_.clock},
                box));
            visual = box;
        } else {
            visual = new CorrectionWaveform(
                {at, config_.seed, config_.correctionPlayer.get(), config_.settings}, row_);
        }
    }

    const RepairVerdictLook look = repairVerdictFor(at.status, at.score, recognizedUnscored, profile);
    QString verdict;
    switch (look.verdict) {
        case RepairVerdict::passed:
            verdict = t.practiceResultGreat();
            break;
        case RepairVerdict::keepPracticing:
            verdict = t.practiceResultKeep();
            break;
        case RepairVerdict::recognizedUnscored:
            verdict = t.practiceResultRecognizedUnscored();
            break;
        case RepairVerdict::unheard:
            verdict = t.practiceResultUnheard();
            break;
    }
    QRgb verdictColor = theme.scheme.onSurfaceVariant;
    if (look.tone == RepairVerdictTone::good) verdictColor = tokens::kTvBrand.success;
    if (look.tone == RepairVerdictTone::near) verdictColor = tokens::kTvBrand.warning;
    if (look.tone == RepairVerdictTone::off) verdictColor = tokens::kTvBrand.danger;

    // Header: "Correction" with the badge, "Take n of m", the arrows at the right end.
    auto* head = new QHBoxLayout;
    head->setSpacing(8);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    auto* title = new TvText({.text = t.repairPanelCorrectionLabel(),
                              .style = tokens::TvTextStyle{tokens::kFamilyInter, 16, 700},
                              .elide = true},
                             row_);
    title->setObjectName(QStringLiteral("repair-correction-title"));
    titleRow->addWidget(title);
    if (isBest()) titleRow->addWidget(new BestBadge(row_));
    titleRow->addStretch(1);
    titles->addLayout(titleRow);
    auto* takeOf = new TvText({.text = t.repairPanelTakeOfN(at.attemptNumber, config_.attemptCount),
                               .style = tokens::TvTextStyle{tokens::kFamilyInter, 13, 500},
                               .color = onSurfaceVariant()},
                              row_);
    takeOf->setObjectName(QStringLiteral("repair-take-of-n"));
    titles->addWidget(takeOf);
    head->addLayout(titles, 1);
    head->addWidget(new AttemptArrows({QString(), config_.onPrevious, config_.onNext}, row_), 0,
                    Qt::AlignTop);
    rowColumn_->addLayout(head);

    if (data) {
        rowColumn_->addSpacing(12);
        PracticeWordResult::Config c;
        c.word = QString::fromStdString(config_.seed.word);
        c.expectedIpa = data->expectedIpa;
        c.heardIpa = data->heardIpa;
        c.languageCode = QString::fromStdString(config_.seed.l2Code);
        c.nativeLanguage = QString::fromStdString(config_.seed.l1Code.value_or(std::string()));
        c.recordingQuality = data->recordingQuality;
        c.showStress = true;
        c.wordKey = QStringLiteral("word-coach-practice-target");
        c.profile = profile;
        if (config_.canPlayTarget) {
            c.onPlayExample = config_.onPlayTarget;
            c.onPlaySlow = config_.onPlayTargetSlowly;
        }
        c.exampleKey = QStringLiteral("repair-result-play-example");
        c.slowKey = QStringLiteral("practice-play-slow");
        c.onOpenVoiceSettings = config_.onOpenVoiceSettings;
        if (at.score) c.score = static_cast<int>(*at.score);
        if (data->scoreBreakdown) {
            c.scoreTooltip = QString::fromStdString(data->scoreBreakdown->conciseExplanation());
            c.scoreBreakdown = data->scoreBreakdown;
        }
        c.verdict = verdict;
        c.verdictColor = verdictColor;
        c.phonemes = data->phonemes;
        c.phonemesKey = QStringLiteral("repair-retry-phonemes");
        c.onPlayPhoneme = config_.onPlayPhoneme;
        c.canPlayPhoneme = config_.canPlayPhoneme;
        c.footer = visual;
        if (hasAudio) c.onPlayYours = config_.onPlayCorrection;
        c.playYoursInControls = true;
        c.yoursKey = QStringLiteral("repair-play-yours");
        c.originalPhonemes = config_.originalPhonemes;
        c.originalScore = config_.originalScore;
        c.voice = config_.voice;
        c.showVoiceChip = true;
        c.exampleSemanticKey = wordRepairExampleSemanticKey(config_.seed);
        c.examplePreparing = config_.examplePreparing;
        c.targetPlaying = config_.targetPlaying;
        c.settings = config_.settings;
        c.clock = config_.clock;
        card_ = new PracticeWordResult(std::move(c), row_);
        card_->setObjectName(QStringLiteral("repair-practice-word-result"));
        rowColumn_->addWidget(card_);
    } else if (visual) {
        rowColumn_->addSpacing(12);
        rowColumn_->addWidget(visual);
    }

    rowColumn_->addSpacing(12);
    if (!data && unheard) {
        auto* m = new TvText({.text = t.repairPanelCouldntHear(),
                              .style = tokens::TvTextStyle{tokens::kFamilyInter, 14, 500},
                              .color = onSurfaceVariant(),
                              .wrap = true,
                              .alignment = Qt::AlignHCenter | Qt::AlignVCenter},
                             row_);
        m->setObjectName(QStringLiteral("repair-unscored"));
        rowColumn_->addWidget(m);
    } else if (!data && recognizedUnscored) {
        auto* m = new TvText({.text = t.repairPanelRecognizedUnscored(),
                              .style = tokens::TvTextStyle{tokens::kFamilyInter, 14, 500},
                              .color = onSurfaceVariant(),
                              .wrap = true,
                              .alignment = Qt::AlignHCenter | Qt::AlignVCenter},
                             row_);
        m->setObjectName(QStringLiteral("repair-recognized-unscored"));
        rowColumn_->addWidget(m);
    } else {
        QString explanation;
        if (data && data->scoreBreakdown)
            explanation = QString::fromStdString(data->scoreBreakdown->conciseExplanation());
        rowColumn_->addWidget(new ScoreDelta(
            {config_.originalScore, at.score ? std::optional<int>(static_cast<int>(*at.score)) : std::nullopt,
             profile, explanation},
            row_));
        if ((config_.originalPhonemes.isEmpty() || !data) && !at.targetPhonemeScores.empty()) {
            rowColumn_->addSpacing(8);
            PhonemeDeltaChips::Config chips;
            chips.scores.assign(at.targetPhonemeScores.begin(), at.targetPhonemeScores.end());
            chips.profile = profile;
            rowColumn_->addWidget(new PhonemeDeltaChips(std::move(chips), row_));
        }
    }
    watcher_ = new WindowWidthWatcher(this, [this] { applyFrame(); });
    applyFrame();
}

ComparisonRows::~ComparisonRows() = default;

bool ComparisonRows::isBest() const {
    return config_.best && config_.best->attemptNumber == config_.attempt.attemptNumber;
}

void ComparisonRows::applyFrame() {
    const bool wide = windowSizeClassOf(this) == WindowSizeClass::expanded;
    const int pad = wide ? 12 : 8;
    rowColumn_->setContentsMargins(pad, pad, pad, pad);
    const tokens::TvTheme& theme = tokens::tvThemeOf(this);
    border_ = wide ? (isBest() ? 2 : 1) : 0;
    borderColor_ = isBest() ? goodColor_ : theme.scheme.outlineVariant;
    row_->update();
}

bool ComparisonRows::eventFilter(QObject* watched, QEvent* event) {
    if (watched == row_ && event->type() == QEvent::Paint && border_ > 0) {
        QPainter p(row_);
        p.setRenderHint(QPainter::Antialiasing);
        const double half = border_ / 2.0;
        p.setPen(QPen(tokens::color(borderColor_), border_));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(row_->rect()).adjusted(half, half, -half, -half), 12, 12);
    }
    if (watched == row_ && event->type() == QEvent::Show) watcher_->attach();
    return QWidget::eventFilter(watched, event);
}

}  // namespace tarvello::app
