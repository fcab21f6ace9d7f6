/*
 * Decides from IPA text whether a speaker joined two words, and whether that suits the junction.
 * Texts are cut into tokens, and one edit-distance table serves both the distances that pick the
 * closer reading and the alignment that finds a single sound's place. junctionReadings builds the
 * two expected texts that evaluateBoundaryPair takes; the latter first asks whether the linking
 * sound was heard in its place, then falls back on the closer whole reading. Empty or tied input
 * ends as unknown, unclear or unscored, not as a mistake. No result depends on earlier calls.
 */
#include "logic/liaison/boundary_verdicts.hpp"

#include <QRegularExpression>

#include <algorithm>

namespace tarvello::app {
namespace {

// Drops the primary and secondary stress marks and the long and half-long signs, so "ˈaː" and "a"
// compare equal and neither stress nor length adds to a distance. Text made only of such marks
// comes back empty, and the tokenizer discards it.
QString normalizedBoundaryToken(QString text) {
    for (const QChar mark : {QChar(0x02C8), QChar(0x02CC), QChar(0x02D0), QChar(0x02D1)}) text.remove(mark);
    return text.trimmed();
}

// Covers the block U+0300 to U+036F, which holds the tilde of a nasal vowel (U+0303). Combining
// marks from other blocks are treated as phones of their own.
bool isCombiningDiacritic(char32_t cp) {
    return cp >= 0x0300 && cp <= 0x036F;
}

using BoundaryTable = std::vector<std::vector<int>>;

// Cell t[i][j] is the cost of turning the first i tokens of a into the first j tokens of b. The
// extra row and column stand for empty prefixes, so either list may be empty. The full table is
// returned, not just its last cell, because _align walks back through it.
BoundaryTable boundaryDistanceTable(const QStringList& a, const QStringList& b) {
    const auto n = static_cast<std::size_t>(a.size());
    const auto m = static_cast<std::size_t>(b.size());
    BoundaryTable t(n + 1, std::vector<int>(m + 1, 0));
    for (std::size_t i = 0; i <= n; ++i) t[i][0] = static_cast<int>(i);
    for (std::size_t j = 0; j <= m; ++j) t[0][j] = static_cast<int>(j);
    for (std::size_t i = 1; i <= n; ++i)
        for (std::size_t j = 1; j <= m; ++j) {
            const int cost = a[qsizetype(i - 1)] == b[qsizetype(j - 1)] ? 0 : 1;
            // The three candidates are pairing both tokens, dropping one of a, and inserting one
            // of b. "l e z a m i" against "l e a m i" ends at 1: only the z is dropped.
            t[i][j] = std::min({t[i - 1][j - 1] + cost, t[i - 1][j] + 1, t[i][j - 1] + 1});
        }
    return t;
}

QString joinedTokens(const QStringList& tokens) {
    return tokens.join(QLatin1Char(' '));
}

}  // namespace

// One enumerator breaks out to the return after the switch, so a value is returned on every path,
// and without a default label compilers can still warn about an enumerator that was added but not
// handled. The two overloads below follow the same pattern.
const char* nameOf(BoundaryRequirement requirement) {
    switch (requirement) {
        case BoundaryRequirement::required:
            return "required";
        case BoundaryRequirement::forbidden:
            return "forbidden";
        case BoundaryRequirement::optional:
            break;
    }
    return "optional";
}

const char* nameOf(BoundaryReadingMatch reading) {
    switch (reading) {
        case BoundaryReadingMatch::linked:
            return "linked";
        case BoundaryReadingMatch::unlinked:
            return "unlinked";
        case BoundaryReadingMatch::unclear:
            break;
    }
    return "unclear";
}

const char* nameOf(BoundaryPairStatus status) {
    switch (status) {
        case BoundaryPairStatus::correct:
            return "correct";
        case BoundaryPairStatus::incorrect:
            return "incorrect";
        case BoundaryPairStatus::unscored:
            break;
    }
    return "unscored";
}

QStringList tokenizeBoundaryIpa(const QString& ipa) {
    const QString text = ipa.trimmed();
    QStringList tokens;
    if (text.isEmpty()) return tokens;
    // One blank anywhere changes how the whole text is cut: "tʃ a" gives "tʃ" and "a", while "tʃa"
    // gives "t", "ʃ" and "a". Texts to be compared should therefore be spaced alike, or their
    // distance grows for no phonetic reason.
    if (std::any_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); })) {
        static const QRegularExpression whiteSpace(QStringLiteral("\\s+"));
        for (const QString& piece : text.split(whiteSpace, Qt::SkipEmptyParts)) {
            QString token = normalizedBoundaryToken(piece);
            if (!token.isEmpty()) tokens.append(std::move(token));
        }
        return tokens;
    }
    // Works on code points, not QChars, so a character outside the basic plane isn't torn into two
    // surrogates.
    for (const char32_t cp : text.toUcs4()) {
        const QString glyph = QString::fromUcs4(&cp, 1);
        // A diacritic at the very start has no phone to join and falls through to become its own
        // token.
        if (isCombiningDiacritic(cp) && !tokens.isEmpty()) {
            tokens.last() += glyph;
            continue;
        }
        QString token = normalizedBoundaryToken(glyph);
        if (!token.isEmpty()) tokens.append(std::move(token));
    }
    return tokens;
}

