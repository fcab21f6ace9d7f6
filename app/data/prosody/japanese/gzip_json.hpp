#pragma once

#include <QByteArray>
#include <optional>

namespace tarvello::app {

// The bytes a gzip stream holds; none when the data is not a whole, valid gzip stream.
std::optional<QByteArray> gunzip(const QByteArray& compressed);

}  // namespace tarvello::app
