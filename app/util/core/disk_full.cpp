#include "util/core/disk_full.hpp"

#include <QFileInfo>
#include <QStorageInfo>

namespace tarvello::app {

void throwIfNoRoomFor(const QString& path, qint64 bytes, const std::string& why) {
    const qint64 free = QStorageInfo(QFileInfo(path).absolutePath()).bytesAvailable();
    if (free >= 0 && free < bytes)
        throw DiskFullError("No room for " + path.toStdString() + " (" + std::to_string(free) +
                            " bytes free): " + why);
}

}  // namespace tarvello::app
