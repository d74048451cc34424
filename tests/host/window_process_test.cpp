#include "main_window_channel.h"
#include "orvane_inventory_binary.h"

#include "support/async.h"

#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

using testing_support::await;
using testing_support::waitUntil;

namespace {

QString hostBinary() {
#ifdef ORVANE_INVENTORY_BINARY
    return QStringLiteral(ORVANE_INVENTORY_BINARY);
#else
    return {};
#endif
}

// The main window starts without its server; the first further window starts it and is told where it is.
TEST(MainWindowServer, StartsWithTheFirstFurtherWindow) {
    QStringList launched;
    MainWindowChannel main(QStringLiteral("orvane_inventory"), [&launched](const QStringList &arguments) {
        launched = arguments;
        return std::unique_ptr<QProcess>();
    });
    EXPECT_TRUE(main.serverName().isEmpty());
    main.createWindow(Json{{"type", "customer_display"}});
    ASSERT_FALSE(main.serverName().isEmpty());
    const auto server = launched.indexOf(QStringLiteral("--window-server"));
    ASSERT_GE(server, 0) << launched.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(launched.value(server + 1), main.serverName());
    EXPECT_TRUE(main.listen());  // asked again, it keeps the one it has
}

struct ProcessCase {
    const char *name;
    const char *type;
    std::optional<QString> failureCode;  // what a cart update gets back
};

class FurtherWindowProcess : public ::testing::TestWithParam<ProcessCase> {};

// The real program as a second process, under the offscreen platform this test runs with.
TEST_P(FurtherWindowProcess, ConnectsBackAnswersAndEndsWhenClosed) {
    const QString binary = hostBinary();
    if (binary.isEmpty() || !QFileInfo(binary).isExecutable()) GTEST_SKIP() << "the host program is not built";

    MainWindowChannel main(binary);
    ASSERT_TRUE(main.listen());
    auto controller = main.createWindow(Json{{"type", GetParam().type}});
    bool ended = false;
    controller->onClosed([&] { ended = true; });

    std::optional<QString> failure;
    try {
        const Json answer = await(controller->invokeMethod(QStringLiteral("updateCart"), Json("{\"items\":[]}")),
                                  std::chrono::seconds(30));
        EXPECT_EQ(answer, Json());
    } catch (const WindowCallError &e) {
        failure = e.code();
    }
    EXPECT_EQ(failure, GetParam().failureCode);
    EXPECT_NO_THROW(await(controller->show()));
    EXPECT_FALSE(ended);

    controller->close();
    EXPECT_TRUE(waitUntil([&] { return ended; }, std::chrono::seconds(15)));
}

INSTANTIATE_TEST_SUITE_P(
    Host, FurtherWindowProcess,
    ::testing::Values(ProcessCase{"customer_display", "customer_display", std::nullopt},
                      // A back-office window installs no call handler.
                      ProcessCase{"back_office", "report", QString::fromUtf8(window_call::kChannelUnregistered)}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
