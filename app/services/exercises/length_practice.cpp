/*
 * Makes listen and say rounds from word pairs that differ only in the length of one sound, and
 * measures how long that sound was held in a recording. lengthTargetFor compares two
 * transcriptions phone by phone and notes the differing phone, without its length mark, and which
 * occurrence of it is meant; observeLength looks for that occurrence among the aligned phones.
 * buildLengthSet ranks the sets by focus and progress and deals their pairs in turn. An
 * observation holds either measurements or the reason for having none, and the measured length is
 * not scored here.
 */
#include "services/exercises/length_practice.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <set>

#include "util/core/lcg.hpp"

namespace tarvello::app {
namespace {

constexpr char16_t kLength = u'ː';

QString withoutLength(QString phone) {
    return phone.remove(QChar(kLength));
}

// An aligned phone as the target names it: the engine writes a stressed vowel with its mark.
QString alignedPhone(QString ipa) {
    // The length mark goes too, because LengthTarget::phone is kept without one: both "ˈaː" and
    // "a" compare as "a".
    return withoutLength(ipa.remove(QChar(u'ˈ')).remove(QChar(u'ˌ')));
}

// Lower ranks are dealt first: new sets, then due, then not yet due, then retired.
int scheduleRank(const LengthProgressMap& progress, const QString& setId, FsrsTime now) {
    const auto it = progress.find(setId);
    if (it == progress.end() || it->second.stage == LengthContrastStage::untouched) return 0;
    if (it->second.stage == LengthContrastStage::retired) return 3;
    return it->second.isDueAt(now) ? 1 : 2;
}

struct UsableSet {
    // Points into the list of sets held by buildLengthSet, which must stay alive and unchanged
    // while this is in use.
    const MinimalPairSet* set = nullptr;
    QList<LengthPair> pairs;
    int focusRank = 0;
    int scheduleRank = 0;
    // Index of the next pair to deal; once it reaches the size of pairs, the set is used up.
    int next = 0;
};

}  // namespace

QString LengthTarget::expectedIpa() const {
    return isLong ? phone + QChar(kLength) : phone;
}

QString LengthRound::takeKey() const {
    return key + (promptLong ? QStringLiteral("#long") : QStringLiteral("#short"));
}

// The two say rounds of a pair share a key and differ in promptLong, so the sibling key of one is
// the take key of the other.
QString LengthRound::siblingTakeKey() const {
    return key + (promptLong ? QStringLiteral("#short") : QStringLiteral("#long"));
}

const char* wireValue(LengthUnavailableReason reason) {
    switch (reason) {
        case LengthUnavailableReason::poorQuality:
            return "poor_quality";
        case LengthUnavailableReason::segmentMissing:
            return "segment_missing";
        case LengthUnavailableReason::noAlignment:
            return "no_alignment";
    }
    return "no_alignment";
}

LengthObservation LengthObservation::unavailable(LengthUnavailableReason reason) {
    LengthObservation o;
    o.unavailableReason = reason;
    return o;
}

nlohmann::ordered_json LengthObservation::toJson() const {
    nlohmann::ordered_json j;
    j["version"] = version;
    j["observe_only"] = observeOnly;
    // Without a target there is nothing to report, so the object ends after the reason, which is
    // no_alignment if none was set.
    if (unavailableReason || !target) {
        j["unavailable_reason"] = wireValue(unavailableReason.value_or(LengthUnavailableReason::noAlignment));
        return j;
    }
    j["target_ipa"] = target->expectedIpa().toStdString();
    j["target_is_long"] = target->isLong;
    j["measured_ms"] = measuredMs;
    // Left out when no other segment could serve as a reference; reference_count is still written,
    // as 0.
    if (referenceMs) j["reference_ms"] = *referenceMs;
    j["reference_count"] = referenceCount;
    return j;
}

// Splits a transcription into comparable units: "ˈkoːtɕi" becomes k, oː, tɕ, i. Stress marks,
// dots, spaces and hyphens are dropped, so two transcriptions that differ only in those split
// alike.
QStringList splitIpaPhones(const QString& ipa) {
    static const char16_t* const kPairs[] = {u"tɕ", u"dʑ", u"ts", u"dz", u"tʃ", u"dʒ"};
    QStringList phones;
    for (qsizetype i = 0; i < ipa.size(); ++i) {
        const char16_t c = ipa.at(i).unicode();
        if (c == u'ˈ' || c == u'ˌ' || c == u'.' || c == u' ' || c == u'-') continue;
        if (c == kLength) {
            // A length mark joins the phone before it. One at the very start, or a second in a
            // row, is ignored.
            if (!phones.isEmpty() && !phones.last().endsWith(QChar(kLength)))
                phones.last().append(QChar(kLength));
            continue;
        }
        bool paired = false;
        for (const char16_t* pair : kPairs) {
            if (i + 1 < ipa.size() && ipa.at(i).unicode() == pair[0] && ipa.at(i + 1).unicode() == pair[1]) {
                phones.append(QString::fromUtf16(pair, 2));
                // Steps over the second letter of the pair, which would otherwise be added again
                // as a phone of its own.
                ++i;
                paired = true;
                break;
            }
        }
        if (!paired) phones.append(QString(QChar(c)));
    }
    return phones;
}

// Succeeds only if both words have the same number of phones and exactly one differs, by the
// length mark alone. For "kataː" and "kata" the difference is at index 3, the phone is "a", and
// one "a" comes before it, so occurrence is 1. The argument order matters: the long word comes
// first.
std::optional<LengthTarget> lengthTargetFor(const QString& longIpa, const QString& shortIpa) {
    const QStringList longPhones = splitIpaPhones(longIpa), shortPhones = splitIpaPhones(shortIpa);
    if (longPhones.isEmpty() || longPhones.size() != shortPhones.size()) return std::nullopt;
    std::optional<qsizetype> at;
    for (qsizetype i = 0; i < longPhones.size(); ++i) {
        if (longPhones[i] == shortPhones[i]) continue;
        if (at) return std::nullopt;
        at = i;
    }
    if (!at || longPhones[*at] != shortPhones[*at] + QChar(kLength)) return std::nullopt;
    LengthTarget t;
    t.phone = shortPhones[*at];
    t.occurrence = static_cast<int>(std::count(shortPhones.begin(), shortPhones.begin() + *at, t.phone));
    t.isLong = true;
    return t;
}

// Either side of the item may hold the long word, so both orders are tried; at most one can match.
// Pairs that differ in anything else give nullopt.
std::optional<LengthPair> LengthPair::resolve(const MinimalPairItem& item) {
    LengthPair pair;
    std::optional<LengthTarget> found = lengthTargetFor(item.rightIpa, item.leftIpa);
    if (found) {
        pair.shortWord = item.left;
        pair.longWord = item.right;
    } else if ((found = lengthTargetFor(item.leftIpa, item.rightIpa))) {
        pair.shortWord = item.right;
        pair.longWord = item.left;
    } else {
        return std::nullopt;
    }
    pair.longTarget = *found;
    pair.shortTarget = *found;
    // Both targets name the same phone and occurrence, so the two words are measured at the same
    // place.
    pair.shortTarget.isLong = false;
    return pair;
}

// The first letter that is not a mark decides, so "ˈoː" is a vowel by its "o". Empty text, or
// marks alone, gives false.
bool isVowelPhone(const QString& phone) {
    static const QString vowels = QString::fromUtf8("aeiouyæɑɐəɚɛɜɔøœʊʌɪʏɤɯ");
    for (char32_t c : phone.toUcs4()) {
        if (c == U'ˈ' || c == U'ˌ' || c == U'ː' || c == U'.') continue;
        return vowels.toUcs4().contains(c);
    }
    return false;
}

LengthSet buildLengthSet(const MinimalPairCatalog& catalog, int count, const QStringList& focusPhonemes,
                         const LengthProgressMap& progress, std::int64_t seed, std::optional<FsrsTime> now) {
    const FsrsTime at = now.value_or(
        std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now()));
    const std::set<QString> focus(focusPhonemes.begin(), focusPhonemes.end());
    const QList<MinimalPairSet> lengthSets = catalog.lengthSets();
    QList<UsableSet> sets;
    for (const MinimalPairSet& s : lengthSets) {
        UsableSet u;
        for (const MinimalPairItem& item : s.everyPair())
            if (std::optional<LengthPair> pair = LengthPair::resolve(item)) u.pairs.append(*pair);
        if (u.pairs.isEmpty()) continue;
        u.set = &s;
        for (const QString& phone : s.contrast)
            if (focus.contains(phone) || focus.contains(withoutLength(phone))) u.focusRank = 1;
        u.scheduleRank = scheduleRank(progress, s.id, at);
        sets.append(u);
    }
    if (sets.isEmpty() || count <= 0) return {};
    // Focus outweighs progress: a retired set in focus still comes before a new one outside it.
    // Ties keep the catalog's order.
    std::stable_sort(sets.begin(), sets.end(), [](const UsableSet& a, const UsableSet& b) {
        if (a.focusRank != b.focusRank) return a.focusRank > b.focusRank;
        return a.scheduleRank < b.scheduleRank;
    });
    Lcg lcg(seed);
    LengthSet out;
    // Takes the round by value, so one base can serve all three rounds of a pair. The position in
    // the id keeps ids distinct.
    const auto add = [&out](LengthRound round, LengthRoundKind kind, bool promptLong, bool playLong) {
        round.kind = kind;
        round.promptLong = promptLong;
        round.playLong = playLong;
        round.id = round.key + QLatin1Char('-') + QString::number(out.rounds.size()) +
                   (kind == LengthRoundKind::listen
                        ? QStringLiteral("-listen")
                        : (promptLong ? QStringLiteral("-say-long") : QStringLiteral("-say-short")));
        out.rounds.append(std::move(round));
    };
    // Counts used-up sets met in a row, and any dealt pair resets it. A full lap without a pair
    // ends the loop, so fewer than count rounds may come out.
    qsizetype exhausted = 0;
    for (qsizetype visit = 0; out.rounds.size() < count; ++visit) {
        UsableSet& u = sets[visit % sets.size()];
        if (u.next >= u.pairs.size()) {
            if (++exhausted >= sets.size()) break;
            continue;
        }
        exhausted = 0;
        // Numbers only the pairs that resolved, so a change in which pairs resolve also shifts the
        // keys of later ones.
        const int n = u.next++;
        LengthRound base;
        base.setId = u.set->id;
        base.axis = u.set->axis;
        base.contrast = u.set->contrast;
        base.pair = u.pairs[n];
        base.key = u.set->id + QLatin1Char('#') + QString::number(n);
        // Drawn once per dealt pair, before the count checks, so a smaller count gives the opening
        // rounds of the same sequence.
        const bool playLong = lcg.next(2) == 1;
        add(base, LengthRoundKind::listen, false, playLong);
        if (out.rounds.size() < count) add(base, LengthRoundKind::say, false, false);
        if (out.rounds.size() < count) add(base, LengthRoundKind::say, true, false);
    }
    return out;
}

