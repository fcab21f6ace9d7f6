/*
 * Checks that recordRouteSelection hands a screen visit to the recording callback and starts the
 * sync once that record ends, well or badly. Both callbacks are plain lambdas, and a promise held
 * by the test decides when the record ends. Nothing thrown by either callback may reach the
 * caller.
 */
#include <gtest/gtest.h>

#include <QPromise>

#include "util/core/route_telemetry.hpp"

using namespace tarvello::app;

TEST(RouteTelemetry, RecordsTheVisitThenSyncs) {
    QString kind;
    UsagePayload payload;
    int syncs = 0;
    auto pending = std::make_shared<QPromise<void>>();
    pending->start();
    RouteTelemetry telemetry{[&](const QString& k, const UsagePayload& p) {
                                 kind = k;
                                 payload = p;
                                 return pending->future();
                             },
                             [&] { ++syncs; }};
    telemetry.recordRouteSelection("Speak freely", "capture", "home_card", QString("path-step"));
    EXPECT_EQ(kind, "screen_visit");
    EXPECT_EQ(payload, (UsagePayload{{"screen", "capture"},
                                     {"screen_label", "Speak freely"},
                                     {"source", "home_card"},
                                     {"action_id", "path-step"}}));
    EXPECT_EQ(syncs, 0) << "the caller never waits; the sync follows the record";
    pending->setException(std::make_exception_ptr(std::runtime_error("db closed")));
    // No event loop runs in this test, so the sync has to happen inside finish() for the next
    // check to see it.
    pending->finish();
    EXPECT_EQ(syncs, 1) << "a failed record still lets the sync run";

    telemetry.recordRouteSelection("Home", "home", "sidebar");
    // The recorder overwrites the whole payload, so the three entries are this call's own: screen,
    // screen_label and source.
    EXPECT_EQ(payload.size(), 3) << "no action id when none is given";
}

TEST(RouteTelemetry, FailuresNeverReachTheCaller) {
    RouteTelemetry throwing{
        [](const QString&, const UsagePayload&) -> QFuture<void> { throw std::runtime_error("x"); },
        [] { throw std::runtime_error("y"); }};
    EXPECT_NO_THROW(throwing.recordRouteSelection("Home", "home", "sidebar"));
    // Neither callback is given here, and the call must still return quietly.
    RouteTelemetry empty;
    EXPECT_NO_THROW(empty.recordRouteSelection("Home", "home", "sidebar"));
    EXPECT_EQ(navigationScreenLabels().size(), 11);
    // Pins the order of the labels as well as their number.
    EXPECT_EQ(navigationScreenLabels()[2], "Speak freely");
}
