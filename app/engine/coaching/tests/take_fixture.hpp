#pragma once
// Stored takes for the miner: a real learner database in a private folder, and a small builder of
// take analyses with labelled phones.

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

#include "engine/dao/error_library.hpp"
#include "engine/db/app_database.hpp"
// The shared await helper of the database tests (header only).
#include "../../db/tests/db_test_support.hpp"

namespace tarvello::app::testing {

inline constexpr std::int64_t kDayMs = 86'400'000;
inline constexpr std::int64_t kNowMs = 1'700'000'000'000;

inline QDateTime atMs(std::int64_t ms) {
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

// One labelled phone of a take: word index, phone, label, score (-1: none).
struct Phone {
    int word;
    std::string ipa;
    std::string label;
    int score = -1;
    bool scoreable = true;
};

// A take analysis holding `words` and its phones as "phoneme_alignments".
inline std::string takeJson(const std::vector<std::string>& words, const std::vector<Phone>& phones) {
    nlohmann::json alignments = nlohmann::json::array();
    for (const Phone& p : phones) {
        nlohmann::json a = {{"word_index", p.word}, {"ipa", p.ipa}, {"scoreable", p.scoreable}};
        if (!p.label.empty()) a["label"] = p.label;
        if (p.score >= 0) a["score_0_100"] = p.score;
        alignments.push_back(a);
    }
    return nlohmann::json{{"words", words}, {"phoneme_alignments", alignments}}.dump();
}

inline Capture take(std::int64_t id, std::int64_t startedMs, std::string json,
                    CaptureMode mode = CaptureMode::freeSpeech) {
    Capture c;
    c.id = id;
    c.title = "Take";
    c.startedAt = atMs(startedMs);
    c.durationS = 1;
    c.transcriptJson = std::move(json);
    c.captureMode = mode;
    c.l1Code = "ru-RU";
    c.l2Code = "en-US";
    c.workspaceId = "ru-en";
    return c;
}

// A fresh learner database file with an open error library over it.
class LibraryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const QString base =
            QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
        dir_ = std::make_unique<QTemporaryDir>(base + QStringLiteral("/tv-coaching-XXXXXX"));
        ASSERT_TRUE(dir_->isValid());
        db_ = await(AppDatabase::openAt(dir_->filePath(AppDatabase::fileName())));
        db_->capturesDao().setClock([] { return kNowMs; });
        NotationServices services;
        services.currentStamp = [](const std::string&) { return std::optional<std::string>(); };
        services.phonemize = [](const std::string&, const std::string&) {
            return QtFuture::makeReadyFuture(std::vector<std::string>{});
        };
        library_ = await(ErrorLibrary::openOn(db_, services));
    }
    void TearDown() override {
        await(library_->close());
        library_.reset();
        db_.reset();
        await(AppDatabase::closeAllShared());
    }
    Capture store(Capture c) {
        c.id.reset();
        return await(library_->addCapture(c));
    }

    std::unique_ptr<QTemporaryDir> dir_;
    std::shared_ptr<AppDatabase> db_;
    std::shared_ptr<ErrorLibrary> library_;
};

}  // namespace tarvello::app::testing
