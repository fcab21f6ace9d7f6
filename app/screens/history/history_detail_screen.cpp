#include "screens/history/history_detail_screen.hpp"
#include "tv_design_tokens/tv_text.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QThreadPool>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <future>
#include <string_view>

#include "data/language_registry.hpp"
#include "data/prosody/melody/prosody_profiles.hpp"
#include "data/prosody/melody/semitone_contour.hpp"
#include "data/prosody/pace/live_pace.hpp"
#include "data/prosody/stress/stress_display.hpp"
#include "engine/capture/capture_refiner.hpp"
#include "engine/dao/error_library.hpp"
#include "engine/library_events/library_events.hpp"
#include "engine/review/transcript_word_data.hpp"
#include "l10n/local_dates.hpp"
#include "l10n/localization.hpp"
#include "screens/history/history_detail_waveforms.hpp"
#include "screens/home/nav_items.hpp"
#include "services/settings/settings_store.hpp"
#include "state/engine_state.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "tv_design_tokens/tv_icons.hpp"
#include "util/core/sentence_case.hpp"
#include "util/core/then_on.hpp"
#include "util/core/typed_children.hpp"
#include "util/ipa/language_code.hpp"
#include "widgets/flow_layout.hpp"
#include "widgets/review/feedback_display_policy.hpp"
#include "widgets/review/intonation_panels.hpp"
#include "widgets/review/intonation_review.hpp"
#include "widgets/review/sentence_prosody_builder.hpp"
#include "widgets/review/transcript_block.hpp"
#include "widgets/settings/segmented.hpp"
#include "widgets/take_history/engine_debug_card.hpp"
#include "widgets/take_history/stored_take_parser.hpp"
#include "widgets/take_review/native_example_panel.hpp"
#include "widgets/take_review/waveform_compare.hpp"
#include "widgets/take_review/waveform_host.hpp"
#include "widgets/take_summary/analyzing_progress_card.hpp"
#include "widgets/take_summary/capture_detail_rail.hpp"
#include "widgets/take_summary/feedback_tolerance_controls.hpp"
#include "widgets/take_summary/pace_bar.hpp"
#include "widgets/take_summary/preference_views.hpp"
#include "widgets/take_summary/review_score_summary.hpp"
#include "widgets/take_summary/take_view_menu.hpp"

namespace tarvello::app {
namespace {

constexpr int kRailWidth = 320;
constexpr int kNarrowBody = 1100;
// From this body height the focus layout moves its waveforms into a dock.
constexpr int kDockFromHeight = 360;
constexpr int kLaneHeight = 72;
constexpr double kSpeechPad = 0.05;

std::optional<nlohmann::json> decoded(const std::string& text) {
    try {
        return nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

QString optionalText(const std::optional<std::string>& v) {
    return v ? QString::fromStdString(*v) : QString();
}

// The score band's colour; none without a score.
std::optional<QRgb> bandColour(std::optional<int> score, const PronunciationScoreThresholds& thresholds) {
    if (!score) return std::nullopt;
    const tokens::TvBrand& brand = tokens::kTvBrand;
    switch (FeedbackKindThreshold::forScore(score, thresholds)) {
        case FeedbackKind::ok:
            return brand.success;
        case FeedbackKind::near:
            return brand.warning;
        case FeedbackKind::off:
            return brand.danger;
        default:
            return brand.neutral;
    }
}

// The take's length for its waveform: the stored seconds, else one second.
viz::Micros captureDuration(const Capture& capture) {
    if (capture.durationS > 0) return viz::Micros(std::llround(capture.durationS * 1000) * 1000);
    return viz::Micros(1'000'000);
}

std::vector<std::optional<double>> semitonePitch(const std::vector<double>& f0) {
    const SemitoneContour contour = semitoneContour(QList<double>(f0.begin(), f0.end()));
    return {contour.begin(), contour.end()};
}

QLabel* caption(const QString& text, QWidget* parent, const char* name = nullptr) {
    auto* label = new QLabel(upperCaseKeepingIpa(text, AppLocalizations::of(parent).localeName()), parent);
    if (name) label->setObjectName(name);
    QFont f = label->font();
    f.setPointSizeF(f.pointSizeF() * 0.85);
    f.setBold(true);
    f.setLetterSpacing(QFont::PercentageSpacing, 108);
    label->setFont(f);
    // The theme's secondary ink, light or dark.
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

// A card drawn in the theme it is painted in, so a change of theme repaints it; a score band's
// colour, where given, tints it.
class ReviewCard final : public QWidget {
  public:
    explicit ReviewCard(QWidget* parent, std::optional<QRgb> tint = std::nullopt)
        : QWidget(parent), tint_(tint) {
        setObjectName("tv-card");
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        const tokens::TvTheme& theme = tokens::tvThemeOf(this);
        QRgb fill = theme.card.color;
        if (tint_) fill = tokens::lerpRgb(fill, *tint_, theme.isDark() ? 0.24 : 0.16);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor::fromRgba(theme.card.border), 1));
        p.setBrush(QColor::fromRgba(fill));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }

  private:
    std::optional<QRgb> tint_;
};

QWidget* card(QWidget* parent, std::optional<QRgb> tint = std::nullopt) {
    return new ReviewCard(parent, tint);
}

// Where the rail comes: its surface, nothing on it yet.
class RailPlaceholder final : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), QColor::fromRgba(tokens::schemeOf(this).surface));
    }
};

}  // namespace

QString historyDetailEyebrow(const AppLocalizations& l10n, const Capture& capture, bool refined) {
    const QString date = l10n::localDateTime(l10n.localeName(), capture.startedAt);
    QString text = capture.captureMode == CaptureMode::freeSpeech ? l10n.historyDetailEyebrowFreeSpeech(date)
                                                                  : l10n.historyDetailEyebrow(date);
    if (refined) text += QStringLiteral(" · ") + l10n.historyDetailRefinedBadge();
    return text;
}

namespace {

// The readers of a decoded stored analysis; the screen decodes its take's text once for all of them.
std::optional<QString> expectedTextOfStored(const nlohmann::json& value) {
    if (!value.is_object()) return std::nullopt;
    auto it = value.find("original_expected_text");
    if (it == value.end()) it = value.find("expected_text");
    if (it == value.end() || !it->is_string()) return std::nullopt;
    const QString text = QString::fromStdString(it->get<std::string>()).trimmed();
    if (text.isEmpty()) return std::nullopt;
    return text;
}

bool refinedInStored(const nlohmann::json& value) {
    if (!value.is_object()) return false;
    const auto it = value.find("refined");
    return it != value.end() && it->is_boolean() && it->get<bool>();
}

std::optional<Script> retryScriptWith(const Capture& capture, const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    const QString id =
        capture.id ? QString::number(*capture.id) : QString::number(capture.startedAt.toMSecsSinceEpoch());
    return Script(QStringLiteral("retry-capture-") + id, *text, QString::fromStdString(capture.title));
}

}  // namespace

std::optional<QString> storedExpectedText(const std::string& transcriptJson) {
    const auto value = decoded(transcriptJson);
    return value ? expectedTextOfStored(*value) : std::nullopt;
}

QString prettyStoredAnalysis(const std::string& transcriptJson) {
    const auto value = decoded(transcriptJson);
    if (!value) return QString::fromStdString(transcriptJson);
    return QString::fromStdString(value->dump(2));
}

std::function<std::optional<NativeExampleServices>()> exampleServicesOn(channels::BinaryMessenger& messenger,
                                                                        SettingsStore* settings) {
    return [&messenger, settings]() -> std::optional<NativeExampleServices> {
        NativeExampleServices services;
        services.store = settings;
        services.synthesizer = NativeSynthesizer::native(messenger, CaptureLog::instance());
        return services;
    };
}

std::optional<Script> retryScriptFor(const Capture& capture) {
    return retryScriptWith(capture, storedExpectedText(capture.transcriptJson));
}

bool storedAnalysisRefined(const std::string& transcriptJson) {
    const auto value = decoded(transcriptJson);
    return value && refinedInStored(*value);
}

std::optional<int> takeWordsPerMinute(int wordCount, double durationS) {
    if (!(durationS > 0)) return std::nullopt;
    const int wpm = static_cast<int>(std::lround(wordCount / durationS * 60.0));
    if (wpm < 1) return std::nullopt;
    return wpm;
}

namespace {

// The bundled sentence-melody catalogue, read once by the reader; none when it cannot be read.
const std::optional<SentenceProsodyProfileCatalog>& sentenceProsodyCatalog() {
    static const std::optional<SentenceProsodyProfileCatalog> catalog = [] {
        try {
            return loadSentenceProsodyProfileCatalog(bundledAssetLoader());
        } catch (...) {
            return std::optional<SentenceProsodyProfileCatalog>();
        }
    }();
    return catalog;
}

// Read once per process, off the UI thread by the first long take: every score strip shares it.
std::shared_ptr<const ReviewScorePolicyCatalog> reviewScorePolicy() {
    static const std::shared_ptr<const ReviewScorePolicyCatalog> policy = [] {
        try {
            return bundledReviewScorePolicy();
        } catch (...) {
            return std::shared_ptr<const ReviewScorePolicyCatalog>();  // the score stays absent
        }
    }();
    return policy;
}

}  // namespace

namespace {

bool isJsonSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::size_t skipJsonSpace(std::string_view text, std::size_t at) {
    while (at < text.size() && isJsonSpace(text[at])) ++at;
    return at;
}

// Just past the value that starts at `at`, looking only at brackets and quotes (the value is
// parsed, and so checked, later); `npos` when it does not end.
std::size_t jsonValueEnd(std::string_view text, std::size_t at) {
    int depth = 0;
    for (std::size_t i = at; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            for (++i; i < text.size() && text[i] != '"'; ++i)
                if (text[i] == '\\') ++i;
            if (i >= text.size()) return std::string_view::npos;
            if (depth == 0) return i + 1;
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            if (depth == 0) return i;  // a scalar ended where its container closes
            if (--depth == 0) return i + 1;
        } else if (depth == 0 && (c == ',' || isJsonSpace(c))) {
            return i;
        }
    }
    return depth == 0 && at < text.size() ? text.size() : std::string_view::npos;
}

// One part of a stored analysis parsed on its own: a member's whole value, or a run of the
// elements of a long array member (in brackets of its own).
struct JsonPiece {
    std::string text;
    std::string_view view;
    nlohmann::json value;
};

// An object cut at its members: each member is cut in turn (a large object) or made of pieces.
struct JsonLayout {
    std::vector<std::string_view> keys;
    std::vector<std::unique_ptr<JsonLayout>> nested;
    std::vector<std::vector<std::size_t>> pieces;
};

constexpr std::size_t kJsonPieceBytes = 96 * 1024;
constexpr int kJsonReaders = 4;
constexpr int kJsonCutDepth = 2;

