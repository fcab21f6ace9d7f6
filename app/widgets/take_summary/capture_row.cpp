/*
 * Turns one stored take into a history row: it condenses the take's analysis JSON into errors, a
 * score and strip segments, then lays those out as widgets. The text is skimmed first, so that
 * long number lists are stepped over, and the small decoded root then feeds the summary, while the
 * loudness contour is read apart from it. The row takes a summary worked out beforehand or makes
 * its own once, and keeps it for later layouts. Unreadable JSON doesn't throw out of the summary
 * functions: it gives the empty summary, and the stored score stands. A row may be built at once
 * or later, and it lays itself out again when its width crosses the wide threshold.
 */
#include "widgets/take_summary/capture_row.hpp"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <map>
#include <string_view>

#include <nlohmann/json.hpp>

#include "data/prosody/records/review_timeline_json.hpp"
#include "engine/review/detail_transcript.hpp"
#include "engine/scoring/decoder_witness_policy.hpp"
#include "engine/takes/stored_take_analysis.hpp"
#include "l10n/local_dates.hpp"
#include "l10n/localization.hpp"
#include "services/settings/settings_store.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "tv_viz/atoms/audio_waveform.hpp"
#include "tv_viz/atoms/score_chip.hpp"
#include "widgets/review/feedback_display_policy.hpp"
#include "widgets/take_summary/caught_errors.hpp"
#include "widgets/take_summary/summary_support.hpp"

