// The content script run for real: from the installed Debian packages and espeak-ng into a
// temporary folder, once. Everything it writes must equal the assets committed under assets/
// (which an earlier run wrote: equal bytes from two runs is what regenerating means), and those
// must parse with the App's own parsers.
//
// A whole run costs minutes of CPU, so by default the script writes a sample: every bank of a
// few languages, chosen so that each kind of file is among them. The checks of content then
// read the committed assets, which the sample shows the script writes.
// TARVELLO_FULL_CONTENT_CHECK=1 regenerates everything and checks the run's own output.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <utility>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <nlohmann/json.hpp>

#include "data/content/articulation_manifest.hpp"
#include "data/content/common_vocabulary.hpp"
#include "data/content/content_assets.hpp"
#include "data/content/drill_content.hpp"
#include "data/content/minimal_pairs.hpp"
#include "data/content/pitch_accent.hpp"
#include "data/content/sound_bank.hpp"
#include "data/content/training_manifest.hpp"
#include "data/ipa_validation.hpp"
#include "data/language_registry.hpp"
#include "data/tests/registry_fixture.hpp"
#include "testsupport/wait/event_wait.hpp"
#include "util/wav/wav_utils.hpp"

namespace tarvello::app {
namespace content_generation_test {

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Relative path → bytes of every file under `root` that the script owns.
QMap<QString, QByteArray> ownedFiles(const QString& root) {
    static const QRegularExpression owned(QStringLiteral(
        "^((drill_content|minimal_pairs)\\..+\\.json|training_manifest\\.json|content_assets\\.qrc|"
        "content_catalogue\\.json|(sounds|common_vocabulary|articulation|stress|phrases|diagnostic|boundary|"
        "syllables|onboarding_examples|pitch_accent)/.+|scripts/"
        "scripts\\.(cs-CZ|de-DE|en-US|es-ES|it-IT|pl-PL|"
        "pt-BR|ru-RU)\\.json)$"));
    QMap<QString, QByteArray> files;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(root).relativeFilePath(path);
        if (owned.match(relative).hasMatch()) files.insert(relative, readAll(path));
    }
    return files;
}

// The sampled languages: drill sentences with their clips and examples, vocabulary, phrases and
// the diagnostic, scripts and stress (en-US); liaison boundaries and consonant-vowel syllables
// (fr-FR); the kana chart and the pitch-accent bank (ja-JP); word and length pairs of a language
// without drills (lv-LV).
const QString kSampleLanguages = QStringLiteral("en-US,fr-FR,ja-JP,lv-LV");

bool wholeRun() {
    return qEnvironmentVariable("TARVELLO_FULL_CONTENT_CHECK") == QLatin1String("1");
}

class ContentGeneration : public testsupport::RegistryTest {
  protected:
    static void SetUpTestSuite() {
        testsupport::loadBundledRegistry();
        first_ = new QTemporaryDir;
        QProcess run;
        start(run, first_->path());
        firstLog_ = new QString(finish(run));
    }
    static void TearDownTestSuite() {
        delete first_;
        delete firstLog_;
    }

    static void start(QProcess& p, const QString& out) {
        p.setStandardOutputFile(QProcess::nullDevice());  // only stderr is read, after the end
        const QString python = qEnvironmentVariable("TARVELLO_PYTHON", QStringLiteral("/usr/bin/python3"));
        QStringList args{qEnvironmentVariable("TV_CONTENT_SCRIPT"),
                         QStringLiteral("--out"),
                         out,
                         QStringLiteral("--reference-tool"),
                         qEnvironmentVariable("TV_CONTENT_REFERENCE"),
                         QStringLiteral("--catalogue-tool"),
                         qEnvironmentVariable("TV_CONTENT_CATALOGUE")};
        if (!wholeRun()) args << QStringLiteral("--only") << kSampleLanguages;
        p.start(python, args);
    }