bool cutJsonArray(std::string_view value, std::vector<std::size_t>& mine, std::vector<JsonPiece>& pieces) {
    // In runs of elements, each run cut after an element.
    std::size_t element = skipJsonSpace(value, 1), run = element;
    while (true) {
        const std::size_t past = jsonValueEnd(value, element);
        if (past == std::string_view::npos || past == element) return false;
        const std::size_t after = skipJsonSpace(value, past);
        if (after >= value.size() || (value[after] != ',' && value[after] != ']')) return false;
        const bool last = value[after] == ']';
        if (last && after != value.size() - 1) return false;
        if (last || past - run >= kJsonPieceBytes) {
            std::string part;
            part.reserve(past - run + 2);
            part.append(1, '[').append(value.substr(run, past - run)).append(1, ']');
            mine.push_back(pieces.size());
            pieces.push_back({std::move(part), {}, {}});
            run = skipJsonSpace(value, after + 1);
        }
        if (last) return true;
        element = skipJsonSpace(value, after + 1);
    }
}

// `object` from its brace to its closing brace; false when it is not laid out as an object
// (the whole parse then says what the text is).
bool cutJsonObject(std::string_view object, JsonLayout& layout, std::vector<JsonPiece>& pieces, int depth) {
    std::size_t at = skipJsonSpace(object, 1);
    if (at < object.size() && object[at] == '}') return at == object.size() - 1;
    while (true) {
        if (at >= object.size() || object[at] != '"') return false;
        const std::size_t keyEnd = jsonValueEnd(object, at);
        if (keyEnd == std::string_view::npos) return false;
        layout.keys.push_back(object.substr(at, keyEnd - at));
        layout.nested.emplace_back();
        layout.pieces.emplace_back();
        at = skipJsonSpace(object, keyEnd);
        if (at >= object.size() || object[at] != ':') return false;
        const std::size_t start = skipJsonSpace(object, at + 1);
        const std::size_t end = start < object.size() ? jsonValueEnd(object, start) : std::string_view::npos;
        if (end == std::string_view::npos || end == start) return false;
        const std::string_view value = object.substr(start, end - start);
        const bool large = value.size() >= 2 * kJsonPieceBytes;
        if (large && value.front() == '{' && depth < kJsonCutDepth) {
            layout.nested.back() = std::make_unique<JsonLayout>();
            if (!cutJsonObject(value, *layout.nested.back(), pieces, depth + 1)) return false;
        } else if (large && value.front() == '[' && value[skipJsonSpace(value, 1)] != ']') {
            if (!cutJsonArray(value, layout.pieces.back(), pieces)) return false;
        } else {
            layout.pieces.back().push_back(pieces.size());
            pieces.push_back({{}, value, {}});
        }
        at = skipJsonSpace(object, end);
        if (at < object.size() && object[at] == ',') {
            at = skipJsonSpace(object, at + 1);
            continue;
        }
        return at == object.size() - 1 && object[at] == '}';
    }
}

// The object from its parsed pieces; none when a piece or a key did not parse.
std::optional<nlohmann::json> joinJsonObject(const JsonLayout& layout, std::vector<JsonPiece>& pieces) {
    nlohmann::json out = nlohmann::json::object();
    for (std::size_t i = 0; i < layout.keys.size(); ++i) {
        nlohmann::json value;
        if (const auto& nested = layout.nested[i]) {
            auto joined = joinJsonObject(*nested, pieces);
            if (!joined) return std::nullopt;
            value = std::move(*joined);
        } else {
            const auto& mine = layout.pieces[i];
            for (std::size_t k = 0; k < mine.size(); ++k) {
                nlohmann::json& part = pieces[mine[k]].value;
                if (part.is_discarded()) return std::nullopt;
                if (k == 0) {
                    value = std::move(part);
                } else {
                    for (auto& e : part) value.push_back(std::move(e));
                }
            }
        }
        const nlohmann::json key =
            nlohmann::json::parse(layout.keys[i].begin(), layout.keys[i].end(), nullptr, false);
        if (!key.is_string()) return std::nullopt;
        // A repeated key keeps its last value, as the whole parse does.
        out[key.get<std::string>()] = std::move(value);
    }
    return out;
}

}  // namespace

nlohmann::json parseStoredAnalysis(const std::string& text) {
    const auto whole = [&] { return nlohmann::json::parse(text, nullptr, false); };
    const std::size_t first = skipJsonSpace(text, 0);
    if (first >= text.size() || text[first] != '{') return whole();
    const std::string_view view(text);
    const std::size_t close = jsonValueEnd(view, first);
    if (close == std::string_view::npos || skipJsonSpace(view, close) != text.size()) return whole();
    JsonLayout layout;
    std::vector<JsonPiece> pieces;
    if (!cutJsonObject(view.substr(first, close - first), layout, pieces, 0)) return whole();
    for (auto& p : pieces)
        if (!p.text.empty()) p.view = p.text;
    // Pieces go to whichever reader is free; a long take has a few large members.
    std::atomic<std::size_t> next{0};
    const auto read = [&] {
        for (std::size_t i = next++; i < pieces.size(); i = next++)
            pieces[i].value =
                nlohmann::json::parse(pieces[i].view.begin(), pieces[i].view.end(), nullptr, false);
    };
    std::size_t large = 0;
    for (const auto& p : pieces) large += p.view.size() >= kJsonPieceBytes / 2;
    std::vector<std::future<void>> helpers;
    for (std::size_t i = 1; i < std::min<std::size_t>(large, kJsonReaders); ++i)
        helpers.push_back(std::async(std::launch::async, read));
    read();
    for (auto& h : helpers) h.get();
    auto joined = joinJsonObject(layout, pieces);
    return joined ? std::move(*joined) : whole();
}

std::shared_ptr<const StoredTakeReading> readStoredTake(const std::string& transcriptJson,
                                                        std::optional<int> durationMs,
                                                        const QString& language, FeedbackTolerance tolerance,
                                                        const AppLocalizations* texts,
                                                        const std::optional<StoredTakeReviewInputs>& review) {
    auto out = std::make_shared<StoredTakeReading>();
    auto stored = std::make_shared<const nlohmann::json>(parseStoredAnalysis(transcriptJson));
    // The markers are read beside the transcript.
    auto markersRead = std::async(std::launch::async, [&out, &stored, &language, &review, tolerance] {
        out->markers = accentMarkersOfAnalysis(*stored);
        out->expectedText = expectedTextOfStored(*stored);
        out->refined = refinedInStored(*stored);
        const auto caughtIn = [&](const std::string& tag) {
            return caughtErrorsOf(out->markers, tag, tolerance);
        };
        const std::string tag = language.toStdString();
        out->caught = caughtIn(tag);
        if (review && review->railLanguage)
            out->railCaught = *review->railLanguage == tag ? out->caught : caughtIn(*review->railLanguage);
    });
    // The sentence melody and the review score, side by side, as the builders would derive them; either
    // one that fails is left to its builder. They read the take but for its segments, so they run while
    // the segments are made.
    std::optional<std::optional<SentenceProsodyAnalysis>> prosody;
    std::shared_ptr<const std::optional<ReviewScoreResult>> score;
    QStringList scoredWords;
    bool heardSeen = false;
    const auto policy = reviewScorePolicy();
    const auto reviewOf = [&](const DetailTranscript& s) {
        prosody.reset();
        std::future<std::optional<std::optional<SentenceProsodyAnalysis>>> melody;
        if (s.heard)
            melody = std::async(std::launch::async, [&s, &language, &review] {
                std::optional<std::optional<SentenceProsodyAnalysis>> result;
                try {
                    const auto& catalog = sentenceProsodyCatalog();
                    if (!catalog) {
                        result.emplace();  // as the builder shows a take whose catalogue is unreadable
                        return result;
                    }
                    result.emplace(analyzeSentenceProsody(
                        s.phonemeAlignments, *catalog, QList<double>(s.f0Contour.begin(), s.f0Contour.end()),
                        s.f0HopMs, language, review->family,
                        QList<double>(s.rmsContour.begin(), s.rmsContour.end()), s.rmsHopMs, s.words));
                } catch (...) {
                    result.reset();
                }
                return result;
            });
        if (melody.valid()) prosody = melody.get();
        // The sentence melody counts in the review score as the strip derives it.
        try {
            score = std::make_shared<const std::optional<ReviewScoreResult>>(
                policy ? std::optional(deriveReviewScore(
                             detailTranscriptPronunciationScore(s, review->storedScore),
                             policy->policyFor(language),
                             prosody ? *prosody : std::optional<SentenceProsodyAnalysis>(), s))
                       : std::nullopt);
        } catch (...) {
            score.reset();
        }
        scoredWords = s.words;
        heardSeen = s.heard.has_value();
    };
    // Text that is not JSON as it stands takes the text path, which reads it as the stored text's
    // UTF-16 form.
    const bool payload = !stored->is_discarded();
    out->summary = std::make_shared<const DetailTranscript>(
        payload ? detailTranscriptFromPayload(*stored, texts, durationMs, language, tolerance,
                                              review ? std::function<void(const DetailTranscript&)>(reviewOf)
                                                     : std::function<void(const DetailTranscript&)>())
                : parseDetailTranscript(QString::fromStdString(transcriptJson), language, texts, durationMs,
                                        tolerance));
    if (review) {
        // A take that did not read after all (its segments failed) is worked out as it is returned.
        if (!payload || !score || out->summary->words != scoredWords ||
            out->summary->heard.has_value() != heardSeen)
            reviewOf(*out->summary);
        out->prosody = std::move(prosody);
        out->score = std::move(score);
        out->review = review;
    }
    markersRead.get();
    // Freeing a long take's parsed analysis takes milliseconds: a pool thread does it after the answer.
    QThreadPool::globalInstance()->start([stored = std::move(stored)] {});
    return out;
}

