// The App's own notation services: the registry's stamp and the engine's phonemiser on the
// host's channels, and what an open without them says.
#include <QVariant>

#include <gtest/gtest.h>

#include "channels/local_messenger.hpp"
#include "channels/method_channel.hpp"
#include "dao_fixture.hpp"
#include "engine/dao/error_library.hpp"
#include "engine/dao/notation_defaults.hpp"
#include "engine/scoring/target_notation_stamp.hpp"

namespace tarvello::app::testing {
namespace {

std::vector<std::string>* capturedLog = nullptr;

void captureMessage(QtMsgType, const QMessageLogContext&, const QString& message) {
    if (capturedLog) capturedLog->push_back(message.toStdString());
}

class NotationDefaultsTest : public DaoTest {
  protected:
    void SetUp() override {
        DaoTest::SetUp();
        capturedLog = &log_;
        previous_ = qInstallMessageHandler(captureMessage);
        engine_.setMethodCallHandler(
            [this](const channels::MethodCall& call, const channels::MethodResult& result) {
                if (call.method != "espeakProbe") return result.notImplemented();
                const QVariantMap args = call.arguments.toMap();
                calls_.push_back(args.value("language").toString() + "|" + args.value("text").toString());
                if (args.value("text") == "fail") return result.error("ENGINE_FAILED", "exit 1");
                result.success(QVariantList{"  ", " h ə l oʊ "});
            });
    }
    void TearDown() override {
        qInstallMessageHandler(previous_);
        capturedLog = nullptr;
        DaoTest::TearDown();
    }
    // One accent entry written under the notation "old".
    void addRow(std::int64_t id, const std::string& token) {
        await(db_->run<void>([=](Connection& c) {
            c.execute(
                "INSERT INTO error_entries(id, sync_id, kind, token, severity, summary, details, count,"
                " time_bucket, created_at, updated_at, l2_code, target_notation_stamp)"
                " VALUES (?, 's' || ?, 'accent', ?, 'low', 'A \u2192 X', "
                "'{\"expected_ipa\":\"A\",\"actual_ipa\":\"X\"}',"
                " 1, 7, 100, 100, 'en-US', 'old')",
                {SqlValue(id), SqlValue(id), SqlValue(token)});
        }));
    }
    bool logged(const std::string& text) const {
        for (const std::string& line : log_)
            if (line.find(text) != std::string::npos) return true;
        return false;
    }

    channels::LocalMessengerPair channels_;
    const channels::MethodChannel engine_{channels_.host(), "com.orvandel.quindle.engine"};
    std::vector<QString> calls_;
    std::vector<std::string> log_;
    QtMessageHandler previous_ = nullptr;
};

TEST_F(NotationDefaultsTest, ReKeyThroughTheEnginesPhonemiserUnderTheRegistrysStamp) {
    const auto stamp = currentTargetNotationStamp(std::string("en-US"));
    ASSERT_TRUE(stamp.has_value());
    addRow(1, "hello");
    addRow(2, "fail");

    await(await(ErrorLibrary::openOn(db_, defaultNotationServices(channels_.app())))->notationCheck());
    EXPECT_EQ(calls_, (std::vector<QString>{"en-US|hello", "en-US|fail"}));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM error_entries WHERE id = 1 AND summary = 'h ə l oʊ \u2192 X'"
                     " AND target_notation_stamp = '" +
                     *stamp + "'"),
              1);
    // The engine's failure leaves its row stale for a later open.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM error_entries WHERE id = 2 AND target_notation_stamp = 'old'"), 1);
    EXPECT_TRUE(
        logged("library.target_ipa_rekey {\"stale_rows\":2,\"rewritten_rows\":1,\"merged_rows\":0,"
               "\"personal_keys\":0,\"failed_tokens\":1}"));
    EXPECT_FALSE(logged("library.notation_services_missing"));
}

TEST_F(NotationDefaultsTest, AnOpenWithoutServicesSaysSoAndLeavesEntriesAlone) {
    addRow(1, "hello");
    NotationServices stampOnly;
    stampOnly.currentStamp = defaultNotationServices(channels_.app()).currentStamp;
    EXPECT_FALSE(complete(stampOnly));
    EXPECT_FALSE(complete(NotationServices{}));
    EXPECT_TRUE(complete(defaultNotationServices(channels_.app())));

    ASSERT_TRUE(await(ErrorLibrary::openOn(db_, NotationServices{})));
    EXPECT_TRUE(logged("library.notation_services_missing {\"current_stamp\":false,\"phonemizer\":false}"));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM error_entries WHERE target_notation_stamp = 'old'"), 1);
    EXPECT_TRUE(calls_.empty());
}

}  // namespace
}  // namespace tarvello::app::testing
