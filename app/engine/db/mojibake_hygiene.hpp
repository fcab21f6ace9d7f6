#pragma once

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
