#pragma once
// The sync ids of stored rows: time-ordered random ids for events, key-derived ids for rows
// that stand for one thing on every device.

#include <QDateTime>

#include <cstdint>
#include <string>

namespace tarvello::app {

// The sync id of an event-like row: its time's epoch milliseconds in base 36 (9 digits), "-",
// then 16 random base-36 digits from the system's secure source. Ids sort by event time.
std::string newSyncId(const QDateTime& at = QDateTime::currentDateTimeUtc());
std::string newSyncIdAtMs(std::int64_t epochMs);

// The sync id of a row that stands for one logical thing per key, the same on every device:
// "tvl063-" and the 64-bit FNV-1a hash of the key's UTF-8 bytes, read as signed, in hexadecimal
// (a minus and the magnitude when negative), left-padded with "0" to 16 characters.
std::string stableSyncId(const std::string& key);

}  // namespace tarvello::app
