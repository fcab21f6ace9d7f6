#pragma once
// Calls a host channel from the App's side of an in-process messenger pair.
#include "channels/event_channel.hpp"
#include "channels/local_messenger.hpp"
#include "channels/method_channel.hpp"
#include "test_support.hpp"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QThread>

namespace tarvello::host::testing {

struct AppSide {
    channels::LocalMessengerPair pair;

    channels::MethodResponse call(const QString& channel, const QString& method, const QVariant& args = {},
                                  int timeoutMs = 10000) {
        std::optional<channels::MethodResponse> got;
        bool onUiThread = false;
        channels::MethodChannel(pair.app(), channel)
            .invokeMethod(method, args, [&](const channels::MethodResponse& r) {
                got = r;
                onUiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
            });
        EXPECT_TRUE(spinUntil([&] { return got.has_value(); }, timeoutMs))
            << method.toStdString() << " unanswered";
        EXPECT_TRUE(onUiThread);
        return got.value_or(channels::MethodResponse::failure("TEST_TIMEOUT", "no reply"));
    }
};

inline void expectError(const channels::MethodResponse& r, const QString& code, const QString& message) {
    ASSERT_TRUE(r.isError()) << "expected " << code.toStdString();
    EXPECT_EQ(r.error.code, code);
    EXPECT_EQ(r.error.message, message);
}

}  // namespace tarvello::host::testing