namespace tarvello::app {

using namespace take_summary;
using json = nlohmann::json;
using viz::PhoSeg;
using viz::PhoSegKind;

TranscriptSummary TranscriptSummary::empty() {
    // One muted segment over the whole range 0 to 1 keeps the segment list from being empty, and
    // the sound summary skips it, so an empty take gets no sound score.
    return {0, {}, {PhoSeg{QString(), 0, 1, PhoSegKind::muted, {}, {}, false}}};
}

namespace {

// Numbers are rounded to the nearest integer and text is accepted when it is a whole number after
// trimming: 1200.6 gives 1201 and " 1200 " gives 1200, while "12.5" gives nothing.
std::optional<int> jsonInt(const json& v) {
    if (v.is_number()) return static_cast<int>(std::llround(v.get<double>()));
    if (v.is_string()) {
        bool ok = false;
        const int i = QString::fromStdString(v.get<std::string>()).trimmed().toInt(&ok);
        if (ok) return i;
    }
    return std::nullopt;
}

// A missing or null member reads as empty text, but a member of another type throws.
// summariseTranscript catches that, so one such member makes the whole take summarise as empty.
std::string textOf(const json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return {};
    if (!it->is_string()) throw json::type_error::create(302, std::string(key) + " is not text", nullptr);
    return it->get<std::string>();
}

// Where the JSON value starting at `at` ends (one past it), by its brackets and strings alone;
// npos when the text ends first. Its numbers are not decoded.
std::size_t valueEnd(std::string_view text, std::size_t at) {
    // Inside a container only quotes and brackets matter: the digits of a long contour are
    // passed over by table, not by a chain of comparisons.
    static constexpr auto structural = [] {
        // Indexed by the unsigned byte value, so the bytes of UTF-8 text above 127 stay inside the
        // 256 entries; a plain char could be negative there.
        std::array<bool, 256> table{};
        for (const unsigned char c : std::string_view("\"[]{}")) table[c] = true;
        return table;
    }();
    int depth = 0;
    for (std::size_t i = at; i < text.size(); ++i) {
        if (depth > 0) {
            while (i < text.size() && !structural[static_cast<unsigned char>(text[i])]) ++i;
            if (i >= text.size()) break;
        }
        const char c = text[i];
        if (c == '"') {
            // A backslash also skips the character after it, so an escaped quote doesn't end the
            // string. Brackets inside a string are passed here and never change the depth.
            for (++i; i < text.size() && text[i] != '"'; ++i)
                if (text[i] == '\\') ++i;
            if (i >= text.size()) return std::string_view::npos;
            if (depth == 0) return i + 1;
        } else if (c == '[' || c == '{') {
            ++depth;
        } else if (c == ']' || c == '}') {
            if (depth == 0) return i;  // a bare value ends at its container's close
            if (--depth == 0) return i + 1;
        } else if (depth == 0 && (c == ',' || c == ' ' || c == '\t' || c == '\n' || c == '\r')) {
            return i;
        }
    }
    // A bare value such as a number may run to the end of the text. A container still open at that
    // point has no end, which the caller takes as a reason to decode the whole text.
    return depth == 0 ? text.size() : std::string_view::npos;
}

// A stored analysis with only the top-level members a history row reads decoded: a take also
// carries contours of thousands of numbers, and decoding them into JSON values was most of a
// row's cost. The loudness contour's text is kept for the row's strip. Text whose top level
// cannot be stepped through is decoded whole, as before.
struct SkimmedAnalysis {
    // Holds just the kept members after a clean skim, the whole document after a fallback, and a
    // discarded value when the decoding failed. Callers therefore test is_object() before reading
    // it.
    json root;
    // A view into the text given to skimAnalysis, so that text must outlive it.
    std::string_view rmsContour;  // the contour's JSON text, empty when absent
};

// Steps from key to value over the top level, using valueEnd to find each end, and decodes the
// kept members alone. For {"words":[],"rms_contour":[0.1,0.2]} the root gets "words", and the
// contour stays as the text "[0.1,0.2]". Any step that doesn't fit leaves the loop early, and the
// check after the loop then picks the full decode.
SkimmedAnalysis skimAnalysis(std::string_view text) {
    // The names carry their quotes because they are compared with the raw key text. A member that
    // summariseTranscript starts to read must be added here, or it would be found after a fallback
    // only.
    static constexpr std::string_view kept[] = {"\"words\"", "\"audio_duration_ms\"", "\"review_timeline\""};
    const auto space = [&](std::size_t i) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r'))
            ++i;
        return i;
    };
    SkimmedAnalysis out;
    std::vector<std::pair<std::string_view, std::string_view>> members;  // kept, in their order
    std::size_t i = space(0);
    bool fallBack = i >= text.size() || text[i] != '{';
    for (i = space(i + 1); !fallBack && i < text.size() && text[i] != '}';) {
        const std::size_t keyEnd = valueEnd(text, i);
        if (text[i] != '"' || keyEnd == std::string_view::npos) break;
        const std::string_view key = text.substr(i, keyEnd - i);
        const std::size_t colon = space(keyEnd);
        if (colon >= text.size() || text[colon] != ':') break;
        const std::size_t from = space(colon + 1);
        const std::size_t to = valueEnd(text, from);
        // An end equal to the start means that no value follows the colon, as in {"a":,}.
        if (to == std::string_view::npos || to == from) break;
        if (std::find(std::begin(kept), std::end(kept), key) != std::end(kept)) {
            members.emplace_back(key.substr(1, key.size() - 2), text.substr(from, to - from));
        } else if (key == "\"rms_contour\"") {
            out.rmsContour = text.substr(from, to - from);  // the last one, as a decoder keeps it
        }
        i = space(to);
        if (i < text.size() && text[i] == ',')
            i = space(i + 1);
        else if (i >= text.size() || text[i] != '}')
            break;
    }
    // The skim counts only if it stopped on the closing brace with nothing but white space behind
    // it. The size test comes first, so text[i] isn't read past the end.
    fallBack = fallBack || i >= text.size() || text[i] != '}' || space(i + 1) != text.size();
    if (fallBack) {
        // With exceptions turned off, a failed parse returns a discarded value instead of
        // throwing.
        out.root = json::parse(text, nullptr, false);  // its contour is read from the root
        out.rmsContour = {};
        return out;
    }
    // Each kept member decoded in place; a later one of the same name wins, as in a decoder.
    out.root = json::object();
    // The slices are decoded only now, once the whole top level has been stepped through, so a
    // fallback doesn't pay for decoding the words twice.
    for (const auto& [name, value] : members) {
        json decoded = json::parse(value.begin(), value.end(), nullptr, false);
        if (decoded.is_discarded()) {
            out.root = std::move(decoded);  // an unreadable analysis draws no contour
            out.rmsContour = {};
            return out;
        }
        out.root[std::string(name)] = std::move(decoded);
    }
    return out;
}

// The limits are exclusive. A distance of 2 is near under the balanced tolerance (ok below 2, near
// below 4), off under strict (1 and 2) and ok under relaxed (3 and 6).
PhoSegKind kindForDistance(int d, FeedbackTolerance tolerance) {
    int okBelow = 2, nearBelow = 4;
    if (tolerance == FeedbackTolerance::strict) okBelow = 1, nearBelow = 2;
    if (tolerance == FeedbackTolerance::relaxed) okBelow = 3, nearBelow = 6;
    return d < okBelow ? PhoSegKind::ok : d < nearBelow ? PhoSegKind::near : PhoSegKind::off;
}

}  // namespace

