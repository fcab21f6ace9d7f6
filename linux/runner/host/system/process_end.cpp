/*
 * Flushes stdio first, because _exit() skips that along with exit handlers.
 */
#include "host/system/process_end.hpp"

#include <unistd.h>
#include <cstdio>

namespace tarvello::host {

void endHostProcess(int status) {
    std::fflush(nullptr);
    ::_exit(status);
}

}  // namespace tarvello::host
