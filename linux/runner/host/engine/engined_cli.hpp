#pragma once
// Where the engine program is started from.
#include "host/system/host_layout.hpp"

#include <QStringList>
#include <optional>

namespace tarvello::host {

class EnginedCli {
  public:
    // QUINDLE_ENGINED when set and not empty (unchecked), else the located
    // program, else the bare name "engined" (which the callers' executable test
    // then refuses).
    static QString resolve();
    static QString resolve(const HostLayout& layout);

    // The installed program folder first; the build trees only in developer builds.
    static std::optional<QString> locateBinary(const QString& name, const QString& packageFolder,
                                               const HostLayout& layout);

    // The folder itself, then each parent up to and including the root.
    static QStringList ancestorPaths(const QString& path);
};

}  // namespace tarvello::host