TranscriptSummary parseTranscript(const std::string& transcriptJson, const std::string& languageTag,
                                  FeedbackTolerance tolerance,
                                  const ReviewTimelineSegmenter& timelineSegments) {
    const json root = skimAnalysis(transcriptJson).root;  // a discarded value when unreadable
    return summariseTranscript(root, languageTag, tolerance, timelineSegments);
}

// Goes through the words once, colouring each by its largest edit distance and tallying the
// expected sounds, then picks the strip's segments and sorts the sounds. Everything runs inside
// one try block, so an exception from a marker, a helper or the segmenter gives the empty summary,
// not a half-filled one.
TranscriptSummary summariseTranscript(const json& root, const std::string& languageTag,
                                      FeedbackTolerance tolerance,
                                      const ReviewTimelineSegmenter& timelineSegments) {
    try {
        // The subscript of a const JSON object needs the key to exist, so contains() has to be
        // asked first.
        if (!root.is_object() || !root.contains("words") || !root["words"].is_array())
            return TranscriptSummary::empty();
        const auto policy = FeedbackDisplayPolicy::forLanguage(languageTag, tolerance);
        const json& words = root["words"];
        // Each word gets an equal share of the strip: with 4 words, the word at index 1 covers
        // 0.25 to 0.5. The spacing follows the index, not the time spoken.
        const double w = words.empty() ? 1.0 : double(words.size());
        const std::optional<int> durationMs =
            root.contains("audio_duration_ms") ? jsonInt(root["audio_duration_ms"]) : std::nullopt;

        TranscriptSummary out;
        std::map<std::string, int> tally;
        std::vector<std::string> firstSeen;  // the order in which IPAs first appear breaks ties
        std::vector<PhoSeg> wordSegs;
        std::vector<PhoSegKind> wordKinds;
        // A take repeats its few error sounds many times: each pair is weighed once.
        std::map<std::pair<std::string, std::string>, bool> withheld;
        for (std::size_t i = 0; i < words.size(); ++i) {
            const json& word = words[i];
            // An entry that isn't an object adds neither a segment nor a kind, but its index still
            // counts, so the words after it keep their places.
            if (!word.is_object()) continue;
            bool counted = false;
            int largest = 0;
            if (const auto m = word.find("accent_markers"); m != word.end() && m->is_array()) {
                for (const json& marker : *m) {
                    if (!marker.is_object()) continue;
                    const std::string expected = textOf(marker, "expected_ipa");
                    const std::string actual = textOf(marker, "actual_ipa");
                    // try_emplace finds or inserts the pair in one lookup, and the evidence is
                    // worked out only when the pair is new. The map value says whether markers of
                    // this pair are left out of both the tally and the colouring.
                    auto [known, fresh] = withheld.try_emplace({actual, expected}, false);
                    if (fresh) {
                        const auto witness = decoderWitnessIpaEvidence(actual, expected, languageTag);
                        known->second = witness.withheldSubstitution && !witness.diff.hasAnyDiff();
                    }
                    if (known->second) continue;
                    // The tally is still 0 at a sound's first marker, so each sound enters
                    // firstSeen once. This happens before the index check below: a marker stored
                    // under another word's index still counts towards the frequent sounds, but
                    // doesn't colour this word.
                    if (!expected.empty() && tally[expected]++ == 0) firstSeen.push_back(expected);
                    if (!storedMarkerAtItsIndex(marker, i)) continue;
                    counted = true;
                    // A marker without a distance leaves the largest at 0, which is ok under every
                    // tolerance. A distance that isn't a number throws and so empties the summary.
                    if (const auto d = marker.find("edit_distance"); d != marker.end() && !d->is_null()) {
                        if (!d->is_number()) throw json::type_error::create(302, "edit_distance", nullptr);
                        largest = std::max(largest, static_cast<int>(d->get<double>()));
                    }
                }
            }
            const PhoSegKind kind = counted ? kindForDistance(largest, tolerance) : PhoSegKind::ok;
            wordKinds.push_back(kind);
            wordSegs.push_back(PhoSeg{QString::fromStdString(textOf(word, "text")),
                                      double(i) / w,
                                      double(i + 1) / w,
                                      kind,
                                      {},
                                      {},
                                      false});
        }
        // The errors the take's detail shows caught, each under its own word.
        out.errorCount =
            static_cast<int>(caughtErrorsOf(accentMarkersOfAnalysis(root), languageTag, tolerance).size());
        std::vector<PhoSeg> timeline;
        // The segmenter is optional, and calling an empty std::function throws, which would turn
        // the whole take into the empty summary.
        if (timelineSegments && root.contains("review_timeline")) {
            if (const auto t = reviewTimelineFromJson(root["review_timeline"]); t && !t->source.isEmpty())
                timeline = timelineSegments(*t, languageTag, wordKinds, durationMs, policy);
        }
        // Timeline segments come first, then the word segments, then the muted placeholder, which
        // keeps the promise that the segments are never empty.
        if (!timeline.empty())
            out.segments = std::move(timeline);
        else if (!wordSegs.empty())
            out.segments = std::move(wordSegs);
        else
            out.segments = TranscriptSummary::empty().segments;
        // The stable sort leaves equal counts in their order of first appearance: sounds first
        // seen as A, B, C with counts 2, 3, 2 come out as B, A, C.
        std::stable_sort(firstSeen.begin(), firstSeen.end(),
                         [&](const std::string& a, const std::string& b) { return tally[a] > tally[b]; });
        for (const auto& ipa : firstSeen) out.topErrors << QString::fromStdString(ipa);
        return out;
    } catch (...) {
        return TranscriptSummary::empty();  // an unreadable analysis summarises as nothing
    }
}

