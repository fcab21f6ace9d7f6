#include "service/daemon_error.hpp"

#include "service/error_text.hpp"

namespace tarvello::engine {

DaemonError::DaemonError(Case kind, std::string text, std::string first, std::string second, double seconds)
    : std::runtime_error(std::move(text)),
      kind_(kind),
      first_(std::move(first)),
      second_(std::move(second)),
      seconds_(seconds) {}

DaemonError DaemonError::binaryMissing(std::string path) {
    return {Case::binaryMissing, "binaryMissing(" + error_text::quoted(path) + ")", path, {}, 0};
}
DaemonError DaemonError::spawnFailed(std::string description) {
    return {Case::spawnFailed, "spawnFailed(" + error_text::quoted(description) + ")", description, {}, 0};
}
DaemonError DaemonError::readTimeout(double seconds) {
    return {Case::readTimeout, "readTimeout(" + error_text::shortestDouble(seconds) + ")", {}, {}, seconds};
}
DaemonError DaemonError::malformedJSON(std::string text) {
    return {Case::malformedJSON, "malformedJSON(" + error_text::quoted(text) + ")", text, {}, 0};
}
DaemonError DaemonError::daemonError(std::string code, std::string message) {
    return {
        Case::daemonError,
        "daemonError(code: " + error_text::quoted(code) + ", message: " + error_text::quoted(message) + ")",
        code, message, 0};
}
DaemonError DaemonError::reqIdMismatch(std::string expected, std::string got) {
    return {
        Case::reqIdMismatch,
        "reqIdMismatch(expected: " + error_text::quoted(expected) + ", got: " + error_text::quoted(got) + ")",
        expected, got, 0};
}
DaemonError DaemonError::daemonEOF(std::string reason) {
    std::string text = reason.empty() ? "daemonEOF" : "daemonEOF(" + error_text::quoted(reason) + ")";
    return {Case::daemonEOF, std::move(text), std::move(reason), {}, 0};
}
DaemonError DaemonError::crashedTwice() {
    return {Case::crashedTwice, "crashedTwice", {}, {}, 0};
}
DaemonError DaemonError::unexpectedDtype(std::string field, std::string dtype) {
    return {
        Case::unexpectedDtype,
        "unexpectedDtype(field: " + error_text::quoted(field) + ", dtype: " + error_text::quoted(dtype) + ")",
        field, dtype, 0};
}
DaemonError DaemonError::readyBannerMissing() {
    return {Case::readyBannerMissing, "readyBannerMissing", {}, {}, 0};
}

}  // namespace tarvello::engine
