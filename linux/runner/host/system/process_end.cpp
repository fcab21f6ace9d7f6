#include "host/system/process_end.hpp"

#include <cstdio>
#include <unistd.h>

namespace tarvello::host {

void endHostProcess(int status) {
    std::fflush(nullptr);
    ::_exit(status);
}

}  // namespace tarvello::host