// Every labelled segment that isn't muted weighs the same, whatever its length on the strip. An
// off segment costs a full share and a near one half: 10 segments with 1 off and 2 near lose 2 of
// 10 shares and score 80.
HistorySoundSummary historySoundSummaryForSegments(const std::vector<PhoSeg>& segments) {
    HistorySoundSummary s;
    for (const PhoSeg& seg : segments) {
        if (seg.kind == PhoSegKind::muted || seg.label.trimmed().isEmpty()) continue;
        ++s.scoredCount;
        if (seg.kind == PhoSegKind::off) ++s.offCount;
        if (seg.kind == PhoSegKind::near) ++s.nearCount;
    }
    // Returns before the division by the count; the score stays unset, which differs from a score
    // of 0.
    if (s.scoredCount == 0) return {};
    const double score = 100.0 - (s.offCount + 0.5 * s.nearCount) / double(s.scoredCount) * 100.0;
    s.soundScore = std::clamp(static_cast<int>(std::lround(score)), 0, 100);
    return s;
}

QString historyClockTime(const AppLocalizations& texts, const QDateTime& instant) {
    return l10n::localClockTime(texts.localeName(), instant);
}

// Lengths that are negative or not finite read "0:00". Minutes aren't carried into hours, so 3600
// s reads "60:00".
QString historyDurationText(double seconds) {
    // Rounding the whole length first keeps 59.6 s from reading "0:60".
    const long long total = std::isfinite(seconds) ? std::max(0LL, std::llround(seconds)) : 0;
    return QStringLiteral("%1:%2").arg(total / 60).arg(total % 60, 2, 10, QLatin1Char('0'));
}

