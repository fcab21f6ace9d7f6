#include "state/key_value_prefs.hpp"

#include <stdexcept>

namespace tarvello::app {

std::optional<QString> MemoryPrefs::text(const QString& key) const {
    if (failReads) throw std::runtime_error("preferences unreadable");
    const auto found = values_.find(key);
    if (found == values_.end() || found->typeId() != QMetaType::QString) return std::nullopt;
    return found->toString();
}

std::optional<bool> MemoryPrefs::flag(const QString& key) const {
    if (failReads) throw std::runtime_error("preferences unreadable");
    const auto found = values_.find(key);
    if (found == values_.end() || found->typeId() != QMetaType::Bool) return std::nullopt;
    return found->toBool();
}

bool MemoryPrefs::setText(const QString& key, const QString& value) {
    if (failWrites) return false;
    ++writes;
    values_.insert(key, value);
    return true;
}

bool MemoryPrefs::setFlag(const QString& key, bool value) {
    if (failWrites) return false;
    ++writes;
    values_.insert(key, value);
    return true;
}

}  // namespace tarvello::app
