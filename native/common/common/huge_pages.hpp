#pragma once
// Large buffers written once: backed by huge pages where the system offers them.
#include <cstddef>

namespace tarvello::common {

// Asks for [data, data + bytes) to be backed by transparent huge pages (Linux, on request),
// so that a buffer of megabytes first written faults once every 2 MB rather than every page;
// a page fault costs microseconds, far more than writing its page. Only the whole huge pages
// inside the range are asked for; on a system that offers none the buffer is left as it is.
// Asked before the buffer is first written: pages already in stay as they are.
void preferHugePages(void* data, std::size_t bytes);

}  // namespace tarvello::common
