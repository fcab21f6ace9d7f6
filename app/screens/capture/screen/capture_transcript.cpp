#include "screens/capture/screen/capture_transcript.hpp"

#include "data/prosody/scripts/script_words.hpp"
#include "engine/capture/take_analysis_fields.hpp"
#include "l10n/localization.hpp"
#include "screens/capture/screen/capture_rail_logic.hpp"
#include "services/settings/settings_store.hpp"
#include "tv_design_tokens/brand.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "widgets/review/transcript_block.hpp"
#include "widgets/take_history/stored_take_parser.hpp"

#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace tarvello::app {

LiaisonNotes liaisonNotesOf(const AppLocalizations* l10n) {
    if (!l10n) return {};
    return {l10n->liaisonMadeNoteFunction(), l10n->liaisonMissedNoteFunction(),
            l10n->liaisonWrongNoteFunction()};
}

TranscriptWordData plainTranscriptWord(const QString& text, int index, bool reached) {
    TranscriptWordData d;
    d.text = text;
    d.index = index;
    d.stable = reached;
    return d;
}

QList<TranscriptWordData> captureTranscriptWordData(const QStringList& words, int stableWordCount,
                                                    const QList<TranscriptWordData>& scored) {
    QList<TranscriptWordData> out;
    out.reserve(words.size());
    for (int i = 0; i < words.size(); ++i) {
        const bool reached = i < stableWordCount;
        if (i < scored.size() && normalizeScriptWord(scored[i].text) == normalizeScriptWord(words[i])) {
            TranscriptWordData d = scored[i];
            d.stable = reached;
            out << d;
        } else {
            out << plainTranscriptWord(words[i], i, reached);
        }
    }
    return out;
}