HistoryDetailScreen::HistoryDetailScreen(Capture capture, HistoryDetailEnv env, QWidget* parent)
    : QWidget(parent), opening_(capture), capture_(std::move(capture)), env_(std::move(env)) {
    setObjectName("history-detail-screen");
    // A long take's reading starts first: the player and the header are made while it runs.
    ensureReading();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 16, 24, 16);
    column->setSpacing(12);
    // The body follows whatever space the shell gives; the focus layout scrolls instead.
    column->setSizeConstraint(QLayout::SetNoConstraint);

    auto* header = header_ = new QWidget(this);
    // Its width picks the full or the compact action list.
    header->installEventFilter(this);
    auto* top = new QHBoxLayout(header);
    top->setContentsMargins(0, 0, 0, 0);
    headerRow_ = top;
    auto* back = new QToolButton(header);
    back->setObjectName("history-detail-back");
    back->setText(QStringLiteral("←"));
    connect(back, &QToolButton::clicked, this, [this] {
        if (env_.onBack) env_.onBack();
    });
    top->addWidget(back);
    auto* titles = new QVBoxLayout;
    titles_ = titles;
    eyebrow_ = caption({}, header, "history-detail-eyebrow");
    // A narrow window wraps the date rather than running it under the actions.
    eyebrow_->setWordWrap(true);
    QSizePolicy keep = eyebrow_->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    eyebrow_->setSizePolicy(keep);
    title_ = new QLabel(QString::fromStdString(capture_.title), header);
    title_->setObjectName("history-detail-title");
    title_->setWordWrap(true);
    QFont tf = title_->font();
    tf.setPointSizeF(tf.pointSizeF() * 1.6);
    tf.setBold(true);
    title_->setFont(tf);
    titles->addWidget(eyebrow_);
    titles->addWidget(title_);
    top->addLayout(titles, 1);
    column->addWidget(header);

    // While the take is re-analysed its scores are a live preview.
    auto* ribbon = new QLabel(this);
    ribbon->setObjectName("history-detail-preview-ribbon");
    ribbon->setWordWrap(true);
    ribbon->setMargin(8);
    ribbon->setAutoFillBackground(true);
    ribbon->setBackgroundRole(QPalette::ToolTipBase);
    ribbon->setForegroundRole(QPalette::ToolTipText);
    ribbon_ = ribbon;
    ribbon_->hide();
    column->addWidget(ribbon_);

    status_ = new QLabel(this);
    status_->setObjectName("history-detail-status");
    status_->setWordWrap(true);  // a reason is read whole on a phone too
    status_->hide();
    column->addWidget(status_);

    body_ = new QWidget(this);
    body_->setObjectName("history-detail-body");
    new QVBoxLayout(body_);
    body_->layout()->setContentsMargins(0, 0, 0, 0);
    body_->installEventFilter(this);
    column->addWidget(body_, 1);

    // The stored display values are shared with the other review views: follow their changes.
    if (auto* s = env_.settings) {
        const auto again = [this](const auto&) { QTimer::singleShot(0, this, [this] { rebuild(); }); };
        subscriptions_.push_back(s->debriefRailCollapsed.listen(again));
        subscriptions_.push_back(s->feedbackTolerance.listen(again));
        subscriptions_.push_back(s->showWordScores.listen(again));
        subscriptions_.push_back(s->waveformComparisonLabels.listen(again));
        subscriptions_.push_back(s->transcriptSoundsOn.listen(again));
        subscriptions_.push_back(s->stressAccentsEnabled.listen(again));
        subscriptions_.push_back(s->debriefWaveformCollapsed.listen(again));
        subscriptions_.push_back(s->waveformPitchEnabled.listen(again));
        subscriptions_.push_back(s->waveformDetailedView.listen(again));
        subscriptions_.push_back(s->intonationDisplayMode.listen(again));
        subscriptions_.push_back(s->debugEngineMetrics.listen(again));
    }
    // The players follow the take the screen was opened with; a reload does not remake them.
    if (opening_.audioPath) {
        player_ = env_.makePlayer ? env_.makePlayer() : std::make_unique<TapedeckHistoryPlayer>();
        wavePlayer_ = std::make_unique<HistoryToWaveformPlayer>(
            *player_, QString::fromStdString(*opening_.audioPath), captureDuration(opening_));
    }
    LibraryEvents& events = LibraryEvents::instance();
    subscriptions_.push_back(events.libraryRevision.listen([this](std::int64_t) { reloadCapture(); }));
    subscriptions_.push_back(
        events.refiningCaptures.listen([this](const auto&) { ribbon_->setVisible(showsPreviewRibbon()); }));
    retranslate();
    rebuild();
}

HistoryDetailScreen::~HistoryDetailScreen() {
    // The waveform views hold the player adapter: they go first, then the adapter, then the player.
    subscriptions_.clear();
    delete content_;
    content_ = nullptr;
    if (wavePlayer_) wavePlayer_->dispose();
    wavePlayer_.reset();
    if (player_) player_->dispose();
}

const AppLocalizations& HistoryDetailScreen::texts() const {
    return env_.texts ? *env_.texts : AppLocalizations::of(this);
}

std::shared_ptr<const AppLocalizations> HistoryDetailScreen::sharedTexts() const {
    // A catalogue handed in is its owner's to keep alive.
    if (env_.texts) return std::shared_ptr<const AppLocalizations>(std::shared_ptr<void>(), env_.texts);
    return sharedAppLocalizationsOf(this);
}

void HistoryDetailScreen::retranslate() {
    const AppLocalizations& t = texts();
    static_cast<QLabel*>(ribbon_)->setText(
        QStringLiteral("<b>%1</b>  %2")
            .arg(upperCaseKeepingIpa(t.reviewRefiningLabel(), t.localeName()).toHtmlEscaped(),
                 t.reviewRefiningTooltip().toHtmlEscaped()));
}

void HistoryDetailScreen::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The screen's own scope (the one it was put in, or a new language): built again on the next
    // turn, as the event is still on its way to the widgets a rebuild would remove.
    if (event->type() != QEvent::LanguageChange || env_.texts || retranslateQueued_) return;
    retranslateQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        retranslateQueued_ = false;
        retranslate();
        rebuild();
    });
}

void HistoryDetailScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!content_) rebuild();
    if (autoRefineChecked_) return;
    autoRefineChecked_ = true;
    // After the first frame, so the take shows before the engine is asked.
    QTimer::singleShot(0, this, [this] { maybeAutoRefine(); });
}

void HistoryDetailScreen::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    if (painted_) return;
    painted_ = true;
    scheduleLaterParts();
}

QWidget* HistoryDetailScreen::afterFirstFrame(std::function<QWidget*()> make, QWidget* parent) {
    auto* holder = new QWidget(parent);
    auto* l = new QVBoxLayout(holder);
    l->setContentsMargins(0, 0, 0, 0);
    // Hidden, so its layout leaves no gap until there is something in it.
    holder->hide();
    later_.emplace_back(holder, std::move(make));
    if (painted_) scheduleLaterParts();
    return holder;
}

void HistoryDetailScreen::scheduleLaterParts() {
    if (laterScheduled_ || later_.empty()) return;
    laterScheduled_ = true;
    QTimer::singleShot(0, this, [this] { buildLaterParts(); });
}

void HistoryDetailScreen::buildLaterParts() {
    laterScheduled_ = false;
    auto parts = std::move(later_);
    later_.clear();
    for (auto& [holder, make] : parts) {
        if (!holder) continue;  // rebuilt since
        if (QWidget* part = make()) {
            holder->layout()->addWidget(part);
            holder->show();
        }
    }
}

void HistoryDetailScreen::maybeAutoRefine() {
    if (!env_.autoRefine || !capture_.id || !capture_.audioPath) return;
    // Whether it is refined is known once the stored analysis is read.
    autoRefineWaiting_ = !readKey_.has_value() || pendingKey_.has_value();
    if (autoRefineWaiting_ || reading_->refined) return;
    LibraryEvents& events = LibraryEvents::instance();
    if (events.refiningCaptures.value().contains(*capture_.id)) return;
    if (events.refineWasAttemptedThisSession(*capture_.id)) return;
    const int denoise = env_.settings ? std::clamp(env_.settings->denoiseLevel.value(), 0, 2) : 0;
    // The refiner reports progress through the refining set and stores through the library
    // revision; its outcome here is not needed, and a failure leaves the take as it is.
    env_.autoRefine(capture_, denoise).onFailed([] { return std::optional<Capture>(); });
}

bool HistoryDetailScreen::showsPreviewRibbon() const {
    // The shown reading's refined flag: none is known before the take is first read.
    return capture_.id && LibraryEvents::instance().refiningCaptures.value().contains(*capture_.id) &&
           readKey_ && !summary_->refined;
}

void HistoryDetailScreen::reloadCapture() {
    if (!opening_.id || !env_.openLibrary) return;
    QPointer<HistoryDetailScreen> guard(this);
    const std::int64_t id = *opening_.id;
    thenOn(env_.openLibrary(), this, [guard, id](std::shared_ptr<ErrorLibrary> library) {
        thenOn(library->captureById(id), guard.data(), [guard, library](std::optional<Capture> row) {
            library->close();
            if (!guard || !row) return;
            // Only a new analysis or score is worth a new build; a renamed take keeps its page.
            if (row->transcriptJson == guard->capture_.transcriptJson && row->score == guard->capture_.score)
                return;
            guard->capture_ = std::move(*row);
            guard->rebuild();
        });
    });
}

QString HistoryDetailScreen::targetLanguage() const {
    const QString stored = env_.settings ? env_.settings->l2Language.value() : QStringLiteral("en");
    return baseLanguageCode(
        capture_.l2Code ? std::optional(optionalText(capture_.l2Code)) : std::optional(stored),
        QStringLiteral("en"));
}

QString HistoryDetailScreen::nativeLanguage() const {
    const QString stored = env_.settings ? env_.settings->l1Language.value() : QStringLiteral("en");
    return baseLanguageCode(
        capture_.l1Code ? std::optional(optionalText(capture_.l1Code)) : std::optional(stored),
        QStringLiteral("en"));
}

FeedbackTolerance HistoryDetailScreen::tolerance() const {
    return env_.settings ? env_.settings->feedbackTolerance.value() : FeedbackTolerance::balanced;
}

StoredTakeReviewInputs HistoryDetailScreen::reviewInputs() const {
    return {LanguageRegistry::familyForCode(targetLanguage()),
            capture_.score ? std::optional<int>(int(*capture_.score)) : std::nullopt,
            captureLanguage(capture_, env_.settings), targetLanguage(), tolerance()};
}

bool HistoryDetailScreen::reviewWorkedOut(const DetailTranscript& s) const {
    // Only for the reading shown and while what it was worked out for still holds.
    return reading_ && &s == summary_.get() && reading_->review && *reading_->review == reviewInputs();
}

