#pragma once
// The local cache of generated coaching, one entry per word, sound, languages and source.

#include <QFuture>

#include <optional>

#include "engine/coaching/records/coaching_records.hpp"
#include "engine/dao/dao_support.hpp"

namespace tarvello::app {

class AppDatabase;

class CoachingDao {
  public:
    explicit CoachingDao(AppDatabase& db) : db_(db) {}
    void setClock(DaoClock clock) { clock_ = std::move(clock); }

    // Replaces the entry of the key; a key without a word is never stored. Failures are dropped:
    // the cache is only a shortcut.
    QFuture<void> putCachedCoaching(const CoachingCacheKey& key, const CoachingContent& content);
    // None for a key without a word, no entry, or content that no longer reads.
    QFuture<std::optional<CoachingContent>> getCachedCoaching(const CoachingCacheKey& key);

  private:
    AppDatabase& db_;
    DaoClock clock_ = systemDaoClock();
};

}  // namespace tarvello::app
