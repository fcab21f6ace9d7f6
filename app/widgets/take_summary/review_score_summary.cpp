#include "widgets/take_summary/review_score_summary.hpp"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>
#include <QToolTip>
#include <QVBoxLayout>

#include <cmath>
#include <functional>

#include "data/prosody/bundle/prosody_asset_loader.hpp"
#include "l10n/localization.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "util/capture_log/capture_log.hpp"
#include "widgets/flow_layout.hpp"
#include "widgets/review/feedback_display_policy.hpp"
#include "widgets/take_summary/summary_support.hpp"
#include "widgets/tv_button.hpp"
#include "widgets/tv_dialog.hpp"

namespace tarvello::app {

using namespace take_summary;

namespace {

std::optional<double> number(const nlohmann::ordered_json& evidence, const char* key) {
    if (!evidence.is_object()) return std::nullopt;
    const auto it = evidence.find(key);
    if (it == evidence.end() || !it->is_number()) return std::nullopt;
    return it->get<double>();
}

QString statusMeaning(const AppLocalizations& t, ReviewMetricStatus status) {
    switch (status) {
        case ReviewMetricStatus::scored:
            return t.reviewMeaningIncluded();
        case ReviewMetricStatus::informational:
            return t.reviewMeaningFeedbackOnly();
        case ReviewMetricStatus::unavailable:
            return t.reviewMeaningUnavailable();
        case ReviewMetricStatus::disabled:
            break;
    }
    return t.reviewMeaningNotEnabled();
}

Q_LOGGING_CATEGORY(reviewTimeline, "tarvello.review", QtWarningMsg)

// A named span on the developer timeline: its duration and argument, logged at its end.
class TimelineSpan {
  public:
    TimelineSpan(const char* name, qsizetype wordCount) : name_(name), wordCount_(wordCount) {
        timer_.start();
    }
    ~TimelineSpan() {
        qCDebug(reviewTimeline) << name_ << "word_count" << wordCount_ << "us"
                                << timer_.nsecsElapsed() / 1000;
    }