// Takes the alignments by value because it sorts them. Poor quality is reported first, even when
// there are no alignments.
LengthObservation observeLength(QList<PhonemeAlignment> alignments, const QString& quality,
                                const LengthTarget& target) {
    using R = LengthUnavailableReason;
    if (quality.toLower() == QLatin1String("poor")) return LengthObservation::unavailable(R::poorQuality);
    if (alignments.isEmpty()) return LengthObservation::unavailable(R::noAlignment);
    // Both the occurrence count and the check of the following segment rely on time order.
    std::stable_sort(
        alignments.begin(), alignments.end(),
        [](const PhonemeAlignment& a, const PhonemeAlignment& b) { return a.startMs < b.startMs; });
    QStringList phones;
    for (const PhonemeAlignment& a : alignments) phones.append(alignedPhone(a.ipa));
    qsizetype first = -1;
    for (qsizetype i = 0, seen = 0; i < phones.size(); ++i) {
        if (phones[i] != target.phone) continue;
        // Compares before it increments, so occurrence 1 passes over the first match and stops at
        // the second.
        if (seen++ == target.occurrence) {
            first = i;
            break;
        }
    }
    if (first < 0) return LengthObservation::unavailable(R::noAlignment);
    qsizetype last = first;
    const PhonemeAlignment& head = alignments[first];
    // A long sound may be aligned as two neighbouring segments of the same phone. They are
    // measured as one if both have a positive duration: 100–180 and 180–260 ms give 160 ms. A
    // short target is never joined this way.
    if (target.isLong && first + 1 < alignments.size() && phones[first + 1] == target.phone &&
        head.startMs < head.endMs && alignments[first + 1].startMs < alignments[first + 1].endMs)
        last = first + 1;
    const int start = head.startMs, end = alignments[last].endMs;
    if (!(start < end)) return LengthObservation::unavailable(R::segmentMissing);
    const bool targetVowel = isVowelPhone(target.phone);
    long long total = 0;
    int references = 0;
    for (qsizetype i = 0; i < alignments.size(); ++i) {
        const PhonemeAlignment& a = alignments[i];
        // References are the other segments of this recording, without the measured ones, those of
        // no duration and those marked long, which would raise the average.
        if ((i >= first && i <= last) || !(a.startMs < a.endMs) || a.ipa.contains(QChar(kLength))) continue;
        // Vowels are compared with vowels and consonants with consonants.
        if (isVowelPhone(a.ipa) != targetVowel) continue;
        total += a.endMs - a.startMs;
        ++references;
    }
    LengthObservation o;
    o.target = target;
    o.measuredMs = end - start;
    o.referenceCount = references;
    // The mean is rounded to whole milliseconds: 80 and 91 give 85.5, stored as 86. With no
    // references the field stays unset, which also avoids dividing by zero.
    if (references > 0) o.referenceMs = static_cast<int>(std::lround(double(total) / references));
    return o;
}

}  // namespace tarvello::app