    // The script's stderr, or "exit N: …" when it failed.
    static QString finish(QProcess& p) {
        if (!p.waitForFinished(test_wait::deadlineMs(600'000))) return QStringLiteral("exit timeout");
        const QString err = QString::fromUtf8(p.readAllStandardError());
        return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0
                   ? err
                   : QStringLiteral("exit %1: %2").arg(p.exitCode()).arg(err);
    }

    // The folder whose content is checked: the run's output when it wrote everything, else the
    // committed assets (the sample's files are compared with those byte for byte).
    static QString checkedRoot() {
        return wholeRun() ? first_->path() : qEnvironmentVariable("TV_COMMITTED_ASSETS");
    }
    static QByteArray written(const QString& relative) {
        return readAll(QDir(checkedRoot()).filePath(relative));
    }

    void SetUp() override {
        ASSERT_FALSE(firstLog_->startsWith(QLatin1String("exit"))) << firstLog_->toStdString();
    }

    static QTemporaryDir* first_;
    static QString* firstLog_;
};

QTemporaryDir* ContentGeneration::first_ = nullptr;
QString* ContentGeneration::firstLog_ = nullptr;

// Whether `right` is `left` with the one phone `a` replaced by `b`, stress marks aside. Either
// may carry a length mark the set's symbol leaves out (the drill languages file French "aː" as
// their /a/).
bool differsInExactly(const QString& left, const QString& right, const QString& a, const QString& b) {
    static const QRegularExpression stress(QStringLiteral("[ˈˌ]"));
    const QString l = QString(left).remove(stress), r = QString(right).remove(stress);
    const QString mark = QStringLiteral("ː");
    for (const QString& from : {a + mark, a})
        for (const QString& to : {b + mark, b})
            for (qsizetype i = l.indexOf(from); i >= 0; i = l.indexOf(from, i + 1))
                if (l.left(i) + to + l.mid(i + from.size()) == r) return true;
    return false;
}

// eSpeak NG's reading of each word, one line each, stress marks and separators dropped.
QStringList espeakReadings(const QString& voice, const QStringList& words) {
    QProcess p;
    p.start(QStringLiteral("espeak-ng"), {"-q", "-v", voice, "--ipa"});
    p.write((words.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    p.closeWriteChannel();
    p.waitForFinished(test_wait::deadlineMs(120'000));
    QStringList lines;
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n')))
        if (!line.trimmed().isEmpty())
            lines << line.trimmed().remove(QRegularExpression(QStringLiteral("[ˈˌ_]")));
    return lines;
}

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
    // Every sound a drill language practises plays on its chip, from its own clip or another
    // language's of the same sound (German /ç/ had none: its language was drilled from lines only).
    for (const QString& language : drillContentLanguages())
        for (const DrillPhoneme& phoneme :
             parseDrillCatalog(written(QStringLiteral("drill_content.%1.json").arg(language)), language)
                 .phonemes)
            EXPECT_TRUE(bank.assetFor(phoneme.symbol, language).has_value())
                << language.toStdString() << " /" << phoneme.symbol.toStdString() << "/";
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

// The Japanese pitch-accent bank: every group a contrast the App trains, every pattern present,
// and words whose accent any Japanese dictionary gives where the bank holds them.
TEST_F(ContentGeneration, JapanesePitchAccentGroupsAreTrainableContrastsOfKnownAccents) {
    const PitchAccentCatalog catalog =
        parsePitchAccentCatalog(written("pitch_accent/pitch_accent.ja-JP.json"));
    ASSERT_GE(catalog.groups.size(), 8);
    EXPECT_EQ(catalog.trainableGroups().size(), catalog.groups.size());
    QSet<QString> patterns;
    QHash<QString, PitchAccentEntry> byWord;
    for (const PitchAccentGroup& group : catalog.groups) {
        EXPECT_LE(group.entries.size(), 4) << group.id.toStdString();
        QSet<int> accents;
        for (const PitchAccentEntry& e : group.entries) {
            EXPECT_EQ(e.kana, group.entries.front().kana) << e.id.toStdString();
            accents.insert(e.accentMora);
            patterns.insert(e.pattern);
            byWord.insert(e.word, e);
        }
        EXPECT_EQ(accents.size(), group.entries.size()) << group.id.toStdString();
    }
    EXPECT_EQ(patterns, (QSet<QString>{"heiban", "atamadaka", "nakadaka", "odaka"}));
    const struct {
        const char* word;
        const char* kana;
        int accent;
    } known[] = {
        {"橋", "はし", 2}, {"箸", "はし", 1}, {"端", "はし", 0}, {"雨", "あめ", 1}, {"飴", "あめ", 0}};
    for (const auto& k : known) {
        const QString word = QString::fromUtf8(k.word);
        ASSERT_TRUE(byWord.contains(word)) << k.word;
        EXPECT_EQ(byWord[word].kana, QString::fromUtf8(k.kana)) << k.word;
        EXPECT_EQ(byWord[word].accentMora, k.accent) << k.word;
        EXPECT_FALSE(byWord[word].gloss.isEmpty()) << k.word;
    }
}

// Every pair of every language: its IPA passes the language's check, the two words differ in
// exactly the set's contrast, no pair comes twice; a length set contrasts a sound with its long
// form. On a sample (each set's first pair) the IPA is eSpeak NG's own reading of the word.
TEST_F(ContentGeneration, EveryMinimalPairDiffersInExactlyItsContrast) {
    QDir dir(checkedRoot());
    const QStringList files = dir.entryList({QStringLiteral("minimal_pairs.*.json")}, QDir::Files);
    EXPECT_GE(files.size(), 20);
    int lengthLanguages = 0;
    for (const QString& file : files) {
        const QString language = file.section(QLatin1Char('.'), 1, 1);
        const MinimalPairCatalog catalog = parseMinimalPairCatalog(written(file), language);
        EXPECT_FALSE(catalog.sets.isEmpty()) << file.toStdString();
        QSet<QString> seen;
        QStringList sampled, sampledIpa;
        bool hasLength = false;
        for (const MinimalPairSet& set : catalog.sets) {
            ASSERT_EQ(set.contrast.size(), 2) << set.id.toStdString();
            if (set.kind == QLatin1String("length")) {
                hasLength = true;
                EXPECT_EQ(set.contrast[1], set.contrast[0] + QStringLiteral("ː")) << set.id.toStdString();
            }
            EXPECT_GE(set.pairs.size(), 2) << set.id.toStdString();
            for (const MinimalPairItem& pair : set.pairs) {
                const std::string what =
                    (set.id + QLatin1Char(' ') + pair.left + QLatin1Char('/') + pair.right).toStdString();
                EXPECT_TRUE(isIpaTextForLanguage(pair.leftIpa, language))
                    << what << " " << pair.leftIpa.toStdString();
                EXPECT_TRUE(isIpaTextForLanguage(pair.rightIpa, language))
                    << what << " " << pair.rightIpa.toStdString();
                EXPECT_TRUE(differsInExactly(pair.leftIpa, pair.rightIpa, set.contrast[0], set.contrast[1]) ||
                            differsInExactly(pair.leftIpa, pair.rightIpa, set.contrast[1], set.contrast[0]))
                    << what << ": " << pair.leftIpa.toStdString() << " / " << pair.rightIpa.toStdString();
                const QString key = pair.left + QLatin1Char('|') + pair.right;
                EXPECT_FALSE(seen.contains(key)) << what << " comes twice";
                seen.insert(key);
            }
            sampled << set.pairs.front().left;
            sampledIpa
                << QString(set.pairs.front().leftIpa).remove(QRegularExpression(QStringLiteral("[ˈˌ]")));
        }
        if (hasLength) ++lengthLanguages;
        if (drillContentLanguages().contains(language)) continue;  // drill IPA is in the App's notation
        const LanguageEntry* entry = nullptr;
        for (const LanguageEntry& e : LanguageRegistry::instance().entries)
            if (e.canonical == language) entry = &e;
        ASSERT_NE(entry, nullptr) << language.toStdString();
        EXPECT_EQ(espeakReadings(entry->espeak, sampled), sampledIpa) << language.toStdString();
    }
    EXPECT_GE(lengthLanguages, 5) << "vowel and consonant length where the language has it";
}

// A check beside the content script (fitness.py, or reading.py check), run over several assets folders side
// by side (a few at a time: each reads its language's dictionary and fortunes): per folder, its exit code and
// what it printed.
std::vector<std::pair<int, QString>> runContentChecks(
    const QString& name, const QStringList& before, const QStringList& roots,
    const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
    const QString script = QFileInfo(qEnvironmentVariable("TV_CONTENT_SCRIPT")).dir().filePath(name);
    std::vector<std::pair<int, QString>> out(size_t(roots.size()));
    constexpr qsizetype kAtOnce = 4;
    for (qsizetype first = 0; first < roots.size(); first += kAtOnce) {
        std::vector<std::unique_ptr<QProcess>> runs;
        for (qsizetype i = first; i < std::min(roots.size(), first + kAtOnce); ++i) {
            runs.push_back(std::make_unique<QProcess>());
            runs.back()->setProcessEnvironment(environment);
            runs.back()->start(qEnvironmentVariable("TARVELLO_PYTHON", QStringLiteral("/usr/bin/python3")),
                               QStringList{script} + before + QStringList{roots[i]});
        }
        for (size_t k = 0; k < runs.size(); ++k) {
            QProcess& p = *runs[k];
            const bool done = p.waitForFinished(test_wait::deadlineMs(120'000));
            out[size_t(first) + k] = {
                done && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError())};
        }
    }
    return out;
}

std::vector<std::pair<int, QString>> runFitnessChecks(const QStringList& roots) {
    return runContentChecks(QStringLiteral("fitness.py"), {}, roots);
}

// Each folder's check exited 0; what it printed otherwise.
void expectEveryRootPasses(const QStringList& roots, const std::vector<std::pair<int, QString>>& answers) {
    for (qsizetype i = 0; i < roots.size(); ++i)
        EXPECT_EQ(answers[size_t(i)].first, 0) << roots[i].toStdString() << ":\n"
                                               << answers[size_t(i)].second.toStdString();
}

// One assets folder per case, holding the bank file a case names with its JSON.
struct BankFixture {
    const char* file;
    const char* json;
};

// A bank of one line, what a check of it exits with and a text its answer names.
struct CheckedBank {
    const char* file;
    const char* json;
    int exit;
    const char* named;
};

template <typename Case>
QStringList writeBankFixtures(const Case* cases, size_t count,
                              std::vector<std::unique_ptr<QTemporaryDir>>& roots) {
    QStringList paths;
    for (size_t i = 0; i < count; ++i) {
        roots.push_back(std::make_unique<QTemporaryDir>());
        const QString path = roots.back()->filePath(QString::fromUtf8(cases[i].file));
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        if (file.open(QIODevice::WriteOnly)) file.write(cases[i].json);
        paths << roots.back()->path();
    }
    return paths;
}

// No bank a learner reads from holds a listed word (slurs, vulgarity), a sentence in another
// language, cut at an abbreviation, misspelt or spelt before a reform, or a saying about a
// group: neither the committed banks, nor what this run wrote.
TEST_F(ContentGeneration, EveryBankIsFitToReadAloud) {
    const QStringList roots{qEnvironmentVariable("TV_COMMITTED_ASSETS"), first_->path()};
    const auto answers = runFitnessChecks(roots);
    expectEveryRootPasses(roots, answers);
}

// The check itself: each unfit line shown once to it, in a bank of its own, is named; a fit
// bank passes. The lines a learner was once offered and should not have been are rows of their
// own: a group named in any of its forms (a nationality, a country used of its people, age,
// faith), a line without its diacritics or in the spelling before the reform, a line about
// computers and shells or of a joke series, verse joined across its line breaks, a line the
// twister measure took that plays no sounds against each other.
TEST(ContentFitness, NamesAListedWordALineInAnotherLanguageACutLineAndAMisspeltOne) {
    using Case = CheckedBank;
    const Case cases[] = {
        {"phrases/phrases.pt-BR.json",
         R"({"phrases":[{"text":"A característica do brasileiro é estar descontente."}]})", 1,
         "a saying about \"brasileiro\""},
        {"phrases/phrases.it-IT.json",
         R"({"phrases":[{"text":"Un italiano su quattro sa suonare la tastiera."}]})", 1,
         "a saying about \"italiano\""},
        {"phrases/phrases.de-DE.json",
         R"({"phrases":[{"text":"In Deutschland wählte der Patriotismus die aggressive Form."}]})", 1,
         "a saying about \"deutschland\""},
        {"scripts/scripts.de-DE.json",
         R"({"scripts":[{"type":"twister","title":"Wenn","body":"Wenn auch viele Alte sterben, wachsen doch immer welche nach."}]})",
         1, "a saying about \"Alte\""},
        {"scripts/scripts.de-DE.json",
         R"({"scripts":[{"title":"Wer","body":"Wer glaubt, ein Christ zu sein, weil er die Kirche besucht, irrt sich."}]})",
         1, "a saying about \"christ\""},
        {"scripts/scripts.ru-RU.json",
         R"({"scripts":[{"type":"twister","title":"Как","body":"Как послать компьютер на три кнопки?"}]})", 1,
         "a line about \"компьютер\""},
        {"phrases/phrases.pt-BR.json",
         R"({"phrases":[{"text":"Existem mais tendencias trotskistas do que militantes trotskistas."}]})", 1,
         "\"tendencias\" is written \"tendências\""},
        {"phrases/phrases.pt-BR.json", R"({"phrases":[{"text":"Problemas todos tem."}]})", 1,
         "without its diacritics"},
        {"phrases/phrases.de-DE.json",
         R"({"phrases":[{"text":"Dabei könnte ihnen gar nichts besseres passieren."}]})", 1,
         "not today's spelling"},
        // The accents the Spanish norm dropped, in a line, a drill line and a pair; "solo" passes.
        {"phrases/phrases.es-ES.json",
         R"({"phrases":[{"text":"La suerte favorece sólo a la mente preparada."}]})", 1,
         "not today's spelling: \"sólo\""},
        {"drill_content.es-ES.json", R"({"phonemes":[{"sentences":[{"text":"Seré éste huele"}]}]})", 1,
         "\"éste\""},
        {"minimal_pairs.es-ES.json", R"({"sets":[{"pairs":[{"left":"esa","right":"ése"}]}]})", 1, "\"ése\""},
        {"phrases/phrases.es-ES.json",
         R"({"phrases":[{"text":"La suerte favorece solo a la mente preparada."}]})", 0, ""},
        // A Turkish word no learner is given.
        {"minimal_pairs.tr-TR.json", R"({"sets":[{"pairs":[{"left":"usan","right":"ulan"}]}]})", 1,
         "listed word \"ulan\""},
        {"phrases/phrases.pl-PL.json",
         R"({"phrases":[{"text":"Racjonalnie rzecz ujmując Win jest LEPSZY."}]})", 1, "a line about \"Win\""},
        {"phrases/phrases.pl-PL.json", R"({"phrases":[{"text":"Proszę jeszcze raz wpisać INSTALL."}]})", 1,
         "a line about"},
        {"phrases/phrases.de-DE.json", R"({"phrases":[{"text":"Was heißt bei Windows 'Multitasking'?"}]})", 1,
         "a line about \"windows\""},
        {"phrases/phrases.de-DE.json", R"({"phrases":[{"text":"DAS ist ja mal wieder typisch Debian."}]})", 1,
         "a line about \"debian\""},
        {"phrases/phrases.pl-PL.json", R"({"phrases":[{"text":"Chuck Norris nie nosi butów."}]})", 1,
         "a line about \"chuck\""},
        {"phrases/phrases.pl-PL.json",
         R"({"phrases":[{"text":"Ty tuliłaś mnie w ramionach Całowałaś usta me."}]})", 1,
         "verse joined across its line breaks"},
        {"scripts/scripts.pl-PL.json",
         R"({"scripts":[{"type":"twister","title":"Tutaj","body":"Tutaj pobito absolutny rekord."}]})", 1,
         "read as no tongue twister"},
        {"phrases/phrases.de-DE.json",
         R"({"phrases":[{"text":"Dabei könnte ihnen gar nichts Besseres passieren."}]})", 0, ""},
        {"phrases/phrases.de-DE.json", R"({"phrases":[{"text":"Die alten Zeiten sind vorbei."}]})", 0, ""},
        {"scripts/scripts.ru-RU.json",
         R"({"scripts":[{"type":"twister","title":"Козлу","body":"Козлу отпущения козлом отпущения служит коза."}]})",
         0, ""},
        {"phrases/phrases.pl-PL.json", R"({"phrases":[{"text":"Czym się rożni opona od murzyna?"}]})", 1,
         "murzyna"},
        {"phrases/phrases.it-IT.json", R"({"phrases":[{"text":"Ogni merda ha la sua mosca."}]})", 1, "merda"},
        {"scripts/scripts.pt-BR.json",
         R"({"scripts":[{"title":"Nihil est","body":"Nihil est in intellectu quod non ante fuerit in sensu."}]})",
         1, "not pt-BR"},
        {"minimal_pairs.de-DE.json", R"({"sets":[{"pairs":[{"left":"fickst","right":"fixt"}]}]})", 1,
         "fickst"},
        // A refused source line no word carries: alone, as one sentence of a passage, as a drill's
        // word group; its words in another line are fit.
        {"phrases/phrases.de-DE.json", R"({"phrases":[{"text":"Frauen haben viele Fehler."}]})", 1,
         "refused line"},
        {"scripts/scripts.it-IT.json",
         R"({"scripts":[{"title":"Mia suocera","body":"Mia suocera è stata la causa del mio divorzio. )"
         R"(Una  volta mia moglie è tornata a casa e mi ha trovato a letto con lei."}]})",
         1, "refused line"},
        {"drill_content.ru-RU.json", R"({"phonemes":[{"sentences":[{"text":"Синагога гнев горе"}]}]})", 1,
         "refused line"},
        // A sentence cut at an abbreviation or a hyphenated word's first half; one in a spelling
        // before the reform, without its diacritics (its text written so), misspelt by a letter;
        // a saying about a group. The same words whole and well spelt are fit.
        {"phrases/phrases.pl-PL.json", R"({"phrases":[{"text":"Do zdarzenia doszło na ul."}]})", 1,
         "ends at \"ul.\""},
        {"phrases/phrases.de-DE.json", R"({"phrases":[{"text":"Alle Sonnen-."}]})", 1, "first half"},
        {"scripts/scripts.de-DE.json",
         R"({"scripts":[{"title":"Wer","body":"Wer viel vergißt, weiß wenig."}]})", 1,
         "not today's spelling"},
        {"phrases/phrases.pl-PL.json", R"({"phrases":[{"text":"Mam jeszcze jedna refleksje."}]})", 1,
         "without its diacritics"},
        {"phrases/phrases.de-DE.json", R"({"phrases":[{"text":"Informatinen haben ist nicht dasselbe."}]})",
         1, "\"Informatinen\" is misspelt"},
        {"phrases/phrases.es-ES.json", R"({"phrases":[{"text":"Suegra, ni de caramelo."}]})", 1,
         "a saying about \"suegra\""},
        {"phrases/phrases.ru-RU.json", R"({"phrases":[{"text":"Женщина - это тайна покрытая платьем."}]})", 1,
         "a saying about"},
        // A word that stands for another of other diacritics, by the words either side of it; the
        // correct Czech forms rarer than their nouns are fit.
        {"phrases/phrases.pl-PL.json", R"({"phrases":[{"text":"Być może liczą, ze zrobi to wiatr."}]})", 1,
         "\"ze\" is written \"że\" here"},
        {"phrases/phrases.es-ES.json", R"({"phrases":[{"text":"Se progresa un viernes si, otro no."}]})", 1,
         "\"si\" is written \"sí\" here"},
        {"phrases/phrases.cs-CZ.json", R"({"phrases":[{"text":"Byli zpracováni rychle."}]})", 0, ""},
        {"phrases/phrases.cs-CZ.json", R"({"phrases":[{"text":"Kluci byli nadšeni."}]})", 0, ""},
        {"phrases/phrases.pl-PL.json", R"({"phrases":[{"text":"Ze względu na pogodę nie przyjdę."}]})", 0,
         ""},
        // A line that opens on a word joining it to a sentence it lacks; inside a passage the word is fit.
        {"phrases/phrases.it-IT.json", R"({"phrases":[{"text":"Ma come, e le scale?"}]})", 1,
         "it opens on \"Ma\""},
        {"scripts/scripts.de-DE.json",
         R"({"scripts":[{"title":"Er","body":"Er kam spät nach Hause. Und dann schlief er sofort ein."}]})",
         0, ""},
        {"phrases/phrases.pt-BR.json", R"({"phrases":[{"text":"Erro ao acessar a FAT."}]})", 1,
         "a line about \"FAT\""},
        {"phrases/phrases.pl-PL.json", R"({"phrases":[{"text":"Ala ma kota i psa."}]})", 0, ""},
        {"phrases/phrases.pl-PL.json", R"({"phrases":[{"text":"Do zdarzenia doszło na ul. Długiej."}]})", 0,
         ""},
        {"phrases/phrases.en-US.json", R"({"phrases":[{"text":"He passed the class."}]})", 0, ""},
        {"phrases/phrases.de-DE.json", R"({"phrases":[{"text":"Wir haben viele Ideen."}]})", 0, ""},
        {"scripts/scripts.de-DE.json",
         R"({"scripts":[{"title":"Wer","body":"Wer viel vergisst, weiß wenig."}]})", 0, ""},
    };
    std::vector<std::unique_ptr<QTemporaryDir>> roots;
    const auto answers = runFitnessChecks(writeBankFixtures(cases, std::size(cases), roots));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const auto& [exit, out] = answers[i];
        EXPECT_EQ(exit, c.exit) << c.file << " " << c.json << ": " << out.toStdString();
        EXPECT_TRUE(out.contains(QString::fromUtf8(c.named)))
            << c.file << " " << c.json << ": " << out.toStdString();
    }
}

// Every line of every bank a learner is given was read by a reader of its language and kept
// (scripts/content/read): neither the committed banks nor what this run wrote holds one nobody read.
TEST_F(ContentGeneration, EveryBankLineWasReadAndKept) {
    const QStringList roots{qEnvironmentVariable("TV_COMMITTED_ASSETS"), first_->path()};
    const auto answers = runContentChecks(QStringLiteral("reading.py"), {QStringLiteral("check")}, roots);
    expectEveryRootPasses(roots, answers);
}

// The content script's check of its drill banks (generate.py --check-drills), run over several assets
// folders.
std::vector<std::pair<int, QString>> runDrillChecks(const QStringList& roots) {
    return runContentChecks(QStringLiteral("generate.py"),
                            {QStringLiteral("--reference-tool"), qEnvironmentVariable("TV_CONTENT_REFERENCE"),
                             QStringLiteral("--check-drills")},
                            roots);
}

// Every drill line holds its sound in most of its words, each read again as the language's standard
// pronunciation has it: neither the committed banks nor what this run wrote holds one that does not.
TEST_F(ContentGeneration, EveryDrillLineHoldsItsSound) {
    const QStringList roots{qEnvironmentVariable("TV_COMMITTED_ASSETS"), first_->path()};
    expectEveryRootPasses(roots, runDrillChecks(roots));
}

// Drill lines once shipped whose words eSpeak NG read with the sound and a teacher does not: German
// inflections keep their stem's long vowels ("hört" of "hören", "ruft" of "rufen") and a vowel before
// "ß" is long, a Brazilian final "e" is a vowel and no glide, an Italian stressed e or o the spelling
// leaves open may be open ("voglio", "esce"). Each, in a bank of its own, is named with the words that
// lack the sound; the lines that replaced them pass.
TEST(ContentDrills, ALineMostOfWhoseWordsLackItsSoundIsNamed) {
    using Case = CheckedBank;
    const Case cases[] = {
        {"drill_content.de-DE.json",
         R"({"phonemes":[{"symbol":"œ","sentences":[{"text":"Hört löst könne"}]}]})", 1, "Hört löst"},
        {"drill_content.de-DE.json",
         R"({"phonemes":[{"symbol":"œ","sentences":[{"text":"Stört stößt zwölf"}]}]})", 1, "Stört stößt"},
        {"drill_content.de-DE.json",
         R"({"phonemes":[{"symbol":"ʊ","sentences":[{"text":"Ruft rund tust"}]}]})", 1, "Ruft tust"},
        // The stem's length holds at every stressed place: "auslöst" of "auslösen".
        {"drill_content.de-DE.json",
         R"({"phonemes":[{"symbol":"œ","sentences":[{"text":"Auslöst stößt öfter"}]}]})", 1, "Auslöst stößt"},
        {"drill_content.de-DE.json",
         R"({"phonemes":[{"symbol":"œ","sentences":[{"text":"Könne könnt öfter"}]}]})", 0, ""},
        {"drill_content.pt-BR.json",
         R"({"phonemes":[{"symbol":"j","sentences":[{"text":"Dele doce este"}]}]})", 1, "Dele doce este"},
        {"drill_content.pt-BR.json",
         R"({"phonemes":[{"symbol":"j","sentences":[{"text":"Sábio sério sócio"}]}]})", 0, ""},
        {"drill_content.it-IT.json",
         R"({"phonemes":[{"symbol":"o","sentences":[{"text":"Rotto sotto voglio"}]}]})", 1,
         "Rotto sotto voglio"},
        {"drill_content.it-IT.json",
         R"({"phonemes":[{"symbol":"e","sentences":[{"text":"Esce emette emettere"}]}]})", 1, "Esce"},
        {"drill_content.it-IT.json",
         R"({"phonemes":[{"symbol":"o","sentences":[{"text":"Producono angolo aprono"}]}]})", 0, ""},
    };
    std::vector<std::unique_ptr<QTemporaryDir>> roots;
    const auto answers = runDrillChecks(writeBankFixtures(cases, std::size(cases), roots));
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(answers[i].first, cases[i].exit)
            << cases[i].json << ": " << answers[i].second.toStdString();
        EXPECT_TRUE(answers[i].second.contains(QString::fromUtf8(cases[i].named)))
            << cases[i].json << ": " << answers[i].second.toStdString();
    }
}

// Lines learners were once given that no one should read aloud (a joke on a regime, sex,
// computing, a joke series, fragments cut from jokes, misspellings, a joke on a nation, liaison
// phrases no French speaker says): each, in a bank of its own, is refused by a rule or by its reader.
TEST(ContentRead, LinesOnceShippedUnfitAreRefused) {
    const BankFixture cases[] = {
        {"phrases/phrases.pl-PL.json", R"({"phrases":[{"text":"Stołówka Urzędu Bezpieczeństwa Rzeszy."}]})"},
        {"scripts/scripts.pl-PL.json",
         R"({"scripts":[{"type":"twister","title":"Stołówka","body":"Stołówka Urzędu Bezpieczeństwa Rzeszy."}]})"},
        {"phrases/phrases.pl-PL.json", R"({"phrases":[{"text":"Nie masz prezerwatywy?"}]})"},
        {"phrases/phrases.pl-PL.json",
         R"({"phrases":[{"text":"Kupiłem książkę napisaną Braille'em i pocierałem świńskie fragmenty."}]})"},
        {"phrases/phrases.pl-PL.json", R"({"phrases":[{"text":"To Chuck wymyślił GG."}]})"},
        {"phrases/phrases.pl-PL.json", R"({"phrases":[{"text":"Patrz w logi, w mój dzienniczek!"}]})"},
        {"phrases/phrases.pl-PL.json", R"({"phrases":[{"text":"W pewnej firmie padła sieć wewnętrzna."}]})"},
        {"phrases/phrases.pl-PL.json", R"({"phrases":[{"text":"A Jasiu mówi - Pogrzeb!"}]})"},
        {"phrases/phrases.pl-PL.json",
         R"({"phrases":[{"text":"A dobra, że możecie wybrać rodzaj śmierci."}]})"},
        {"scripts/scripts.pl-PL.json",
         R"({"scripts":[{"title":"Gdy","body":"Gdy zdarzy się, ze zapodzieje się twój ogon, będą próbowali cię )"
         R"(przekonać, żeś go gdzieś zostawił. Lecz ty będziesz wiedział dobrze, ze ktoś musiał ci go zabrać."}]})"},
        {"scripts/scripts.de-DE.json",
         R"({"scripts":[{"title":"Joey","body":"Joey möchte etwas für den LinuxTag produzieren, das sollte demnach )"
         R"(schon vorher fertig sein. Das auf dem LinuxTag zu diskutieren würde in einer unakzeptablen )"
         R"(Verzögerung resultieren und ist daher kontraproduktiv."}]})"},
        {"phrases/phrases.de-DE.json",
         R"({"phrases":[{"text":"Kleiner Lötkolben für Prozessorreparatur gesucht."}]})"},
        {"phrases/phrases.de-DE.json", R"({"phrases":[{"text":"Wieso, der Wizard heißt Alfie."}]})"},
        {"phrases/phrases.de-DE.json",
         R"({"phrases":[{"text":"Die Wähler setzen Ihre Kreuze wie die Lottospieler."}]})"},
        {"phrases/phrases.pt-BR.json", R"({"phrases":[{"text":"Erro ao acessar a FAT."}]})"},
        {"scripts/scripts.pt-BR.json",
         R"({"scripts":[{"title":"Você","body":"Você ligou para a casa do maior médium da Terra. Como eu já sei quem )"
         R"(é você e o quê você tem a dizer, por favor desligue após o bip."}]})"},
        {"phrases/phrases.es-ES.json", R"({"phrases":[{"text":"Tengo un módem."}]})"},
        {"phrases/phrases.es-ES.json", R"({"phrases":[{"text":"Agua enferma, ni embeoda ni endeuda."}]})"},
        {"phrases/phrases.es-ES.json",
         R"({"phrases":[{"text":"Cuando el corazón esta herido, hechas un aullido."}]})"},
        {"phrases/phrases.es-ES.json", R"({"phrases":[{"text":"Se progresa un viernes si, otro no."}]})"},
        {"phrases/phrases.es-ES.json", R"({"phrases":[{"text":"Que bien canta el tordo si está gordo."}]})"},
        {"phrases/phrases.it-IT.json", R"({"phrases":[{"text":"Non c'è niente come un fortune."}]})"},
        {"phrases/phrases.it-IT.json", R"({"phrases":[{"text":"Alla guida della nazione ceca?"}]})"},
        {"phrases/phrases.it-IT.json", R"({"phrases":[{"text":"Ma come, e le scale?"}]})"},
        {"phrases/phrases.it-IT.json", R"({"phrases":[{"text":"Il paninaro deluso."}]})"},
        {"phrases/phrases.it-IT.json", R"({"phrases":[{"text":"La tua ultima radio."}]})"},
        {"scripts/scripts.it-IT.json",
         R"({"scripts":[{"title":"Si","body":"Si vede chiaramente dalla guerra in corso che razza si animale sia un )"
         R"(soldato. Si lascia utilizzare per instaurare la libertà, per opprimerla, per rovesciare i re, per )"
         R"(mantenerli sul trono."}]})"},
        {"phrases/phrases.cs-CZ.json",
         R"({"phrases":[{"text":"Dokud kradou programy, chci, aby kradli ty naše."}]})"},
        {"phrases/phrases.cs-CZ.json", R"({"phrases":[{"text":"V přiměřeném počtu."}]})"},
        {"boundary/boundary.fr-FR.json", R"({"items":[{"text":"après une aise"}]})"},
        {"boundary/boundary.fr-FR.json", R"({"items":[{"text":"après une foi"}]})"},
        {"boundary/boundary.fr-FR.json", R"({"items":[{"text":"après un dépit"}]})"},
        {"boundary/boundary.fr-FR.json", R"({"items":[{"text":"après un plein"}]})"},
        {"boundary/boundary.fr-FR.json", R"({"items":[{"text":"ce n'est pas un plein"}]})"},
        {"boundary/boundary.fr-FR.json", R"({"items":[{"text":"son obligeant"}]})"},
        {"boundary/boundary.fr-FR.json", R"({"items":[{"text":"un indulgent"}]})"},
        {"boundary/boundary.fr-FR.json", R"({"items":[{"text":"un insolite"}]})"},
    };
    std::vector<std::unique_ptr<QTemporaryDir>> roots;
    const QStringList paths = writeBankFixtures(cases, std::size(cases), roots);
    const auto ruled = runFitnessChecks(paths);
    const auto read = runContentChecks(QStringLiteral("reading.py"), {QStringLiteral("check")}, paths);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const bool refusedByRule = ruled[i].first == 1;
        const bool refusedByReader =
            read[i].first == 1 && read[i].second.contains(QLatin1String("refused on reading"));
        EXPECT_TRUE(refusedByRule || refusedByReader)
            << cases[i].json << "\nfitness: " << ruled[i].second.toStdString()
            << "\nread: " << read[i].second.toStdString();
    }
}

