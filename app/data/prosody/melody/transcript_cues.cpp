#include "data/prosody/melody/transcript_cues.hpp"

#include <QHash>
#include <QRegularExpression>
#include <algorithm>

namespace tarvello::app {

namespace {
struct TimeSpan {
    int startMs;
    int endMs;
};

QHash<int, TimeSpan> wordTimeSpans(const QList<PhonemeAlignment>& alignments) {
    QHash<int, TimeSpan> spans;
    for (const PhonemeAlignment& alignment : alignments) {
        if (alignment.wordIndex < 0 || alignment.endMs - alignment.startMs < 1) {
            continue;
        }
        auto found = spans.find(alignment.wordIndex);
        if (found == spans.end()) {
            spans.insert(alignment.wordIndex, {alignment.startMs, alignment.endMs});
        } else {
            found->startMs = std::min(found->startMs, alignment.startMs);
            found->endMs = std::max(found->endMs, alignment.endMs);
        }
    }
    return spans;
}

std::optional<int> projectCueIndex(const TranscriptProsodyCue& cue,
                                   const QList<std::optional<int>>& projection, int wordIndex) {
    if (projection.at(wordIndex)) {
        return projection.at(wordIndex);
    }
    if (!cue.review || wordIndex != cue.review->target.endWordIndex) {
        return std::nullopt;
    }
    const int first = std::clamp(cue.review->target.startWordIndex, 0, int(projection.size()) - 1);
    for (int i = wordIndex - 1; i >= first; --i) {
        if (projection.at(i)) {
            return projection.at(i);
        }
    }
    return std::nullopt;
}
}  // namespace

TranscriptTokenParts splitTranscriptTrailingPunctuation(const QString& token) {
    static const QRegularExpression trailing(QStringLiteral("([,.;:!?…。！？；：，]+[\"”’\\)\\]\\}]*)$"));
    const QRegularExpressionMatch match = trailing.match(token);
    if (!match.hasMatch()) {
        return {token, QString()};
    }
    return {token.left(match.capturedStart(1)), match.captured(1)};
}

QMap<int, TranscriptProsodyCue> buildTranscriptProsodyCues(
    const QList<PhonemeAlignment>& alignments, const std::optional<SentenceProsodyAnalysis>& analysis,
    const QStringList& words, const std::optional<QList<std::optional<int>>>& scriptToRendered) {
    const QHash<int, TimeSpan> spans = wordTimeSpans(alignments);
    QMap<int, TranscriptProsodyCue> cues;
    QList<int> entryOrder;  // the order in which indices were first entered
    const auto put = [&](int index, TranscriptProsodyCue cue) {
        if (!cues.contains(index)) {
            entryOrder.append(index);
        }
        cues.insert(index, std::move(cue));
    };
    for (int i = 0; i + 1 < words.size(); ++i) {
        const QString punctuation = splitTranscriptTrailingPunctuation(words.at(i)).trailingPunctuation;
        if (!punctuation.contains(QLatin1Char(',')) && !punctuation.contains(QChar(0xFF0C))) {
            continue;
        }
        TranscriptProsodyCue cue;
        cue.punctuation = punctuation;
        if (spans.contains(i) && spans.contains(i + 1)) {
            cue.pauseMs = std::max(spans.value(i + 1).startMs - spans.value(i).endMs, 0);
        }
        put(i, cue);
    }
    if (analysis) {
        for (const SentenceProsodyReview& review : analysis->sentences) {
            const int first = review.target.startWordIndex;
            const int last = review.target.endWordIndex;
            for (int j = first; j <= last && j < words.size(); ++j) {
                const std::optional<TranscriptProsodyCue> existing =
                    cues.contains(j) ? std::optional(cues.value(j)) : std::nullopt;
                TranscriptProsodyCue cue;
                cue.punctuation =
                    j == last ? review.target.punctuation : (existing ? existing->punctuation : QString());
                cue.pauseMs = existing ? existing->pauseMs : std::nullopt;
                cue.review = review;
                cue.position = first == last ? ProsodyRibbonPosition::single
                               : j == first  ? ProsodyRibbonPosition::start
                               : j == last   ? ProsodyRibbonPosition::end
                                             : ProsodyRibbonPosition::middle;
                put(j, cue);
            }
        }
    }
    if (!scriptToRendered) {
        return cues;
    }
    QMap<int, TranscriptProsodyCue> projected;
    for (int index : entryOrder) {
        if (index >= scriptToRendered->size()) {
            continue;
        }
        const TranscriptProsodyCue& cue = cues[index];
        if (const auto drawn = projectCueIndex(cue, *scriptToRendered, index)) {
            projected.insert(*drawn, cue);
        }
    }
    return projected;
}

}  // namespace tarvello::app
