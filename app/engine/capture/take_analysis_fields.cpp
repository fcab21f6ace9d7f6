#include "engine/capture/take_analysis_fields.hpp"

namespace tarvello::app {
namespace {

std::vector<std::string> stdStrings(const QStringList& list) {
    std::vector<std::string> out;
    out.reserve(static_cast<std::size_t>(list.size()));
    for (const QString& s : list) out.push_back(s.toStdString());
    return out;
}

StoredTimeline storedTimelineOf(const ReviewTimeline& t) {
    StoredTimeline out;
    out.source = t.source;
    out.durationMs = t.durationMs;
    out.audioOffsetMs = t.audioOffsetMs;
    out.words = t.words;
    for (const ReviewTimelinePhoneme& p : t.phonemes)
        out.phonemes.append(
            StoredTimelinePhoneme{p.word, PhonemeAlignment{p.wordIndex, p.ipa, p.startMs, p.endMs, p.score,
                                                           p.scoreable, p.reason, p.label}});
    return out;
}

engine::Severity severityOf(const QString& text) {
    if (text == QLatin1String("high")) return engine::Severity::high;
    if (text == QLatin1String("med")) return engine::Severity::med;
    return engine::Severity::low;
}

}  // namespace

TakeAnalysisFields takeAnalysisFieldsOf(const StitchedResult& r) {
    TakeAnalysisFields f;
    f.liveAnalysisMetrics = r.liveAnalysisMetrics;
    f.words = stdStrings(r.words);
    f.accentMarkers.assign(r.accentMarkers.begin(), r.accentMarkers.end());
    f.stableWordCount = r.stableWordCount;
    f.expectedWordIpas = stdStrings(r.expectedWordIpas);
    f.actualWordIpas = stdStrings(r.actualWordIpas);
    f.stressMarkers = r.stressMarkers;
    f.totalDurationMs = r.totalDurationMs;
    if (r.overallScore) f.overallScore = *r.overallScore;
    f.phonemeAlignments = r.phonemeAlignments;
    if (r.reviewTimeline) f.reviewTimeline = storedTimelineOf(*r.reviewTimeline);
    for (const nlohmann::json& trace : r.analysisTraces)
        f.analysisTraces.push_back(nlohmann::ordered_json(trace));
    f.rmsContour = r.rmsContour;
    f.rmsHopMs = r.rmsHopMs;
    f.f0Contour = r.f0Contour;
    f.f0HopMs = r.f0HopMs;
    f.hesitationRatio = r.hesitationRatio;
    if (r.recordingQuality) f.recordingQuality = nlohmann::ordered_json(*r.recordingQuality);
    if (r.heard) f.heard = nlohmann::ordered_json(*r.heard);
    return f;
}

std::vector<engine::GrammarError> engineGrammarErrorsOf(const QList<GrammarError>& errors) {
    std::vector<engine::GrammarError> out;
    for (const GrammarError& g : errors)
        out.push_back(engine::GrammarError{g.span.toStdString(), g.original.toStdString(),
                                           g.corrected.toStdString(), severityOf(g.severity),
                                           g.explanation.toStdString()});
    return out;
}

}  // namespace tarvello::app