  private:
    const char* name_;
    qsizetype wordCount_;
    QElapsedTimer timer_;
};

QString dash(std::optional<int> v) {
    return v ? QString::number(*v) : QStringLiteral("—");
}

}  // namespace

QString reviewMetricLabel(const AppLocalizations& t, ReviewMetricId metric) {
    switch (metric) {
        case ReviewMetricId::pronunciation:
            return t.historyDetailPron();
        case ReviewMetricId::readingAccuracy:
            return t.reviewReadingAccuracy();
        case ReviewMetricId::sentenceMelody:
            return t.sentenceProsodyTitle();
        case ReviewMetricId::commaPauses:
            return t.reviewMetricCommaPauses();
        case ReviewMetricId::lexicalStress:
            return t.reviewMetricStress();
        case ReviewMetricId::fluency:
            break;
    }
    return t.historyFluency();
}

std::optional<int> visibleMetricScore(const ReviewMetricTrace& trace) {
    const bool shown =
        trace.status == ReviewMetricStatus::scored || trace.status == ReviewMetricStatus::informational;
    if (!shown || !trace.score0to100) return std::nullopt;
    return static_cast<int>(std::lround(*trace.score0to100));
}

QString humanMetricReason(const AppLocalizations& t, const ReviewMetricTrace& trace) {
    const std::string& code = trace.reason;
    if (code == "insufficient_comparable_sentence_coverage") {
        const auto s = number(trace.evidence, "sentences");
        const auto c = number(trace.evidence, "comparable_sentences");
        const auto r = number(trace.evidence, "required_coverage");
        if (s && c && r) {
            double needed = std::ceil(*r * *s);
            if (const auto floor = number(trace.evidence, "comparable_sentences_floor");
                floor && *floor < needed)
                needed = *floor;
            return t.reviewReasonSentenceCoverage(std::llround(*c), std::llround(*s), std::llround(needed));
        }
        return t.reviewReasonFewSentences();
    }
    using Text = QString (AppLocalizations::*)() const;
    static const std::pair<const char*, Text> kTexts[] = {
        {"no_scoreable_word_pronunciation", &AppLocalizations::reviewReasonNoScoreableWord},
        {"insufficient_word_score_coverage", &AppLocalizations::reviewReasonWordCoverage},
        {"canonical_phoneme_weighted_word_median", &AppLocalizations::reviewReasonWordMedian},
        {"free_speech_has_no_authored_word_target", &AppLocalizations::reviewReasonFreeSpeechNoTarget},
        {"script_alignment_omissions_and_insertions", &AppLocalizations::reviewReasonScriptAlignment},
        {"no_sentence_prosody_analysis", &AppLocalizations::reviewReasonNoProsody},
        {"no_comparison_gated_sentence", &AppLocalizations::reviewReasonNoMelodyRule},
        {"language_gated_sentence_event_comparison", &AppLocalizations::reviewReasonMelodyGated},
        {"no_comma_boundary", &AppLocalizations::reviewReasonNoCommaBoundary},
        {"comma_timing_unavailable", &AppLocalizations::reviewReasonCommaTimingUnavailable},
        {"insufficient_comma_timing_coverage", &AppLocalizations::reviewReasonCommaTimingCoverage},
        {"comma_pause_observation_not_universal_correctness", &AppLocalizations::reviewReasonCommaGuidance},
        {"no_independent_stress_comparison", &AppLocalizations::reviewReasonNoStressComparison},
        {"insufficient_stress_target_coverage", &AppLocalizations::reviewReasonStressCoverage},
        {"stress_matches_already_capped_in_word_pronunciation",
         &AppLocalizations::reviewReasonStressInPronunciation},
        {"hesitation_evidence_unavailable", &AppLocalizations::reviewReasonHesitationUnavailable},
        {"continuous_in_phoneme_delivery", &AppLocalizations::reviewReasonContinuity},
        {"disabled_by_language_policy", &AppLocalizations::reviewReasonDisabledByPolicy},
    };
    for (const auto& [key, text] : kTexts)
        if (code == key) return (t.*text)();
    return QString::fromStdString(code).replace(QLatin1Char('_'), QLatin1Char(' '));
}

QString reviewMetricTooltip(const AppLocalizations& t, const ReviewMetricTrace& trace) {
    const QString l = reviewMetricLabel(t, trace.metric);
    QStringList parts;
    if (trace.metric == ReviewMetricId::sentenceMelody) {
        parts << t.reviewTooltipMelody(l);
        const auto s = number(trace.evidence, "sentences");
        const auto c = number(trace.evidence, "comparable_sentences");
        if (s && *s > 0 && c) parts << t.reviewTooltipSentencesChecked(std::llround(*c), std::llround(*s));
    } else if (trace.metric == ReviewMetricId::fluency) {
        parts << t.reviewTooltipFluency(l);
    } else {
        parts << t.reviewTooltipLead(l);
    }
    parts << humanMetricReason(t, trace) << statusMeaning(t, trace.status) << t.reviewTooltipTapForTrace();
    return parts.join(QLatin1Char(' '));
}

QString reviewMetricStatusLine(const AppLocalizations& t, ReviewMetricStatus status) {
    switch (status) {
        case ReviewMetricStatus::scored:
            return t.reviewStatusIncluded();
        case ReviewMetricStatus::informational:
            return t.reviewStatusFeedbackOnly();
        case ReviewMetricStatus::unavailable:
            return t.reviewStatusNotScored();
        case ReviewMetricStatus::disabled:
            break;
    }
    return t.reviewStatusNotEnabled();
}

QByteArray reviewScoreJsonBytes(const ReviewScoreResult& result) {
    return QByteArray::fromStdString(result.toJson().dump(2) + "\n");
}

QString reviewScoreFileName(const QString& language) {
    QString safe;
    for (QChar c : language) {
        const bool keep = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
                          c == u'_' || c == u'-';
        safe += keep ? c : QChar(u'-');
    }
    return QStringLiteral("tarvello-") + safe + QStringLiteral("-score.json");
}

ReviewScoreDownloadHooks defaultReviewScoreDownloadHooks() {
    ReviewScoreDownloadHooks h;
    h.askPath = [](QWidget* parent, const QString& suggested) {
        return QFileDialog::getSaveFileName(parent, textsOf(parent)->reviewSaveScoreTrace(), suggested,
                                            QStringLiteral("JSON (*.json)"));
    };
    h.notify = [](QWidget* parent, const QString& message) {
        if (!parent) return;
        QToolTip::showText(parent->mapToGlobal(QPoint(0, parent->height())), message, parent, {}, 4000);
    };
    return h;
}

void downloadReviewScore(QWidget* context, const ReviewScoreResult& result,
                         const ReviewScoreDownloadHooks& hooks) {
    QPointer<QWidget> alive(context);
    const auto notify = [&](const QString& message) {
        if (alive && hooks.notify) hooks.notify(alive, message);
    };
    try {
        const QByteArray bytes = reviewScoreJsonBytes(result);
        const QString path =
            hooks.askPath ? hooks.askPath(context, reviewScoreFileName(result.language)) : QString();
        if (path.isEmpty()) return;
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw std::runtime_error(file.errorString().toStdString());
        if (file.write(bytes) != bytes.size() || !file.flush()) {
            const QString error = file.errorString();
            file.close();
            file.remove();  // no half-written trace left behind
            throw std::runtime_error(error.toStdString());
        }
        file.close();
        notify(textsOf(alive)->reviewScoreJsonSaved(path));
    } catch (const std::exception& e) {
        CaptureLog::instance().log(QStringLiteral("review.score_json.failed"),
                                   {{QStringLiteral("err"), QString::fromUtf8(e.what())}});
        notify(textsOf(alive)->reviewScoreJsonFailed());
    }
}

namespace {

// The metric's glyph, drawn small in the chip's ink.
void paintMetricIcon(QPainter& p, ReviewMetricId metric, const QRectF& r, const QColor& ink) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(ink, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const double x = r.left(), y = r.top(), w = r.width(), h = r.height();
    switch (metric) {
        case ReviewMetricId::pronunciation:  // a head with sound waves
            p.drawEllipse(QRectF(x + 0.1 * w, y + 0.15 * h, 0.45 * w, 0.5 * h));
            p.drawArc(QRectF(x + 0.55 * w, y + 0.25 * h, 0.25 * w, 0.4 * h), -60 * 16, 120 * 16);
            p.drawArc(QRectF(x + 0.6 * w, y + 0.1 * h, 0.38 * w, 0.7 * h), -60 * 16, 120 * 16);
            break;
        case ReviewMetricId::readingAccuracy:  // a checked list
            for (int i = 0; i < 3; ++i)
                p.drawLine(QPointF(x + 0.45 * w, y + (0.25 + 0.25 * i) * h),
                           QPointF(x + 0.95 * w, y + (0.25 + 0.25 * i) * h));
            p.drawPolyline(QPolygonF({QPointF(x + 0.05 * w, y + 0.5 * h), QPointF(x + 0.17 * w, y + 0.65 * h),
                                      QPointF(x + 0.35 * w, y + 0.3 * h)}));
            break;
        case ReviewMetricId::sentenceMelody:  // a multi-line chart
            p.drawPolyline(QPolygonF({QPointF(x, y + 0.8 * h), QPointF(x + 0.35 * w, y + 0.4 * h),
                                      QPointF(x + 0.6 * w, y + 0.6 * h), QPointF(x + w, y + 0.15 * h)}));
            p.drawPolyline(QPolygonF({QPointF(x, y + h), QPointF(x + 0.4 * w, y + 0.75 * h),
                                      QPointF(x + 0.7 * w, y + 0.85 * h), QPointF(x + w, y + 0.55 * h)}));
            break;
        case ReviewMetricId::commaPauses:  // a horizontal ellipsis
            p.setBrush(ink);
            for (int i = 0; i < 3; ++i)
                p.drawEllipse(QPointF(x + (0.2 + 0.3 * i) * w, y + 0.5 * h), 1.2, 1.2);
            break;
        case ReviewMetricId::lexicalStress:  // an align-top mark
            p.drawLine(QPointF(x, y + 0.1 * h), QPointF(x + w, y + 0.1 * h));
            p.drawLine(QPointF(x + 0.3 * w, y + 0.25 * h), QPointF(x + 0.3 * w, y + 0.95 * h));
            p.drawLine(QPointF(x + 0.7 * w, y + 0.25 * h), QPointF(x + 0.7 * w, y + 0.6 * h));
            break;
        case ReviewMetricId::fluency:  // a speedometer
            p.drawArc(QRectF(x + 0.05 * w, y + 0.15 * h, 0.9 * w, 0.9 * h), 0, 180 * 16);
            p.drawLine(QPointF(x + 0.5 * w, y + 0.6 * h), QPointF(x + 0.78 * w, y + 0.3 * h));
            break;
    }
    p.restore();
}

class SummaryScoreChip final : public QWidget {
  public:
    SummaryScoreChip(const ReviewMetricTrace& trace, const PronunciationScoreThresholds& thresholds,
                     std::function<void()> onTap, QWidget* parent)
        : QWidget(parent),
          metric_(trace.metric),
          score_(visibleMetricScore(trace)),
          onTap_(std::move(onTap)) {
        setObjectName(QStringLiteral("review-score-chip-") +
                      QString::fromStdString(reviewMetricKey(trace.metric)));
        kind_ = score_ ? FeedbackKindThreshold::forScore(score_, thresholds) : FeedbackKind::muted;
        const QString tip = reviewMetricTooltip(*textsOf(parent), trace);
        setToolTip(tip);
        setToolTipDuration(-1);
        setAccessibleName(tip);
        setCursor(Qt::PointingHandCursor);
        setFixedSize(sizeHint());
    }
    QSize sizeHint() const override {
        const QFontMetrics fm(font_());
        return {10 + 15 + 5 + fm.horizontalAdvance(text_()) + 10, 28};
    }
    FeedbackKind kind() const { return kind_; }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const QColor ink = QColor::fromRgba(FeedbackPalette::ink(kind_));
        p.setPen(QPen(QColor(ink.red(), ink.green(), ink.blue(), 90), 1));
        p.setBrush(QColor::fromRgba(FeedbackPalette::fill(kind_)));
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
        paintMetricIcon(p, metric_, QRectF(10, (height() - 15) / 2.0, 15, 15), ink);
        p.setPen(ink);
        p.setFont(font_());
        p.drawText(QRectF(30, 0, width() - 38, height()), Qt::AlignVCenter | Qt::AlignLeft, text_());
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (rect().contains(e->position().toPoint()) && onTap_) onTap_();
    }

