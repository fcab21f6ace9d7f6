// engined: the engine's command-line program. The host runs it once per request
// or as one long --stream child.
#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "cli/engine_cli.hpp"
#include "cli/engine_services.hpp"

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // A host that goes away mid-reply must not kill a run that is cleaning up.
    std::signal(SIGPIPE, SIG_IGN);
    std::vector<std::string> args(argv, argv + argc);
    tarvello::engine::EngineIO io(std::cin, std::cout, std::cerr);
    return tarvello::engine::QuindleEngineCLI::run(args, io, tarvello::engine::defaultEngineServices());
}