bool HistoryDetailScreen::ensureReading() {
    // Compared in place: the stored analysis of a long take is large, and this runs on every build.
    std::optional<int> durationMs;
    if (capture_.durationS > 0) durationMs = static_cast<int>(std::lround(capture_.durationS * 1000));
    const QString language = targetLanguage();
    const FeedbackTolerance t = tolerance();
    const std::shared_ptr<const AppLocalizations> texts = sharedTexts();
    const QString locale = texts->localeName();
    const auto matches = [&](const std::optional<SummaryKey>& key) {
        return key && key->durationMs == durationMs && key->tolerance == t && key->language == language &&
               key->locale == locale && key->json == capture_.transcriptJson;
    };
    if (matches(readKey_)) {
        if (pendingKey_) {
            // Back to what is shown before the other reading ended: that one no longer counts.
            ++readRun_;
            pendingKey_.reset();
        }
        return true;
    }
    if (matches(pendingKey_)) return false;
    SummaryKey key{capture_.transcriptJson, durationMs, language, t, locale};
    const int run = ++readRun_;
    // Only copies cross to the reader: the screen may be gone before it ends.
    StoredTakeRead read = [json = key.json, durationMs = key.durationMs, language = key.language,
                           tolerance = key.tolerance, texts, review = reviewInputs()] {
        return readStoredTake(json, durationMs, language, tolerance, texts.get(), review);
    };
    if (!env_.readAnalysis && key.json.size() < kReadOffUiThreadFromBytes) {
        pendingKey_ = std::move(key);
        takeReading(run, read());
        return true;
    }
    pendingKey_ = std::move(key);
    QFuture<std::shared_ptr<const StoredTakeReading>> reading =
        env_.readAnalysis ? env_.readAnalysis(std::move(read)) : runOffUiThread(std::move(read));
    // Taken in on a turn of its own, also for a read that has ended by now: never inside the
    // constructor, before the widgets exist, or inside a rebuild.
    thenOn(reading, this,
           [this, run](QFuture<std::shared_ptr<const StoredTakeReading>> done) { readingEnded(run, done); });
    return false;
}

void HistoryDetailScreen::readingEnded(int run, QFuture<std::shared_ptr<const StoredTakeReading>> done) {
    std::shared_ptr<const StoredTakeReading> out;
    try {
        if (done.resultCount() > 0) out = done.result();
    } catch (...) {
        out.reset();  // an analysis that could not be read shows as a take without one
    }
    if (run != readRun_) return;  // the take or its settings changed meanwhile
    takeReading(run, out ? std::move(out) : std::make_shared<const StoredTakeReading>());
    // The parts made after a first frame wait for the first frame of the content too.
    painted_ = false;
    rebuild();
    if (autoRefineWaiting_) maybeAutoRefine();
}

void HistoryDetailScreen::takeReading(int run, std::shared_ptr<const StoredTakeReading> reading) {
    if (run != readRun_ || !pendingKey_) return;
    readKey_ = std::move(pendingKey_);
    pendingKey_.reset();
    reading_ = std::move(reading);
    summary_ = reading_->summary ? reading_->summary : std::make_shared<const DetailTranscript>();
}

ReviewDisplayValues HistoryDetailScreen::displayValues() const {
    const SettingsStore* s = env_.settings;
    if (!s) return fallbacks_;
    return {s->transcriptSoundsOn.value(),       s->stressAccentsEnabled.value(),   s->showWordScores.value(),
            s->waveformComparisonLabels.value(), s->transcriptPhoneticType.value(), s->waveformZoom.value()};
}

void HistoryDetailScreen::writeDisplay(const std::function<void(ReviewDisplayValues&)>& change,
                                       const std::function<void(SettingsStore&)>& store) {
    if (env_.settings) {
        store(*env_.settings);
    } else {
        change(fallbacks_);
    }
    rebuild();
}

void HistoryDetailScreen::setShowHeard(bool value) {
    showHeard_ = value;
    rebuild();
}
void HistoryDetailScreen::setShowWordScores(bool value) {
    writeDisplay([value](auto& v) { v.showWordScores = value; },
                 [value](auto& s) { s.setShowWordScores(value); });
}
void HistoryDetailScreen::setShowComparisons(bool value) {
    writeDisplay([value](auto& v) { v.showComparisons = value; },
                 [value](auto& s) { s.setWaveformComparisonLabels(value); });
}
void HistoryDetailScreen::setShowIpa(bool value) {
    writeDisplay([value](auto& v) { v.showIpa = value; },
                 [value](auto& s) { s.setTranscriptSoundsOn(value); });
}
void HistoryDetailScreen::setShowAccents(bool value) {
    writeDisplay([value](auto& v) { v.showAccents = value; },
                 [value](auto& s) { s.setStressAccentsEnabled(value); });
}
void HistoryDetailScreen::setPhoneticType(TranscriptPhoneticType value) {
    writeDisplay([value](auto& v) { v.phoneticType = value; },
                 [value](auto& s) { s.setTranscriptPhoneticType(value); });
}
void HistoryDetailScreen::setFeedbackTolerance(FeedbackTolerance value) {
    // Without a store the tolerance is not the screen's to keep.
    if (!env_.settings) return;
    env_.settings->setFeedbackTolerance(value);
    rebuild();
}

void HistoryDetailScreen::notify(const QString& message) {
    if (env_.notify) {
        env_.notify(message);
        return;
    }
    status_->setText(message);
    status_->show();
}

void HistoryDetailScreen::copyStoredAnalysis() {
    QApplication::clipboard()->setText(prettyStoredAnalysis(capture_.transcriptJson));
}

void HistoryDetailScreen::exportTake(TakeExportKind kind) {
    if (exporting_) return;
    exporting_ = true;
    rebuild();
    QPointer<HistoryDetailScreen> guard(this);
    try {
        // What the screen shows now: after a refinement, the refined analysis.
        const Capture shown = capture_;
        const QString suggested = TakeExport::defaultFileName(shown, kind);
        const QString ext = TakeExport::extension(kind);
        const QString path = env_.savePath
                                 ? env_.savePath(this, suggested, ext)
                                 : QFileDialog::getSaveFileName(this, texts().historyDetailSaveTake(),
                                                                suggested, QStringLiteral("*.%1").arg(ext));
        if (!guard) return;
        if (!path.isEmpty()) {
            TakeExport::exportTake(shown, path, kind);
            if (!guard) return;
            notify(texts().historyDetailSaved(path));
        }
    } catch (const std::exception& e) {
        if (!guard) return;
        CaptureLog::instance().log(QStringLiteral("history.export.failed"),
                                   {{QStringLiteral("err"), QString::fromUtf8(e.what())}});
        notify(texts().historyDetailExportFail());
    }
    exporting_ = false;
    rebuild();
}

namespace {

// The re-analysis in progress over the whole window: a scrim and the card with a running bar.
// A tap outside the card, Escape or Cancel closes it; the re-analysis itself goes on.
class ReanalysisOverlay final : public QWidget {
  public:
    ReanalysisOverlay(AnalyzingProgressCard::Config config, std::function<void()> onDismiss, QWidget* window)
        : QWidget(window), onDismiss_(std::move(onDismiss)) {
        setObjectName(QStringLiteral("history-detail-reanalyzing"));
        setAttribute(Qt::WA_DeleteOnClose);
        setFocusPolicy(Qt::StrongFocus);
        config.onCancel = [this] { dismiss(); };
        card_ = new AnalyzingProgressCard(std::move(config), this);
        window->installEventFilter(this);
        place();
        show();
        raise();
        setFocus();
    }
    AnalyzingProgressCard* card() const { return card_; }
    // Closes without telling: the re-analysis ended first.
    void finish() {
        onDismiss_ = nullptr;
        close();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(0, 0, 0, 110));
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        // The card's own box holds it: 680 at most, centred, 170 high.
        const int w = std::min(680, width() - 40);
        const QRect box((width() - w) / 2, (height() - 170) / 2, w, 170);
        if (!box.contains(e->position().toPoint())) dismiss();
    }
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() == Qt::Key_Escape) return dismiss();
        QWidget::keyPressEvent(e);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parentWidget() && event->type() == QEvent::Resize) place();
        // A screen rebuilt beneath stays beneath.
        if (watched == parentWidget() && event->type() == QEvent::ChildAdded)
            QTimer::singleShot(0, this, [this] { raise(); });
        return QWidget::eventFilter(watched, event);
    }

  private:
    void place() {
        setGeometry(parentWidget()->rect());
        card_->setGeometry(rect());
    }
    void dismiss() {
        if (auto done = std::exchange(onDismiss_, nullptr)) done();
        close();
    }
    AnalyzingProgressCard* card_;
    std::function<void()> onDismiss_;
};

}  // namespace

void HistoryDetailScreen::reanalyse() {
    if (reanalysing_ || !env_.reanalyse || !capture_.audioPath) return;
    // The refiner declines a long take at once: the learner hears why instead of nothing.
    if (!CaptureRefiner::refinesTake(capture_))
        return notify(texts().historyDetailReanalyzeTooLong(
            static_cast<qint64>(CaptureRefiner::kMaxRefineSeconds / 60)));
    reanalysing_ = true;
    reanalyseFailed_ = false;
    const int run = ++reanalyseRun_;
    rebuild();
    const int denoise = env_.settings ? std::clamp(env_.settings->denoiseLevel.value(), 0, 2) : 0;
    // The engine's progress starts afresh: no step of an earlier analysis shows for this one.
    EngineState::instance().engineAnalyzeProgress.set(EngineAnalyzeProgress{});
    QPointer<HistoryDetailScreen> guard(this);
    // Closed early, the progress gives the pill back at once; the re-analysis goes on and its
    // result still reaches the screen through the library revision.
    const AppLocalizations& t = texts();
    auto* overlay = new ReanalysisOverlay(
        {.linearProgress = true,
         .eyebrow = t.historyDetailReanalyzingEyebrow(),
         .note = t.historyDetailReanalyzingNote(),
         .fallbackTitle = t.historyDetailReanalyzingTitle()},
        [guard, run] {
            if (!guard || guard->reanalyseRun_ != run || !guard->reanalysing_) return;
            guard->reanalysing_ = false;
            guard->reanalyseFailed_ = false;
            guard->rebuild();
        },
        window());
    reanalysisOverlay_ = overlay;
    // Whichever comes first, the result or the time-out, ends this run; a late result still
    // reaches the screen through the library revision.
    const auto finish = [guard, run](bool failed) {
        if (!guard || guard->reanalyseRun_ != run) return;
        if (auto* shown = static_cast<ReanalysisOverlay*>(guard->reanalysisOverlay_.data())) shown->finish();
        if (!guard->reanalysing_) return;
        guard->reanalysing_ = false;
        guard->reanalyseFailed_ = failed;
        guard->rebuild();
    };
    QTimer::singleShot(kReanalyseTimeoutMs, this, [finish] { finish(true); });
    onFailedOn(thenOn(env_.reanalyse(capture_, denoise), this,
                      [finish](std::optional<Capture> result) { finish(!result.has_value()); }),
               this, [finish] { finish(true); });
}

HeaderActionPill::HeaderActionPill(Config config, QWidget* parent)
    : QPushButton(config.label, parent), config_(std::move(config)) {
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    QFont f = font();
    f.setWeight(QFont::DemiBold);
    setFont(f);
    if (config_.round) setFixedSize(44, 44);
}

