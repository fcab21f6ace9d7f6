#pragma once
// Reports that a pronunciation verdict is wrong, kept on this machine until the account
// server accepted them: the newest 50, oldest first, under the machine-wide preference
// "pronunciation.feedback.pending" (each a report's JSON text). Queued while signed out or
// offline, sent by whichever account signs in next. The queue keeps no state of its own.

#include "services/account/signin/account_api.hpp"

#include <QFuture>
#include <QJsonObject>

#include <optional>

namespace tarvello::app {

class PreferenceStore;

class PronunciationFeedbackQueue {
  public:
    static constexpr const char* kPendingKey = "pronunciation.feedback.pending";
    static constexpr int kCapacity = 50;

    explicit PronunciationFeedbackQueue(PreferenceStore& prefs);

    // Appends the report and keeps the newest 50; completes with the number queued once the
    // list is on disk (fails with the write's error).
    QFuture<int> enqueue(const QJsonObject& report);
    // Posts the queued reports one after another and completes with how many were accepted.
    // A text that is not JSON, a report that cannot be read and a refused or failed post stay;
    // JSON that is not an object is dropped. Reports queued meanwhile are kept.
    QFuture<int> flush(AccountApiClient& client);

    // The report as posted: `selectedSounds` keeps its objects only (a value that is not a
    // list reads as an empty list); none without a text `syncId`.
    static std::optional<QJsonObject> readReport(const QJsonObject& stored);

  private:
    PreferenceStore* prefs_;
};

}  // namespace tarvello::app