CaptureTranscript::CaptureTranscript(Config config, QWidget* parent)
    : QWidget(parent),
      // The catalogue is looked up when a result is read: the transcript may be placed in its
      // scope only after it is made.
      builder_([this](const nlohmann::ordered_json& payload, std::optional<int> durationMs,
                      const QString& language, FeedbackTolerance tolerance) {
          return detailTranscriptFromPayload(nlohmann::json(payload), &AppLocalizations::of(this), durationMs,
                                             language, tolerance);
      }) {
    setObjectName(QStringLiteral("capture-transcript"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    block_ = new TranscriptBlock({}, this);
    block_->setObjectName(QStringLiteral("capture-transcript-block"));
    layout->addWidget(block_, 0, Qt::AlignLeft | Qt::AlignTop);
    config_ = std::move(config);
    if (!config_.words.isEmpty() || config_.settings) setConfig(config_);
}

CaptureTranscript::~CaptureTranscript() = default;

void CaptureTranscript::setConfig(Config config) {
    if (config.settings != listened_) {
        fullErrorsSub_ = {};
        listened_ = config.settings;
        if (listened_) fullErrorsSub_ = listened_->liveFullErrors.listen([this](const bool&) { rebuild(); });
    }
    config_ = std::move(config);
    rebuild();
}

void CaptureTranscript::rebuild() {
    QList<TranscriptWordData> scored;
    if (config_.result) {
        if (!lastResult_ || !(*lastResult_ == *config_.result)) {
            lastResult_ = config_.result;
            fields_ = std::make_shared<const TakeAnalysisFields>(takeAnalysisFieldsOf(*config_.result));
        }
        const DetailTranscript transcript = builder_.liveReviewTranscript(
            fields_, config_.targetLanguage, config_.tolerance, config_.cursor, config_.expectedText);
        TranscriptWordDataOptions options;
        options.showHeard = config_.showHeard;
        options.targetLanguageCode = config_.targetLanguage;
        options.liaisonNotes = liaisonNotesOf(&AppLocalizations::of(this));
        options.liaisonEvaluations =
            transcriptLiaisonEvaluations(transcript, config_.showHeard, config_.targetLanguage);
        scored = detailTranscriptWordData(transcript, options);
    }
    data_ = captureTranscriptWordData(config_.words, config_.stableWordCount, scored);

    TranscriptBlockConfig block;
    block.words = data_;
    block.cursor = config_.live;
    block.emptyView = config_.placeholder;
    block.phonetics = config_.showIpa;
    block.stress = config_.showAccents;
    block.wordScores = config_.showWordScores;
    block.phoneticType = config_.phoneticType;
    block.nativeLanguage = config_.learnerLanguage;
    block.targetLanguage = config_.targetLanguage;
    block.onWordTap = config_.onWordTap;
    block.maxWidth = 720;
    block.textStyle = config_.wordStyle;
    block.intonationMode = IntonationDisplayMode::off;
    block.tones = true;
    block.toneMode = ToneOverlayMode::compare;
    block.ribbon = true;
    block.arrows = true;
    block.legend = false;
    block.phoneticLineCount = !config_.settings || config_.settings->liveFullErrors.value() ? 2 : 1;
    block_->setConfig(std::move(block));
}

// ---- grammar nudge ----------------------------------------------------------------------

namespace {

constexpr QRgb kNudgeEyebrow = 0xFF6B4400;
constexpr int kRise = 12;

}  // namespace

InlineGrammarNudge::InlineGrammarNudge(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("capture-grammar-nudge"));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(14, 10, 14, 12);
    column_->setSpacing(4);
    auto* eyebrow = new QLabel(AppLocalizations::of(parent ? parent : this).captureGrammarEyebrow(), this);
    QFont f = tokens::tvTheme().text.labelSmall.font();
    f.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    f.setWeight(QFont::Bold);
    eyebrow->setFont(f);
    QPalette pal = eyebrow->palette();
    pal.setColor(QPalette::WindowText, QColor::fromRgba(kNudgeEyebrow));
    eyebrow->setPalette(pal);
    column_->addWidget(eyebrow);
    hide();
}

QStringList InlineGrammarNudge::lines() const {
    QStringList out;
    for (const GrammarError& e : shownGrammarErrors(errors_)) out << grammarNudgeHead(e) + e.explanation;
    return out;
}

void InlineGrammarNudge::setErrors(const QList<GrammarError>& errors) {
    const QList<GrammarError> shown = shownGrammarErrors(errors);
    if (shown == shownGrammarErrors(errors_) && isVisibleTo(parentWidget()) == !shown.isEmpty()) {
        errors_ = errors;
        return;
    }
    const bool entering = shownGrammarErrors(errors_).isEmpty() && !shown.isEmpty();
    errors_ = errors;
    qDeleteAll(labels_);
    labels_.clear();
    if (shown.isEmpty()) {
        hide();
        return;
    }
    const QFont font = tokens::tvTheme().text.bodyMedium.font();
    for (const GrammarError& e : shown) {
        auto* line = new QLabel(this);
        line->setObjectName(QStringLiteral("capture-grammar-line"));
        line->setTextFormat(Qt::RichText);
        line->setWordWrap(true);
        line->setFont(font);
        line->setText(QStringLiteral("<b>%1</b>%2")
                          .arg(grammarNudgeHead(e).toHtmlEscaped(), e.explanation.toHtmlEscaped()));
        QPalette pal = line->palette();
        pal.setColor(QPalette::WindowText, QColor::fromRgba(tokens::kTvBrand.ink));
        line->setPalette(pal);
        column_->addWidget(line);
        labels_ << line;
    }
    show();
    if (!entering) return;
    // Fades in while rising from 12 below its place.
    auto* effect = new QGraphicsOpacityEffect(this);
    effect->setOpacity(0);
    setGraphicsEffect(effect);
    if (enter_) enter_->stop();
    enter_ = new QVariantAnimation(this);
    enter_->setStartValue(0.0);
    enter_->setEndValue(1.0);
    enter_->setDuration(240);
    enter_->setEasingCurve(QEasingCurve::OutCubic);
    connect(enter_, &QVariantAnimation::valueChanged, this, [this, effect](const QVariant& v) {
        const double t = v.toDouble();
        effect->setOpacity(t);
        rise_ = kRise * (1 - t);
        // The card and its lines move together; its height stays.
        const int r = int(std::lround(rise_));
        column_->setContentsMargins(14, 10 + r, 14, 12 - r);
        update();
    });
    connect(enter_, &QVariantAnimation::finished, this, [this] {
        setGraphicsEffect(nullptr);
        column_->setContentsMargins(14, 10, 14, 12);
        rise_ = 0;
        enter_ = nullptr;
        update();
    });
    enter_->start(QAbstractAnimation::DeleteWhenStopped);
}

void InlineGrammarNudge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const tokens::TvBrand brand = tokens::TvBrand::of(this);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5 + rise_, -0.5, -0.5), 12, 12);
    p.fillPath(card, QColor::fromRgba(brand.warningSoft));
    p.setPen(QPen(QColor::fromRgba(brand.warning), 1));
    p.drawPath(card);
}

}  // namespace tarvello::app
