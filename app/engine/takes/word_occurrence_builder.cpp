/*
 * Turns the stored analysis JSON of one capture into one row per word. The words are parsed first,
 * then projected onto the script if there is one, and from then on script words replace the
 * recognised ones. Alignments, engine scores and stress markers are all tied to words by index, so
 * they have to follow the same numbering as the word list. Language-dependent steps go through a
 * set of replaceable functions, for which plain defaults are given here. Most unusable input
 * yields no rows, but an expected text that is not a string throws.
 */
#include "engine/takes/word_occurrence_builder.hpp"

#include <QRegularExpression>
#include <QString>

#include <algorithm>
#include <set>

#include "data/language_registry.hpp"
#include "data/prosody/records/json_reading.hpp"
#include "engine/takes/word_normalization.hpp"

namespace tarvello::app {
namespace {

using nlohmann::json;

// A word on its way to a row, either recognised or taken from the script. An empty IPA string
// means that there is no reading.
struct ParsedWord {
    std::string token;
    std::string expectedIpa;
    std::string actualIpa;
    bool hasAccentError = false;
    bool hasStressError = false;
};

// Values that are not strings come back as their JSON text, so a number 3 reads as "3"; a missing
// member gives an empty string.
std::string textForm(const json& object, const char* key) {
    const json* v = jsonMember(object, key);
    if (!v) return {};
    return v->is_string() ? v->get<std::string>() : v->dump();
}

bool nonEmptyArray(const json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_array() && !it->empty();
}

// Accepts a bare string, which has no readings or markers, or an object with a non-empty "text".
// Anything else gives none, and the caller leaves it out of the numbering.
std::optional<ParsedWord> parseWord(const json& entry) {
    if (entry.is_string()) {
        std::string token = entry.get<std::string>();
        if (token.empty()) return std::nullopt;
        return ParsedWord{std::move(token), {}, {}, false, false};
    }
    if (!entry.is_object()) return std::nullopt;
    const auto text = entry.find("text");
    if (text == entry.end() || !text->is_string() || text->get<std::string>().empty()) return std::nullopt;
    return ParsedWord{text->get<std::string>(), textForm(entry, "expected_ipa"),
                      textForm(entry, "actual_ipa"), nonEmptyArray(entry, "accent_markers"),
                      nonEmptyArray(entry, "stress_markers")};
}

// Entries that cannot be read as a marker are left out, and a value that is no array gives an
// empty list.
QList<StressMarker> readTopLevelStressMarkers(const json& value) {
    QList<StressMarker> out;
    if (!value.is_array()) return out;
    for (const auto& m : value)
        if (auto marker = StressMarker::fromJson(m)) out.append(*marker);
    return out;
}

bool hasMarkerAt(const QList<StressMarker>& markers, std::size_t index) {
    return std::any_of(markers.begin(), markers.end(),
                       [&](const StressMarker& m) { return m.wordIndex == static_cast<int>(index); });
}

// The reading lists may be shorter than the word list; words beyond their end get empty readings.
std::vector<ParsedWord> projectedWords(const ScriptProjection& p) {
    std::vector<ParsedWord> out;
    for (std::size_t k = 0; k < p.scriptWords.size(); ++k) {
        ParsedWord w;
        w.token = p.scriptWords[k];
        w.expectedIpa = k < p.expectedIpas.size() ? p.expectedIpas[k] : std::string();
        w.actualIpa = k < p.actualIpas.size() ? p.actualIpas[k] : std::string();
        // The projection is built without accent markers, so no projected word carries one.
        w.hasStressError = hasMarkerAt(p.stressMarkers, k);
        out.push_back(std::move(w));
    }
    return out;
}

// Finds the earliest start and the latest end over a word's alignments. Those that end at or
// before their start are ignored, so 120 to 180, 150 to 260 and 300 to 300 give 120 to 260. With
// none left there are no bounds.
std::optional<std::pair<std::int64_t, std::int64_t>> alignmentBounds(
    const QList<PhonemeAlignment>& alignments) {
    std::optional<std::int64_t> start, end;
    for (const PhonemeAlignment& a : alignments) {
        if (a.endMs <= a.startMs) continue;
        start = start ? std::min<std::int64_t>(*start, a.startMs) : a.startMs;
        end = end ? std::max<std::int64_t>(*end, a.endMs) : a.endMs;
    }
    if (!start || *start >= *end) return std::nullopt;
    return std::pair{*start, *end};
}

std::string trimmedText(const std::string& text) {
    return QString::fromStdString(text).trimmed().toStdString();
}

// An index alone is not proof that a timeline entry belongs to a script word, so the texts must
// agree too, in their reduced form. Words without a letter, digit or mark match nothing.
bool sameScriptWord(const QString& word, const std::vector<std::string>& scriptWords, int index) {
    if (index < 0 || index >= static_cast<int>(scriptWords.size())) return false;
    const std::string form = scriptMatchForm(word.toStdString());
    return !form.empty() && form == scriptMatchForm(scriptWords[static_cast<std::size_t>(index)]);
}

// Script tokens matched to recognised words in order, looking a few words ahead for each.
std::optional<ScriptProjection> plainProjection(const ScriptProjectionRequest& r) {
    const QString script = QString::fromStdString(r.scriptText).trimmed();
    if (script.isEmpty()) return std::nullopt;
    ScriptProjection p;
    // Tokens that reduce to nothing are left out and take no index: "Hi - there" gives "Hi" at 0
    // and "there" at 1.
    for (const QString& token : script.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
        if (!scriptMatchForm(token.toStdString()).empty()) p.scriptWords.push_back(token.toStdString());
    if (p.scriptWords.empty()) return std::nullopt;
    const std::size_t n = p.scriptWords.size();
    // The pairing is kept in both directions: script to recognised fetches readings, recognised to
    // script moves stress markers.
    std::vector<std::optional<std::size_t>> scriptToRecognized(n);
    std::vector<std::optional<std::size_t>> recognizedToScript(r.tokens.size());
    std::size_t cursor = 0;
    for (std::size_t w = 0; w < r.tokens.size() && cursor < n; ++w) {
        const std::string form = scriptMatchForm(r.tokens[w]);
        if (form.empty()) continue;
        // Looks at up to four script words from the cursor on. A recognised word without a match
        // leaves the cursor where it is, so extra words such as "uh" cost nothing; a match moves
        // it past the script word, which keeps the pairs in order and uses each script word at
        // most once.
        for (std::size_t k = cursor; k < std::min(n, cursor + 4); ++k) {
            if (scriptMatchForm(p.scriptWords[k]) != form) continue;
            scriptToRecognized[k] = w;
            recognizedToScript[w] = k;
            cursor = k + 1;
            break;
        }
    }
    // The pointers refer to entries of the request, which outlives this function's use of them. If
    // two entries match the same script word, the later one counts.
    std::vector<const StoredTimelineWord*> matched(n, nullptr);
    for (const StoredTimelineWord& tw : r.timelineWords)
        if (sameScriptWord(tw.word, p.scriptWords, tw.wordIndex))
            matched[static_cast<std::size_t>(tw.wordIndex)] = &tw;
    // Chooses a reading for script word i: the timeline's if it is not blank, else the one of the
    // recognised word paired with it, else empty.
    auto pick = [&](std::size_t i, const std::optional<QString>& fromTimeline,
                    const std::vector<std::string>& heard) {
        if (fromTimeline) {
            const std::string t = fromTimeline->trimmed().toStdString();
            if (!t.empty()) return t;
        }
        const auto w = scriptToRecognized[i];
        return w && *w < heard.size() ? heard[*w] : std::string();
    };
    for (std::size_t i = 0; i < n; ++i) {
        p.expectedIpas.push_back(pick(
            i, matched[i] ? std::optional<QString>(matched[i]->expectedIpa) : std::nullopt, r.expectedIpas));
        p.actualIpas.push_back(pick(i, matched[i] ? matched[i]->actualIpa : std::nullopt, r.actualIpas));
    }
    // Markers arrive with recognised indices and leave with script indices. With "good uh morning"
    // against "Good morning", a marker at 2 moves to 1 and one at 0 stays; a marker on "uh" is
    // dropped.
    for (const StressMarker& m : r.stressMarkers) {
        if (m.wordIndex < 0 || m.wordIndex >= static_cast<int>(recognizedToScript.size())) continue;
        if (const auto k = recognizedToScript[static_cast<std::size_t>(m.wordIndex)])
            p.stressMarkers.append(m.withWordIndex(static_cast<int>(*k)));
    }
    return p;
}

// Keeps the phonemes whose own word agrees with the script word at their index, so times from a
// different numbering do not land on the wrong word.
QList<PhonemeAlignment> plainScriptMatchedAlignments(const std::optional<StoredTimeline>& timeline,
                                                     const std::vector<std::string>& scriptWords) {
    QList<PhonemeAlignment> out;
    if (!timeline || scriptWords.empty()) return out;
    for (const StoredTimelinePhoneme& p : timeline->phonemes)
        if (sameScriptWord(p.word, scriptWords, p.alignment.wordIndex)) out.append(p.alignment);
    return out;
}

// The stored engine scores; a word marked absent counts 50. The lowest value per index wins.
std::map<int, int> plainTimelineWordScores(const std::string&, const std::optional<StoredTimeline>& timeline,
                                           const std::vector<std::string>& scriptWords, bool) {
    std::map<int, int> out;
    if (!timeline) return out;
    for (const StoredTimelineWord& w : timeline->words) {
        // Without script words the timeline's indices are taken as they are. With a script, an
        // entry whose word differs from the one at its index gives no score.
        if (!scriptWords.empty() && !sameScriptWord(w.word, scriptWords, w.wordIndex)) continue;
        std::optional<int> value;
        if (w.scoreable)
            value = w.score;
        else if (w.reason == QStringLiteral("absent"))
            value = 50;
        // Words that are not scoreable for a reason other than "absent" get no entry, which leaves
        // their score to the fallback.
        if (!value) continue;
        const auto it = out.find(w.wordIndex);
        if (it == out.end() || *value < it->second) out[w.wordIndex] = *value;
    }
    return out;
}

}  // namespace

bool familyContrastsLength(const std::string& family) {
    static const std::set<std::string> families{"cs", "de", "et", "fi", "hu", "it", "ja",
                                                "lt", "lv", "nb", "nl", "sk", "sv"};
    return families.count(family) > 0;
}

// Used on both sides of a comparison: "Morning," and "morning" give the same form. Hyphens go too,
// unlike in the token key, and combining marks stay, so accented letters keep their accents.
std::string scriptMatchForm(const std::string& word) {
    QString out;
    for (const QChar c : QString::fromStdString(word).toLower())
        if (c.isLetterOrNumber() || c.isMark()) out.append(c);
    return out.toStdString();
}

WordScoringServices WordScoringServices::plain() {
    WordScoringServices s;
    // A code for which the registry finds no family counts as not contrasting length.
    s.contrastsLength = [](const std::string& l2Code) {
        const auto family = LanguageRegistry::familyForCode(QString::fromStdString(l2Code));
        return family && familyContrastsLength(family->toStdString());
    };
    s.projectOntoScript = plainProjection;
    s.scriptMatchedAlignments = plainScriptMatchedAlignments;
    s.timelineWordScores = plainTimelineWordScores;
    // The engine's score for the word comes first, then the take's; the readings, alignments and
    // stress flag in the request play no part in this default.
    s.wordScore = [](const WordScoreRequest& r) -> std::optional<std::int64_t> {
        if (r.engineWordScore) return *r.engineWordScore;
        return r.fallbackScore;
    };
    // The language code is accepted but not used here: its effect has already gone into
    // preserveLength.
    s.witnessDiff = [](const std::string& actual, const std::string& expected, const std::string&,
                       bool preserveLength) { return diffPhonemes(actual, expected, {}, preserveLength); };
    return s;
}

std::vector<BuiltWordOccurrence> buildWordOccurrencesForCapture(const Capture& capture,
                                                                const WordScoringServices& services) {
    std::vector<BuiltWordOccurrence> rows;
    if (!capture.id) return rows;
    const std::string l2 = capture.l2Code.value_or("");
    // Settled once for the take, so that scoring and the phoneme comparison treat vowel length
    // alike.
    const bool preserveLength = services.contrastsLength(l2);

    // With exceptions turned off a parse failure gives a discarded value, which is not an object,
    // so bad text ends at the next check.
    const json analysis = json::parse(capture.transcriptJson, nullptr, false);
    if (!analysis.is_object()) return rows;
    const auto wordsIt = analysis.find("words");
    if (wordsIt == analysis.end() || !wordsIt->is_array() || wordsIt->empty()) return rows;

    std::optional<std::string> stamp;
    if (analysis.contains("target_notation_stamp")) {
        std::string s = trimmedText(textForm(analysis, "target_notation_stamp"));
        if (!s.empty()) stamp = std::move(s);
    }

    std::vector<ParsedWord> words;
    for (const auto& entry : *wordsIt)
        if (auto w = parseWord(entry)) words.push_back(std::move(*w));
    if (words.empty()) return rows;

    // The lambda returns a reference, so a missing key needs a real object to refer to. This one
    // is JSON null and must outlive the calls.
    const json none;
    auto member = [&](const char* key) -> const json& {
        const auto it = analysis.find(key);
        return it == analysis.end() ? none : *it;
    };
    const std::optional<StoredTimeline> timeline = storedTimelineFromJson(member("review_timeline"));
    // Alignments from the timeline take precedence; the separate list is read only when the
    // timeline yields none.
    QList<PhonemeAlignment> alignments = alignmentsOfTimeline(timeline);
    if (alignments.isEmpty()) {
        try {
            alignments = phonemeAlignmentsFromPersistedList(member("phoneme_alignments"));
        } catch (const JsonTypeError&) {
            alignments.clear();  // unreadable alignments: the words get no times
        }
    }

    const QList<StressMarker> stressMarkers = readTopLevelStressMarkers(member("stress_markers"));
    // Runs on the filtered list, so marker indices count kept words. A marker here flags a word
    // even if its own stress list is empty.
    for (std::size_t i = 0; i < words.size(); ++i)
        if (hasMarkerAt(stressMarkers, i)) words[i].hasStressError = true;

    std::string expectedText;
    if (const json* text = jsonMember(analysis, "expected_text")) {
        if (!text->is_string()) throw JsonTypeError(QStringLiteral("expected_text is not a string"));
        expectedText = text->get<std::string>();
    }

    ScriptProjectionRequest request;
    // The three lists stay parallel: position i in each belongs to recognised word i, which the
    // projection relies on when it looks up readings.
    for (const ParsedWord& w : words) {
        request.actualIpas.push_back(w.actualIpa);
        request.expectedIpas.push_back(w.expectedIpa);
        request.tokens.push_back(w.token);
    }
    request.scriptText = expectedText;
    request.stressMarkers = stressMarkers;
    if (timeline) request.timelineWords = timeline->words;
    std::vector<std::string> scriptWords;
    // With a projection the row count becomes that of the script words, and flags and readings
    // come from the projection alone. Without one, scriptWords stays empty and the recognised
    // words go on unchanged.
    if (const auto projection = services.projectOntoScript(request)) {
        words = projectedWords(*projection);
        scriptWords = projection->scriptWords;
        const QList<PhonemeAlignment> matched = services.scriptMatchedAlignments(timeline, scriptWords);
        // If no phoneme matches the script, the alignments read earlier stay in use.
        if (!matched.isEmpty()) alignments = matched;
    }
    // Comes after the projection because the entries are checked against its script words.
    const std::map<int, int> engineScores =
        services.timelineWordScores(l2, timeline, scriptWords, preserveLength);

    // Grouping once by word index spares each row a search through the whole list; words without
    // alignments simply have no entry.
    std::map<int, QList<PhonemeAlignment>> byWord;
    for (const PhonemeAlignment& a : alignments) byWord[a.wordIndex].append(a);

    for (std::size_t i = 0; i < words.size(); ++i) {
        const ParsedWord& w = words[i];
        const int index = static_cast<int>(i);
        const auto own = byWord.find(index);
        const QList<PhonemeAlignment> wordAlignments =
            own == byWord.end() ? QList<PhonemeAlignment>{} : own->second;
        BuiltWordOccurrence row;
        row.workspaceId = capture.workspaceId;
        row.l1Code = capture.l1Code;
        row.l2Code = l2;
        row.captureId = *capture.id;
        row.wordIndex = index;
        row.token = w.token;
        row.tokenNorm = normalizeToken(w.token);
        row.expectedIpa = w.expectedIpa;
        row.expectedIpaNorm = normalizeExpectedIpa(w.expectedIpa);
        if (!w.actualIpa.empty()) row.actualIpa = w.actualIpa;
        // The engine score starts as none and is filled in below if there is one. The initialisers
        // are positional, so their order must follow the request's fields.
        WordScoreRequest score{w.actualIpa,  wordAlignments, w.expectedIpa,    l2,
                               std::nullopt, capture.score,  w.hasStressError, preserveLength};
        if (const auto e = engineScores.find(index); e != engineScores.end())
            score.engineWordScore = e->second;
        row.score = services.wordScore(score);
        // Without usable bounds both times stay unset; they are set together or not at all.
        if (const auto bounds = alignmentBounds(wordAlignments)) {
            row.startMs = bounds->first;
            row.endMs = bounds->second;
        }
        row.hasAccentError = w.hasAccentError;
        row.hasStressError = w.hasStressError;
        // Without an expected reading nothing can fail, so the comparison is skipped. With nothing
        // heard, each expected sound is listed: "ju" gives j and u.
        if (!trimmedText(w.expectedIpa).empty())
            for (const PhonemeToken& t :
                 services.witnessDiff(w.actualIpa, w.expectedIpa, l2, preserveLength).expected)
                if (t.kind != PhonemeKind::match) row.failedPhonemes.push_back(t.symbol);
        row.captureStartedAtMs = capture.startedAt.toMSecsSinceEpoch();
        row.targetNotationStamp = stamp;
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace tarvello::app
