#pragma once
// The learner-notation rule table (engine form → learner form per locale), compiled in.

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

namespace tarvello::app {

// One locale key of the learner-notation rule table: engine form → learner form.
struct NotationRuleSource {
    QString locale;
    QList<QPair<QString, QString>> entries;
};

// The compiled-in rows, in table order (table data file).
QList<NotationRuleSource> notationRuleSources();

using NotationRuleMap = QHash<QString, QString>;

// The rule table keyed by the exact locale key ("*", "en", "zh-HK", ...); built once.
const QHash<QString, NotationRuleMap>& notationRuleTable();

// Stress marks stripped from the front of a token, by locale key.
const QHash<QString, QStringList>& notationStressPrefixTable();

// Suffixes stripped from the end of a token with their minimum token length in code points.
const QHash<QString, QList<QPair<QString, int>>>& notationSuffixTable();

}  // namespace tarvello::app
