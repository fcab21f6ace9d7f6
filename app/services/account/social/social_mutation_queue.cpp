/*
 * Stores social changes as a JSON array in the preferences and replays them one at a time. enqueue
 * removes the entries a new change supersedes and appends the new one; flush starts a chain of
 * step calls, each of which sends the first stored entry through apply and writes the list back
 * according to the outcome. The list is read again at every step, since enqueue may have changed
 * it while a request was under way. flushing_ allows one chain at a time and has to be cleared on
 * each way out of it.
 */
#include "services/account/social/social_mutation_queue.hpp"

#include "util/core/then_on.hpp"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPromise>

#include <cmath>

namespace tarvello::app {

namespace {

// Indexed by the enum's numeric value, so the order must match SocialMutationKind. The names are
// also the stored form: after a rename, entries saved under the old name would be read as profile
// saves.
const QString kKinds[] = {QStringLiteral("saveProfile"), QStringLiteral("requestFriend"),
                          QStringLiteral("acceptFriend"), QStringLiteral("removeFriend"),
                          QStringLiteral("blockUser")};

bool isFriendKind(SocialMutationKind kind) {
    return kind != SocialMutationKind::saveProfile;
}

}  // namespace

QString socialMutationKindName(SocialMutationKind kind) {
    return kKinds[static_cast<int>(kind)];
}

std::optional<SocialMutationKind> parseSocialMutationKind(const QString& name) {
    // The bound is the length of kKinds and has to grow with it.
    for (int i = 0; i < 5; ++i)
        if (kKinds[i] == name) return static_cast<SocialMutationKind>(i);
    return std::nullopt;
}

// The kind is not part of a friend key: requesting and later blocking "ana" both give
// "friend:ana", so the block replaces the waiting request.
QString SocialMutation::coalesceKey() const {
    if (kind == SocialMutationKind::saveProfile) return QStringLiteral("profile");
    return QStringLiteral("friend:") + stringArg(QStringLiteral("handle")).value_or(QString());
}

bool SocialMutation::supersededBy(const SocialMutation& newer) const {
    if (coalesceKey() != newer.coalesceKey()) return false;
    if (kind != SocialMutationKind::saveProfile) return true;
    // Only argument names are compared. A waiting save of displayName and shareRhythm survives a
    // newer save of displayName alone, since dropping it would lose shareRhythm; it is replayed
    // first and the newer name then wins.
    for (auto it = args.begin(); it != args.end(); ++it)
        if (!newer.args.contains(it.key())) return false;
    return true;
}

// A missing argument and one of another type both give an empty optional, so apply leaves that
// field out of the request.
std::optional<QString> SocialMutation::stringArg(const QString& key) const {
    const QJsonValue v = args.value(key);
    return v.isString() ? std::optional(v.toString()) : std::nullopt;
}

std::optional<bool> SocialMutation::boolArg(const QString& key) const {
    const QJsonValue v = args.value(key);
    return v.isBool() ? std::optional(v.toBool()) : std::nullopt;
}

QJsonObject SocialMutation::toJson() const {
    return {{"kind", socialMutationKindName(kind)},
            {"args", args},
            {"queuedAt", queuedAt.toUTC().toString(Qt::ISODateWithMs)},
            {"attempts", attempts}};
}

SocialMutation SocialMutation::fromJson(const QJsonObject& json) {
    SocialMutation m;
    const QJsonValue kind = json.value(u"kind");
    m.kind = parseSocialMutationKind(kind.isString() ? kind.toString() : QString())
                 .value_or(SocialMutationKind::saveProfile);
    if (json.value(u"args").isObject()) m.args = json.value(u"args").toObject();
    const QJsonValue at = json.value(u"queuedAt");
    const QDateTime parsed =
        at.isString() ? QDateTime::fromString(at.toString(), Qt::ISODateWithMs) : QDateTime();
    m.queuedAt = parsed.isValid() ? parsed : QDateTime::currentDateTime();
    const QJsonValue attempts = json.value(u"attempts");
    // Fractions are cut off, so 2.9 counts as 2.
    m.attempts = attempts.isDouble() ? static_cast<int>(std::trunc(attempts.toDouble())) : 0;
    return m;
}

SocialMutationQueue::SocialMutationQueue(LivePrefixedPrefs prefs, QObject* parent)
    : QObject(parent), prefs_(std::move(prefs)) {}

// Empty text or anything but a JSON array reads as an empty list, and elements that are not
// objects are skipped, so the next write leaves them out. The raw object is kept beside the parsed
// one so that untouched entries are written back exactly as they were.
QList<SocialMutationQueue::Stored> SocialMutationQueue::readStored() const {
    QList<Stored> out;
    const QString text = prefs_.getString(QString::fromLatin1(kKey)).value_or(QString());
    if (text.isEmpty()) return out;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    if (!doc.isArray()) return out;
    for (const QJsonValue& e : doc.array())
        if (e.isObject()) out.append({SocialMutation::fromJson(e.toObject()), e.toObject()});
    return out;
}

QList<SocialMutation> SocialMutationQueue::read() const {
    QList<SocialMutation> out;
    for (const Stored& s : readStored()) out.append(s.mutation);
    return out;
}

void SocialMutationQueue::write(const QList<QJsonObject>& entries) {
    QJsonArray array;
    // Drops from the front, where the oldest entries are: with 203 entries the loop starts at
    // index 3.
    for (qsizetype i = std::max<qsizetype>(0, entries.size() - kMaxStored); i < entries.size(); ++i)
        array.append(entries[i]);
    (void)prefs_.setString(QString::fromLatin1(kKey),
                           QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact)));
}