QSize HeaderActionPill::sizeHint() const {
    if (config_.round) return {44, 44};
    // The label's fractional width, rounded up: the paint cuts nothing it was given room for.
    const int label = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(text())));
    return {16 + label + (config_.icon ? 8 + 18 : 0) + 16, 40};
}

void HeaderActionPill::changeEvent(QEvent* event) {
    QPushButton::changeEvent(event);
    // The font the pill is shown in may come after it was laid out: its width follows.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) updateGeometry();
}

void HeaderActionPill::paintEvent(QPaintEvent*) {
    const tokens::TvColorScheme& scheme = tokens::schemeOf(this);
    const auto alpha = [](QRgb rgb, double a) {
        QColor c = QColor::fromRgba(rgb);
        c.setAlphaF(c.alphaF() * a);
        return c;
    };
    const bool on = isEnabled();
    QColor fill = Qt::transparent;
    QColor content = on ? QColor::fromRgba(config_.primary ? scheme.onPrimary : scheme.onSurface)
                        : alpha(scheme.onSurface, 0.38);
    if (config_.primary) fill = on ? QColor::fromRgba(scheme.primary) : alpha(scheme.onSurface, 0.12);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = box.height() / 2;
    p.setPen(config_.primary
                 ? Qt::NoPen
                 : QPen(on ? QColor::fromRgba(scheme.outline) : alpha(scheme.onSurface, 0.12), 1));
    p.setBrush(fill);
    p.drawRoundedRect(box, radius, radius);
    if (on && (underMouse() || isDown())) {
        // The state layer: the content colour over the pill, a little more while pressed.
        QColor layer = content;
        layer.setAlphaF(isDown() ? 0.12 : 0.08);
        p.setPen(Qt::NoPen);
        p.setBrush(layer);
        p.drawRoundedRect(box, radius, radius);
    }
    if (hasFocus()) {
        p.setPen(QPen(QColor::fromRgba(scheme.primary), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box.adjusted(2, 2, -2, -2), radius - 2, radius - 2);
    }
    if (config_.round) {
        if (config_.icon) paintIcon(p, *config_.icon, QRectF(11, 11, 22, 22), content);
        return;
    }
    const int iconRoom = config_.icon ? 8 + 18 : 0;
    const QFontMetricsF metrics(font());
    const double room = std::max(0, width() - 32 - iconRoom);
    const QString shown = metrics.horizontalAdvance(text()) <= room + 0.5
                              ? text()
                              : TvText::elidedAtWord(QFontMetrics(font()), text(), int(room));
    const int tw = int(std::ceil(metrics.horizontalAdvance(shown)));
    const double x = (width() - tw - iconRoom) / 2.0;
    p.setPen(content);
    p.setFont(font());
    p.drawText(QRectF(x, 0, tw + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, shown);
    if (config_.icon) paintIcon(p, *config_.icon, QRectF(x + tw + 8, (height() - 18) / 2.0, 18, 18), content);
}

namespace {

// A menu entry's leading icon, in the menu's text colour.
QIcon menuIcon(TvIcon icon, const QWidget* over) {
    return iconImage(icon, QColor::fromRgba(tokens::schemeOf(over).onSurface), over->devicePixelRatioF());
}

}  // namespace

QWidget* HistoryDetailScreen::buildActions(bool focus, bool compact, bool stacked) {
    auto* row = new QWidget;
    row->setObjectName("history-detail-actions");
    // A narrow header gives the actions a line of their own under the title, and runs on to a
    // second line where they do not fit; a wide one keeps them at the title's end.
    QLayout* h = nullptr;
    if (focus || stacked) {
        h = new FlowLayout(row, 8, 8);
    } else {
        auto* box = new QHBoxLayout(row);
        box->setSpacing(8);
        box->addStretch();
        h = box;
    }
    h->setContentsMargins(0, 0, 0, 0);
    const AppLocalizations& t = texts();
    const auto later = [this](void (HistoryDetailScreen::*act)()) {
        return [this, act] { QTimer::singleShot(0, this, [this, act] { (this->*act)(); }); };
    };
    const auto pill = [row, h](const char* name, HeaderActionPill::Config config) {
        auto* b = new HeaderActionPill(std::move(config), row);
        b->setObjectName(name);
        h->addWidget(b);
        return b;
    };
    const std::vector<TakeExportKind> kinds{TakeExportKind::archive, TakeExportKind::soundSummary,
                                            TakeExportKind::text, TakeExportKind::transcriptData};
    const auto exportLater = [this](TakeExportKind kind) {
        return [this, kind] { QTimer::singleShot(0, this, [this, kind] { exportTake(kind); }); };
    };
    const bool canRetry = env_.retryTake && retryScriptWith(capture_, reading_->expectedText);
    // Practice needs words to choose from.
    const bool canTrain = env_.trainWords && !practiceWords().candidates.isEmpty();
    const auto trainPill = [&] {
        auto* train = pill("history-detail-train-words",
                           {.primary = true, .label = t.libraryWordCoachCta(), .icon = TvIcon::checklist});
        connect(train, &QPushButton::clicked, this, later(&HistoryDetailScreen::trainWords));
    };
    if (canRetry && !focus && !compact) {
        auto* retry =
            pill("history-detail-retry", {.label = t.historyDetailRetryTake(), .icon = TvIcon::mic});
        connect(retry, &QPushButton::clicked, this, later(&HistoryDetailScreen::retryTake));
    }
    HeaderActionPill* again = nullptr;
    if (env_.reanalyse && capture_.audioPath) {
        again = pill("history-detail-reanalyze", {.label = reanalyseFailed_ ? t.historyDetailReanalyzeFailed()
                                                                            : t.historyDetailReanalyze(),
                                                  .icon = TvIcon::refresh});
        again->setEnabled(!reanalysing_);
        connect(again, &QPushButton::clicked, this, later(&HistoryDetailScreen::reanalyse));
    }
    if (focus && canTrain) trainPill();
    // Where the focus header's line cannot hold every pill and the menu, re-analysis goes into
    // the menu: the round button never runs on to a line of its own.
    focusActionsNeed_ = 0;
    if (focus && again) {
        focusActionsNeed_ = kRoundPill;
        for (HeaderActionPill* b :
             childrenOfType<HeaderActionPill>(row, QString(), Qt::FindDirectChildrenOnly))
            focusActionsNeed_ += b->sizeHint().width() + 8;
    }
    actionsFolded_ = focusActionsNeed_ > focusActionsRoom();
    if (actionsFolded_) {
        delete again;
        again = nullptr;
    }
    if (focus || compact) {
        // Re-analysis stays in sight; the rest folds into one menu, practice first where the
        // narrow header of the wide layout has no pill for it.
        auto* more = pill("compact-debrief-actions", {.icon = TvIcon::more, .round = true});
        more->setToolTip(t.commonMoreActions());
        more->setAccessibleName(more->toolTip());
        auto* menu = new QMenu(more);
        if (actionsFolded_) {
            QAction* reanalyse = menu->addAction(
                menuIcon(TvIcon::refresh, this),
                reanalyseFailed_ ? t.historyDetailReanalyzeFailed() : t.historyDetailReanalyze());
            reanalyse->setObjectName(QStringLiteral("history-detail-reanalyze"));
            reanalyse->setEnabled(!reanalysing_);
            connect(reanalyse, &QAction::triggered, this, later(&HistoryDetailScreen::reanalyse));
        }
        if (compact && canTrain)
            connect(menu->addAction(menuIcon(TvIcon::checklist, this), t.libraryWordCoachCta()),
                    &QAction::triggered, this, later(&HistoryDetailScreen::trainWords));
        if (canRetry)
            connect(menu->addAction(menuIcon(TvIcon::mic, this), t.historyDetailRetryTake()),
                    &QAction::triggered, this, later(&HistoryDetailScreen::retryTake));
        if (env_.copyJson)
            connect(menu->addAction(menuIcon(TvIcon::copy, this), t.historyDetailCopyJson()),
                    &QAction::triggered, this, [this] {
                        copyStoredAnalysis();
                        notify(texts().historyDetailCopied());
                    });
        for (TakeExportKind kind : kinds) {
            auto* action =
                menu->addAction(menuIcon(TvIcon::download, this),
                                t.historyDetailDownload() + QLatin1Char(' ') + TakeExport::menuLabel(kind));
            action->setEnabled(!exporting_);
            connect(action, &QAction::triggered, this, exportLater(kind));
        }
        more->setMenu(menu);
        return row;
    }
    if (env_.copyJson) {
        auto* copy = pill("history-detail-copy-json", {.label = t.historyDetailCopyJson()});
        connect(copy, &QPushButton::clicked, this, [this, copy] {
            copyStoredAnalysis();
            copy->setText(texts().historyDetailCopied());
            QPointer<QPushButton> shown(copy);
            QTimer::singleShot(2000, copy, [this, shown] {
                if (shown) shown->setText(texts().historyDetailCopyJson());
            });
        });
    }
    // The face of the export menu, which takes the presses.
    auto* download = pill("history-detail-download",
                          {.label = exporting_ ? t.historyDetailSaving() : t.historyDetailDownload(),
                           .icon = TvIcon::download});
    download->setToolTip(t.historyDetailDownload());
    download->setEnabled(!exporting_);
    auto* menu = new QMenu(download);
    for (TakeExportKind kind : kinds)
        connect(menu->addAction(TakeExport::menuLabel(kind)), &QAction::triggered, this, exportLater(kind));
    download->setMenu(menu);
    if (canTrain) trainPill();
    return row;
}

void HistoryDetailScreen::placeActions(bool focus, bool shown) {
    const bool compact = !focus && header_->width() < kHistoryDetailCompactActionsBelow;
    const bool stacked = focus || header_->width() < kHistoryDetailStackedBelow;
    actionsFocus_ = focus;
    actionsCompact_ = compact;
    actionsStacked_ = stacked;
    delete actions_;
    actions_ = buildActions(focus, compact, stacked);
    if (stacked)
        titles_->addWidget(actions_);
    else
        headerRow_->addWidget(actions_, 0, Qt::AlignBottom);
    QSizePolicy keep = actions_->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    actions_->setSizePolicy(keep);
    actions_->setVisible(shown);
    // The keyboard reaches them right after the back button, however often they were rebuilt.
    QWidget* previous = header_->findChild<QWidget*>("history-detail-back");
    for (QWidget* action : actions_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        QWidget::setTabOrder(previous, action);
        previous = action;
    }
}

QWidget* HistoryDetailScreen::buildToolbar(bool wrap) {
    const DetailTranscript& s = summary();
    const ReviewDisplayValues v = displayValues();
    auto* bar = new QWidget;
    bar->setObjectName("history-detail-toolbar");
    auto* outer = new QBoxLayout(wrap ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight, bar);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(caption(texts().historyDetailTranscript(), bar, "history-detail-transcript-caption"));
    auto* controls = new QHBoxLayout;
    controls->setSpacing(10);
    if (s.heard) {
        for (const bool heard : {false, true}) {
            auto* b = new QToolButton(bar);
            b->setObjectName(heard ? "history-detail-heard" : "history-detail-expected");
            b->setText(heard ? texts().commonHeard() : texts().commonExpected());
            b->setCheckable(true);
            b->setChecked(showHeard_ == heard);
            connect(b, &QToolButton::clicked, this, [this, heard] { setShowHeard(heard); });
            controls->addWidget(b);
        }
    }
    if (env_.settings) {
        FeedbackToleranceControl::Config c;
        c.tolerance = tolerance();
        c.onChanged = [this](FeedbackTolerance t) { setFeedbackTolerance(t); };
        controls->addWidget(new FeedbackToleranceControl(std::move(c), bar));
    }
    // Each change waits for the turn after the switch's own handler: the screen rebuilds the bar.
    const auto later = [this](void (HistoryDetailScreen::*set)(bool)) {
        return [this, set](bool value) {
            QTimer::singleShot(0, this, [this, set, value] { (this->*set)(value); });
        };
    };
    TakeViewDisplay display;
    display.transcriptSoundsOn = v.showIpa;
    display.phoneticType = v.phoneticType;
    display.stressAccentsEnabled = v.showAccents;
    display.feedbackTolerance = tolerance();
    display.settings = env_.settings;
    display.onTranscriptSoundsChanged = later(&HistoryDetailScreen::setShowIpa);
    display.onStressAccentsChanged = later(&HistoryDetailScreen::setShowAccents);
    display.onPhoneticTypeChanged = [this](TranscriptPhoneticType type) {
        QTimer::singleShot(0, this, [this, type] { setPhoneticType(type); });
    };
    const auto toggle = [this, later](const QString& key, const QString& label, const QString& on,
                                      const QString& off, bool value,
                                      void (HistoryDetailScreen::*set)(bool)) {
        return [=]() -> QWidget* {
            return new LabeledToggle({.value = value,
                                      .onChanged = later(set),
                                      .label = label,
                                      .tooltipOn = on,
                                      .tooltipOff = off,
                                      .key = key});
        };
    };
    TakeViewMenu::Config menu;
    menu.groups = TakeViewGroups::historyDetail;
    menu.display = std::move(display);
    menu.presentation = TakeViewPresentation::menu;
    menu.buttonKey = QStringLiteral("review-view-menu");
    menu.contentKey = QStringLiteral("review-view-menu-content");
    menu.parts = takeViewMenuParts(env_.settings);
    menu.scopeSettings = env_.settings;
    menu.extraControls = {
        toggle(QStringLiteral("review-view-word-scores-control"), texts().showWordScoresToggle(),
               texts().showWordScoresTooltipOn(), texts().showWordScoresTooltipOff(), v.showWordScores,
               &HistoryDetailScreen::setShowWordScores),
        toggle(QStringLiteral("review-view-compare-control"), texts().compareToggle(),
               texts().compareTooltipOn(), texts().compareTooltipOff(), v.showComparisons,
               &HistoryDetailScreen::setShowComparisons)};
    controls->addWidget(new TakeViewMenu(std::move(menu), bar));
    controls->addStretch();
    outer->addLayout(controls, 1);
    return bar;
}

QWidget* HistoryDetailScreen::buildViewButton() {
    // The small body's stand-in for the toolbar: the same choices, without word scores.
    const DetailTranscript& s = summary();
    const ReviewDisplayValues v = displayValues();
    auto* button = new QToolButton;
    button->setObjectName("compact-review-view");
    button->setText(texts().wordCoachView());
    button->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(button);
    const auto later = [this](std::function<void()> change) {
        QTimer::singleShot(0, this, std::move(change));
    };
    const auto check = [&](const QString& text, bool on, std::function<void(bool)> set) {
        auto* a = menu->addAction(text);
        a->setCheckable(true);
        a->setChecked(on);
        connect(a, &QAction::toggled, this,
                [later, set](bool value) { later([set, value] { set(value); }); });
        return a;
    };
    if (s.heard) {
        check(texts().commonHeard(), showHeard_, [this](bool value) { setShowHeard(value); });
        menu->addSeparator();
    }
    if (env_.settings) {
        const struct {
            FeedbackTolerance tolerance;
            QString text;
        } tolerances[] = {{FeedbackTolerance::strict, texts().feedbackStrict()},
                          {FeedbackTolerance::balanced, texts().feedbackBalanced()},
                          {FeedbackTolerance::relaxed, texts().feedbackRelaxed()}};
        for (const auto& t : tolerances) {
            const FeedbackTolerance value = t.tolerance;
            check(t.text, tolerance() == value, [this, value](bool) { setFeedbackTolerance(value); });
        }
        menu->addSeparator();
    }
    check(texts().reviewSounds(), v.showIpa, [this](bool value) { setShowIpa(value); });
    check(texts().reviewAccents(), v.showAccents, [this](bool value) { setShowAccents(value); });
    check(texts().compareToggle(), v.showComparisons, [this](bool value) { setShowComparisons(value); });
    button->setMenu(menu);
    return button;
}

QWidget* HistoryDetailScreen::buildTranscriptCard(const DetailTranscript& s) {
    if (!s.heard) return buildTranscriptCardWith(s, std::nullopt);
    // A take with a heard stream has its sentences' melody judged; the card marks the cues.
    SentenceProsodyAnalysisBuilder::Config c;
    c.words = s.words;
    c.alignments = s.phonemeAlignments;
    c.f0Hz = QList<double>(s.f0Contour.begin(), s.f0Contour.end());
    c.f0HopMs = s.f0HopMs;
    c.rms = QList<double>(s.rmsContour.begin(), s.rmsContour.end());
    c.rmsHopMs = s.rmsHopMs;
    c.languageCode = targetLanguage();
    c.family = LanguageRegistry::familyForCode(c.languageCode);
    // Called again when the catalogue arrives: the screen's current transcript then.
    c.builder = [this](const std::optional<SentenceProsodyAnalysis>& analysis) {
        return buildTranscriptCardWith(summary(), analysis);
    };
    if (reviewWorkedOut(s) && reading_->prosody) {
        // The reader analysed it with the bundled catalogue: nothing is read or analysed here.
        c.analysis = reading_->prosody;
        auto* builder = new SentenceProsodyAnalysisBuilder(std::move(c), {});
        builder->setObjectName("history-detail-prosody-builder");
        return builder;
    }
    auto* builder = new SentenceProsodyAnalysisBuilder(std::move(c));
    builder->setObjectName("history-detail-prosody-builder");
    return builder;
}

QWidget* HistoryDetailScreen::buildTranscriptCardWith(
    const DetailTranscript& s, const std::optional<SentenceProsodyAnalysis>& analysis) {
    const ReviewDisplayValues v = displayValues();
    const bool heard = showHeard_ && s.heard.has_value();
    TranscriptWordDataOptions options;
    if (analysis) {
        std::optional<QList<std::optional<int>>> rendered;
        if (heard) {
            const std::optional<OptionalIndexes>& mapping =
                s.scriptToHeard ? s.scriptToHeard : s.scriptToRecognized;
            if (mapping) rendered = QList<std::optional<int>>(mapping->begin(), mapping->end());
        }
        options.prosodyCues = buildTranscriptProsodyCues(s.phonemeAlignments, analysis, s.words, rendered);
    }
    options.showHeard = heard;
    options.targetLanguageCode = targetLanguage();
    options.liaisonEvaluations = transcriptLiaisonEvaluations(s, heard, options.targetLanguageCode);
    // The notes are part of the word's tooltip.
    const AppLocalizations& t = texts();
    options.liaisonNotes = {t.liaisonMadeNoteFunction(), t.liaisonMissedNoteFunction(),
                            t.liaisonWrongNoteFunction()};
    auto words = detailTranscriptWordData(s, options);
    if (words.isEmpty()) {
        auto* none = new QLabel(texts().historyDetailNoTranscript());
        none->setObjectName("history-detail-no-transcript");
        return none;
    }
    auto* box = card(nullptr);
    auto* l = new QVBoxLayout(box);
    l->setContentsMargins(20, 16, 20, 16);
    TranscriptBlockConfig c;
    c.words = std::move(words);
    c.phonetics = v.showIpa;
    c.stress = v.showAccents;
    c.wordScores = v.showWordScores;
    c.phoneticType = v.phoneticType;
    c.nativeLanguage = nativeLanguage();
    c.targetLanguage = targetLanguage();
    c.onWordTap = [this, heard](int index) {
        if (env_.openWordCoach) env_.openWordCoach(capture_, index, heard);
    };
    auto* block = new TranscriptBlock(std::move(c), box);
    block->setObjectName("history-detail-transcript");
    l->addWidget(block);
    return box;
}

QWidget* HistoryDetailScreen::buildMetricStrip(const DetailTranscript& s, bool compact) {
    const QString language = targetLanguage();
    const auto thresholds =
        FeedbackDisplayProfile::forLanguage(language.toStdString(), tolerance()).thresholds;
    const int caughtCount = static_cast<int>(reading_->caught.size());
    const auto wpm = takeWordsPerMinute(static_cast<int>(s.words.size()), capture_.durationS);
    const auto fallback = detailTranscriptPronunciationScore(
        s, capture_.score ? std::optional<int>(int(*capture_.score)) : std::nullopt);

    // The parsed take itself when it is the screen's, not a copy of it.
    auto shared = &s == summary_.get() ? summary_ : std::make_shared<const DetailTranscript>(s);
    ReviewScoreInputs inputs{std::move(shared), language, std::nullopt, fallback};
    // The overall counts the sentence melody the reading judged, as the transcript card shows it.
    if (reviewWorkedOut(s)) {
        if (reading_->prosody) inputs.prosody = *reading_->prosody;
        inputs.derived = reading_->score;
    }
    auto build = [this, compact, thresholds, caughtCount, wpm](
                     QWidget* parent, const std::optional<ReviewScoreResult>& result) {
        auto* strip = new QWidget(parent);
        strip->setObjectName(compact ? "history-compact-metrics" : "history-full-metrics");
        auto* v = new QVBoxLayout(strip);
        v->setContentsMargins(0, 0, 0, 0);
        const std::optional<int> overall = result ? result->overallScore0to100 : std::nullopt;
        const std::optional<QRgb> band = bandColour(overall, thresholds);
        auto* row = new QHBoxLayout;
        const auto metric = [&](const char* name, const QString& label, const QString& value,
                                const QString& unit, std::optional<QRgb> colour,
                                std::optional<QRgb> background) {
            QWidget* part = compact ? new QWidget(strip) : card(strip, background);
            auto* pl = new QVBoxLayout(part);
            pl->setContentsMargins(compact ? 4 : 14, 10, 14, 10);
            pl->addWidget(caption(label, part));
            auto* valueLine = new QLabel(part);
            valueLine->setObjectName(name);
            valueLine->setText(value + unit);
            QFont f = valueLine->font();
            f.setPointSizeF(f.pointSizeF() * (compact ? 1.6 : 2.2));
            f.setWeight(QFont::Black);
            valueLine->setFont(f);
            if (colour) valueLine->setStyleSheet(QStringLiteral("color: %1;").arg(QColor(*colour).name()));
            pl->addWidget(valueLine);
            row->addWidget(part, 1);
        };
        const QString dash = QStringLiteral("—");
        metric("history-metric-overall", texts().historyDetailOverall(),
               overall ? QString::number(*overall) : dash, QStringLiteral("/100"), band, band);
        metric("history-metric-errors", texts().historyDetailErrors(), QString::number(caughtCount), {},
               std::nullopt, std::nullopt);
        if (compact)
            metric("history-metric-pace", texts().historyDetailPaceWpm(), wpm ? QString::number(*wpm) : dash,
                   wpm ? QStringLiteral(" ") + texts().historyDetailWpmUnit() : QString(), std::nullopt,
                   std::nullopt);
        v->addLayout(row);
        if (result) {
            ReviewScoreBreakdown::Config bc;
            bc.result = *result;
            bc.thresholds = thresholds;
            v->addWidget(new ReviewScoreBreakdown(std::move(bc), strip));
        }
        if (!compact) {
            // The pace against its scale, with a word for how far off it is.
            auto* pace = card(strip);
            auto* pl = new QVBoxLayout(pace);
            pl->addWidget(new PaceBar({.wpm = wpm,
                                       .paceScore = paceScoreForWpm(wpm),
                                       .valueKey = QStringLiteral("history-metric-pace")},
                                      pace));
            v->addWidget(pace);
        }
        return strip;
    };
    return new ReviewScoreBuilder(std::move(inputs), std::move(build), nullptr,
                                  [] { return reviewScorePolicy(); });
}

namespace {

std::vector<StressDisplay> stressDisplaysFor(const DetailTranscript& s, const QString& language) {
    std::vector<StressDisplay> out;
    out.reserve(s.words.size());
    for (qsizetype i = 0; i < s.words.size(); ++i) {
        const auto spoken = std::size_t(i) < s.spokenStressOrthoIndexes.size()
                                ? s.spokenStressOrthoIndexes[std::size_t(i)]
                                : std::nullopt;
        const QString expected = i < s.expectedIpas.size() ? s.expectedIpas[i] : QString();
        out.push_back(resolveStressDisplay(spoken, expected, language, std::nullopt, s.words[i]));
    }
    return out;
}

}  // namespace

void HistoryDetailScreen::setShowExampleLane(bool value) {
    if (env_.settings) (void)env_.settings->setWaveformShowExample(value);
    showExampleLane_ = value;
    rebuild();
}

void HistoryDetailScreen::setWaveformZoom(double zoom) {
    // The waveform keeps its own zoom; only the stored value follows, without a new build.
    if (env_.settings) {
        (void)env_.settings->setWaveformZoom(zoom);
    } else {
        fallbacks_.waveformZoom = zoom;
    }
}

void HistoryDetailScreen::retryTake() {
    const auto script = retryScriptWith(capture_, reading_->expectedText);
    if (script && env_.retryTake) env_.retryTake(*script);
}

ReviewTakePracticeWords HistoryDetailScreen::practiceWords() {
    const DetailTranscript& s = summary();
    return buildReviewTakePracticeWords(s, targetLanguage(), capture_.startedAt,
                                        showHeard_ && s.heard.has_value());
}

void HistoryDetailScreen::trainWords() {
    const ReviewTakePracticeWords words = practiceWords();
    if (env_.trainWords && !words.candidates.isEmpty())
        env_.trainWords(words, nativeLanguage(), targetLanguage());
}

WaveformHostConfig HistoryDetailScreen::takeLaneConfig(const DetailTranscript& s) {
    const ReviewDisplayValues v = displayValues();
    const QString target = targetLanguage();
    WaveformHostConfig c;
    c.segments = waveformSegsForPhoneticMode(s.segments, v.showComparisons, nativeLanguage(), target,
                                             v.showIpa, stressDisplaysFor(s, target), v.phoneticType);
    c.duration = captureDuration(capture_);
    if (capture_.audioPath) c.wavPath = QString::fromStdString(*capture_.audioPath);
    c.player = capture_.audioPath ? wavePlayer_.get() : nullptr;
    c.density = viz::ChromeDensity::automatic;
    c.trimToSpeech = true;
    c.speechThreshold = kSpeechPad;
    c.segmentsInClipTime = !s.phonemeAlignments.isEmpty();
    c.zoom = v.waveformZoom;
    c.onZoomChanged = [this](double z) { setWaveformZoom(z); };
    c.pitch = semitonePitch(s.f0Contour);
    c.showPitch = env_.settings && env_.settings->waveformPitchEnabled.value();
    c.settings = env_.settings;
    return c;
}

QWidget* HistoryDetailScreen::buildWaveStrip(const DetailTranscript& s) {
    WaveformHostConfig c = takeLaneConfig(s);
    c.onZoomChanged = nullptr;
    c.showPitch = false;
    c.presentation = viz::WaveformPresentation::minimal;
    c.zoom = 1;
    auto* strip = new WaveformReviewWithEnvelope(std::move(c));
    strip->setObjectName("history-detail-wave-strip");
    return strip;
}

QWidget* HistoryDetailScreen::buildWaveLanes(const DetailTranscript& s) {
    if (showExampleLane_) return buildWaveformPanel(s, 60);
    WaveformHostConfig c = takeLaneConfig(s);
    c.presentation = viz::WaveformPresentation::simple;
    c.laneLabel = texts().waveformYou();
    c.bandHeight = kLaneHeight;
    auto* lane = new WaveformReviewWithEnvelope(std::move(c));
    lane->setObjectName("history-detail-wave-lane");
    return lane;
}

QWidget* HistoryDetailScreen::buildWaveformPanel(const DetailTranscript& s, std::optional<int> laneHeight) {
    const ReviewDisplayValues v = displayValues();
    const QString target = targetLanguage();
    const QString native = nativeLanguage();
    SettingsStore* store = env_.settings;
    const auto presentation = !store                                ? viz::WaveformPresentation::detailed
                              : store->waveformDetailedView.value() ? viz::WaveformPresentation::detailed
                                                                    : viz::WaveformPresentation::simple;
    const bool pitchOn = store && store->waveformPitchEnabled.value();
    const std::vector<StressDisplay> stress = stressDisplaysFor(s, target);
    auto services = env_.exampleServices ? env_.exampleServices() : std::nullopt;
    QWidget* panel = nullptr;
    if (services) {
        NativeExamplePanelConfig c;
        c.words = s.words;
        c.expectedIpa = s.expectedIpas;
        c.stressDisplays = stress;
        c.locale = store && !store->l2Language.value().trimmed().isEmpty()
                       ? store->l2Language.value().trimmed()
                       : QStringLiteral("en-US");
        c.userSegments = s.segments;
        c.userDuration = captureDuration(capture_);
        if (capture_.audioPath) c.userWavPath = QString::fromStdString(*capture_.audioPath);
        c.userPlayer = capture_.audioPath ? wavePlayer_.get() : nullptr;
        c.userSegmentsInClipTime = !s.phonemeAlignments.isEmpty();
        c.pitch = semitonePitch(s.f0Contour);
        c.showPitch = pitchOn;
        if (store) c.onTogglePitch = [store](bool on) { (void)store->setWaveformPitchEnabled(on); };
        c.showSounds = v.showIpa;
        c.phoneticType = v.phoneticType;
        c.showExpected = v.showComparisons;
        c.learnerLanguage = native;
        c.targetLanguage = target;
        c.presentation = presentation;
        c.zoom = v.waveformZoom;
        c.onZoomChanged = [this](double z) { setWaveformZoom(z); };
        c.renderTimeout = std::chrono::seconds(20);
        if (!services->store) services->store = store;
        panel = new NativeExampleWaveformPanel(std::move(c), std::move(*services));
    } else {
        // Nothing to render the example with: the take's own lane.
        WaveformHostConfig c = takeLaneConfig(s);
        c.presentation = presentation;
        c.showPitch = pitchOn;
        if (laneHeight) c.bandHeight = *laneHeight;
        panel = new WaveformReviewWithEnvelope(std::move(c));
    }
    panel->setObjectName("history-detail-waveform-panel");
    auto* scroll = new QScrollArea;
    scroll->setObjectName("history-detail-waveform-area");
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(panel);
    return scroll;
}

std::vector<QWidget*> HistoryDetailScreen::buildLaneActions() {
    WaveformViewSettings settings;
    // The example switch stays offered while the example shows, so the take's lane can come back.
    if (env_.exampleServices)
        settings.showExample = {showExampleLane_, [this](bool next) {
                                    QTimer::singleShot(0, this, [this, next] { setShowExampleLane(next); });
                                }};
    if (SettingsStore* store = env_.settings)
        settings.pitchOnWaveform = {store->waveformPitchEnabled.value(),
                                    [store](bool on) { (void)store->setWaveformPitchEnabled(on); }};
    if (waveformViewEntries(settings, &texts()).empty()) return {};
    return {makeWaveformViewSettingsButton(settings, &texts(), nullptr)};
}

QWidget* HistoryDetailScreen::buildProsodySurface(const DetailTranscript& s, bool hasWaveform) {
    if (s.toneAnalysis) return nullptr;
    const IntonationDisplayMode mode =
        env_.settings ? env_.settings->intonationDisplayMode.value() : IntonationDisplayMode::stylized;
    const QList<double> f0(s.f0Contour.begin(), s.f0Contour.end());
    const bool heard = showHeard_ && s.heard.has_value();
    const bool anchored = detailTranscriptHasAnchoredIntonation(
        s, heard, buildIntonationWordMarks(s.phonemeAlignments, f0, s.f0HopMs, s.words));
    if (!showsProsodySurface(mode, anchored, hasWaveform)) return nullptr;
    IntonationPanelConfig c;
    c.f0Hz = f0;
    c.hopMs = s.f0HopMs;
    c.analysis = s.prosody;
    c.words = s.words;
    c.alignments = s.phonemeAlignments;
    c.mode = mode;
    auto* panel = new IntonationPanel(std::move(c));
    panel->setObjectName("history-detail-prosody-surface");
    return panel;
}

QWidget* HistoryDetailScreen::buildDebugCard(const DetailTranscript& s) {
    if (!env_.settings || !env_.settings->debugEngineMetrics.value() || !s.engineDebug) return nullptr;
    auto* card = new EngineDebugCard(*s.engineDebug);
    card->setObjectName("history-detail-engine-debug");
    return card;
}

QWidget* HistoryDetailScreen::buildWideContent(const DetailTranscript& s, QWidget* column, bool hasWaveform) {
    SettingsStore* store = env_.settings;
    if (!hasWaveform) return column;
    if (store && store->debriefWaveformCollapsed.value()) {
        auto* both = new QWidget;
        auto* l = new QVBoxLayout(both);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(column, 1);
        l->addWidget(new DockedWaveStrip(buildWaveStrip(s),
                                         [store] { (void)store->setDebriefWaveformCollapsed(false); }));
        return both;
    }
    DebriefSplit::Config c;
    c.split = store ? store->debriefSplit.value() : 0.6;
    c.top = column;
    // The waveforms come on the turn after the first frame: the transcript shows first.
    c.bottom = [this](std::optional<int> laneHeight) {
        return afterFirstFrame([this, laneHeight] { return buildWaveformPanel(summary(), laneHeight); });
    };
    if (store) {
        c.onSplitChanged = [store](double split) { (void)store->setDebriefSplit(split); };
        c.onCollapse = [store] { (void)store->setDebriefWaveformCollapsed(true); };
        c.collapseLabel = texts().historyHideWaveforms();
    }
    return new DebriefSplit(std::move(c));
}

void HistoryDetailScreen::rebuild() {
    const bool read = ensureReading();
    // A refinement may rename the take: the header follows the stored one, as the rail does.
    title_->setText(QString::fromStdString(capture_.title));
    // What is shown stays until the new reading is there: no flash of a stale or empty take.
    if (!read && readKey_) return;
    const DetailTranscript& s = summary();
    // It wraps only between its parts, never inside the date or the time.
    QStringList parts = historyDetailEyebrow(AppLocalizations::of(this), capture_, s.refined).split(" · ");
    for (QString& part : parts) part.replace(QLatin1Char(' '), QChar::Nbsp);
    eyebrow_->setText(parts.join(" · "));
    // Until the take is read its eyebrow and actions keep their room, so nothing moves when they come.
    eyebrow_->setVisible(read);
    ribbon_->setVisible(showsPreviewRibbon());
    const bool windowFocus = usesFocusLayout(window()->size());
    placeActions(windowFocus, read);

    delete content_;
    content_ = nullptr;
    later_.clear();
    // The body is laid out for the space it gets, which it has only once the screen shows.
    if (!isVisible()) return;
    focusBody_ = usesFocusLayout(body_->size());
    content_ = new QWidget(body_);
    body_->layout()->addWidget(content_);
    const bool narrow = body_->width() < kNarrowBody;
    bodyNarrow_ = narrow;
    if (!read) {
        buildPlaceholders(narrow);
        built_ = true;
        return;
    }
    const bool hasWaveform = s.segments.size() >= 2;
    bodyDocks_ = focusBody_ && hasWaveform && body_->height() >= kDockFromHeight;
    // A caught error belongs to the script's word of its index: the coach opens on the script's
    // words, whichever words the detail shows.
    const auto openCoach = [this](const AccentMarker& m) {
        if (env_.openWordCoach) env_.openWordCoach(capture_, static_cast<int>(m.wordIndex), false);
    };

    const auto scrolling = [](QWidget* inner, QWidget* parent) {
        auto* scroll = new QScrollArea(parent);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setWidget(inner);
        return scroll;
    };
    if (focusBody_) {
        auto* l = new QVBoxLayout(content_);
        l->setContentsMargins(0, 0, 0, 0);
        auto* inner = new QWidget;
        auto* col = new QVBoxLayout(inner);
        col->addWidget(buildMetricStrip(s, true));
        auto* captionRow = new QHBoxLayout;
        captionRow->addWidget(
            caption(texts().historyDetailTranscript(), inner, "history-detail-transcript-caption"));
        captionRow->addStretch();
        captionRow->addWidget(buildViewButton());
        col->addLayout(captionRow);
        col->addWidget(buildTranscriptCard(s));
        if (hasWaveform && !bodyDocks_) {
            auto* wavesRow = new QHBoxLayout;
            wavesRow->addWidget(caption(texts().historyDetailWaveforms(), inner));
            wavesRow->addStretch();
            for (QWidget* action : buildLaneActions()) wavesRow->addWidget(action);
            col->addLayout(wavesRow);
            col->addWidget(buildWaveLanes(s));
        }
        // Below the transcript: out of view when the take is long.
        col->addWidget(
            afterFirstFrame([this, hasWaveform] { return buildProsodySurface(summary(), hasWaveform); }));
        if (!reading_->caught.empty())
            col->addWidget(new TakeErrorsCaughtPanel(reading_->caught, openCoach, inner));
        if (QWidget* debug = buildDebugCard(s)) col->addWidget(debug);
        col->addStretch();
        l->addWidget(scrolling(inner, content_), 1);
        if (bodyDocks_) {
            SettingsStore* store = env_.settings;
            WaveformDockConfig dc;
            dc.title = texts().historyDetailWaveforms();
            dc.collapsedChild = buildWaveStrip(s);
            dc.expandedChild = buildWaveLanes(s);
            dc.actions = buildLaneActions();
            dc.expanded = store && store->debriefDockExpanded.value();
            if (store)
                dc.onExpandedChanged = [store](bool open) { (void)store->setDebriefDockExpanded(open); };
            dc.topBorder = true;
            dc.padding = QMargins(0, 8, 0, 8);
            auto* dock = new WaveformDock(std::move(dc), content_);
            dock->setObjectName("history-detail-waveform-dock");
            l->addWidget(dock);
        }
    } else {
        auto* row = new QHBoxLayout(content_);
        row->setContentsMargins(0, 0, 0, 0);
        auto* pane = new QWidget(content_);
        auto* pl = new QVBoxLayout(pane);
        pl->setContentsMargins(0, 0, 0, 0);
        pl->addWidget(buildToolbar(narrow));
        auto* inner = new QWidget;
        auto* col = new QVBoxLayout(inner);
        col->setContentsMargins(0, 0, 0, 0);
        col->addWidget(buildTranscriptCard(s));
        col->addWidget(
            afterFirstFrame([this, hasWaveform] { return buildProsodySurface(summary(), hasWaveform); }));
        col->addStretch();
        pl->addWidget(buildWideContent(s, scrolling(inner, nullptr), hasWaveform), 1);
        row->addWidget(pane, 1);
        const int railWidth =
            narrow ? std::min(kRailWidth, static_cast<int>(0.45 * body_->width())) : kRailWidth;
        if (env_.settings && env_.settings->debriefRailCollapsed.value()) {
            SettingsStore* store = env_.settings;
            row->addWidget(new CollapsedRailStrip([store] { (void)store->setDebriefRailCollapsed(false); },
                                                  texts().historyShowDetails()));
        } else {
            CaptureDetailRail::Config rc;
            rc.capture = capture_;
            rc.width = railWidth;
            rc.hesitationRatio = s.hesitationRatio;
            rc.reviewedScore = detailTranscriptPronunciationScore(
                s, capture_.score ? std::optional<int>(int(*capture_.score)) : std::nullopt);
            QWidget* header = buildMetricStrip(s, false);
            if (QWidget* debug = buildDebugCard(s)) {
                auto* both = new QWidget;
                auto* bl = new QVBoxLayout(both);
                bl->setContentsMargins(0, 0, 0, 0);
                bl->addWidget(header);
                bl->addWidget(debug);
                header = both;
            }
            rc.header = header;
            rc.settings = env_.settings;
            rc.onMarkerTap = openCoach;
            rc.markers = reading_->markers;
            if (reviewWorkedOut(s)) rc.caught = reading_->railCaught;
            if (env_.settings) rc.onHide = [this] { env_.settings->setDebriefRailCollapsed(true); };
            auto* rail = new CaptureDetailRail(std::move(rc), content_);
            rail->setObjectName("history-detail-rail");
            rail->setFixedWidth(railWidth);
            row->addWidget(rail);
        }
    }
    built_ = true;
}

void HistoryDetailScreen::buildPlaceholders(bool narrow) {
    // The rail (or its folded strip) at its own width; the pane, and the focus column, are the
    // screen's background until their parts come.
    content_->setObjectName("history-detail-placeholder");
    auto* row = new QHBoxLayout(content_);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    if (focusBody_) return;
    if (env_.settings && env_.settings->debriefRailCollapsed.value()) {
        SettingsStore* store = env_.settings;
        row->addWidget(new CollapsedRailStrip([store] { (void)store->setDebriefRailCollapsed(false); },
                                              texts().historyShowDetails()));
        return;
    }
    auto* rail = new RailPlaceholder(content_);
    rail->setFixedWidth(narrow ? std::min(kRailWidth, static_cast<int>(0.45 * body_->width())) : kRailWidth);
    row->addWidget(rail);
}

int HistoryDetailScreen::focusActionsRoom() const {
    const QWidget* back = header_->findChild<QWidget*>("history-detail-back");
    return header_->width() - (back ? back->sizeHint().width() + headerRow_->spacing() : 0);
}

bool HistoryDetailScreen::actionsFollowWindow() const {
    const bool focus = usesFocusLayout(window()->size());
    if (focus != actionsFocus_) return false;
    if (focus) return (focusActionsNeed_ > focusActionsRoom()) == actionsFolded_;
    return (header_->width() < kHistoryDetailCompactActionsBelow) == actionsCompact_ &&
           (header_->width() < kHistoryDetailStackedBelow) == actionsStacked_;
}

bool HistoryDetailScreen::eventFilter(QObject* watched, QEvent* event) {
    // The actions follow the window both ways, into the focus layout and out of it, and the
    // header's width within the wide one.
    if ((watched == header_ || watched == body_) && event->type() == QEvent::Resize && actions_ &&
        !actionsFollowWindow())
        QTimer::singleShot(0, this, [this] {
            if (actions_ && !actionsFollowWindow())
                placeActions(usesFocusLayout(window()->size()), !actions_->isHidden());
        });
    // The body's own space picks its layout and whether the toolbar wraps.
    if (watched == body_ && event->type() == QEvent::Resize && built_) {
        const bool focus = usesFocusLayout(body_->size());
        const bool narrow = body_->width() < kNarrowBody;
        const bool docks = focus && summary().segments.size() >= 2 && body_->height() >= kDockFromHeight;
        if (focus != focusBody_ || narrow != bodyNarrow_ || docks != bodyDocks_) {
            bodyDocks_ = docks;
            bodyNarrow_ = narrow;
            QTimer::singleShot(0, this, [this] { rebuild(); });
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace tarvello::app
