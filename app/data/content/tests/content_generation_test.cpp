// The content script run for real: from the installed Debian packages and espeak-ng into a
// temporary folder, twice. Everything it writes must parse with the App's own parsers, be
// the same bytes on both runs, and equal the assets committed under assets/.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <nlohmann/json.hpp>

#include "data/content/articulation_manifest.hpp"
#include "data/content/common_vocabulary.hpp"
#include "data/content/content_assets.hpp"
#include "data/content/drill_content.hpp"
#include "data/content/sound_bank.hpp"
#include "data/content/training_manifest.hpp"
#include "data/ipa_validation.hpp"
#include "data/tests/registry_fixture.hpp"
#include "util/wav/wav_utils.hpp"

namespace tarvello::app {
namespace content_generation_test {

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Relative path → bytes of every file under `root` that the script owns.
QMap<QString, QByteArray> ownedFiles(const QString& root) {
    static const QRegularExpression owned(
        QStringLiteral("^(drill_content\\..+\\.json|training_manifest\\.json|content_assets\\.qrc|"
                       "(sounds|common_vocabulary|articulation|stress)/.+|scripts/scripts\\.en-US\\.json)$"));
    QMap<QString, QByteArray> files;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(root).relativeFilePath(path);
        if (owned.match(relative).hasMatch()) files.insert(relative, readAll(path));
    }
    return files;
}

class ContentGeneration : public testsupport::RegistryTest {
  protected:
    static void SetUpTestSuite() {
        testsupport::loadBundledRegistry();
        first_ = new QTemporaryDir;
        second_ = new QTemporaryDir;
        // The two runs are independent processes: side by side they take the time of one.
        QProcess firstRun, secondRun;
        start(firstRun, first_->path());
        start(secondRun, second_->path());
        firstLog_ = new QString(finish(firstRun));
        secondLog_ = new QString(finish(secondRun));
    }
    static void TearDownTestSuite() {
        delete first_;
        delete second_;
        delete firstLog_;
        delete secondLog_;
    }

    static void start(QProcess& p, const QString& out) {
        p.setStandardOutputFile(QProcess::nullDevice());  // only stderr is read, after the end
        const QString python = qEnvironmentVariable("TARVELLO_PYTHON", QStringLiteral("python3"));
        p.start(python, {qEnvironmentVariable("TV_CONTENT_SCRIPT"), QStringLiteral("--out"), out,
                         QStringLiteral("--reference-tool"), qEnvironmentVariable("TV_CONTENT_REFERENCE")});
    }

