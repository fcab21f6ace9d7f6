#include "util/ipa/notation_rule_table.hpp"

namespace tarvello::app {

const QHash<QString, NotationRuleMap>& notationRuleTable() {
    static const QHash<QString, NotationRuleMap> table = [] {
        QHash<QString, NotationRuleMap> built;
        for (const NotationRuleSource& source : notationRuleSources()) {
            NotationRuleMap& map = built[source.locale];
            for (const auto& [engine, learner] : source.entries) {
                map.insert(engine, learner);
            }
        }
        return built;
    }();
    return table;
}

namespace {
const QStringList kMandarinLocales{QStringLiteral("cmn"), QStringLiteral("zh-CN"), QStringLiteral("zh-TW")};
}

const QHash<QString, QStringList>& notationStressPrefixTable() {
    static const QHash<QString, QStringList> table = [] {
        QHash<QString, QStringList> built;
        for (const QString& locale : kMandarinLocales) {
            built.insert(locale, {QStringLiteral("ˈ"), QStringLiteral("ˌ")});
        }
        return built;
    }();
    return table;
}

const QHash<QString, QList<QPair<QString, int>>>& notationSuffixTable() {
    static const QHash<QString, QList<QPair<QString, int>>> table = [] {
        QHash<QString, QList<QPair<QString, int>>> built;
        const QList<QPair<QString, int>> toneSuffixes{{QStringLiteral("1"), 2}, {QStringLiteral("2"), 2},
                                                      {QStringLiteral("3"), 2}, {QStringLiteral("4"), 2},
                                                      {QStringLiteral("5"), 2}, {QStringLiteral("ɜ"), 2}};
        for (const QString& locale : kMandarinLocales) {
            built.insert(locale, toneSuffixes);
        }
        return built;
    }();
    return table;
}

}  // namespace tarvello::app
