#pragma once

// The words of one word coach opening, walked one by one: the list (fixed), the current
// position and the outcome of each word. Listeners hear every change. UI thread only.

#include "engine/word_coach/word_coach_data.hpp"
#include "util/core/subscription.hpp"

#include <QString>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace tarvello::app {

enum class WordRepairQueueOutcome { pending, passed, failed, skipped, unscored };
const char* wordRepairQueueOutcomeName(WordRepairQueueOutcome outcome);

// "2 / 7" for the second of seven.
QString defaultQueueHeaderTitle(int index, int count);

template <typename T>
class WordRepairQueueController {
  public:
    using HeaderTitle = std::function<QString(int index, int count)>;

    // The list is never empty (the opened word is always in it); the start index is clamped.
    WordRepairQueueController(int startIndex, std::vector<T> entries,
                              HeaderTitle title = defaultQueueHeaderTitle)
        : entries_(std::move(entries)),
          outcomes_(entries_.size(), WordRepairQueueOutcome::pending),
          title_(std::move(title)),
          index_(entries_.empty() ? 0 : std::clamp(startIndex, 0, static_cast<int>(entries_.size()) - 1)) {}
    WordRepairQueueController(const WordRepairQueueController&) = delete;
    WordRepairQueueController& operator=(const WordRepairQueueController&) = delete;

    const std::vector<T>& entries() const { return entries_; }
    const std::vector<WordRepairQueueOutcome>& outcomes() const { return outcomes_; }
    int index() const { return index_; }
    const T& current() const { return entries_.at(static_cast<std::size_t>(index_)); }
    WordRepairQueueOutcome currentOutcome() const { return outcomes_.at(static_cast<std::size_t>(index_)); }
    QString headerTitle() const { return title_(index_, static_cast<int>(entries_.size())); }
    bool atEnd() const { return index_ + 1 >= static_cast<int>(entries_.size()); }

    void recordOutcome(WordRepairQueueOutcome outcome) {
        auto& slot = outcomes_.at(static_cast<std::size_t>(index_));
        if (slot == outcome) return;
        slot = outcome;
        notify();
    }
    // The current word is skipped: on to the next one; on the last one the index stays.
    void complete() {
        outcomes_.at(static_cast<std::size_t>(index_)) = WordRepairQueueOutcome::skipped;
        if (!atEnd()) ++index_;
        notify();
    }
    void next() {
        if (atEnd()) return;
        ++index_;
        notify();
    }
    void previous() {
        if (index_ <= 0) return;
        --index_;
        notify();
    }

    [[nodiscard]] Subscription listen(std::function<void()> listener) {
        const int key = nextKey_++;
        listeners_->emplace(key, std::move(listener));
        std::weak_ptr<std::map<int, std::function<void()>>> weak = listeners_;
        return Subscription([weak, key] {
            if (auto l = weak.lock()) l->erase(key);
        });
    }
    void dispose() { listeners_->clear(); }

  private:
    void notify() {
        // A listener may remove listeners or move the queue: call a copy.
        const auto copy = *listeners_;
        for (const auto& [key, listener] : copy)
            if (listeners_->count(key)) listener();
    }

    std::vector<T> entries_;
    std::vector<WordRepairQueueOutcome> outcomes_;
    HeaderTitle title_;
    int index_;
    std::shared_ptr<std::map<int, std::function<void()>>> listeners_ =
        std::make_shared<std::map<int, std::function<void()>>>();
    int nextKey_ = 0;
};

// The word coach's queue: one coached word per entry.
using WordCoachRepairQueue = WordRepairQueueController<WordCoachDataPtr>;

}  // namespace tarvello::app
