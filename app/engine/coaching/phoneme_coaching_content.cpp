#include "engine/coaching/phoneme_coaching_content.hpp"

#include <map>
#include <mutex>
#include <optional>

#include <nlohmann/json.hpp>

namespace tarvello::app {
namespace {

using GraphemeMap = std::map<std::string, std::vector<std::string>>;

std::optional<GraphemeMap>& graphemes() {
    static std::optional<GraphemeMap> map;
    return map;
}

std::once_flag& loadOnce() {
    static std::once_flag once;
    return once;
}

}  // namespace

void PhonemeCoachingContent::loadFrom(const QByteArray& json) {
    std::call_once(loadOnce(), [&] {
        GraphemeMap map;
        const auto root =
            nlohmann::json::parse(json.constData(), json.constData() + json.size(), nullptr, false);
        if (root.is_object()) {
            if (const auto it = root.find("graphemes"); it != root.end() && it->is_object()) {
                for (const auto& [phone, list] : it->items()) {
                    if (!list.is_array()) continue;
                    std::vector<std::string> kept;
                    for (const auto& g : list)
                        if (g.is_string() && !g.get_ref<const std::string&>().empty()) kept.push_back(g);
                    if (!kept.empty()) map.emplace(phone, std::move(kept));
                }
            }
        }
        graphemes() = std::move(map);
    });
}

std::vector<std::string> PhonemeCoachingContent::graphemesFor(const std::string& phone) {
    const auto& map = graphemes();
    if (!map) return {};
    const auto it = map->find(phone);
    return it == map->end() ? std::vector<std::string>{} : it->second;
}

}  // namespace tarvello::app
