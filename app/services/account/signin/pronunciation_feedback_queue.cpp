#include "services/account/signin/pronunciation_feedback_queue.hpp"

#include "services/prefs/preference_store.hpp"
#include "util/core/then_on.hpp"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPromise>

#include <memory>

namespace tarvello::app {

namespace {

QString pendingKey() {
    return QString::fromLatin1(PronunciationFeedbackQueue::kPendingKey);
}

// One flush: the list as it was read, what became of each text, and where it stands.
struct FlushRun {
    PreferenceStore* prefs = nullptr;
    AccountApiClient* client = nullptr;
    QStringList texts;
    QStringList gone;  // sent or dropped, in list order
    int next = 0;
    int sent = 0;
    std::shared_ptr<QPromise<int>> promise;
};

// The current list less what the flush sent or dropped: a report queued while the posts
// were under way stays, and one the capacity pushed out meanwhile is not brought back.
void writeBack(const std::shared_ptr<FlushRun>& run) {
    QStringList current = run->prefs->getStringList(pendingKey()).value_or(QStringList());
    for (const QString& text : run->gone) current.removeOne(text);
    (void)run->prefs->setStringList(pendingKey(), current);
    run->promise->addResult(run->sent);
    run->promise->finish();
}

void postNext(const std::shared_ptr<FlushRun>& run) {
    while (run->next < run->texts.size()) {
        const QString text = run->texts[run->next++];
        QJsonParseError error;
        // A bare value is read inside a list, so "7" is JSON that is not an object.
        const QJsonDocument doc = QJsonDocument::fromJson(("[" + text + "]").toUtf8(), &error);
        if (error.error != QJsonParseError::NoError || doc.array().size() != 1) continue;  // kept
        const QJsonValue value = doc.array().at(0);
        if (!value.isObject()) {
            run->gone << text;
            continue;
        }
        const auto report = PronunciationFeedbackQueue::readReport(value.toObject());
        if (!report) continue;
        thenOn(run->client->postPronunciationFeedback(*report), run->client,
               [run, text](QFuture<bool> posted) {
                   bool accepted = false;
                   try {
                       accepted = posted.result();
                   } catch (...) {
                       accepted = false;  // kept for the next flush
                   }
                   if (accepted) {
                       run->gone << text;
                       ++run->sent;
                   }
                   postNext(run);
               });
        return;
    }
    writeBack(run);
}

}  // namespace

PronunciationFeedbackQueue::PronunciationFeedbackQueue(PreferenceStore& prefs) : prefs_(&prefs) {}

std::optional<QJsonObject> PronunciationFeedbackQueue::readReport(const QJsonObject& stored) {
    if (!stored.value(u"syncId").isString()) return std::nullopt;
    QJsonObject report = stored;
    QJsonArray sounds;
    for (const QJsonValue& item : stored.value(u"selectedSounds").toArray())
        if (item.isObject()) sounds.append(item);
    report.insert(QStringLiteral("selectedSounds"), sounds);
    return report;
}

QFuture<int> PronunciationFeedbackQueue::enqueue(const QJsonObject& report) {
    QStringList list = prefs_->getStringList(pendingKey()).value_or(QStringList());
    list.append(QString::fromUtf8(QJsonDocument(report).toJson(QJsonDocument::Compact)));
    if (list.size() > kCapacity) list.erase(list.begin(), list.begin() + (list.size() - kCapacity));
    const int count = static_cast<int>(list.size());
    return prefs_->setStringList(pendingKey(), list).then([count] { return count; });
}

QFuture<int> PronunciationFeedbackQueue::flush(AccountApiClient& client) {
    if (!client.config().enabled() || !client.hasSession()) return QtFuture::makeReadyFuture(0);
    auto run = std::make_shared<FlushRun>();
    run->texts = prefs_->getStringList(pendingKey()).value_or(QStringList());
    if (run->texts.isEmpty()) return QtFuture::makeReadyFuture(0);
    run->prefs = prefs_;
    run->client = &client;
    run->promise = std::make_shared<QPromise<int>>();
    run->promise->start();
    QFuture<int> result = run->promise->future();
    postNext(run);
    return result;
}

}  // namespace tarvello::app