namespace {
// Declared ahead because captureRowSummary calls both before their definitions further down.
std::vector<double> storedRmsContour(const json& root);
std::vector<double> storedRmsContour(std::string_view contour);
}  // namespace

// Starts from the stored score and lets the detail reader replace it if there is one. The contour
// comes from the reader's detail when that succeeded, and otherwise from the stored analysis.
CaptureRowSummary captureRowSummary(const Capture& c, const std::string& language,
                                    FeedbackTolerance tolerance, const DetailPayloadReader& detailReader,
                                    const ReviewTimelineSegmenter& timelineSegments) {
    // One skim serves the summary, the payload reader and the strip.
    const SkimmedAnalysis skimmed = skimAnalysis(c.transcriptJson);
    const json& root = skimmed.root;
    CaptureRowSummary out;
    out.transcript = summariseTranscript(root, language, tolerance, timelineSegments);
    const std::optional<int> stored = c.score ? std::optional<int>(static_cast<int>(*c.score)) : std::nullopt;
    out.score = stored;
    std::optional<DetailTranscript> detail;
    if (detailReader) {
        try {
            if (!root.is_object()) throw std::runtime_error("unreadable analysis");
            // The reader is given the full document, in its stored member order, as the skimmed
            // root lacks most members. This parse throws on malformed text, including in members
            // the skim stepped over.
            const auto payload = nlohmann::ordered_json::parse(c.transcriptJson);
            detail = detailReader(payload, std::nullopt, QString::fromStdString(language), tolerance);
            // The score is assigned as the last step, so an exception anywhere in this block
            // leaves the stored one in place.
            out.score = detailTranscriptPronunciationScore(*detail, stored);
        } catch (...) {
            detail.reset();  // unreadable analysis: the stored score stands
        }
    }
    // An empty contour text means either that the skim fell back, with the contour then in the
    // root, or that the take has none. Reading the root covers both and gives an empty list in the
    // second case.
    out.rmsContour = detail                       ? std::move(detail->rmsContour)
                     : skimmed.rmsContour.empty() ? storedRmsContour(root)
                                                  : storedRmsContour(skimmed.rmsContour);
    return out;
}

std::string captureLanguage(const Capture& capture, const SettingsStore* settings) {
    // An empty code counts as missing, so such a take also falls back to the target language in
    // the settings.
    if (capture.l2Code && !capture.l2Code->empty()) return *capture.l2Code;
    return settings ? settings->l2Language.value().toStdString() : std::string();
}

FeedbackTolerance captureTolerance(const SettingsStore* settings) {
    return settings ? settings->feedbackTolerance.value() : FeedbackTolerance::balanced;
}

