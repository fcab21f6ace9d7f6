// "--liaisons": reads French sentences one a line (words separated by blanks) from stdin and
// prints, one a line, the product's liaison sites of each as a JSON list of
// {"afterWord", "sound", "rule"}, so the content script finds the same junctions the App judges.
// "--junctions": reads lines of four tab-separated fields (sound, heard IPA, linked IPA, unlinked
// IPA) and prints, one a line, whether the App's judge hears the linking sound made there
// ("made", "missed", "unknown") and which reading it is closest to ("linked", "unlinked",
// "unclear"), blank-separated: the script puts eSpeak NG's reading of each sentence to it.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QTextStream>

#include "logic/liaison/boundary_verdicts.hpp"
#include "logic/liaison/french_liaison.hpp"

namespace tarvello::app {

int printLiaisonSites() {
    QTextStream in(stdin), out(stdout);
    in.setEncoding(QStringConverter::Utf8);
    out.setEncoding(QStringConverter::Utf8);
    QString line;
    while (in.readLineInto(&line)) {
        const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const auto sites = findFrenchLiaisons(words);
        QJsonArray list;
        for (int i = 0; i < sites.size(); ++i) {
            if (!sites[i]) continue;
            list.append(QJsonObject{{"afterWord", i},
                                    {"sound", sites[i]->sound},
                                    {"rule", QLatin1String(nameOf(requirementOf(sites[i]->rule)))}});
        }
        out << QJsonDocument(list).toJson(QJsonDocument::Compact) << '\n';
    }
    return 0;
}

int printJunctionJudgements() {
    QTextStream in(stdin), out(stdout);
    in.setEncoding(QStringConverter::Utf8);
    out.setEncoding(QStringConverter::Utf8);
    QString line;
    while (in.readLineInto(&line)) {
        const QStringList f = line.split(QLatin1Char('\t'));
        if (f.size() != 4) {
            out << "unknown unclear\n";
            continue;
        }
        const BoundaryJunctionOutcome outcome = judgeJunction(f[0], f[1], f[2], f[3]);
        out << (outcome == BoundaryJunctionOutcome::made     ? "made"
                : outcome == BoundaryJunctionOutcome::missed ? "missed"
                                                             : "unknown")
            << ' ' << nameOf(matchJunctionReading(f[1], f[2], f[3])) << '\n';
    }
    return 0;
}

}  // namespace tarvello::app
