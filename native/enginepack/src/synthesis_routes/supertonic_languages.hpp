#pragma once
// The primary languages a Supertonic model speaks ("na" is its tag for text of no language).
#include <string>
#include <vector>

namespace tarvello::engine::SupertonicLanguages {

const std::vector<std::string>& all();
bool contains(const std::string& primaryLanguage);

}  // namespace tarvello::engine::SupertonicLanguages