int _distance(const QStringList& a, const QStringList& b) {
    return boundaryDistanceTable(a, b)[std::size_t(a.size())][std::size_t(b.size())];
}

std::vector<_Op> _align(const QStringList& a, const QStringList& b) {
    const BoundaryTable t = boundaryDistanceTable(a, b);
    // Indexed like a, so a position in ops is also a token position in a. Tokens of b without a
    // partner leave no trace here.
    std::vector<_Op> ops(std::size_t(a.size()), _Op::absentFromShorter);
    std::size_t i = std::size_t(a.size());
    std::size_t j = std::size_t(b.size());
    while (i > 0) {
        if (j > 0) {
            const bool equal = a[qsizetype(i - 1)] == b[qsizetype(j - 1)];
            // Testing the diagonal first settles ties in favour of pairing tokens. For "l e z a m
            // i" against "l e a m i" the walk pairs i, m and a, finds no pairing for z that fits
            // the table, marks it absentFromShorter, then pairs e and l.
            if (t[i][j] == t[i - 1][j - 1] + (equal ? 0 : 1)) {
                ops[i - 1] = equal ? _Op::same : _Op::substituted;
                --i;
                --j;
                continue;
            }
            if (t[i][j] == t[i][j - 1] + 1) {
                --j;
                continue;
            }
        }
        // Reached when b is used up or neither other step explains the cell, which leaves dropping
        // this token of a as the only way into it.
        ops[i - 1] = _Op::absentFromShorter;
        --i;
    }
    return ops;
}

BoundaryReadingMatch matchJunctionReading(const QString& heardIpa, const QString& linkedIpa,
                                          const QString& unlinkedIpa) {
    const QStringList heard = tokenizeBoundaryIpa(heardIpa);
    const QStringList linked = tokenizeBoundaryIpa(linkedIpa);
    const QStringList unlinked = tokenizeBoundaryIpa(unlinkedIpa);
    if (heard.isEmpty() || linked.isEmpty() || unlinked.isEmpty()) return BoundaryReadingMatch::unclear;
    if (linked == unlinked) return BoundaryReadingMatch::unclear;
    const int toLinked = _distance(linked, heard);
    const int toUnlinked = _distance(unlinked, heard);
    // Hearing "l e s a m i" for "l e z a m i" or "l e a m i" is one edit from both, so neither
    // reading wins.
    if (toLinked == toUnlinked) return BoundaryReadingMatch::unclear;
    const bool linkedCloser = toLinked < toUnlinked;
    // The tolerance is measured on the winning reading only: with 5 tokens, 2 differences pass (4
    // ≤ 5) and 3 do not (6 > 5).
    const int distance = linkedCloser ? toLinked : toUnlinked;
    const qsizetype length = linkedCloser ? linked.size() : unlinked.size();
    // At most half the closer reading's tokens may differ (2 × distance ≤ length, exactly).
    if (2 * qsizetype(distance) > length) return BoundaryReadingMatch::unclear;
    return linkedCloser ? BoundaryReadingMatch::linked : BoundaryReadingMatch::unlinked;
}

std::optional<int> linkingSoundIndex(const QString& sound, const QString& linkedIpa,
                                     const QString& unlinkedIpa) {
    const QStringList linked = tokenizeBoundaryIpa(linkedIpa);
    const QStringList unlinked = tokenizeBoundaryIpa(unlinkedIpa);
    // A linking sound adds a token, so a linked reading that isn't the longer one has no place for
    // it.
    if (linked.isEmpty() || unlinked.size() >= linked.size()) return std::nullopt;
    const QString normalizedSound = normalizedBoundaryToken(sound);
    if (!normalizedSound.isEmpty()) {
        // Starting from the untouched distance means a token qualifies only if leaving it out
        // brings the linked reading closer to the unlinked one. This separates the linking sound
        // from the same phone elsewhere in the words.
        int best = _distance(linked, unlinked);
        std::optional<int> candidate;
        for (qsizetype i = 0; i < linked.size(); ++i) {
            if (linked[i] != normalizedSound) continue;
            QStringList without = linked;
            without.removeAt(i);
            const int distance = _distance(without, unlinked);
            // Strictly smaller, so the earliest of equal candidates stays. With z in "l e z z o"
            // against "l e z o", removing index 2 or 3 gives distance 0, and 2 is returned.
            if (distance < best) {
                best = distance;
                candidate = int(i);
            }
        }
        if (candidate) return candidate;
    }
    // Used when the sound is empty, doesn't occur as a token, or no removal helped: the first
    // linked token without a partner in the unlinked reading is taken instead.
    const std::vector<_Op> ops = _align(linked, unlinked);
    const auto absent = std::find(ops.begin(), ops.end(), _Op::absentFromShorter);
    if (absent == ops.end()) return std::nullopt;
    return int(absent - ops.begin());
}

