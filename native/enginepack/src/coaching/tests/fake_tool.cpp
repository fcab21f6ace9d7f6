/*
 * Polls /proc for up to two seconds until a process is gone or a zombie.
 */
#include "fake_tool.hpp"

#include <chrono>
#include <string>
#include <thread>

namespace tarvello::engine::testing {

bool processEnds(int pid) {
    auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    do {
        auto stat = readFile("/proc/" + std::to_string(pid) + "/stat");
        // The program name may itself contain ')', so the state letter is located from the last
        // one.
        auto close = stat.rfind(')');
        if (stat.empty() || close == std::string::npos || stat.substr(close + 2, 1) == "Z") return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < giveUp);
    return false;
}

}  // namespace tarvello::engine::testing
