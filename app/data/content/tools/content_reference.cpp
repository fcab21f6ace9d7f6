// Prints, as one JSON object, the reference data the content script needs from the App's own
// tables: per drill language, the characters its IPA check allows and the sounds of its
// inventory with their family, voicing and description. The script reads it so that every
// sentence it writes passes the product's IPA check.
//
// With "--canonical <language>" it reads phones one a line from stdin and prints, one a
// line, the table symbol each stands for under that language (as the App compares phones).
// With "--liaisons" it prints the French liaison sites of sentences, with "--junctions" how the
// App judges a reading of a junction (liaison_sites.cpp).
// With "--allowed <language>" it prints, one a line, the characters that language's IPA check
// allows (for the languages the script writes other content for).
// With "--pinyin-chart" it prints the pinyin chart's cells (pinyin_chart_cells.cpp).
// With "--kana" it prints the kana chart: its sections, rows and cells (null for a gap).
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QTextStream>
#include <algorithm>
#include <cstdio>

#include "data/content/drill_content.hpp"
#include "data/ipa_validation.hpp"
#include "data/kana_chart.hpp"
#include "data/language_registry.hpp"
#include "data/phone_canonical.hpp"
#include "data/phoneme_definition.hpp"
#include "data/phoneme_inventory.hpp"

using namespace tarvello::app;

namespace tarvello::app {
int printLiaisonSites();
int printJunctionJudgements();
int printPinyinChartCells();
}  // namespace tarvello::app

namespace {

int printKanaChart() {
    QJsonArray sections;
    for (const KanaChartSection& section : kanaChartSections()) {
        QJsonArray rows;
        for (const auto& row : section.rows) {
            QJsonArray cells;
            for (const auto& cell : row) {
                if (!cell) {
                    cells.append(QJsonValue::Null);
                    continue;
                }
                cells.append(QJsonObject{{"kana", cell->kana},
                                         {"romaji", cell->romaji},
                                         {"ipa", cell->ipa},
                                         {"bank", cell->bank ? QJsonValue(*cell->bank) : QJsonValue::Null}});
            }
            rows.append(cells);
        }
        sections.append(QJsonObject{{"id", section.id}, {"rows", rows}});
    }
    const QByteArray out = QJsonDocument(QJsonObject{{"sections", sections}}).toJson(QJsonDocument::Indented);
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    LanguageRegistry::ensureLoaded().waitForFinished();
    const QStringList args = app.arguments();
    if (args.size() == 2 && args[1] == QLatin1String("--liaisons")) return printLiaisonSites();
    if (args.size() == 2 && args[1] == QLatin1String("--junctions")) return printJunctionJudgements();
    if (args.size() == 2 && args[1] == QLatin1String("--pinyin-chart")) return printPinyinChartCells();
    if (args.size() == 2 && args[1] == QLatin1String("--kana")) return printKanaChart();
    if (args.size() == 3 && args[1] == QLatin1String("--canonical")) {
        QTextStream in(stdin), out(stdout);
        in.setEncoding(QStringConverter::Utf8);
        out.setEncoding(QStringConverter::Utf8);
        QString line;
        while (in.readLineInto(&line)) out << canonicalPhone(line, args[2]) << '\n';
        return 0;
    }
    if (args.size() == 3 && args[1] == QLatin1String("--allowed")) {
        const QSet<QString> allowedSet = allowedIpaCharactersFor(args[2]);
        QStringList allowed(allowedSet.begin(), allowedSet.end());
        std::sort(allowed.begin(), allowed.end());
        QTextStream out(stdout);
        out.setEncoding(QStringConverter::Utf8);
        for (const QString& c : allowed) out << c << '\n';
        return 0;
    }
    const auto& byIpa = phonemeDefinitionsByIpa();
    QJsonObject languages;
    for (const QString& language : drillContentLanguages()) {
        const QSet<QString> allowedSet = allowedIpaCharactersFor(language);
        QStringList allowed(allowedSet.begin(), allowedSet.end());
        std::sort(allowed.begin(), allowed.end());
        QJsonArray sounds;
        for (const PhonemeInventoryEntry& entry : canonicalPhonemeInventoryFor(language).entries) {
            const auto def = byIpa.constFind(entry.symbol);
            sounds.append(
                QJsonObject{{"symbol", entry.symbol},
                            {"family", entry.familyKey},
                            {"voicing", entry.voicing},
                            {"drillTarget", entry.drillTarget},
                            {"description", def == byIpa.cend() ? QString() : (*def)->description}});
        }
        languages.insert(language,
                         QJsonObject{{"allowed", QJsonArray::fromStringList(allowed)}, {"sounds", sounds}});
    }
    const QByteArray out =
        QJsonDocument(QJsonObject{{"languages", languages}}).toJson(QJsonDocument::Indented);
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    return 0;
}