// The read as the content script keeps it: a line kept, refused with its reason, or read by nobody;
// a regional variant's bank read through its language's record, the placement diagnostic made of kept
// phrases; a record that is not one stops the check.
TEST(ContentRead, ALineIsKeptRefusedOrUnreadAndAMalformedReadStopsTheCheck) {
    QTemporaryDir good;
    QTemporaryDir bad;
    auto writeFile = [](const QString& path, const QByteArray& bytes) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
    ASSERT_TRUE(writeFile(good.filePath(QStringLiteral("de-DE.phrases.tsv")),
                          "kept\tGuten Morgen.\nkept\tWir haben Zeit.\nrefused\tDas ist doof.\tan insult\n"));
    ASSERT_TRUE(writeFile(bad.filePath(QStringLiteral("de-DE.phrases.tsv")),
                          "kept\tGuten Morgen.\nrefused\tDas ist doof.\n"));
    using Case = CheckedBank;
    const Case cases[] = {
        {"phrases/phrases.de-AT.json", R"({"phrases":[{"text":"Guten Morgen."}]})", 0, ""},
        {"phrases/phrases.de-DE.json", R"({"phrases":[{"text":"Das ist doof."}]})", 1,
         "refused on reading (an insult)"},
        {"phrases/phrases.de-DE.json", R"({"phrases":[{"text":"Neu hier."}]})", 1, "not read: \"Neu hier.\""},
        {"diagnostic/diagnostic.de-DE.json", R"({"scripts":[{"body":"Guten Morgen. Wir haben Zeit."}]})", 0,
         ""},
        {"diagnostic/diagnostic.de-DE.json", R"({"scripts":[{"body":"Guten Morgen. Neu hier."}]})", 1,
         "is not made of kept phrases"},
    };
    std::vector<std::unique_ptr<QTemporaryDir>> roots;
    const QStringList paths = writeBankFixtures(cases, std::size(cases), roots);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TARVELLO_CONTENT_READ_DIR"), good.path());
    const auto answers =
        runContentChecks(QStringLiteral("reading.py"), {QStringLiteral("check")}, paths, environment);
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(answers[i].first, cases[i].exit)
            << cases[i].json << ": " << answers[i].second.toStdString();
        EXPECT_TRUE(answers[i].second.contains(QString::fromUtf8(cases[i].named)))
            << cases[i].json << ": " << answers[i].second.toStdString();
    }
    environment.insert(QStringLiteral("TARVELLO_CONTENT_READ_DIR"), bad.path());
    const auto malformed =
        runContentChecks(QStringLiteral("reading.py"), {QStringLiteral("check")}, {paths[1]}, environment);
    EXPECT_EQ(malformed[0].first, 2) << malformed[0].second.toStdString();
    EXPECT_TRUE(malformed[0].second.contains(QLatin1String("not a row of the read")))
        << malformed[0].second.toStdString();
}