BoundaryJunctionOutcome judgeJunction(const QString& sound, const QString& heardIpa, const QString& linkedIpa,
                                      const QString& unlinkedIpa) {
    const std::optional<int> index = linkingSoundIndex(sound, linkedIpa, unlinkedIpa);
    if (!index) return BoundaryJunctionOutcome::unknown;
    const QStringList heard = tokenizeBoundaryIpa(heardIpa);
    if (heard.isEmpty()) return BoundaryJunctionOutcome::unknown;
    const std::vector<_Op> ops = _align(tokenizeBoundaryIpa(linkedIpa), heard);
    // The index was found on the same linked text, so it fits ops. A replaced sound counts as
    // missed just like a dropped one: "l e s a m i" misses the z of "l e z a m i".
    return ops[std::size_t(*index)] == _Op::same ? BoundaryJunctionOutcome::made
                                                 : BoundaryJunctionOutcome::missed;
}

// The sound test runs first and can settle a take that the whole-reading test can't. If only "z"
// was heard for "l e z a m i", the z aligns and the pair is linked and correct, though both
// readings are 5 edits away and would tie.
BoundaryPairEvaluation evaluateBoundaryPair(const QString& sound, const QString& heardIpa,
                                            const QString& linkedIpa, const QString& unlinkedIpa,
                                            BoundaryRequirement requirement) {
    // A forbidden junction is never settled by the sound alone: the sound may belong elsewhere.
    if (requirement != BoundaryRequirement::forbidden &&
        judgeJunction(sound, heardIpa, linkedIpa, unlinkedIpa) == BoundaryJunctionOutcome::made)
        return {BoundaryReadingMatch::linked, BoundaryPairStatus::correct};
    const BoundaryReadingMatch reading = matchJunctionReading(heardIpa, linkedIpa, unlinkedIpa);
    if (reading == BoundaryReadingMatch::unclear) return {reading, BoundaryPairStatus::unscored};
    // Stays true for an optional junction, where either clear reading is right.
    bool correct = true;
    switch (requirement) {
        case BoundaryRequirement::optional:
            break;
        case BoundaryRequirement::forbidden:
            correct = reading == BoundaryReadingMatch::unlinked;
            break;
        case BoundaryRequirement::required:
            correct = reading == BoundaryReadingMatch::linked;
            break;
    }
    return {reading, correct ? BoundaryPairStatus::correct : BoundaryPairStatus::incorrect};
}

// The next word's IPA comes before the word's own in the parameter list, and all three are
// strings, so the compiler won't notice a swapped call.
JunctionReadings junctionReadings(const QString& sound, const QString& nextWordIpa, const QString& wordIpa) {
    QStringList word = tokenizeBoundaryIpa(wordIpa);
    QStringList next = tokenizeBoundaryIpa(nextWordIpa);
    const QString linkingSound = sound.trimmed();
    if (!linkingSound.isEmpty()) {
        // eSpeak NG spells a liaison consonant into the word's own phones ("les amis" gives
        // "l e z" and "a m i"): the sound is already at the junction, so the linked reading is
        // the words as they are and the unlinked one leaves that sound out, instead of a
        // linked reading that says the consonant twice.
        const QString normalized = normalizedBoundaryToken(linkingSound);
        if (!word.isEmpty() && word.last() == normalized) {
            // Joined before the removal below, which changes the list that both readings are built
            // from.
            const QString linked = joinedTokens(word + next);
            word.removeLast();
            return {linked, joinedTokens(word + next)};
        }
        if (!next.isEmpty() && next.first() == normalized) {
            const QString linked = joinedTokens(word + next);
            next.removeFirst();
            return {linked, joinedTokens(word + next)};
        }
    }
    QStringList linked = word;
    // Reached with a sound only if neither word has it at the junction: z between "l e" and "a m
    // i" gives "l e z a m i" and "l e a m i". With an empty sound both readings are identical,
    // which matchJunctionReading answers with unclear.
    if (!linkingSound.isEmpty()) linked.append(linkingSound);
    linked += next;
    return {joinedTokens(linked), joinedTokens(word + next)};
}

}  // namespace tarvello::app