  private:
    QString text_() const { return dash(score_); }
    static QFont font_() {
        return tokens::TvTextStyle{}.withFamily(tokens::kFamilyMono).withSize(13).withWeight(700).font();
    }
    ReviewMetricId metric_;
    std::optional<int> score_;
    FeedbackKind kind_ = FeedbackKind::muted;
    std::function<void()> onTap_;
};

class ScoreBadge final : public QWidget {
  public:
    ScoreBadge(std::optional<int> score, FeedbackKind kind, QWidget* parent = nullptr)
        : QWidget(parent), text_(dash(score)), kind_(kind) {
        setMinimumWidth(44);
        setFixedHeight(32);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(FeedbackPalette::fill(kind_)));
        p.drawRoundedRect(rect(), 8, 8);
        p.setPen(QColor::fromRgba(FeedbackPalette::ink(kind_)));
        p.setFont(tokens::TvTextStyle{}.withSize(15).withWeight(800).font());
        p.drawText(rect(), Qt::AlignCenter, text_);
    }

  private:
    QString text_;
    FeedbackKind kind_;
};

}  // namespace

QWidget* buildReviewScoreTrace(const ReviewScoreResult& result, const ReviewScoreDownloadHooks& hooks,
                               QWidget* parent) {
    auto* root = new QWidget(parent);
    root->setObjectName(QStringLiteral("review-score-trace"));
    const auto t = textsOf(parent);
    auto* col = new QVBoxLayout(root);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);
    col->addWidget(
        label(t->historyDetailOverall() + QStringLiteral(" · ") + dash(result.overallScore0to100), 22, 800));
    col->addWidget(label(t->reviewTraceOverallNote(), 14, 400, onSurfaceVariant(), true));
    col->addWidget(label(t->reviewTracePillars(dash(result.pillar(ReviewScorePillar::meaning)),
                                               dash(result.pillar(ReviewScorePillar::native)),
                                               dash(result.pillar(ReviewScorePillar::clarity))),
                         14, 700));
    col->addWidget(
        label(t->reviewTraceWeight(std::llround(result.scoredWeight), std::llround(result.configuredWeight)),
              13, 400, onSurfaceVariant(), true));
    const auto strict =
        FeedbackDisplayPolicy::forLanguage(result.language.toStdString(), FeedbackTolerance::strict)
            .thresholds;
    for (const ReviewMetricTrace& trace : result.metrics) {
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("review-score-metric-") +
                           QString::fromStdString(reviewMetricKey(trace.metric)));
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(12);
        const auto visible = visibleMetricScore(trace);
        h->addWidget(new ScoreBadge(visible, visible ? FeedbackKindThreshold::forScore(visible, strict)
                                                     : FeedbackKind::muted),
                     0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(label(reviewMetricLabel(*t, trace.metric), 14, 700));
        texts->addWidget(label(reviewMetricStatusLine(*t, trace.status), 12, 600, onSurfaceVariant()));
        texts->addWidget(label(humanMetricReason(*t, trace), 13, 400, onSurfaceVariant(), true));
        h->addLayout(texts, 1);
        col->addWidget(row);
    }
    // "Advanced": collapsed until opened.
    auto* advanced = new QCheckBox(t->reviewTraceAdvanced(QString::fromStdString(result.policyId)));
    advanced->setObjectName(QStringLiteral("review-score-advanced"));
    auto* json = new QPlainTextEdit(QString::fromUtf8(reviewScoreJsonBytes(result)));
    json->setObjectName(QStringLiteral("review-score-json"));
    json->setReadOnly(true);
    json->setFont(tokens::TvTextStyle{}.withFamily(tokens::kFamilyMono).withSize(11).font());
    json->setMinimumHeight(220);
    json->setVisible(false);
    QObject::connect(advanced, &QCheckBox::toggled, json, &QWidget::setVisible);
    col->addWidget(advanced);
    col->addWidget(json);
    auto* download =
        new TvButton({.onPressed = [root, result, hooks] { downloadReviewScore(root, result, hooks); },
                      .label = t->reviewDownloadScoreJson(),
                      .kind = TvButtonKind::outline,
                      .size = TvButtonSize::sm,
                      .shrinkWrap = true,
                      .key = QStringLiteral("review-score-download-json")});
    col->addWidget(download, 0, Qt::AlignLeft);
    return root;
}