    // The script's stderr, or "exit N: …" when it failed.
    static QString finish(QProcess& p) {
        if (!p.waitForFinished(600'000)) return QStringLiteral("exit timeout");
        const QString err = QString::fromUtf8(p.readAllStandardError());
        return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0
                   ? err
                   : QStringLiteral("exit %1: %2").arg(p.exitCode()).arg(err);
    }

    static QByteArray written(const QString& relative) {
        return readAll(QDir(first_->path()).filePath(relative));
    }

    void SetUp() override {
        ASSERT_FALSE(firstLog_->startsWith(QLatin1String("exit"))) << firstLog_->toStdString();
        ASSERT_FALSE(secondLog_->startsWith(QLatin1String("exit"))) << secondLog_->toStdString();
    }

    static QTemporaryDir *first_, *second_;
    static QString *firstLog_, *secondLog_;
};

QTemporaryDir* ContentGeneration::first_ = nullptr;
QTemporaryDir* ContentGeneration::second_ = nullptr;
QString* ContentGeneration::firstLog_ = nullptr;
QString* ContentGeneration::secondLog_ = nullptr;

TEST_F(ContentGeneration, DrillAssetsParseAndEveryIpaPassesTheCheck) {
    int sentences = 0;
    for (const QString& language : drillContentLanguages()) {
        const DrillCatalog catalog =
            parseDrillCatalog(written(QStringLiteral("drill_content.%1.json").arg(language)), language);
        EXPECT_EQ(catalog.language, language);
        EXPECT_GE(catalog.phonemes.size(), 10) << language.toStdString();
        for (const DrillPhoneme& phoneme : catalog.phonemes) {
            EXPECT_FALSE(phoneme.sentences.isEmpty()) << phoneme.symbol.toStdString();
            for (const DrillSentence& s : phoneme.sentences) {
                ++sentences;
                EXPECT_TRUE(isIpaTextForLanguage(s.ipa, language)) << s.ipa.toStdString();
                // Dense in its sound: every word of the group carries it.
                EXPECT_EQ(s.ipa.split(QLatin1Char(' ')).size(), s.text.split(QLatin1Char(' ')).size());
                for (const QString& piece : s.ipa.split(QLatin1Char(' ')))
                    EXPECT_TRUE(piece.contains(phoneme.symbol) ||
                                commonVocabularyIpaPhones(piece, language).contains(phoneme.symbol))
                        << piece.toStdString() << " /" << phoneme.symbol.toStdString() << "/";
            }
        }
    }
    EXPECT_GT(sentences, 100);
    const DrillCatalog english = parseDrillCatalog(written("drill_content.en-US.json"), "en-US");
    EXPECT_GE(english.drillSentencesFor("/θ/").size(), 2);
}

TEST_F(ContentGeneration, EveryClipIsAnAudible16kMonoWav) {
    const QByteArray manifestText = written("sounds/manifest.json");
    const SoundBank bank = SoundBank::parse(manifestText);
    ASSERT_FALSE(bank.isEmpty());
    const auto manifest = nlohmann::json::parse(manifestText.toStdString());
    ASSERT_GE(manifest["sounds"].size(), 40u);
    for (const auto& entry : manifest["sounds"]) {
        const QString asset = QString::fromStdString(entry["asset"].get<std::string>());
        ASSERT_TRUE(asset.startsWith(QLatin1String("assets/")));
        const QByteArray wav = written(asset.mid(7));
        EXPECT_NO_THROW((void)decodeWav(wav)) << asset.toStdString();
        EXPECT_TRUE(wavHasAudibleContent(wav)) << asset.toStdString();
        EXPECT_GT(wavLevelStats(wav).peak, 0.3) << asset.toStdString();
        const QString phoneme = QString::fromStdString(entry["phoneme"].get<std::string>());
        const QString language = QString::fromStdString(entry["l2"].get<std::string>());
        EXPECT_EQ(bank.assetFor(phoneme, language), asset);
    }
    EXPECT_TRUE(bank.assetFor("θ", "en-US").has_value());
}

TEST_F(ContentGeneration, VocabularyTrainingAndArticulationParse) {
    for (const char* locale : {"en-US", "en-GB", "en-AU"}) {
        const auto root = nlohmann::json::parse(
            written(QStringLiteral("common_vocabulary/common_vocabulary.%1.json").arg(locale)).toStdString());
        const CommonVocabularyBundle bundle = CommonVocabularyBundle::fromJson(root);
        EXPECT_GT(bundle.words.size(), 3000) << locale;
        EXPECT_EQ(bundle.sourceRankLimit, bundle.words.size());
        for (qsizetype i = 0; i < bundle.words.size(); ++i) EXPECT_EQ(bundle.words[i].sourceRank, i + 1);
    }
    int drilled = 0;
    for (const QString& language : drillContentLanguages())
        drilled +=
            int(parseDrillCatalog(written(QStringLiteral("drill_content.%1.json").arg(language)), language)
                    .phonemes.size());
    const TrainingManifest training = parseTrainingManifest(written("training_manifest.json"));
    EXPECT_EQ(training.items.size(), drilled);
    for (const auto& item : training.items) {
        EXPECT_EQ(item.type, TrainingContentType::drill);
        EXPECT_EQ(item.targetPhonemes.size(), 1);
    }
    const ArticulationManifest articulation =
        ArticulationManifest::parse(written("articulation/articulation_manifest.json"));
    EXPECT_FALSE(articulation.index.isEmpty());
    for (auto it = articulation.index.cbegin(); it != articulation.index.cend(); ++it) {
        EXPECT_EQ(it->review.status, ArticulationStatus::draft);
        EXPECT_EQ(articulation.certifiedArticulationFor(it->ipa, it->language), std::nullopt);
    }
}

TEST_F(ContentGeneration, TwoRunsWriteTheSameBytesAsTheCommittedAssets) {
    const auto first = ownedFiles(first_->path());
    const auto second = ownedFiles(second_->path());
    ASSERT_FALSE(first.isEmpty());
    EXPECT_EQ(first.keys(), second.keys());
    for (auto it = first.cbegin(); it != first.cend(); ++it)
        EXPECT_TRUE(second.value(it.key()) == it.value())
            << "differs between runs: " << it.key().toStdString();

    const auto committed = ownedFiles(qEnvironmentVariable("TV_COMMITTED_ASSETS"));
    EXPECT_EQ(committed.keys(), first.keys()) << "run scripts/content/generate.py --out assets";
    for (auto it = first.cbegin(); it != first.cend(); ++it)
        EXPECT_TRUE(committed.value(it.key()) == it.value())
            << "assets/" << it.key().toStdString() << " differs from the script's output";

    // The compiled-in copies are the committed ones.
    const AssetLoader bundled = contentAssetLoader();
    for (const char* asset : {"drill_content.en-US.json", "sounds/manifest.json", "training_manifest.json"})
        EXPECT_TRUE(bundled(QStringLiteral("assets/") + asset) == first.value(asset)) << asset;
}

}  // namespace content_generation_test
}  // namespace tarvello::app
