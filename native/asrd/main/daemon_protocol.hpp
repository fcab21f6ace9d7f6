#pragma once
// asrd's daemon side of the line protocol: status and ready lines, one response
// line per request line, staged base64 audio removed after each response.

#include "core/transcribing.hpp"

#include <functional>
#include <istream>
#include <map>
#include <string>
#include <string_view>

namespace tarvello::asrd {

// Receives one complete protocol line without its "\n".
using LineWriter = std::function<void(std::string_view line)>;

// Writes line + "\n" to standard output in one write.
void writeStdoutLine(std::string_view line);

void writeStage(const LineWriter& out, std::string_view stage);
void writeReady(const LineWriter& out);
void writeError(const LineWriter& out, const std::string& reqId, std::string_view code,
                const std::string& message);

// Answers one request line with exactly one line; never throws.
void handleDaemonRequest(Transcribing& transcriber, std::string_view line, const LineWriter& out,
                         const std::map<std::string, std::string>& environment);

// Reads lines until end of input; empty lines get no answer.
void serveRequests(Transcribing& transcriber, std::istream& in, const LineWriter& out,
                   const std::map<std::string, std::string>& environment);

}  // namespace tarvello::asrd
