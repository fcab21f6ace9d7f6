#pragma once

// The accent errors of one word, as the error aggregates count them and as word practice
// takes its words; a record below both, so the content banks can offer their words as one.

#include <QDateTime>

#include <cstdint>
#include <string>
#include <vector>

namespace tarvello::app {

// The accent errors of one token; `expectedIpa` and `actualIpa` are those of its newest entry.
struct WordAggregate {
    std::string token;
    std::string expectedIpa;
    std::string actualIpa;
    std::int64_t count = 0;
    QDateTime lastSeen;
    std::vector<std::int64_t> dailyCounts;  // five UTC days, oldest first, today last
    bool operator==(const WordAggregate&) const = default;
};

}  // namespace tarvello::app
