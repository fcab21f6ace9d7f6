#pragma once
// Test support for calendar queries: time zones from the system's zone data.

#include <QTimeZone>

#include <gtest/gtest.h>

namespace tarvello::app::testing {

// A zone of the system's time zone data; a test fails when the data lacks it.
inline QTimeZone zoneNamed(const char* id) {
    const QTimeZone zone{QByteArray(id)};
    if (!zone.isValid()) ADD_FAILURE() << "time zone data lacks " << id;
    return zone;
}

}  // namespace tarvello::app::testing
