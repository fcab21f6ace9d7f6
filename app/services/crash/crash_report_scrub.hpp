#pragma once

// What must not leave the machine in an error event: paths of stored takes, the account
// key in data-folder paths, e-mail addresses and audio data. Applied to every event before
// it is sent.

#include <QString>
#include <nlohmann/json.hpp>

namespace tarvello::app {

namespace CrashReportScrub {

// Changes the event in place and returns it. Every part of another shape than expected is
// left as it is; nothing throws.
//  - "extra" and "tags": entries keyed like audio data (audio, pcm, samples,
//    recording_path) are removed at every depth, and every text below is redacted;
//  - "message" (text, or its "formatted" and "message") and "exception" values: redacted;
//  - "breadcrumbs" (a list, or a map's "values"): a breadcrumb whose message or any text
//    at any depth below its "data" names a take's audio folder is removed; the texts of
//    the others are redacted.
nlohmann::json& scrub(nlohmann::json& event);

// Take-audio paths become "[captures-path]", the account key after users/ in a data-folder
// path "[account]", e-mail addresses "[email]".
QString redact(const QString& text);
std::string redact(const std::string& text);
bool hasCapturesPath(const nlohmann::json& value);

}  // namespace CrashReportScrub

}  // namespace tarvello::app
