#pragma once
// Compact JSON text of channel values, for the requests written to engined.
#include <QByteArray>
#include <QVariant>
#include <optional>

namespace tarvello::host {

// Nothing for a value JSON cannot hold (bytes, non-finite numbers, ...).
std::optional<QByteArray> compactJson(const QVariant& value);

// The shortest text that reads back to the same double, with at least one
// fractional digit (80 gives "80.0").
QString shortestDecimal(double value);

// A text as a quoted, escaped JSON string.
QString jsonStringLiteral(const QString& text);

}  // namespace tarvello::host