void showReviewScoreTrace(QWidget* context, const ReviewScoreResult& result,
                          const ReviewScoreDownloadHooks& hooks) {
    if (!context) return;
    auto* card = new TvDialog({.width = 760, .maxHeight = 640, .scrollable = true});
    auto* body = new QWidget;
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(buildReviewScoreTrace(result, hooks, context));
    auto* host = new TvDialogHost(context->window(), card);
    auto* close = new TvButton({.onPressed = [host] { host->reject(); },
                                .label = textsOf(context)->commonClose(),
                                .kind = TvButtonKind::ghost,
                                .size = TvButtonSize::sm,
                                .shrinkWrap = true,
                                .key = QStringLiteral("review-score-close")});
    col->addWidget(close, 0, Qt::AlignRight);
    card->setChild(body);
    host->setAttribute(Qt::WA_DeleteOnClose);
    host->open();
}

ReviewScoreBreakdown::ReviewScoreBreakdown(Config config, QWidget* parent)
    : QWidget(parent), config_(std::move(config)) {
    setObjectName(QStringLiteral("review-score-breakdown"));
    auto* flow = new FlowLayout(this, 0, 8, 8);
    for (const ReviewMetricTrace& trace : config_.result.metrics) {
        flow->addWidget(new SummaryScoreChip(
            trace, config_.thresholds,
            [this] {
                if (config_.onOpenTrace)
                    config_.onOpenTrace(config_.result);
                else
                    showReviewScoreTrace(this, config_.result);
            },
            this));
    }
}

