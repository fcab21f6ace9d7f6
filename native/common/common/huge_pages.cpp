#include "common/huge_pages.hpp"

#include <sys/mman.h>

#include <cstdint>

namespace tarvello::common {

void preferHugePages(void* data, std::size_t bytes) {
#ifdef MADV_HUGEPAGE
    constexpr std::uintptr_t huge = std::uintptr_t{1} << 21;
    const auto first = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t from = (first + huge - 1) / huge * huge, to = (first + bytes) / huge * huge;
    if (data == nullptr || to <= from) return;
    // Only a request: refused (no transparent huge pages here) the buffer takes small pages.
    (void)madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

}  // namespace tarvello::common
