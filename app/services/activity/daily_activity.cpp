#include "services/activity/daily_activity.hpp"

#include <QCoreApplication>
#include <QTimeZone>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "engine/dao/error_library.hpp"
#include "services/activity/learner_activity.hpp"
#include "services/activity/learner_activity_projection.hpp"
#include "util/core/future_chain.hpp"

namespace tarvello::app {

namespace {

// A take is announced twice: as "capture_complete" and, through the activity hub, as a
// "practice_activity" of the same moment. Counting both would put its spoken time on the voice
// ring twice, so a capture event with a practice event this close to it is left out; a capture
// event alone (an older build, before takes were reported as activities) still counts.
constexpr qint64 kCaptureTwinWindowMs = 5000;

// How many of the learner's most frequent sounds the aim ring counts as focus sounds.
constexpr int kFocusSoundLimit = 8;

// What the reader has collected so far: the day's payloads by key, in insertion order.
struct DailyActivityPayloads {
    struct Entry {
        std::string kind;
        qint64 atMs = 0;
        nlohmann::json payload;
    };
    std::vector<std::string> order;
    std::map<std::string, Entry> byKey;
    void put(const std::string& key, const std::string& kind, const QDateTime& at, nlohmann::json payload) {
        if (byKey.contains(key)) return;  // the event from the table wins over a live copy
        order.push_back(key);
        byKey.emplace(key, Entry{kind, at.toMSecsSinceEpoch(), std::move(payload)});
    }
    std::vector<nlohmann::json> inOrder() const {
        std::vector<qint64> practiceTimes;
        for (const auto& [key, e] : byKey)
            if (e.kind == "practice_activity") practiceTimes.push_back(e.atMs);
        std::vector<nlohmann::json> out;
        out.reserve(order.size());
        for (const std::string& k : order) {
            const Entry& e = byKey.at(k);
            if (e.kind == "capture_complete" &&
                std::any_of(practiceTimes.begin(), practiceTimes.end(),
                            [&](qint64 t) { return std::llabs(t - e.atMs) <= kCaptureTwinWindowMs; }))
                continue;
            out.push_back(e.payload);
        }
        return out;
    }
};

}  // namespace

double ActivityRing::progress() const {
    if (goal < 1) return 0.0;
    return std::clamp(static_cast<double>(value) / goal, 0.0, 1.0);
}

int DailyActivity::soundsTarget() const {
    return focusSounds.isEmpty() ? 1 : std::min<int>(focusSounds.size(), 3);
}

ActivityRing DailyActivity::voice() const {
    return {static_cast<int>(spokenMs / 1000), targets.voiceSeconds, ActivityRingId::voice};
}

ActivityRing DailyActivity::range() const {
    return {static_cast<int>(tiersPractised.size()), 3, ActivityRingId::range};
}

ActivityRing DailyActivity::aim() const {
    return {static_cast<int>(targetsPractised.size()), soundsTarget(), ActivityRingId::aim};
}

QList<ActivityRing> DailyActivity::rings() const {
    return {voice(), range(), aim()};
}

bool DailyActivity::allRingsClosed() const {
    const QList<ActivityRing> all = rings();
    return std::all_of(all.begin(), all.end(), [](const ActivityRing& r) { return r.value >= r.goal; });
}

double DailyActivity::overallProgress() const {
    const QList<ActivityRing> all = rings();
    double sum = 0;
    for (const ActivityRing& r : all) sum += r.progress();
    return sum / all.size();
}

int DailyActivity::overallPercent() const {
    return static_cast<int>(std::floor(overallProgress() * 100.0));
}

DailyActivity foldDailyActivity(const std::vector<nlohmann::json>& payloads, const QSet<QString>& focusSounds,
                                const DailyActivityTargets& targets) {
    DailyActivity day;
    day.focusSounds = focusSounds;
    day.targets = targets;
    for (const nlohmann::json& p : payloads) {
        if (!p.is_object()) continue;
        const auto completedIt = p.find("completed");
        const bool completed =
            !(completedIt != p.end() && completedIt->is_boolean() && !completedIt->get<bool>());
        if (const auto ms = p.find("spoken_ms"); ms != p.end() && ms->is_number()) {
            day.spokenMs += std::llround(ms->get<double>());
        } else if (const auto s = p.find("seconds_in_capture"); s != p.end() && s->is_number()) {
            day.spokenMs += std::llround(s->get<double>() * 1000.0);
        }
        if (!completed) continue;
        if (const auto tier = p.find("tier"); tier != p.end() && tier->is_string())
            if (const auto t = exerciseTierFromName(tier->get<std::string>())) day.tiersPractised.insert(*t);
        if (const auto list = p.find("targets"); list != p.end() && list->is_array())
            for (const auto& element : *list)
                if (element.is_string()) {
                    const QString phoneme = QString::fromStdString(element.get<std::string>());
                    if (focusSounds.contains(phoneme)) day.targetsPractised.insert(phoneme);
                }
    }
    return day;
}

QFuture<DailyActivity> DailyActivityReader::read(const DailyActivityTargets& targets,
                                                 const QDateTime& now) const {
    QObject* loop = QCoreApplication::instance();
    const QTimeZone zone = QTimeZone::systemTimeZone();
    const QDate today = now.toTimeZone(zone).date();
    const QDateTime dayStart(today, QTime(0, 0), zone);
    const QDateTime dayEnd(today.addDays(1), QTime(0, 0), zone);
    const auto inDay = [dayStart, dayEnd](const QDateTime& t) { return t >= dayStart && t < dayEnd; };
    // The handle is closed however the read ends.
    auto held = std::make_shared<std::shared_ptr<ErrorLibrary>>();
    auto payloads = std::make_shared<DailyActivityPayloads>();
    QFuture<DailyActivity> chained;
    try {
        chained = chainFuture(open_(), loop, [=](std::shared_ptr<ErrorLibrary> library) {
            *held = library;
            return chainFuture(
                library->queryUsageEvents(now, std::chrono::hours(72)), loop,
                [=](std::vector<UsageEventRow> events) {
                    // Oldest first, so the fold sees the day in order.
                    for (auto it = events.rbegin(); it != events.rend(); ++it) {
                        if (!it->payload || !inDay(it->at)) continue;
                        if (it->eventKind != "practice_activity" && it->eventKind != "capture_complete")
                            continue;
                        nlohmann::json object = nlohmann::json::object();
                        for (const auto& [key, value] : *it->payload) object[key] = value;
                        payloads->put("usage:" + it->syncId, it->eventKind, it->at, std::move(object));
                    }
                    return chainFuture(
                        (*held)->queryLiveAppPreferences(), loop,
                        [=](std::map<std::string, AppPreferenceRow> prefs) {
                            for (const auto& [key, row] : prefs) {
                                if (!row.value) continue;
                                const auto copy = LearnerActivityProjection::fromPreference(
                                    QString::fromStdString(key), nlohmann::json::parse(row.value->dump()));
                                if (!copy || !inDay(copy->at)) continue;
                                payloads->put("usage:" + copy->usageSyncId.toStdString(),
                                              copy->eventKind.toStdString(), copy->at,
                                              nlohmann::json::parse(copy->metrics.dump()));
                            }
                            // The focus sounds are the learner's eight most frequent, over every
                            // language and workspace.
                            return chainFuture(
                                (*held)->queryTopSounds(std::nullopt, std::nullopt, kFocusSoundLimit), loop,
                                [=](std::vector<PhonemeAggregate> sounds) {
                                    QSet<QString> focus;
                                    for (const PhonemeAggregate& s : sounds)
                                        focus.insert(QString::fromStdString(s.phoneme));
                                    return QtFuture::makeReadyFuture(
                                        foldDailyActivity(payloads->inOrder(), focus, targets));
                                });
                        });
                });
        });
    } catch (...) {
        chained = QtFuture::makeExceptionalFuture<DailyActivity>(std::current_exception());
    }
    // A step abandoned on the way (its promise dropped as the databases close or the application
    // goes) ends the read as a failure does: Qt's onFailed below would otherwise read the result a
    // cancelled future lacks. No context: the handler only gives a value, on any thread.
    chained = chained.onCanceled([] { return DailyActivity::empty(); });
    const auto closeHeld = [held] {
        if (auto library = std::exchange(*held, nullptr)) {
            library->close().onFailed([] {});
        }
    };
    return chained
        .then([closeHeld](DailyActivity day) {
            closeHeld();
            return day;
        })
        .onFailed([closeHeld] {
            closeHeld();
            return DailyActivity::empty();
        });
}

}  // namespace tarvello::app
