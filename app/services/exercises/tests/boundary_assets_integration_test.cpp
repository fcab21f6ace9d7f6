// The shipped French boundary bank, read from the App's compiled-in resources: every item's
// requirement is what the App's liaison rule gives its junction, and every level's sessions
// train all three kinds.

#include <QMap>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include "settle.hpp"

#include "logic/liaison/french_liaison.hpp"
#include "services/exercises/boundary_bank.hpp"

namespace tarvello::app {
namespace boundary_assets_test {

const BoundaryBank& frenchBank() {
    static const BoundaryBank bank = testing::settle(BoundaryBankRepository().load("fr-FR"));
    return bank;
}

TEST(ShippedFrenchBoundaryBank, EveryRequirementIsTheLiaisonRulesOwn) {
    const BoundaryBank& bank = frenchBank();
    ASSERT_GE(bank.items.size(), 100);
    EXPECT_EQ(bank.phenomenon, "liaison");
    int heurts = 0;
    for (const BoundaryItem& item : bank.items) {
        const QStringList words = item.words();
        QStringList bare;
        for (const QString& w : words)
            bare << QString(w).remove(QRegularExpression(QStringLiteral("[,;:.!?«»\"()]")));
        const auto sites = findFrenchLiaisons(bare);
        int found = 0;
        for (const auto& site : sites) found += site.has_value();
        ASSERT_EQ(found, 1) << item.text.toStdString() << ": one junction an item";
        const auto& site = sites[item.point.afterWord];
        ASSERT_TRUE(site.has_value()) << item.text.toStdString();
        EXPECT_EQ(item.point.consonant, site->sound) << item.text.toStdString();
        EXPECT_EQ(item.point.requirement, requirementOf(site->rule)) << item.text.toStdString();
        EXPECT_NE(item.ipaLinked, item.ipaUnlinked) << item.text.toStdString();
        if (words.value(item.point.afterWord + 1).startsWith(QLatin1String("heurt"))) {
            ++heurts;
            EXPECT_EQ(item.point.requirement, BoundaryRequirement::forbidden) << item.text.toStdString();
        }
    }
    EXPECT_GT(heurts, 0) << "the aspirate h of \"heurts\" is among the forbidden links";
}

TEST(ShippedFrenchBoundaryBank, EveryLevelsSixItemSessionHoldsEachKind) {
    const BoundaryBank& bank = frenchBank();
    QMap<QString, QMap<BoundaryRequirement, int>> byLevel;
    for (const BoundaryItem& item : bank.items) ++byLevel[item.level][item.point.requirement];
    ASSERT_GE(byLevel.size(), 4);
    for (auto it = byLevel.cbegin(); it != byLevel.cend(); ++it) {
        const std::string level = it.key().toStdString();
        EXPECT_GE(it->value(BoundaryRequirement::forbidden), 1) << level;
        EXPECT_GE(it->value(BoundaryRequirement::optional), 1) << level;
        EXPECT_GE(it->value(BoundaryRequirement::required), 4) << level;
        for (qint64 seed : {1, 20261231}) {
            const BoundarySession session = buildBoundarySession(bank, 6, true, it.key(), seed);
            QMap<BoundaryRequirement, int> kinds;
            for (const BoundaryItem& item : session.items) {
                EXPECT_EQ(item.level, it.key());
                ++kinds[item.point.requirement];
            }
            EXPECT_EQ(kinds, (QMap<BoundaryRequirement, int>{{BoundaryRequirement::required, 4},
                                                             {BoundaryRequirement::forbidden, 1},
                                                             {BoundaryRequirement::optional, 1}}))
                << level << " seed " << seed;
            // The forbidden item's choose trial is answered by its unlinked form.
            for (const BoundaryTrial& trial : session.trials)
                if (trial.kind == BoundaryTrialKind::choose &&
                    trial.item.point.requirement == BoundaryRequirement::forbidden)
                    EXPECT_FALSE(trial.choices.value(trial.correctIndex).isLinked) << level;
        }
    }
}

}  // namespace boundary_assets_test
}  // namespace tarvello::app
