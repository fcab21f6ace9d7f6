/*
 * Builds the table of search costs that the process shares: the defaults written in the struct,
 * with usable name=value items from an environment variable laid over them. The first call does
 * the reading and parsing, and later calls return the same object, so changing the variable
 * afterwards has no effect. An item that cannot be used is reported on stderr and skipped, and the
 * items around it still apply.
 */
#include "scoring/search_costs.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>

namespace tarvello::engine::Alignment::search {

const SearchCosts& searchCosts() {
    // Initialising a function-local static runs once even when several threads call first, and the
    // result is const, so readers need no lock.
    static const SearchCosts costs = [] {
        SearchCosts c;
        const char* given = std::getenv("QUINDLE_ALIGNMENT_COSTS");
        if (given == nullptr) return c;
        // The pointers lead into the local c, so the table must not outlive this lambda, and c is
        // returned only after the last write through them.
        const std::pair<std::string_view, double*> named[] = {
            {"substitution", &c.substitution},
            {"deletion", &c.deletion},
            {"deletionBesideOther", &c.deletionBesideOther},
            {"pauseOverPhone", &c.pauseOverPhone},
            {"unheardPhone", &c.unheardPhone},
            {"insertion", &c.insertion},
            {"wordSkipPerPhone", &c.wordSkipPerPhone},
            {"fillerPhone", &c.fillerPhone},
            {"pauseInExtras", &c.pauseInExtras},
            {"extraSpan", &c.extraSpan},
            {"laterExtras", &c.laterExtras},
            {"alikePiece", &c.alikePiece},
            {"sureOfPiece", &c.sureOfPiece},
            {"breath", &c.breath},
            {"breathAmongExtras", &c.breathAmongExtras},
            {"twoLabels", &c.twoLabels},
            {"splitRun", &c.splitRun},
            {"splitHeldRun", &c.splitHeldRun},
            {"heldRun", &c.heldRun},
            {"heldRunTimesUsual", &c.heldRunTimesUsual},
            {"heardBeforeCheapLeftOut", &c.heardBeforeCheapLeftOut},
            {"pauseInSound", &c.pauseInSound},
            {"heldCopy", &c.heldCopy},
            {"heldFree", &c.heldFree},
            {"heldFreeGoingOn", &c.heldFreeGoingOn},
            {"heldFreeOnePhone", &c.heldFreeOnePhone},
            {"heldFreeInWord", &c.heldFreeInWord},
            {"heldFreeInWordGoingOn", &c.heldFreeInWordGoingOn},
            {"equivalentLabel", &c.equivalentLabel}};
        std::istringstream reader(given);
        for (std::string item; reader >> item;) {
            const std::size_t eq = item.find('=');
            // Without an '=' the whole item becomes the name, and end below stays null, which
            // rejects the item.
            const std::string name = item.substr(0, eq);
            const auto at = std::find_if(std::begin(named), std::end(named),
                                         [&](const auto& entry) { return entry.first == name; });
            char* end = nullptr;
            const double value = eq == std::string::npos ? 0 : std::strtod(item.c_str() + eq + 1, &end);
            // The null test must come before *end is read. "deletion=9x" leaves end on the x and
            // is refused, as are infinities, NaN and negative costs. A name given twice keeps its
            // last usable value.
            if (at == std::end(named) || end == nullptr || *end != '\0' || !std::isfinite(value) || value < 0)
                std::cerr << "[alignment] QUINDLE_ALIGNMENT_COSTS: no such cost or value: " << item << "\n";
            else
                *at->second = value;
        }
        return c;
    }();
    return costs;
}

}  // namespace tarvello::engine::Alignment::search
