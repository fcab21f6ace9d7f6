#include "services/rewards/catalog/reward_bundles.hpp"

#include "engine/dao/reward_dao.hpp"

namespace tarvello::app {

std::optional<QList<RewardGrant>> rewardBundleGrants(const QString& bundleId) {
    if (bundleId == kPathStageStandardBundle)
        return QList<RewardGrant>{{QString::fromLatin1(kPathXpAsset), 100},
                                  {QString::fromLatin1(kCrystalAsset), 1}};
    return std::nullopt;
}

}  // namespace tarvello::app
