#include "engine/scoring/diagnostic.hpp"

#include <QTimeZone>

#include <algorithm>
#include <map>

#include "engine/scoring/word_pronunciation_score.hpp"

namespace tarvello::app {

std::string_view wireText(SoundMasteryLevel level) {
    switch (level) {
        case SoundMasteryLevel::focus:
            return "focus";
        case SoundMasteryLevel::improving:
            return "improving";
        case SoundMasteryLevel::good:
            return "good";
        case SoundMasteryLevel::unknown:
            break;
    }
    return "unknown";
}

SoundMasteryLevel soundMasteryLevelFromWire(const std::string& text) {
    if (text == "focus") return SoundMasteryLevel::focus;
    if (text == "improving") return SoundMasteryLevel::improving;
    if (text == "good") return SoundMasteryLevel::good;
    return SoundMasteryLevel::unknown;
}

nlohmann::ordered_json SoundMastery::toJson() const {
    nlohmann::ordered_json j;
    j["language"] = language.toStdString();
    j["phoneme"] = phoneme.toStdString();
    j["level"] = std::string(wireText(level));
    j["score"] = score ? nlohmann::ordered_json(*score) : nlohmann::ordered_json(nullptr);
    j["updatedAt"] = updatedAt.toUTC().toString(Qt::ISODateWithMs).toStdString();
    return j;
}

SoundMastery SoundMastery::fromJson(const nlohmann::json& value) {
    const auto text = [&](const char* key) -> std::optional<std::string> {
        const auto it = value.find(key);
        if (it == value.end() || it->is_null()) return std::nullopt;
        return it->get<std::string>();  // a number here fails the read
    };
    SoundMastery m;
    m.language = QString::fromStdString(text("language").value_or(""));
    m.phoneme = QString::fromStdString(text("phoneme").value_or(""));
    m.level = soundMasteryLevelFromWire(text("level").value_or(""));
    if (const auto it = value.find("score"); it != value.end() && !it->is_null()) {
        if (!it->is_number()) throw nlohmann::json::type_error::create(302, "score is not a number", &*it);
        m.score = static_cast<int>(it->get<double>());
    }
    m.updatedAt = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
    if (const auto at = text("updatedAt")) {
        const QDateTime parsed = QDateTime::fromString(QString::fromStdString(*at), Qt::ISODateWithMs);
        if (parsed.isValid()) m.updatedAt = parsed.toUTC();
    }
    return m;
}

QList<DiagnosticSoundResult> DiagnosticResult::goodSounds() const {
    QList<DiagnosticSoundResult> out;
    for (const auto& s : sounds)
        if (s.level == SoundMasteryLevel::good) out.append(s);
    return out;
}

QList<DiagnosticSoundResult> DiagnosticResult::focusSounds() const {
    QList<DiagnosticSoundResult> out;
    for (const auto& s : sounds)
        if (s.level == SoundMasteryLevel::focus || s.level == SoundMasteryLevel::improving) out.append(s);
    return out;
}

DiagnosticResult aggregateDiagnosticAlignments(const QList<PhonemeAlignment>& alignments,
                                               const QStringList& symbols, const QString& language,
                                               const DiagnosticThresholds& t) {
    std::map<QString, QList<int>> scores;
    for (const PhonemeAlignment& a : alignments)
        if (a.score) scores[a.ipa].append(std::clamp(*a.score, 0, 100));
    DiagnosticResult out;
    out.language = language;
    long overallSum = 0;
    int overallCount = 0;
    for (const QString& symbol : symbols) {
        DiagnosticSoundResult s;
        s.phoneme = symbol;
        const auto it = scores.find(symbol);
        if (it != scores.end()) {
            long sum = 0;
            for (int v : it->second) sum += v;
            s.sampleCount = static_cast<int>(it->second.size());
            s.averageScore = roundedScore(double(sum) / s.sampleCount);
        }
        if (s.sampleCount < t.minSamples || s.sampleCount == 0) {
            s.level = SoundMasteryLevel::unknown;
        } else {
            s.level = s.averageScore >= t.goodMin        ? SoundMasteryLevel::good
                      : s.averageScore >= t.improvingMin ? SoundMasteryLevel::improving
                                                         : SoundMasteryLevel::focus;
            overallSum += s.averageScore;
            ++overallCount;
        }
        out.sounds.append(s);
    }
    if (overallCount > 0) out.overallScore = roundedScore(double(overallSum) / overallCount);
    return out;
}

std::map<QString, SoundMastery> masteryFromDiagnostic(const DiagnosticResult& result, const QDateTime& now) {
    std::map<QString, SoundMastery> out;
    const QDateTime at = now.toUTC();
    for (const DiagnosticSoundResult& s : result.sounds) {
        if (s.sampleCount == 0 || s.level == SoundMasteryLevel::unknown) continue;
        out[s.phoneme] = SoundMastery{result.language, s.phoneme, s.level, s.averageScore, at};
    }
    return out;
}

}  // namespace tarvello::app
