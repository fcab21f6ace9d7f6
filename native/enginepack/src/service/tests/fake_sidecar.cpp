// A scriptable stand-in for asrd and phonemed, for the supervisor tests.
//
// The script is the file named by TV_FAKE_SIDECAR_SCRIPT. Each start increments
// <script>.starts; when <script>.<n> exists for start n it is run instead. Every
// start appends "start <args...> units=<QUINDLE_PHONEME_COMPUTE_UNITS or ->" to
// <script>.log, and every request line read is appended there too.
//
// Commands, one a line (TEXT takes C escapes \n \t \\ \xHH; $ID is the req_id
// of the last request read):
//   status STAGE | status-raw JSON     a status line
//   banner [JSON members]              {"ready":true,"req_id":"__supervisor_ready__",...}
//   write TEXT                         TEXT in one write() to stdout
//   stderr TEXT | stderr-flood BYTES   to stderr
//   stdout-flood BYTES                 BYTES of 'o' to stdout, no newline
//   pidfile                            this process's id into <script>.pid
//   read                               one request line from stdin (exit 0 at EOF)
//   reply JSON                         read a request, then JSON + "\n" with $ID replaced
//   sleep MS | exit CODE | ignore-term | close-stdin | hang (sleep forever, stdin ignored)
//   serve JSON                         reply to every request until EOF
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

namespace {

std::string scriptPath;
std::string lastId;

std::string unescape(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 >= text.size()) {
            out += text[i];
            continue;
        }
        const char c = text[++i];
        if (c == 'n')
            out += '\n';
        else if (c == 't')
            out += '\t';
        else if (c == 'x' && i + 2 < text.size() + 1) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else
            out += c;
    }
    return out;
}

std::string withId(std::string text) {
    for (std::size_t at; (at = text.find("$ID")) != std::string::npos;) text.replace(at, 3, lastId);
    return text;
}

void writeAll(int fd, const std::string& bytes) {
    std::size_t off = 0;
    while (off < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + off, bytes.size() - off);
        if (n <= 0) std::exit(9);
        off += static_cast<std::size_t>(n);
    }
}

void logLine(const std::string& line) {
    std::ofstream(scriptPath + ".log", std::ios::app) << line << "\n";
}

bool readRequest() {
    std::string line;
    if (!std::getline(std::cin, line)) return false;
    logLine(line);
    const auto key = line.find("\"req_id\":\"");
    lastId = key == std::string::npos ? "" : line.substr(key + 10, line.find('"', key + 10) - key - 10);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const char* script = std::getenv("TV_FAKE_SIDECAR_SCRIPT");
    if (!script) return 64;
    scriptPath = script;
    int starts = 0;
    std::ifstream(scriptPath + ".starts") >> starts;
    ++starts;
    std::ofstream(scriptPath + ".starts") << starts;
    std::string args;
    for (int i = 1; i < argc; ++i) args += std::string(" ") + argv[i];
    const char* units = std::getenv("QUINDLE_PHONEME_COMPUTE_UNITS");
    logLine("start" + args + " units=" + (units ? units : "-"));

    std::ifstream perStart(scriptPath + "." + std::to_string(starts));
    std::ifstream whole(scriptPath);
    std::istream& in = perStart ? static_cast<std::istream&>(perStart) : whole;
    std::string line;
    while (std::getline(in, line)) {
        const auto space = line.find(' ');
        const std::string command = line.substr(0, space);
        const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
        if (command == "status") {
            writeAll(1, "{\"req_id\":\"__supervisor_status__\",\"stage\":\"" + rest + "\"}\n");
        } else if (command == "status-raw") {
            writeAll(1, rest + "\n");
        } else if (command == "banner") {
            writeAll(1, "{\"ready\":true,\"req_id\":\"__supervisor_ready__\"" +
                            (rest.empty() ? "" : "," + rest) + "}\n");
        } else if (command == "write") {
            writeAll(1, withId(unescape(rest)));
        } else if (command == "stderr") {
            writeAll(2, unescape(rest) + "\n");
        } else if (command == "stderr-flood") {
            writeAll(2, std::string(std::stoul(rest), 'e'));
        } else if (command == "stdout-flood") {
            writeAll(1, std::string(std::stoul(rest), 'o'));
        } else if (command == "pidfile") {
            std::ofstream(scriptPath + ".pid") << ::getpid();
        } else if (command == "read") {
            if (!readRequest()) return 0;
        } else if (command == "reply") {
            if (!readRequest()) return 0;
            writeAll(1, withId(rest) + "\n");
        } else if (command == "serve") {
            while (readRequest()) writeAll(1, withId(rest) + "\n");
            return 0;
        } else if (command == "sleep") {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(rest)));
        } else if (command == "exit") {
            return std::stoi(rest);
        } else if (command == "ignore-term") {
            ::signal(SIGTERM, SIG_IGN);
        } else if (command == "close-stdin") {
            ::close(0);
        } else if (command == "hang") {
            for (;;) ::pause();
        }
    }
    return 0;
}