// The new change goes to the end even when the one it replaces stood earlier, which keeps the list
// in order of queueing.
void SocialMutationQueue::enqueue(const SocialMutation& mutation) {
    QList<QJsonObject> kept;
    for (const Stored& s : readStored())
        if (!s.mutation.supersededBy(mutation)) kept.append(s.raw);
    kept.append(mutation.toJson());
    write(kept);
}

QFuture<SocialMutationQueue::ApplyOutcome> SocialMutationQueue::apply(SocialApiClient& client,
                                                                      const SocialMutation& m) {
    if (isFriendKind(m.kind)) {
        const QString handle = m.stringArg(QStringLiteral("handle")).value_or(QString());
        // Without a handle there is nothing to send, so the entry leaves the queue with no request
        // made.
        if (handle.isEmpty()) return QtFuture::makeReadyFuture(ApplyOutcome::drop);
        QFuture<FriendActionResult> call;
        switch (m.kind) {
            case SocialMutationKind::requestFriend:
                call = client.requestFriend(handle);
                break;
            case SocialMutationKind::acceptFriend:
                call = client.acceptFriend(handle);
                break;
            case SocialMutationKind::removeFriend:
                call = client.removeFriend(handle);
                break;
            // Only blockUser can arrive here: saveProfile was ruled out by isFriendKind.
            default:
                call = client.blockUser(handle);
                break;
        }
        return thenOn(call, this, [](FriendActionResult r) {
            switch (r) {
                case FriendActionResult::ok:
                case FriendActionResult::accepted:
                case FriendActionResult::alreadyFriends:
                case FriendActionResult::alreadyPending:
                case FriendActionResult::queued:
                    return ApplyOutcome::done;
                case FriendActionResult::offline:
                case FriendActionResult::unavailable:
                    return ApplyOutcome::retry;
                // The remaining results are refusals such as notFound; dropping the entry keeps it
                // from blocking those behind it.
                default:
                    return ApplyOutcome::drop;
            }
        });
    }
    SocialProfileFields f;
    f.handle = m.stringArg(QStringLiteral("handle"));
    f.displayName = m.stringArg(QStringLiteral("displayName"));
    f.avatarColor = m.stringArg(QStringLiteral("avatarColor"));
    f.avatarEmoji = m.stringArg(QStringLiteral("avatarEmoji"));
    f.shareRhythm = m.boolArg(QStringLiteral("shareRhythm"));
    f.sharePath = m.boolArg(QStringLiteral("sharePath"));
    f.shareSkills = m.boolArg(QStringLiteral("shareSkills"));
    // Unlike parseVisibility, an unknown name leaves the field unset, so the replay does not
    // switch the profile to private.
    const std::optional<QString> visibility = m.stringArg(QStringLiteral("visibility"));
    if (visibility == u"friends")
        f.visibility = SocialVisibility::friends;
    else if (visibility == u"public")
        f.visibility = SocialVisibility::public_;
    else if (visibility == u"private")
        f.visibility = SocialVisibility::private_;
    return thenOn(client.saveProfile(f), this, [](const ProfileSaveResult& r) {
        if (!r.error) return ApplyOutcome::done;
        switch (*r.error) {
            case ProfileSaveError::unavailable:
            case ProfileSaveError::offline:
                return ApplyOutcome::retry;
            default:
                return ApplyOutcome::drop;
        }
    });
}

