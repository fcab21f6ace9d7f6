#pragma once
// The start-up text-repair pass over the database, kept as a no-op step of the start-up order.

#include <QFuture>
#include <QHash>
#include <QString>

#include <optional>

namespace tarvello::app {

// The one-time text-repair pass over the database. No texts of this system need repair: it reads
// and writes nothing and completes at once without counts, so start-up logs nothing.
class MojibakeDbHygiene {
  public:
    static QFuture<std::optional<QHash<QString, int>>> runOnce();
};

}  // namespace tarvello::app
