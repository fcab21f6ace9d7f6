#include "services/settings/onboarding_steps.hpp"

#include <algorithm>
#include <map>

namespace tarvello::app {
namespace {

int mapped(const std::map<int, int>& table, int step) {
    const auto it = table.find(step);
    return it == table.end() ? step : it->second;
}

}  // namespace

int migrateOnboardingStepIndex(int step, int oldSchema) {
    // Each conversion applies to every schema below its number, in turn.
    if (oldSchema < 2) step = mapped({{0, 0}, {1, 1}, {2, 2}, {3, 5}, {4, 6}, {5, 7}, {6, 8}}, step);
    if (oldSchema < 3 && step >= 7) step += 1;
    if (oldSchema < 4 && step >= 9) step += 1;
    if (oldSchema < 5)
        step = mapped(
            {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 3}, {5, 4}, {6, 5}, {7, 6}, {8, 6}, {9, 7}, {10, 7}}, step);
    if (oldSchema < 6) step = mapped({{0, 0}, {1, 1}, {2, 2}, {3, 4}, {4, 7}, {5, 8}, {6, 9}, {7, 10}}, step);
    if (oldSchema < 7)
        step = mapped(
            {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 7}, {6, 8}, {7, 10}, {8, 11}, {9, 12}, {10, 13}},
            step);
    return std::clamp(step, 0, 13);
}

}  // namespace tarvello::app
