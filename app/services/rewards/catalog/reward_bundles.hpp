#pragma once
// The reward bundles of path stages: what completing a curriculum stage grants. A bundle is
// named by id in the curriculum catalogue; the catalogue is refused when it names another.

#include <QList>
#include <QString>
#include <optional>

namespace tarvello::app {

// One grant of a bundle: an asset of the ledger ("path_xp", "crystal") and a positive amount.
struct RewardGrant {
    QString assetId;
    int amount = 0;
    bool operator==(const RewardGrant&) const = default;
};

inline const QString kPathStageStandardBundle = QStringLiteral("path-stage-standard-v1");

// The grants of a bundle in the order they are written; none for an id that names no bundle.
std::optional<QList<RewardGrant>> rewardBundleGrants(const QString& bundleId);

}  // namespace tarvello::app
