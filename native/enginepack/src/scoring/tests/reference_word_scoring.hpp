#pragma once
// The earlier, slower word alignment: the yardstick for the current one.
#include <optional>
#include <string>
#include <vector>

#include "scoring/word_scoring.hpp"

namespace tarvello::engine::Scoring::reference {

double referenceSubstitutionCost(const std::string& a, const std::string& b);
std::vector<AlignmentPair> referenceNeedlemanWunsch(const std::vector<std::string>& expected,
                                                    const std::vector<std::string>& actual);
std::vector<AlignedWord> referenceAssignActualToWords(const std::vector<std::string>& expectedWordIpas,
                                                      const std::string& actualIpa,
                                                      const std::optional<std::string>& languageCode);

}  // namespace tarvello::engine::Scoring::reference
