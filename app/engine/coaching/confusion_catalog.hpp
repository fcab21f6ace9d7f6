#pragma once
// The compiled-in table of target sounds that speakers of one language family typically miss in
// another, with the sounds they put in their place and seed minimal pairs.

#include <string>
#include <utility>
#include <vector>

#include "engine/takes/pattern_terms.hpp"

namespace tarvello::app {

// The entries of the pair (family of `l1Code`, family of `l2Code`); empty for a pair without any.
const std::vector<ConfusionEntry>& confusionCatalogFor(const std::string& l1Code, const std::string& l2Code);
// The catalogue's (native family, target family) keys, in catalogue order.
std::vector<std::pair<std::string, std::string>> confusionCatalogPairs();

}  // namespace tarvello::app
