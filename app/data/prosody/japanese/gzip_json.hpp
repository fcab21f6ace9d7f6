#pragma once
// Inflates the gzip-compressed reading assets; a damaged stream gives nothing, never a
// partial text.

#include <QByteArray>
#include <optional>

namespace tarvello::app {

// The bytes a gzip stream holds; none when the data is not a whole, valid gzip stream.
std::optional<QByteArray> gunzip(const QByteArray& compressed);

}  // namespace tarvello::app
