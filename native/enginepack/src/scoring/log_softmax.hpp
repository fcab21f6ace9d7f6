#pragma once
// The frame scores' log-softmax, row by row: one definition of its arithmetic, four labels at a
// time, eight where the processor has AVX2, every value the same to the bit either way.

#include <cstddef>
#include <memory>
#include <new>
#include <span>
#include <utility>
#include <vector>

#include "wire/recognition_records.hpp"

namespace tarvello::engine {

// A vector's allocator that leaves new values unset, for a buffer written whole before it is
// read (a five-minute take's log-probabilities are 24 MB, filled with zeros for nothing).
template <class T>
struct LeftUnset : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = LeftUnset<U>;
    };
    LeftUnset() = default;
    template <class U>
    explicit LeftUnset(const LeftUnset<U>&) noexcept {}
    template <class U>
    void construct(U* at) noexcept {
        ::new (static_cast<void*>(at)) U;
    }
    template <class U, class... Args>
    void construct(U* at, Args&&... args) {
        ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }
};
using LogProbRows = std::vector<float, LeftUnset<float>>;

// Each row of the frame scores replaced by its log-softmax (T x V, row-major).
LogProbRows logSoftmaxRowwise(const LogitsBuffer& logits);

// The same values written over rows [from, to) of `values` themselves, `width` to a row.
void logSoftmaxRowsInPlace(std::span<float> values, std::size_t width, std::size_t from, std::size_t to);

}  // namespace tarvello::engine
