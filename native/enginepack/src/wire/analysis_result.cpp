#include "wire/analysis_result.hpp"

namespace tarvello::engine {

std::string joinExpectedIpa(const std::vector<std::string>& expectedWordIpas) {
    std::string out;
    for (std::size_t i = 0; i < expectedWordIpas.size(); ++i) {
        if (i) out += " | ";
        out += expectedWordIpas[i];
    }
    return out;
}

}  // namespace tarvello::engine
