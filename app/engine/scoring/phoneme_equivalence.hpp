#pragma once

// Per language family, which heard phones a listener would accept for the expected one (likely
// false positives of the recogniser), which contrasts are never excused, and the length,
// palatalisation, reduced-vowel and yod rules that make up the near-equivalence test.

#include <map>
#include <set>
#include <string>

#include "engine/takes/phoneme_diff.hpp"

namespace tarvello::app {

using PhoneTable = std::map<std::string, std::set<std::string>>;

// Without ː and ˑ.
std::string stripIpaLengthMarks(const std::string& phone);
// Both non-empty, different, and equal without length marks.
bool isLengthOnlyDifference(const std::string& a, const std::string& b);
// 2 with ː, 1 with ˑ, else 0.
int ipaLengthDegree(const std::string& phone);

// "A" for a, o, ə, ʌ, ɐ; "I" for i, ɪ, ɨ; else empty.
std::string normalizeReducedVowel(const std::string& phone);
bool isReducedVowelMismatch(const std::string& a, const std::string& b);
bool isYodVowelMismatch(const std::string& target, const std::string& actual);
bool isPalatalizationOnlyMismatch(const std::string& a, const std::string& b);

// The family's table, empty for a family without one (exact family code).
const PhoneTable& likelyFalsePositivePairsFor(const std::string& family);
// Symmetric: a → b or b → a.
bool isLikelyFalsePositivePair(const std::string& a, const std::string& b, const PhoneTable& table);

// Pairs "x|y" never excused, in either order; a fresh set on every call.
std::set<std::string> protectedContrastsFor(const std::string& family);
bool _isProtectedContrast(const std::string& family, const std::string& a, const std::string& b);
bool _isClassProtectedContrast(const std::string& family, const std::string& target,
                               const std::string& actual);

NearEquivalence nearEquivalenceForFamily(const std::string& family);
// Compares the two phones' learner comparison keys for the locale first; equal keys are not a
// near-equivalence (nothing is left to excuse).
NearEquivalence learnerProjectedNearEquivalence(NearEquivalence test, const std::string& locale);

}  // namespace tarvello::app