namespace {

std::vector<double> storedRmsContour(const json& root) {
    std::vector<double> out;
    if (root.is_object())
        if (const auto it = root.find("rms_contour"); it != root.end() && it->is_array())
            for (const json& v : *it)
                if (v.is_number()) out.push_back(v.get<double>());
    // Entries that aren't numbers are dropped, so the list can be shorter than the stored array.
    return out;
}

// The same from the contour's own text: a list of plain numbers is read directly, anything
// else through the decoder.
std::vector<double> storedRmsContour(std::string_view contour) {
    // The values gathered here are returned only when the closing bracket is reached. "[0.5,
    // null]" stops at null, drops the 0.5 read so far and lets the decoder path answer, which
    // gives 0.5 alone.
    std::vector<double> out;
    if (contour.empty()) return out;
    std::size_t i = 1;
    const auto space = [&] {
        while (i < contour.size() &&
               (contour[i] == ' ' || contour[i] == '\n' || contour[i] == '\t' || contour[i] == '\r'))
            ++i;
    };
    bool plain = contour.front() == '[';
    space();
    if (plain && i < contour.size() && contour[i] == ']') return out;
    while (plain && i < contour.size()) {
        // A JSON number starts with a digit, after at most a minus ("-inf" and "nan" are not one).
        const auto digitAt = [&](std::size_t k) {
            return k < contour.size() && contour[k] >= '0' && contour[k] <= '9';
        };
        double value = 0;
        // from_chars ignores the locale, so the decimal point is a dot whatever the interface
        // language, and it returns where the number ended, which is where the scan goes on.
        const auto [end, error] = std::from_chars(contour.data() + i, contour.data() + contour.size(), value);
        plain = (digitAt(i) || (contour[i] == '-' && digitAt(i + 1))) && error == std::errc() &&
                std::isfinite(value);
        if (!plain) break;
        out.push_back(value);
        i = static_cast<std::size_t>(end - contour.data());
        space();
        if (i < contour.size() && contour[i] == ']') return out;
        plain = i < contour.size() && contour[i] == ',';
        ++i;
        space();
    }
    json root = json::object();
    // Unreadable text becomes a discarded value, which isn't an array, so the call below returns
    // an empty list.
    root["rms_contour"] = json::parse(contour, nullptr, false);
    return storedRmsContour(root);
}

// A drawn bin button with no text of its own, so its tooltip doubles as the accessible name. It
// accepts a left click itself, which keeps the click from also reaching the row's tap handler.
class DeleteButton final : public QToolButton {
  public:
    DeleteButton(const QString& tooltip, std::function<void()> onDelete, QWidget* parent = nullptr)
        : QToolButton(parent) {
        setObjectName(QStringLiteral("history-capture-delete"));
        setToolTip(tooltip);
        setAccessibleName(tooltip);
        setAutoRaise(true);
        setFixedSize(28, 28);
        connect(this, &QToolButton::clicked, this, [f = std::move(onDelete)] {
            if (f) f();
        });
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor ink = QColor::fromRgba(tokens::schemeOf(this).onSurfaceVariant);
        p.setPen(QPen(ink, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // Within the 28 px button the lid line runs at y 10 from x 7 to 21, the handle at y 8 from
        // x 12 to 16, and the body fills x 9 to 19 and y 12 to 21.
        const QRectF r(8, 8, 12, 13);
        p.drawLine(QPointF(r.left() - 1, r.top() + 2), QPointF(r.right() + 1, r.top() + 2));
        p.drawLine(QPointF(r.center().x() - 2, r.top()), QPointF(r.center().x() + 2, r.top()));
        p.drawRoundedRect(QRectF(r.left() + 1, r.top() + 4, r.width() - 2, r.height() - 4), 1.5, 1.5);
    }
};

// The flat line a take without audio or contour shows.
class FlatStrip final : public QWidget {
  public:
    FlatStrip() { setFixedHeight(24); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(QRectF(0, height() / 2.0 - 0.5, width(), 1),
                   QColor::fromRgba(tokens::schemeOf(this).outlineVariant));
    }
};

}  // namespace

// Sets up the frame and an empty layout; the contents come from rebuild. A row left for later has
// just its title as accessible name, as the score and the errors aren't known yet.
CaptureRow::CaptureRow(Config config, QWidget* parent, Build when)
    : QWidget(parent), config_(std::move(config)) {
    setObjectName(QStringLiteral("history-capture-") +
                  (config_.capture.id ? QString::number(*config_.capture.id) : QStringLiteral("new")));
    setCursor(Qt::PointingHandCursor);
    // Makes Qt repaint the row when the pointer enters or leaves, which the hover background in
    // paintEvent depends on.
    setAttribute(Qt::WA_Hover);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 12, 12);
    row->setSpacing(12);
    // The row has no laid-out width of its own yet, so the form is guessed from the parent, or
    // wide without one. resizeEvent corrects a wrong guess.
    wide_ = (parent ? parent->width() : 640) >= kWideFrom;
    if (when == Build::now)
        rebuild();
    else
        setAccessibleName(QString::fromStdString(config_.capture.title));
}

// Lifts the fixed height that setPendingHeight may have set, which pins both the minimum and the
// maximum, so the contents can decide the height again.
void CaptureRow::build() {
    if (built_) return;
    setMinimumHeight(0);
    setMaximumHeight(QWIDGETSIZE_MAX);
    rebuild();
}

void CaptureRow::setPendingHeight(int height) {
    if (!built_) setFixedHeight(height);
}

// Empties the layout and fills it again, for the first build as well as for a change between the
// narrow and wide forms. It reads wide_, which must be set beforehand.
void CaptureRow::rebuild() {
    auto* row = static_cast<QHBoxLayout*>(layout());
    while (QLayoutItem* item = row->takeAt(0)) {
        // Deleting a layout item doesn't delete its widget, so the widget needs its own call. It
        // goes through deleteLater, as this can run in the middle of a resize event.
        if (item->widget()) item->widget()->deleteLater();
        delete item;
    }
    const Capture& c = config_.capture;
    const auto t = textsOf(parentWidget() ? parentWidget() : this);
    const std::string language = captureLanguage(c, config_.settings);
    const FeedbackTolerance tolerance = captureTolerance(config_.settings);
    if (!config_.summary && !worked_)
        worked_ = captureRowSummary(c, language, tolerance, config_.detailReader, config_.timelineSegments);
    // Refers to the shared summary or to worked_; the lines above make sure that one of them is
    // set, and both are members that outlast this method.
    const CaptureRowSummary& read = config_.summary ? *config_.summary : *worked_;
    summary_ = read.transcript;
    score_ = read.score;
    const auto thresholds = FeedbackDisplayPolicy::forLanguage(language, tolerance).thresholds;
    const QString errors = t->historyXErrors(summary_.errorCount);
    setAccessibleName(t->captureRowAccessible(
        QString::fromStdString(c.title), score_ ? QString::number(*score_) : QStringLiteral("—"), errors));
    // metaInOffColour reads summary_, so this has to follow its assignment above; earlier, it
    // would judge the previous build's error count.
    const ColorRole metaColour = metaInOffColour() ? fixedColor(kOffInk) : onSurfaceVariant();

    row->addWidget(
        new viz::MiniRing({score_, wide_ ? 36.0 : 32.0, thresholds.goodScore, thresholds.nearScore}));
    // The text column and the strip share the row by their stretch, whatever the title's length.
    auto* textBox = new QWidget;
    textBox->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* texts = new QVBoxLayout(textBox);
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    auto* title = label(QString::fromStdString(c.title), 15, 600);
    title->setObjectName(QStringLiteral("history-capture-title"));
    texts->addWidget(title);
    const QString when =
        historyClockTime(*t, c.startedAt) + QStringLiteral(" · ") + historyDurationText(c.durationS);
    TvText* meta = nullptr;
    if (wide_) {
        meta = mono(when, 12, 400, onSurfaceVariant());
        texts->addWidget(meta);
        // A take from another device never had its audio here: the row says where it is.
        if (!c.audioPath)
            texts->addWidget(
                label(c.fromAnotherDevice ? t->historyAudioOnRecordingDevice() : t->captureRowAudioRemoved(),
                      12, 400, onSurfaceVariant()));
    } else {
        meta = mono(when + QStringLiteral(" · ") + errors, 12, 400, metaColour);
        texts->addWidget(meta);
    }
    meta->setObjectName(QStringLiteral("history-capture-meta"));
    row->addWidget(textBox, wide_ ? 2 : 1);
    if (wide_) {
        QWidget* strip = nullptr;
        // The file waveform needs both an audio path and a factory. If the factory returns null,
        // the strip falls back to the stored contour, and without one to the flat line.
        if (c.audioPath && config_.audioStrip)
            strip = config_.audioStrip(QString::fromStdString(*c.audioPath));
        if (!strip) {
            if (read.rmsContour.empty())
                strip = new FlatStrip;
            else
                strip = new viz::WaveformBars(read.rmsContour);
        }
        strip->setObjectName(QStringLiteral("history-capture-strip"));
        strip->setFixedHeight(24);
        strip->setMinimumWidth(60);
        row->addWidget(strip, 2);
        auto* count = mono(errors, 12, 600, metaColour);
        count->setObjectName(QStringLiteral("history-capture-errors"));
        // A fixed width keeps the strips of different rows aligned, however long the error text
        // is.
        count->setFixedWidth(72);
        row->addWidget(count);
    }
    const int glyphs = wide_ ? 3 : 2;
    const int glyphSize = wide_ ? 30 : 24;
    // The narrow form leaves the box out when there are no sounds, giving its room to the text;
    // the wide form keeps it even when empty.
    if (wide_ || !summary_.topErrors.isEmpty()) {
        // A fixed column, so the strips of the rows line up whatever their number of sounds.
        auto* box = new QWidget;
        // Glyphs plus the 6 px gaps between them: 3 × 30 + 2 × 6 = 102 px when wide, 2 × 24 + 6 =
        // 54 px when narrow.
        box->setFixedWidth(glyphs * glyphSize + (glyphs - 1) * 6);
        auto* g = new QHBoxLayout(box);
        g->setContentsMargins(0, 0, 0, 0);
        g->setSpacing(6);
        // The leading stretch pushes the glyphs to the right edge when there are fewer than the
        // box can hold.
        g->addStretch(1);
        for (int i = 0; i < std::min<int>(glyphs, summary_.topErrors.size()); ++i) {
            auto* glyph = new viz::Phoneme(summary_.topErrors[i], viz::PhonemeKind::off, glyphSize);
            glyph->setObjectName(QStringLiteral("history-capture-glyph"));
            g->addWidget(glyph);
        }
        row->addWidget(box);
    }
    // The handler is copied, not moved out of the config, because the next rebuild needs it again.
    row->addWidget(new DeleteButton(t->historyDeleteRecording(), config_.onDelete));
    // A row built while shown (later, or on a width change) shows its parts now: waiting for the
    // next turn would leave it one frame as tall as its margins, and its list a wrong height.
    if (isVisible())
        for (int i = 0; i < row->count(); ++i)
            if (QWidget* w = row->itemAt(i)->widget(); w && w->isHidden()) w->show();
    built_ = true;
}

void CaptureRow::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    const bool wide = width() >= kWideFrom;
    // Only crossing the threshold rebuilds; other width changes are left to the layout. wide_ is
    // updated first because rebuild reads it.
    if (wide != wide_) {
        wide_ = wide;
        // An unbuilt row's height was the other form's: it builds now, as a built one rebuilds.
        if (built_)
            rebuild();
        else
            build();
    }
}

void CaptureRow::paintEvent(QPaintEvent*) {
    // A row that is neither selected nor hovered paints nothing, so what lies behind it shows
    // through. Selection wins over hover in the choice of colour below.
    if (!config_.selected && !underMouse()) return;
    QPainter p(this);
    const auto& s = tokens::schemeOf(this);
    p.fillRect(rect(), QColor::fromRgba(config_.selected ? s.surfaceContainer : s.surfaceContainerLow));
}

void CaptureRow::mouseReleaseEvent(QMouseEvent* e) {
    // The release must fall inside the row, so dragging off it before letting go cancels the tap.
    // This works on an unbuilt row too, as the handler sits in the config.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && config_.onTap)
        config_.onTap();
}

}  // namespace tarvello::app
