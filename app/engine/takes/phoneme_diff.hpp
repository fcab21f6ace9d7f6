#pragma once

// Lines up a heard IPA string with the expected one, phoneme by phoneme: both strings are split
// into phoneme tokens and aligned by a weighted edit distance that also lets two phonemes on one
// side stand for one on the other (an affricate heard as two sounds, "ɚ" heard as "ə" plus "r").

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace tarvello::app {

enum class PhonemeKind {
    match,   // paired with an equal token on the other side
    differ,  // paired with a different token
    extra,   // no counterpart: heard but not expected, or expected but not heard
};
std::string_view kindName(PhonemeKind kind);

struct PhonemeToken {
    std::string symbol;  // as written, without leading stress marks
    PhonemeKind kind = PhonemeKind::match;
    bool stressed = false;
    bool stressUnmeasured = false;  // never set by diffPhonemes
    bool operator==(const PhonemeToken&) const = default;
    // "[a match stressed]"
    std::string toString() const;
};

// Tokens that are not extra correspond one to one in order, with the same kind on both sides.
struct PhonemeDiff {
    std::vector<PhonemeToken> heard;
    std::vector<PhonemeToken> expected;
    bool operator==(const PhonemeDiff&) const = default;
    bool hasAnyDiff() const;
};

// `locale` compares tokens in that locale's learner notation; `preserveLength` makes "ː" count.
PhonemeDiff diffPhonemes(const std::string& heardIpa, const std::string& expectedIpa,
                         const std::string& locale = {}, bool preserveLength = false);

std::map<std::size_t, std::size_t> pairedHeardTokenIndexesByExpectedIndex(const PhonemeDiff& diff);
std::map<std::size_t, PhonemeToken> pairedHeardTokensByExpectedIndex(const PhonemeDiff& diff);

// Whether a heard symbol is close enough to a target symbol to pass.
using NearEquivalence = std::function<bool(const std::string& target, const std::string& actual)>;
// Expected tokens not matched; a differing one counts not when `nearEquivalent` accepts its pair.
int countTargetMismatches(const PhonemeDiff& diff, const NearEquivalence& nearEquivalent = {});

// Whether the stressed tokens stand at other positions (extra tokens count as positions).
bool stressPlacementDiffers(const std::vector<PhonemeToken>& heard,
                            const std::vector<PhonemeToken>& expected);

}  // namespace tarvello::app
