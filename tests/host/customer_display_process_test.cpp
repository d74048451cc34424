#include "main_window_channel.h"
#include "orvane_inventory_binary.h"

#include "feature/pos/data/customer_display_window_service.h"
#include "feature/pos/presentation/cart_state.h"

#include "core/state/detached.h"
#include "support/async.h"

#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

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

pos::CartState twoLines() {
    pos::PosCartItemEntity tea;
    tea.productId = QStringLiteral("p1");
    tea.name = QStringLiteral("Tea");
    tea.qty = 3;
    tea.unitPrice = 2.5;
    tea.lineTotal = 7.5;
    pos::PosCartItemEntity bun = tea;
    bun.productId = QStringLiteral("p2");
    bun.name = QStringLiteral("Bun");
    bun.qty = 2;
    bun.lineTotal = 5.0;
    pos::CartState cart;
    cart.items = {tea, bun};
    cart.subtotal = 12.5;
    cart.total = 12.5;
    return cart;
}

// The selling window's service drives the real program as the display window's process; the
// display's own controller reports every call it applied on the process's output.
TEST(CustomerDisplayProcess, TheSellingWindowsCartReachesTheDisplayWindowsController) {
    const QString binary = hostBinary();
    if (binary.isEmpty() || !QFileInfo(binary).isExecutable()) GTEST_SKIP() << "the host program is not built";

    QPointer<QProcess> child;
    QByteArray output;
    auto main = std::make_shared<MainWindowChannel>(binary, [&](const QStringList &arguments) {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("default.debug=true"));
        process->setProcessEnvironment(environment);
        process->setProcessChannelMode(QProcess::MergedChannels);
        process->setProgram(binary);
        process->setArguments(arguments);
        QObject::connect(process.get(), &QProcess::readyRead, process.get(),
                         [&output, raw = process.get()] { output += raw->readAll(); });
        process->start();
        child = process.get();
        return process;
    });
    ASSERT_TRUE(main->listen());
    auto service = std::make_shared<pos::CustomerDisplayWindowService>(main, pos::DisplayClock::system());

    // Sent before the window exists: only cached, then replayed to the new window.
    detached(service->sendCartUpdate(twoLines()), "test");
    await(service->openDisplay());
    ASSERT_TRUE(service->hasWindow());
    const QByteArray applied = "[CustomerDisplayWindow] applied updateCart: 2 lines, total $12.50, payment none";
    EXPECT_TRUE(waitUntil([&] { return output.contains(applied); }, std::chrono::seconds(30))) << output.toStdString();

    // Once the window is up, a call goes straight through.
    detached(service->sendCashPayment(12.5, 20.0), "test");
    const QByteArray cash = "[CustomerDisplayWindow] applied showCash: 2 lines, total $12.50, payment cash";
    EXPECT_TRUE(waitUntil([&] { return output.contains(cash); }, std::chrono::seconds(30))) << output.toStdString();
    EXPECT_FALSE(output.contains("IPC handler error")) << output.toStdString();
    ASSERT_TRUE(child);
    EXPECT_EQ(child->state(), QProcess::Running);

    // The service never closes its window; dropping it ends the process.
    service.reset();
    EXPECT_TRUE(waitUntil([&] { return !child; }, std::chrono::seconds(15)));
}

// A sale as the customer sees it in the real display process: the cart, the cash tender with
// change, the thank-you card and the cleared welcome. Each applied call logs what the page shows.
TEST(CustomerDisplayProcess, TheDisplayShowsCartCashPaidAndClear) {
    const QString binary = hostBinary();
    if (binary.isEmpty() || !QFileInfo(binary).isExecutable()) GTEST_SKIP() << "the host program is not built";

    // A fresh preference folder: no saved language, so the display starts in English.
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QPointer<QProcess> child;
    QByteArray output;
    auto main = std::make_shared<MainWindowChannel>(binary, [&](const QStringList &arguments) {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("default.debug=true"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
        environment.insert(QStringLiteral("LANGUAGE"), QStringLiteral("en"));
        process->setProcessEnvironment(environment);
        process->setProcessChannelMode(QProcess::MergedChannels);
        process->setProgram(binary);
        process->setArguments(arguments);
        QObject::connect(process.get(), &QProcess::readyRead, process.get(),
                         [&output, raw = process.get()] { output += raw->readAll(); });
        process->start();
        child = process.get();
        return process;
    });
    ASSERT_TRUE(main->listen());
    auto service = std::make_shared<pos::CustomerDisplayWindowService>(main, pos::DisplayClock::system());
    const auto shows = [&](const char *line) {
        const QByteArray expected = QByteArray("; shows ") + line + '\n';
        return waitUntil([&] { return output.contains(expected); }, std::chrono::seconds(30));
    };

    await(service->openDisplay());
    detached(service->sendCartUpdate(twoLines()), "test");
    EXPECT_TRUE(shows("view=cart left=welcome lines=[Teax3,Bunx2] total=$12.50|៛51,300 overlay=none"))
        << output.toStdString();

    detached(service->sendCashPayment(12.5, 20.0), "test");
    EXPECT_TRUE(shows("view=cart left=cash lines=[Teax3,Bunx2] total=$12.50|៛51,300 due=USD 12.50 "
                      "received=USD 20.00 change=USD 7.50 overlay=none"))
        << output.toStdString();

    detached(service->sendPaymentSuccess(), "test");
    EXPECT_TRUE(shows("view=cart left=welcome lines=[Teax3,Bunx2] total=$12.50|៛51,300 overlay=paid paid=USD 12.50"))
        << output.toStdString();

    detached(service->sendClearCart(), "test");
    EXPECT_TRUE(shows("view=welcome overlay=none")) << output.toStdString();
    EXPECT_FALSE(output.contains("IPC handler error")) << output.toStdString();
    // The page drew every view without painting faults.
    EXPECT_FALSE(output.contains("QPainter::")) << output.toStdString();
    EXPECT_FALSE(output.contains("Recursive repaint")) << output.toStdString();
    ASSERT_TRUE(child);
    EXPECT_EQ(child->state(), QProcess::Running);

    service.reset();
    EXPECT_TRUE(waitUntil([&] { return !child; }, std::chrono::seconds(15)));
}

} // namespace
