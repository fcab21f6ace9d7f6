#include "cli/engine_io.hpp"

#include <istream>
#include <iterator>
#include <ostream>

namespace tarvello::engine {

std::string EngineIO::readAll() {
    return std::string(std::istreambuf_iterator<char>(in_), std::istreambuf_iterator<char>());
}

bool EngineIO::readLine(std::string& line) {
    return static_cast<bool>(std::getline(in_, line));
}

EngineIO::LineRead EngineIO::readLine(std::string& line, std::size_t maxBytes) {
    line.clear();
    bool any = false;
    bool tooLong = false;
    char buffer[1 << 16];
    for (;;) {
        in_.get(buffer, sizeof buffer, '\n');
        const auto n = static_cast<std::size_t>(in_.gcount());
        if (n > 0) {
            any = true;
            if (!tooLong && line.size() + n <= maxBytes) {
                line.append(buffer, n);
            } else if (!tooLong) {
                tooLong = true;
                std::string().swap(line);
            }
        }
        if (in_.eof()) break;
        if (in_.fail()) in_.clear();  // nothing taken: the next character is the line feed
        if (in_.peek() == '\n') {
            in_.ignore();
            any = true;
            break;
        }
        if (in_.eof()) break;
    }
    if (!any) return LineRead::end;
    return tooLong ? LineRead::tooLong : LineRead::line;
}

void EngineIO::write(std::string_view text) {
    std::lock_guard lock(outLock_);
    out_.write(text.data(), static_cast<std::streamsize>(text.size()));
    out_.flush();
}

void EngineIO::writeError(std::string_view text) {
    std::lock_guard lock(errLock_);
    err_.write(text.data(), static_cast<std::streamsize>(text.size()));
    err_.flush();
}

void EngineIO::logStderr(std::string_view message) {
    std::string line = "[engined] ";
    line.append(message);
    line.push_back('\n');
    writeError(line);
}

}  // namespace tarvello::engine
