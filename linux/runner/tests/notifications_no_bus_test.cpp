// The notifications channel where no session bus can be reached (these tests point the bus at
// a path that does not exist): nothing is decided, and nothing is shown.
#include "channel_fixture.hpp"
#include "host/system/notifications_plugin.hpp"

#include <QTemporaryDir>

using namespace tarvello;
using namespace tarvello::host;
using namespace tarvello::host::testing;

TEST(NotificationsWithoutBus, PermissionIsNotDeterminedAndShowingFails) {
    QTemporaryDir dir;
    AppSide side;
    TarvelloNotificationsPlugin plugin(dir.filePath("r.json"));
    channels::MethodChannel(side.pair.host(), TarvelloNotificationsPlugin::kChannel)
        .setMethodCallHandler(
            [&](const channels::MethodCall& c, const channels::MethodResult& r) { plugin.handle(c, r); });
    EXPECT_EQ(side.call(TarvelloNotificationsPlugin::kChannel, "permissionStatus").value,
              QVariant("notDetermined"));
    const auto shown = side.call(TarvelloNotificationsPlugin::kChannel, "show",
                                 QVariantMap{{"id", "a"}, {"title", "t"}, {"body", "b"}});
    ASSERT_TRUE(shown.isError());
    EXPECT_EQ(shown.error.code, "AUTH_FAILED");
    EXPECT_TRUE(plugin.scheduledReminders().empty());
}
