/*
 * Turns one take's transcript into the word records a review draws, over either the script words
 * or the heard words. The main builder picks the list, moves values stored per script word onto
 * heard words where needed, and then joins them with evidence, tooltips, liaison links and extra
 * words. A take that strays from the script has its own route: one function decides the verdict,
 * and another lists the heard words without scores and does not check that verdict. No state is
 * kept between calls, but liaison evaluations must be computed for the same list that is later
 * drawn, since they are matched by position.
 */
#include "engine/review/transcript_word_data.hpp"

#include <algorithm>
#include <cmath>

#include "util/core/sentence_case.hpp"

namespace tarvello::app {

namespace {

const QString kExtraWordTooltip = QStringLiteral("Extra word — you said this, it is not in the text.");

template <typename T>
std::optional<T> optionalAt(const std::vector<std::optional<T>>& list, qsizetype i) {
    return i >= 0 && i < qsizetype(list.size()) ? list[i] : std::nullopt;
}

QString textAt(const QStringList& list, qsizetype i) {
    // Only the upper end is checked; `i` must not be negative.
    return i < list.size() ? list[i] : QString();
}

int letterCount(const QString& text) {
    int n = 0;
    // Digits and punctuation do not count, so "a." has one letter and "42" has none.
    for (const QChar c : text) n += c.isLetter();
    return n;
}

std::optional<FeedbackKind> feedbackKindOf(std::optional<viz::PhoSegKind> kind) {
    if (!kind) return std::nullopt;
    switch (*kind) {
        case viz::PhoSegKind::ok:
            return FeedbackKind::ok;
        case viz::PhoSegKind::near:
            return FeedbackKind::near;
        case viz::PhoSegKind::off:
            return FeedbackKind::off;
        case viz::PhoSegKind::muted:
            return FeedbackKind::muted;
    }
    return std::nullopt;
}

// scriptToHeard, else scriptToRecognized; none when neither or empty.
const OptionalIndexes* heardMap(const DetailTranscript& t) {
    // A `scriptToHeard` that is set but empty gives nullptr and does not fall back to the other
    // map. The pointer refers into `t` and must not outlive it.
    const auto& map = t.scriptToHeard ? t.scriptToHeard : t.scriptToRecognized;
    return map && !map->empty() ? &*map : nullptr;
}

// Values of script words moved onto the heard words they map to; a later script word wins.
template <typename T>
std::vector<std::optional<T>> projectOntoHeard(const std::vector<std::optional<T>>& values,
                                               const DetailTranscript& t, qsizetype heardCount) {
    const auto* map = heardMap(t);
    // The result is empty here, not a list of blanks, so it has to be read through a range check
    // such as `optionalAt`.
    if (!map || values.empty()) return {};
    std::vector<std::optional<T>> out(static_cast<std::size_t>(heardCount));
    for (std::size_t i = 0; i < std::min(values.size(), map->size()); ++i) {
        const auto h = (*map)[i];
        // An absent value overwrites too: with values {50, none} both mapped to heard word 0, that
        // word ends without a value.
        if (h && *h >= 0 && *h < heardCount) out[std::size_t(*h)] = values[i];
    }
    return out;
}

int movementSteps(double change) {
    // Halves round away from zero, so 2.5 gives 3, and 12.4 is capped at 10. The sign is dropped
    // because the caller's wording carries the direction.
    return std::clamp(int(std::round(std::fabs(change))), 1, 10);
}

QString wordMelodyTooltip(const viz::IntonationWordMark& mark, std::optional<ProsodyResultStatus> status) {
    // The order of the checks matters: an unaligned word gets no melody claim even if it has pitch
    // values, and the sentence result is used only when the word's own movement is unknown.
    if (!mark.aligned)
        return QStringLiteral("Word melody: couldn't check — this word wasn't matched clearly");
    if (mark.startSemitones && mark.endSemitones)
        return QStringLiteral("Word melody: ") +
               transcriptMovementLabel(*mark.endSemitones - *mark.startSemitones);
    // Stays empty when there is no status or one outside these three, and then the sentence melody
    // line is left out.
    QString phrase;
    if (status == ProsodyResultStatus::match) phrase = QStringLiteral("matches the expected melody");
    if (status == ProsodyResultStatus::partialMatch)
        phrase = QStringLiteral("partly matches the expected melody");
    if (status == ProsodyResultStatus::needsWork) phrase = QStringLiteral("needs work");
    const QString base = QStringLiteral("Word melody: couldn't hear the voice clearly on this word");
    if (phrase.isEmpty()) return base;
    return base + QStringLiteral("\nSentence melody: ") + phrase +
           QStringLiteral(" using the other voiced words");
}

QStringList toneTooltipLines(const TranscriptToneMark& mark) {
    static const char* names[] = {"neutral", "high and level", "rising", "dip then rise", "falling"};
    // A tone outside 1 to 4 takes the name at index 0 but keeps its own number in the text, so 5
    // reads "tone 5 (neutral)".
    const int tone = mark.tone >= 1 && mark.tone <= 4 ? mark.tone : 0;
    // Gaps in the contour are dropped, so first and last below mean the first and last values that
    // were measured.
    std::vector<double> defined;
    if (mark.contour)
        for (const auto& v : *mark.contour)
            if (v) defined.push_back(*v);
    // Fewer than three measured values give no movement. {1.0, 0.0, 3.0} gives +2 and so "voice
    // went up (2 of 10)".
    const QString movement = defined.size() >= 3 ? transcriptMovementLabel(defined.back() - defined.front())
                                                 : QStringLiteral("not heard clearly enough");
    return {mark.character + QStringLiteral(" target: tone ") + QString::number(mark.tone) +
                QStringLiteral(" (") + QString::fromLatin1(names[tone]) + QStringLiteral(")"),
            mark.character + QStringLiteral(" heard: ") + movement};
}

// One cursor over the analysed syllables carries from word to word.
QList<QList<TranscriptToneMark>> toneMarksOf(const DetailTranscript& t) {
    QList<QList<TranscriptToneMark>> out;
    const auto& analysis = t.toneAnalysis;
    // An empty result means no tone marks for the take. Past this point the list has one entry per
    // script word, empty for words without a matching syllable.
    if (!analysis || analysis->unavailableReason || analysis->syllables.isEmpty()) return out;
    qsizetype cursor = 0;
    for (const auto& word : t.words) {
        QList<TranscriptToneMark> marks;
        for (const QChar c : splitTranscriptTrailingPunctuation(word).word) {
            if (cursor >= analysis->syllables.size()) break;
            const auto& s = analysis->syllables[cursor];
            // A character that is not the awaited syllable is passed over and the cursor stays, so
            // syllables must come in the order in which the script's words spell them.
            if (QString(c) != s.target.hanzi) continue;
            marks.append({QString(c), s.target.surfaceTone, s.contourSemitones});
            ++cursor;
        }
        out.append(marks);
    }
    return out;
}

TranscriptWordData extraWord(const QString& text, const QString& tooltip) {
    TranscriptWordData d;
    d.text = text;
    // -1 tells an extra word from the listed words, whose index is their position.
    d.index = -1;
    d.tooltip = tooltip;
    d.scoreFeedbackVisible = false;
    d.textTone = ReviewWordTextTone::offScript;
    return d;
}

}  // namespace

QString transcriptMovementLabel(std::optional<double> change) {
    // 0.8 itself counts as movement, and so does -0.8 below. Smaller changes and a missing one
    // both fall through to level.
    if (change && *change >= 0.8)
        return QStringLiteral("voice went up (%1 of 10)").arg(movementSteps(*change));
    if (change && *change <= -0.8)
        return QStringLiteral("voice went down (%1 of 10)").arg(movementSteps(*change));
    return QStringLiteral("voice stayed level");
}

QString transcriptWordTooltip(std::optional<int> score, const TranscriptTooltipParts& parts) {
    QStringList lines;
    // The unscored note is used only when there is no score. It may be blank, and the filter below
    // then removes the line.
    lines << (score ? QStringLiteral("Word score: %1 / 100").arg(*score) : parts.unscoredNote.trimmed());
    lines << parts.pronunciation.trimmed();
    for (const auto& tone : parts.tones) lines << toneTooltipLines(tone);
    if (parts.intonation) lines << wordMelodyTooltip(*parts.intonation, parts.prosodyStatus);
    QStringList kept;
    for (const auto& l : lines)
        if (!l.trimmed().isEmpty()) kept << l;
    return kept.join(QLatin1Char('\n'));
}

// Finds recognised words with no script match that can be shown as extra, keyed by the script
// index of the nearest matched word before them, or -1 when there is none. The result is empty if
// the take is not refined or the lists are missing.
std::map<int, QStringList> confidentInsertionsByScriptIndex(const DetailTranscript& t) {
    std::map<int, QStringList> out;
    if (!t.refined || !t.recognizedToScript || !t.heard || t.recognizedToScript->empty()) return out;
    const auto& r2s = *t.recognizedToScript;
    std::vector<std::size_t> unmatched;
    for (std::size_t j = 0; j < r2s.size(); ++j)
        if (!r2s[j]) unmatched.push_back(j);
    // The share counts every unmatched entry, including those dropped below for their length,
    // their neighbours or a missing heard word.
    if (unmatched.empty() || double(unmatched.size()) > 0.25 * double(r2s.size())) return out;
    // A missing neighbour and a neighbour without a kind both pass; only near and off block the
    // word.
    const auto passes = [&](int index) {
        const auto kind = index < 0 ? std::nullopt : optionalAt(t.wordKinds, index);
        return !kind || *kind == viz::PhoSegKind::ok || *kind == viz::PhoSegKind::muted;
    };
    for (const std::size_t j : unmatched) {
        // Recognised word `j` is read as heard word `j`, and the map may be longer than the heard
        // list.
        if (qsizetype(j) >= t.heard->words.size()) continue;
        const QString word = t.heard->words[qsizetype(j)].trimmed();
        if (letterCount(word) <= 1) continue;
        int left = -1, right = -1;
        // Testing before the decrement visits j-1 down to 0 and stops without the unsigned index
        // wrapping, also when `j` is 0. Other unmatched words are skipped, so a run of them shares
        // the same neighbours.
        for (std::size_t k = j; k-- > 0;)
            if (r2s[k]) {
                left = *r2s[k];
                break;
            }
        for (std::size_t k = j + 1; k < r2s.size(); ++k)
            if (r2s[k]) {
                right = *r2s[k];
                break;
            }
        if (!passes(left) || !passes(right)) continue;
        // `unmatched` is in ascending order, so several words under one key stay in spoken order.
        out[left].append(word);
    }
    return out;
}

namespace {

// The intonation marks of the drawn words: the transcript's own marks, or over the heard words
// each script word's mark moved onto the heard word it maps to (a later script word wins) and a
// blank, unmatched mark for every other heard word. Tonal takes get tone marks instead.
QList<std::optional<viz::IntonationWordMark>> detailIntonationMarks(
    const DetailTranscript& t, bool useHeard, const QList<viz::IntonationWordMark>& marks,
    const QStringList& words) {
    QList<std::optional<viz::IntonationWordMark>> out;
    if (t.toneAnalysis) return out;
    if (!useHeard) {
        // Marks are passed through by position and may be more or fewer than the words, so readers
        // must check the range.
        for (const auto& m : marks) out.append(m);
        return out;
    }
    const auto* map = heardMap(t);
    if (!map || marks.isEmpty()) return out;
    // The blank marks are unaligned, which gives heard words without a script word the "couldn't
    // check" tooltip instead of no melody line.
    for (const auto& w : words) {
        viz::IntonationWordMark blank;
        blank.word = w;
        out.append(blank);
    }
    for (std::size_t i = 0; i < std::min(std::size_t(marks.size()), map->size()); ++i) {
        const auto h = (*map)[i];
        if (!h || *h < 0 || *h >= words.size()) continue;
        // A copy, so that renaming the mark leaves the caller's list as it was.
        auto mark = marks[qsizetype(i)];
        mark.word = words[*h];
        out[*h] = mark;
    }
    return out;
}

}  // namespace

QList<std::optional<FrenchLiaisonEvaluation>> transcriptLiaisonEvaluations(const DetailTranscript& t,
                                                                           bool showHeard,
                                                                           const QString& languageCode) {
    if (!languageHasLiaisonMarks(languageCode)) return {};
    // Both IPA lists and the words must come from the same stream, because they are read side by
    // side. Asking for the heard words without a heard stream falls back to the script.
    if (showHeard && t.heard)
        return evaluateFrenchLiaisons(t.heard->heardIpas, t.heard->expectedIpas, t.heard->words);
    return evaluateFrenchLiaisons(t.heardIpas, t.expectedIpas, t.words);
}

// Builds one record per word of the chosen list, plus records for extra words in the script view.
// The lists read below are in step with the chosen words; only the words themselves must be
// complete, and a short list leaves its field empty.
QList<TranscriptWordData> detailTranscriptWordData(const DetailTranscript& t,
                                                   const TranscriptWordDataOptions& o) {
    const bool useHeard = o.showHeard && t.heard.has_value();
    const QStringList& words = useHeard ? t.heard->words : t.words;
    // Drawn in sentence case; tooltips quote the word as it was recognised.
    const QStringList drawn = sentenceCaseWords(words);
    const auto& kinds = useHeard ? t.heard->wordKinds : t.wordKinds;
    const auto& evidence = useHeard ? t.heard->wordEvidence : t.wordEvidence;
    const QStringList& details = useHeard ? t.heard->wordDetails : t.wordDetails;
    const QStringList& heardIpas = useHeard ? t.heard->heardIpas : t.heardIpas;
    const QStringList& expectedIpas = useHeard ? t.heard->expectedIpas : t.expectedIpas;

    // Scores and stress positions are stored per script word, so the heard view needs them
    // projected, while kinds, evidence and IPA exist for both lists.
    const auto scores = useHeard ? projectOntoHeard(t.wordScores, t, words.size()) : t.wordScores;
    const auto expectedStress = useHeard ? projectOntoHeard(t.expectedStressOrthoIndexes, t, words.size())
                                         : t.expectedStressOrthoIndexes;
    const auto spokenStress =
        useHeard ? projectOntoHeard(t.spokenStressOrthoIndexes, t, words.size()) : t.spokenStressOrthoIndexes;

    const QList<std::optional<viz::IntonationWordMark>> intonation =
        o.includeIntonation ? detailIntonationMarks(t, useHeard, o.intonationMarks, drawn)
                            : QList<std::optional<viz::IntonationWordMark>>{};
    QList<QList<TranscriptToneMark>> tones = toneMarksOf(t);
    if (useHeard && !tones.isEmpty()) {
        QList<QList<TranscriptToneMark>> heardTones(words.size());
        if (const auto* map = heardMap(t))
            for (std::size_t i = 0; i < std::min(std::size_t(tones.size()), map->size()); ++i) {
                const auto h = (*map)[i];
                // Tone marks are appended, not replaced: two script words on one heard word keep
                // both sets, unlike scores, where one wins.
                if (h && *h >= 0 && *h < words.size()) heardTones[*h] += tones[qsizetype(i)];
            }
        tones = heardTones;
    }

    QList<std::optional<TranscriptWordLink>> links;
    // Links stay empty for other languages and for a single word, which has no gap to mark.
    if (languageHasLiaisonMarks(o.targetLanguageCode) && words.size() >= 2)
        links = liaisonLinksForReview(o.liaisonEvaluations, o.targetLanguageCode, drawn);
    // The heard view already draws every heard word, so inserting them again would show them
    // twice.
    const auto insertions = useHeard ? std::map<int, QStringList>{} : confidentInsertionsByScriptIndex(t);

    QList<TranscriptWordData> out;
    qsizetype extras = 0;
    for (const auto& [under, inserted] : insertions) extras += inserted.size();
    // One allocation: the records are large and a long take has hundreds of them.
    out.reserve(words.size() + extras);
    // Looks up with `find` because most words have no extra words filed under them and
    // `insertions` is const.
    const auto appendExtras = [&](int under) {
        const auto found = insertions.find(under);
        if (found == insertions.end()) return;
        for (const auto& w : found->second) out.append(extraWord(w, kExtraWordTooltip));
    };
    // Words said before the first matched script word are filed under -1 and must be added before
    // the loop.
    appendExtras(-1);
    for (qsizetype w = 0; w < words.size(); ++w) {
        // Missing evidence counts as unknown, so a word without it still gets ink and feedback
        // from its kind.
        const auto ev =
            w < qsizetype(evidence.size()) ? evidence[std::size_t(w)] : ReviewWordEvidence::unknown;
        const auto presentation = reviewWordPresentation(ev, feedbackKindOf(optionalAt(kinds, w)));
        TranscriptWordData d;
        d.text = drawn[w];
        d.index = int(w);
        d.score = optionalAt(scores, w);
        d.feedbackKind = presentation.feedbackKind;
        d.scoreFeedbackVisible = presentation.scoreFeedbackVisible;
        d.textTone = presentation.textTone;
        d.expectedIpa = textAt(expectedIpas, w);
        d.heardIpa = textAt(heardIpas, w);
        d.expectedStressOrthoIndex = optionalAt(expectedStress, w);
        d.spokenStressOrthoIndex = optionalAt(spokenStress, w);
        if (w < intonation.size() && intonation[w]) {
            d.intonation = intonation[w];
            // In the script view the mark still carries the word it came with; this makes it agree
            // with the drawn text.
            d.intonation->word = d.text;
        }
        if (w < tones.size()) d.toneMarks = tones[w];
        // Cues are looked up by position in the drawn list and are not projected, so their keys
        // must fit the view in use.
        if (o.prosodyCues.contains(int(w))) d.prosodyCue = o.prosodyCues.value(int(w));
        const auto status =
            d.prosodyCue && d.prosodyCue->review ? std::optional(d.prosodyCue->review->status) : std::nullopt;
        const auto link = w < links.size() ? links[w] : std::nullopt;
        // The evidence note is merged into the detail text first and passed as the pronunciation
        // part, so it lands under the score line and above the tones and melody.
        const QString tooltip = transcriptWordTooltip(
            d.score,
            {reviewWordTooltip(textAt(details, w), ev, words[w]), d.intonation, d.toneMarks, status, {}});
        const QString note = liaisonNoteFor(link, o.liaisonNotes);
        QStringList parts;
        for (const auto& p : {tooltip, note})
            if (!p.isEmpty()) parts << p;
        d.tooltip = parts.join(QLatin1Char('\n'));
        // Extra words filed here stand between this word and the next: no link mark across them.
        d.linkAfter = insertions.count(int(w)) ? std::nullopt : link;
        d.heardView = useHeard;
        out.append(d);
        // Runs after the word's own record, since extra words are filed under the word they
        // follow.
        appendExtras(int(w));
    }
    return out;
}

// Tells whether the take strayed from the script: under half of the script words matched, over a
// quarter of the recognised words unmatched, and at least one heard word of two or more letters.
bool hasOffScriptVerdict(const DetailTranscript& t) {
    if (!t.refined || !t.recognizedToScript || !t.heard || t.recognizedToScript->empty()) return false;
    // Flags per script word, so one that several recognised words map to counts once.
    std::vector<bool> matched(std::size_t(t.words.size()), false);
    for (const auto& s : *t.recognizedToScript)
        if (s && *s >= 0 && *s < t.words.size()) matched[std::size_t(*s)] = true;
    int lettered = 0, hit = 0;
    for (qsizetype i = 0; i < t.words.size(); ++i) {
        // Words without letters, such as a lone dash or a number, count neither for nor against
        // the match.
        if (letterCount(t.words[i]) == 0) continue;
        ++lettered;
        hit += matched[std::size_t(i)];
    }
    // Exactly half is enough to rule the verdict out: 5 of 10 stops here, 3 of 10 goes on. A
    // script without lettered words is judged by the recognised side alone.
    if (lettered > 0 && 2 * hit >= lettered) return false;
    const auto unmatched =
        std::count(t.recognizedToScript->begin(), t.recognizedToScript->end(), std::nullopt);
    const bool heardWord = std::any_of(t.heard->words.begin(), t.heard->words.end(),
                                       [](const QString& w) { return letterCount(w) > 1; });
    // This is the same quarter that limits confident insertions, from the other side, so a take
    // with this verdict never has extra words drawn into its script view.
    return double(unmatched) > 0.25 * double(t.recognizedToScript->size()) && heardWord;
}

bool detailTranscriptHasAnchoredIntonation(const DetailTranscript& t, bool showHeard,
                                           const QList<viz::IntonationWordMark>& intonationMarks) {
    const bool useHeard = showHeard && t.heard.has_value();
    // Uses the same mark builder as the word records, so the mapping and the rule for tonal takes
    // stay the same in both places.
    const auto marks = detailIntonationMarks(t, useHeard, intonationMarks,
                                             sentenceCaseWords(useHeard ? t.heard->words : t.words));
    return std::any_of(marks.begin(), marks.end(),
                       [](const auto& m) { return m && m->medianSemitones.has_value(); });
}

QList<TranscriptWordData> offScriptVerdictWordData(const DetailTranscript& t) {
    QList<TranscriptWordData> out;
    if (!t.heard) return out;
    // Casing is worked out over the full list before blank words are dropped.
    for (const auto& w : sentenceCaseWords(t.heard->words))
        if (!w.trimmed().isEmpty()) out.append(extraWord(w, {}));
    return out;
}

}  // namespace tarvello::app