std::size_t hashReviewScoreInputs(const ReviewScoreInputs& in) {
    std::size_t h = 0;
    const auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    const auto mixOpts = [&](const OptionalIndexes& v) {
        mix(v.size());
        for (const auto& o : v) mix(o ? std::hash<int>{}(*o) + 1 : 0);
    };
    mix(qHash(in.language));
    mix(in.fallbackScore ? std::hash<int>{}(*in.fallbackScore) + 1 : 0);
    if (const auto& t = in.transcript) {
        mix(qHash(t->words));
        mixOpts(t->wordScores);
        mix(t->phonemeAlignments.size());
        mixOpts(t->scriptToRecognized.value_or(OptionalIndexes{}));
        mix(t->scriptToRecognized.has_value());
        mixOpts(t->recognizedToScript.value_or(OptionalIndexes{}));
        mix(t->recognizedToScript.has_value());
        mix(t->hesitationRatio ? std::hash<double>{}(*t->hesitationRatio) + 1 : 0);
        mix(qHash(t->expectedIpas));
        mix(qHash(t->heardIpas));
        mix(t->wordKinds.size());
        for (const auto& k : t->wordKinds) mix(k ? static_cast<std::size_t>(*k) + 1 : 0);
        mix(t->heard ? qHash(t->heard->words) + 1 : 0);
        if (t->engineDebug) mix(std::hash<std::string>{}(t->engineDebug->dump()));
    }
    mix(in.prosody.has_value());
    if (in.prosody) mix(in.prosody->sentences.size());
    return h;
}

