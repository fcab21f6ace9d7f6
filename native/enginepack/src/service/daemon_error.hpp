#pragma once
// The errors of the sidecar supervisors. Both supervisors share this type; the
// last two cases come only from the phoneme supervisor.

#include <stdexcept>
#include <string>

namespace tarvello::engine {

class DaemonError : public std::runtime_error {
  public:
    enum class Case {
        binaryMissing,
        spawnFailed,
        readTimeout,
        malformedJSON,
        daemonError,
        reqIdMismatch,
        daemonEOF,
        crashedTwice,
        unexpectedDtype,
        readyBannerMissing,
    };

    static DaemonError binaryMissing(std::string path);
    static DaemonError spawnFailed(std::string description);
    static DaemonError readTimeout(double seconds);
    static DaemonError malformedJSON(std::string text);
    static DaemonError daemonError(std::string code, std::string message);
    static DaemonError reqIdMismatch(std::string expected, std::string got);
    // `reason`: what the child last said on stderr, when anything.
    static DaemonError daemonEOF(std::string reason = {});
    static DaemonError crashedTwice();
    static DaemonError unexpectedDtype(std::string field, std::string dtype);
    static DaemonError readyBannerMissing();

    Case kind() const { return kind_; }
    // Payload parts: the one text (or code / expected / field) and the second
    // text (message / got / dtype); the seconds of readTimeout.
    const std::string& first() const { return first_; }
    const std::string& second() const { return second_; }
    double seconds() const { return seconds_; }

    // what() is the text form: readTimeout(30.0), crashedTwice, ...
  private:
    DaemonError(Case kind, std::string text, std::string first, std::string second, double seconds);
    Case kind_;
    std::string first_;
    std::string second_;
    double seconds_ = 0;
};

}  // namespace tarvello::engine
