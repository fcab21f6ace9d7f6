#pragma once
// An own text as an entry of the script shelf: imported and generated texts (tag "imported")
// become "imported-text" entries, every other own text a "user-paste".

#include "data/prosody/scripts/bundled_script.hpp"
#include "services/own_texts/pasted_passage.hpp"

namespace tarvello::app {

BundledScript toBundledScript(const PastedPassage& passage);

}  // namespace tarvello::app