std::shared_ptr<const ReviewScorePolicyCatalog> bundledReviewScorePolicy() {
    auto c = loadReviewScorePolicyCatalog(prosodyAssetLoader());
    if (!c) return nullptr;
    return std::make_shared<const ReviewScorePolicyCatalog>(std::move(*c));
}

ReviewScoreBuilder::ReviewScoreBuilder(ReviewScoreInputs inputs, Build build, QWidget* parent, Loader loader)
    : QWidget(parent), inputs_(std::move(inputs)), build_(std::move(build)), loader_(std::move(loader)) {
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    rebuild();
}

void ReviewScoreBuilder::setInputs(ReviewScoreInputs inputs) {
    inputs_ = std::move(inputs);
    rebuild();
}

void ReviewScoreBuilder::rebuild() {
    if (!loaded_) {
        loaded_ = true;
        try {
            catalog_ = loader_ ? loader_() : nullptr;
        } catch (...) {
            catalog_ = nullptr;  // an unreadable policy leaves the score absent
        }
    }
    if (!catalog_ || !inputs_.transcript) {
        result_.reset();
    } else if (inputs_.derived) {
        result_ = *inputs_.derived;
        lastHash_.reset();
    } else {
        const std::size_t hash = hashReviewScoreInputs(inputs_);
        if (lastCatalog_ != catalog_.get() || lastHash_ != hash) {
            TimelineSpan span("tarvello.review.derive_score", inputs_.transcript->words.size());
            result_ = deriveReviewScore(inputs_.fallbackScore, catalog_->policyFor(inputs_.language),
                                        inputs_.prosody, *inputs_.transcript);
            ++derivations_;
            lastCatalog_ = catalog_.get();
            lastHash_ = hash;
        }
    }
    if (content_) content_->deleteLater();
    content_ = build_ ? build_(this, result_) : nullptr;
    if (content_) layout()->addWidget(content_);
}

}  // namespace tarvello::app