// The client is captured by reference through the whole chain, so it must outlive the returned
// future.
QFuture<int> SocialMutationQueue::flush(SocialApiClient& client) {
    if (!client.enabled() || flushing_) return QtFuture::makeReadyFuture(0);
    if (readStored().isEmpty()) return QtFuture::makeReadyFuture(0);
    flushing_ = true;
    // Shared because QPromise cannot be copied, while each step's continuation and finish need to
    // hold it.
    auto promise = std::make_shared<QPromise<int>>();
    promise->start();
    QFuture<int> out = promise->future();
    step(client, promise, 0);
    return out;
}

// Handles one entry and calls itself for the next. With entries that end as done, drop and retry,
// the first two are removed, the third stays with one more attempt, and the future completes with
// 1.
void SocialMutationQueue::step(SocialApiClient& client, std::shared_ptr<QPromise<int>> promise, int done) {
    const auto finish = [this, promise](int count) {
        // Cleared before the promise finishes, so that code woken by the result can start another
        // flush.
        flushing_ = false;
        promise->addResult(count);
        promise->finish();
    };
    // Changes enqueued since the last step are in this list too and are replayed in the same
    // flush.
    const QList<Stored> list = readStored();
    if (list.isEmpty()) return finish(done);
    const Stored first = list.first();
    thenOn(apply(client, first.mutation), this,
           [this, &client, promise, done, first, finish](QFuture<ApplyOutcome> applied) {
               ApplyOutcome outcome;
               try {
                   outcome = applied.result();
               } catch (...) {
                   // An unexpected failure ends the replay before the write-back: the entry stays
                   // first with its attempts unchanged, and the caller's future carries the
                   // exception.
                   flushing_ = false;
                   promise->setException(std::current_exception());
                   promise->finish();
                   return;
               }
               // Read again: changes enqueued meanwhile stay; only the settled entry changes.
               QList<QJsonObject> now;
               bool found = false;
               for (const Stored& s : readStored()) {
                   // Matched by the raw object, because an entry with an unreadable time is parsed
                   // with the current time and would differ on each read. Only the first match is
                   // settled; an identical later entry stays.
                   if (!found && s.raw == first.raw) {
                       found = true;
                       if (outcome == ApplyOutcome::retry) {
                           const SocialMutation next = s.mutation.withAttempt();
                           // The count is raised before the test: an entry with 3 attempts is
                           // stored again with 4, one with 4 reaches 5 and is given up.
                           if (next.attempts < kMaxAttempts) now.append(next.toJson());
                       }
                       continue;
                   }
                   now.append(s.raw);
               }
               // Not found means the entry was superseded or the list was switched during the
               // request, and then the stored list must stay as it is.
               if (found) write(now);
               // Stops even if the entry was just given up, since the entries behind it would
               // probably meet the same lack of a server.
               if (outcome == ApplyOutcome::retry) return finish(done);
               step(client, promise, done + (outcome == ApplyOutcome::done ? 1 : 0));
           });
}

}  // namespace tarvello::app
