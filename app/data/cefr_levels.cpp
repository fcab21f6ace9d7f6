#include "data/cefr_levels.hpp"

#include <QStringList>

namespace tarvello::app {

QString normalizePracticeLevel(const std::optional<QString>& level) {
    static const QStringList kLevels{QStringLiteral("A1"), QStringLiteral("A2"), QStringLiteral("B1"),
                                     QStringLiteral("B2"), QStringLiteral("C1")};
    const QString normalized = level ? level->trimmed().toUpper() : QString();
    return kLevels.contains(normalized) ? normalized : QStringLiteral("B1");
}

}  // namespace tarvello::app