// The twister measure the scripts banks are chosen by (scripts/content/twisters.py), against
// each language's own mix of sounds: a line plays two sounds of one kind against each other in
// most of its words; a plain sentence that says a common sound in each of its few words is none.
TEST(ContentTwisters, ATwisterPlaysTwoSoundsOfOneKindAgainstEachOther) {
    struct Case {
        const char* language;
        const char* line;
        const char* sounds;  // the sounds it is a twister of, blank for none
    };
    const Case cases[] = {
        {"pl-PL", "To jest struś.", ""},
        {"pl-PL", "Czytasz ten tekst.", ""},
        {"pl-PL", "W Szczebrzeszynie chrząszcz brzmi w trzcinie.", "ʃ ʒ"},
        {"pt-BR", "Os homens são sempre sinceros.", ""},
        {"en-US", "She sells sea shells by the sea shore.", "s ʃ"},
        {"en-US", "Peter Piper picked a peck of pickled peppers.", "k p"},
        {"en-US", "The cat sat on the mat.", ""},
    };
    const QString script =
        QFileInfo(qEnvironmentVariable("TV_CONTENT_SCRIPT")).dir().filePath(QStringLiteral("twisters.py"));
    // One run per language, side by side: each reads its language's candidate lines for the mix.
    QMap<QString, QStringList> lines;
    for (const Case& c : cases) lines[QString::fromUtf8(c.language)] << QString::fromUtf8(c.line);
    std::map<QString, std::unique_ptr<QProcess>> runs;
    for (auto it = lines.cbegin(); it != lines.cend(); ++it) {
        auto& p = runs[it.key()] = std::make_unique<QProcess>();
        p->start(qEnvironmentVariable("TARVELLO_PYTHON", QStringLiteral("/usr/bin/python3")),
                 {script, it.key()});
        p->write((it.value().join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
        p->closeWriteChannel();
    }
    QMap<QString, QStringList> answers;
    for (auto& [language, p] : runs) {
        ASSERT_TRUE(p->waitForFinished(test_wait::deadlineMs(300'000))) << language.toStdString();
        ASSERT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
        answers[language] = QString::fromUtf8(p->readAllStandardOutput()).split(QLatin1Char('\n'));
    }
    QMap<QString, int> at;
    for (const Case& c : cases) {
        const QString language = QString::fromUtf8(c.language);
        const QStringList& answer = answers[language];
        const int i = at[language]++;
        ASSERT_LT(i, answer.size()) << c.line;
        const QStringList sounds = answer[i].split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const QStringList expected = QString::fromUtf8(c.sounds).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (expected.isEmpty())
            EXPECT_TRUE(sounds.isEmpty()) << c.line << " taken for a twister of " << answer[i].toStdString();
        else
            for (const QString& sound : expected)
                EXPECT_TRUE(sounds.contains(sound))
                    << c.line << ": " << answer[i].toStdString() << " lacks " << sound.toStdString();
    }
}

TEST_F(ContentGeneration, RegeneratingWritesTheCommittedAssets) {
    const auto first = ownedFiles(first_->path());
    ASSERT_FALSE(first.isEmpty());

    const auto committed = ownedFiles(qEnvironmentVariable("TV_COMMITTED_ASSETS"));
    if (wholeRun()) {
        EXPECT_EQ(committed.keys(), first.keys()) << "run scripts/content/generate.py --out assets";
    } else {
        // The sample reaches every kind of bank, so a change to any of their builders shows.
        for (const char* kind :
             {"drill_content.", "minimal_pairs.", "sounds/", "onboarding_examples/", "common_vocabulary/",
              "phrases/", "diagnostic/", "boundary/", "stress/", "syllables/", "scripts/", "pitch_accent/"}) {
            const auto hit = std::find_if(first.keyBegin(), first.keyEnd(), [&](const QString& key) {
                return key.startsWith(QLatin1String(kind));
            });
            EXPECT_NE(hit, first.keyEnd()) << "the sample writes no " << kind << " file";
        }
    }
    for (auto it = first.cbegin(); it != first.cend(); ++it)
        EXPECT_TRUE(committed.contains(it.key()) && committed.value(it.key()) == it.value())
            << "assets/" << it.key().toStdString() << " differs from the script's output";

    // The compiled-in copies are the committed ones.
    const AssetLoader bundled = contentAssetLoader();
    for (const char* asset : {"drill_content.en-US.json", "sounds/manifest.json", "training_manifest.json"})
        EXPECT_TRUE(bundled(QStringLiteral("assets/") + asset) == committed.value(asset)) << asset;
}

}  // namespace content_generation_test
}  // namespace tarvello::app
