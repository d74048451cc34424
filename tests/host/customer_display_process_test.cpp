/*
 * Runs the real host program as the customer display's process and checks, through the text it
 * logs, what the customer would see. A launcher given to the main window's channel starts the
 * process and gathers its output in a byte array; the tests send carts and payments through the
 * display service, or through the whole selling screen, and wait for matching log lines. A guarded
 * pointer to the process shows when the channel has dropped it. The channel has to listen before a
 * display is opened, and the tests skip themselves when the program is not built.
 */
#include "main_window_channel.h"
#include "orvane_inventory_binary.h"

#include "feature/pos/data/customer_display_window_service.h"
#include "feature/pos/presentation/selling/cart_state.h"

#include "app/injection_container.h"
#include "core/di/service_locator.h"
#include "core/network/api_client.h"
#include "core/services/auth_service.h"
#include "core/state/detached.h"
#include "core/utils/app_config.h"
#include "core/widgets/overlay_host.h"
#include "feature/auth/data/auth_repository_impl.h"
#include "feature/pos/domain/pos_repository.h"
#include "feature/pos/presentation/selling/cart_cubit.h"
#include "feature/pos/presentation/selling/payment_cubit.h"
#include "feature/pos/presentation/selling/pos_product_cubit.h"
#include "feature/pos/presentation/selling/pos_screen.h"
#include "seed/pos_seed.h"
#include "support/async.h"
#include "support/demo_accounts.h"
#include "support/fake_display_windows.h"
#include "support/in_memory_preferences.h"
#include "support/in_memory_secure_store.h"
#include "support/standin_fixture.h"
#include "support/virtual_display.h"

#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using testing_support::await;
using testing_support::waitUntil;

namespace {

// The path is compiled in by the build. Without the definition it is empty, which the tests take
// as a reason to skip.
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
    // Copied from tea, so the unit price stays 2.5 and only what differs is set.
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

    // Turns null by itself when the process object is deleted, which is how the test sees the
    // display being let go.
    QPointer<QProcess> child;
    // The launcher writes here by reference, so it is declared before the channel and outlives it.
    QByteArray output;
    auto main = std::make_shared<MainWindowChannel>(binary, [&](const QStringList &arguments) {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Lets the child run without a screen or an X server.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // Switches on debug messages of Qt's default category in the child; the test can see no
        // more of the display than what it logs.
        environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("default.debug=true"));
        process->setProcessEnvironment(environment);
        // Standard error joins standard output, so one buffer holds the log and any warnings.
        process->setProcessChannelMode(QProcess::MergedChannels);
        process->setProgram(binary);
        process->setArguments(arguments);
        // Connected before the start so no early output is missed. The raw pointer stays valid
        // when the unique pointer is handed over, and the connection ends with the process, which
        // is also its context object.
        QObject::connect(process.get(), &QProcess::readyRead, process.get(),
                         [&output, raw = process.get()] { output += raw->readAll(); });
        process->start();
        // Noted before ownership passes to the channel; the test itself never owns the process.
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
    // The long limit leaves room for a real program to start, connect and get the replayed cart.
    EXPECT_TRUE(waitUntil([&] { return output.contains(applied); }, std::chrono::seconds(30))) << output.toStdString();

    // Once the window is up, a call goes straight through.
    detached(service->sendCashPayment(12.5, 20.0), "test");
    // Two lines and $12.50 are still there although this call sent just the payment: the display
    // keeps the cart it was given earlier.
    const QByteArray cash = "[CustomerDisplayWindow] applied showCash: 2 lines, total $12.50, payment cash";
    EXPECT_TRUE(waitUntil([&] { return output.contains(cash); }, std::chrono::seconds(30))) << output.toStdString();
    EXPECT_FALSE(output.contains("IPC handler error")) << output.toStdString();
    // Has to stop the test when null, since the next line goes through the pointer.
    ASSERT_TRUE(child);
    EXPECT_EQ(child->state(), QProcess::Running);

    // The service never closes its window; dropping it ends the process.
    service.reset();
    // Waits for the process object to be gone, not merely for the program to exit. The channel is
    // still held here, so it is the service's end that brings this about.
    EXPECT_TRUE(waitUntil([&] { return !child; }, std::chrono::seconds(15)));
}

// A sale as the customer sees it in the real display process: the cart, the cash tender with
// change, the thank-you card and the cleared welcome. Each applied call logs what the page shows.
// The main window's channel to a display process started from the host program, with a fresh
// preference folder and English texts; the process's output collects in `output`.
// `display`: the X display the window goes to (offscreen without one).
std::shared_ptr<MainWindowChannel> displayChannel(const QString &binary, const QTemporaryDir &home,
                                                  QByteArray &output, QPointer<QProcess> &child,
                                                  QString display = {}) {
    // The program path and display name are copied, but the folder, output and process pointer are
    // held by reference. The caller must keep those three alive for as long as the channel can
    // start or read a process, so the tests declare them first.
    return std::make_shared<MainWindowChannel>(binary, [binary, &home, &output, &child, display](const QStringList &arguments) {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // With a display name the child opens a real X window that other programs can find;
        // without one it draws offscreen.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), display.isEmpty() ? QStringLiteral("offscreen") : QStringLiteral("xcb"));
        if (!display.isEmpty()) environment.insert(QStringLiteral("DISPLAY"), display);
        environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("default.debug=true"));
        // Settings and data go below the temporary folder, so the user's own saved choices neither
        // affect the run nor get changed by it.
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        // Overrides the machine's other locale settings, so the expected texts and number formats
        // don't depend on where the test runs.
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
}

TEST(CustomerDisplayProcess, TheDisplayShowsCartCashPaidAndClear) {
    const QString binary = hostBinary();
    if (binary.isEmpty() || !QFileInfo(binary).isExecutable()) GTEST_SKIP() << "the host program is not built";

    // A fresh preference folder: no saved language, so the display starts in English.
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QPointer<QProcess> child;
    QByteArray output;
    auto main = displayChannel(binary, home, output, child);
    ASSERT_TRUE(main->listen());
    auto service = std::make_shared<pos::CustomerDisplayWindowService>(main, pos::DisplayClock::system());
    // Waits for a log line that ends exactly as given: the newline is part of the match, so
    // "overlay=none" followed by more text does not count. It searches the whole output from the
    // start, so an earlier line would satisfy it too; the views expected below therefore all
    // differ.
    const auto shows = [&](const char *line) {
        const QByteArray expected = QByteArray("; shows ") + line + '\n';
        return waitUntil([&] { return output.contains(expected); }, std::chrono::seconds(30));
    };

    await(service->openDisplay());
    detached(service->sendCartUpdate(twoLines()), "test");
    // Each line is the name, an x and the quantity, so 3 teas read "Teax3"; the total stands in
    // dollars and in riel.
    EXPECT_TRUE(shows("view=cart left=welcome lines=[Teax3,Bunx2] total=$12.50|៛51,300 overlay=none"))
        << output.toStdString();

    detached(service->sendCashPayment(12.5, 20.0), "test");
    // Change is what was received less what is due: 20.00 - 12.50 = 7.50.
    EXPECT_TRUE(shows("view=cart left=cash lines=[Teax3,Bunx2] total=$12.50|៛51,300 due=USD 12.50 "
                      "received=USD 20.00 change=USD 7.50 overlay=none"))
        << output.toStdString();

    detached(service->sendPaymentSuccess(), "test");
    // The cart stays on show beneath the thank-you card, while the left side goes back from cash
    // to welcome.
    EXPECT_TRUE(shows("view=cart left=welcome lines=[Teax3,Bunx2] total=$12.50|៛51,300 overlay=paid paid=USD 12.50"))
        << output.toStdString();

    detached(service->sendClearCart(), "test");
    EXPECT_TRUE(shows("view=welcome overlay=none")) << output.toStdString();
    EXPECT_FALSE(output.contains("IPC handler error")) << output.toStdString();
    // The page drew every view without painting faults.
    EXPECT_FALSE(output.contains("QPainter::")) << output.toStdString();
    // Qt's own warnings land in the same buffer because the two output channels are merged.
    EXPECT_FALSE(output.contains("Recursive repaint")) << output.toStdString();
    ASSERT_TRUE(child);
    EXPECT_EQ(child->state(), QProcess::Running);

    service.reset();
    EXPECT_TRUE(waitUntil([&] { return !child; }, std::chrono::seconds(15)));
}

// Another program destroys the display's window (as `xdotool windowclose` does): the display's
// process ends, the selling window lets go of it, and the next opening starts a new display.
TEST(CustomerDisplayProcess, AWindowDestroyedFromOutsideEndsItsProcess) {
    const QString binary = hostBinary();
    if (binary.isEmpty() || !QFileInfo(binary).isExecutable()) GTEST_SKIP() << "the host program is not built";
    const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    if (xdotool.isEmpty()) GTEST_SKIP() << "xdotool is not installed";
    // Declared ahead of the channel, so the X server outlives the window shown on it.
    testing_support::VirtualDisplay display;
    if (display.name().isEmpty()) GTEST_SKIP() << "no X server could be started";

    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QPointer<QProcess> child;
    QByteArray output;
    auto main = displayChannel(binary, home, output, child, display.name());
    ASSERT_TRUE(main->listen());
    auto service = std::make_shared<pos::CustomerDisplayWindowService>(main, pos::DisplayClock::system());
    await(service->openDisplay());
    ASSERT_TRUE(child);
    const QString pid = QString::number(child->processId());
    // Waits until the process has a visible window, then gives the matching window ids, one to a
    // line. Searching by process id keeps other windows out.
    const QString window = testing_support::runXTool(xdotool, {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                                             QStringLiteral("--pid"), pid},
                                   display.name());
    ASSERT_FALSE(window.isEmpty()) << output.toStdString();

    // More than one id may have come back, so the first line is taken.
    testing_support::runXTool(xdotool, {QStringLiteral("windowclose"), window.section(QLatin1Char('\n'), 0, 0)}, display.name());
    EXPECT_TRUE(waitUntil([&] { return !child; }, std::chrono::seconds(15))) << output.toStdString();
    EXPECT_FALSE(service->hasWindow());

    await(service->openDisplay());
    EXPECT_TRUE(service->hasWindow());
    // The launcher ran a second time and pointed `child` at the new process, so a running state
    // here belongs to the new display.
    EXPECT_TRUE(waitUntil([&] { return child && child->state() == QProcess::Running; })) << output.toStdString();
    service.reset();
    EXPECT_TRUE(waitUntil([&] { return !child; }, std::chrono::seconds(15)));
}

// A cash sale on the selling screen, with the real program as its display window: the customer
// sees paid, and the welcome only once the clear delay has passed.
TEST(PosScreenDisplayProcess, ACashSaleShowsPaidThenClearOnTheDisplayProcess) {
    const QString binary = hostBinary();
    if (binary.isEmpty() || !QFileInfo(binary).isExecutable()) GTEST_SKIP() << "the host program is not built";

    testing_support::StandinServer standin;
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QPointer<QProcess> child;
    QByteArray output;
    auto channel = displayChannel(binary, home, output, child);
    ASSERT_TRUE(channel->listen());
    // Moves only when the test advances it, so the clear delay cannot run out on a slow machine.
    const auto clock = std::make_shared<testing_support::ManualDisplayClock>();

    // The application's services, but the display window is the real program's.
    sl.reset();
    // The hand-driven clock is the screen's clear delay only; the service keeps its own times.
    sl.registerLazySingleton<pos::CustomerDisplayWindowService>([channel] {
        return std::make_shared<pos::CustomerDisplayWindowService>(channel, pos::DisplayClock::system());
    });
    auto config = AppConfig::defaults();
    config.apiBaseUrl = standin.baseUrl();
    config.appToken = standin.appToken();
    // Box files go below the temporary folder and the other stores live in memory, so nothing
    // outlasts the test.
    await(injection_container::init({.config = config,
                                     .boxHomeFolder = home.filePath(QStringLiteral("boxes")),
                                     .secureStore = std::make_shared<testing_support::InMemorySecureStore>(),
                                     .preferences = std::make_shared<testing_support::InMemoryPreferences>()}));
    auth::AuthRepositoryImpl repository(sl.get<ApiClient>());
    const auto seller = testing_support::demo::seller();
    auto session = sl.get<AuthService>();
    await(session->setAuth(
        await(repository.login({seller.identifier, seller.password, testing_support::demo::storePhnomPenhId()}))));
    // Comes after the login, since the shift is opened for the signed-in seller, and before the
    // screen is built, which then finds it in the session.
    session->setPosShift(await(sl.get<pos::PosRepository>()->openShift(
        seller.userId, standin::seed::posSeedId(1, standin::seed::kPosTerminalKind, 1), 0)));

    {
        // The inner block ends the host's life before the services are reset below.
        OverlayHost host;
        host.resize(1200, 800);
        auto *screen = new pos::PosScreen({.clock = clock}, nullptr);
        host.setContent(screen);
        host.show();
        // The product is picked from this list, so it has to be loaded first.
        ASSERT_TRUE(waitUntil([&] { return screen->products()->state().status == pos::PosProductStatus::loaded; }));
        screen->openCustomerDisplay();
        ASSERT_TRUE(waitUntil([&] { return sl.get<pos::CustomerDisplayWindowService>()->hasWindow(); },
                              std::chrono::seconds(30)));
        // Where in the display's log a view was first shown after `from`; -1 when it never was.
        const auto shownAfter = [&](const char *part, qsizetype from) {
            // The result of the wait is dropped on purpose: the search after it tells found from
            // not found, and gives the position that the next step searches from.
            waitUntil([&] { return output.indexOf(part, from) >= 0; }, std::chrono::seconds(30));
            return output.indexOf(part, from);
        };

        std::optional<pos::PosProductEntity> product;
        // Takes the first product that can go into the cart without choosing a variant and has
        // more than 2 in stock.
        for (const auto &p : screen->products()->state().products)
            if (!product && p.variants.isEmpty() && !p.hasVariants && p.stockQty > 2) product = p;
        ASSERT_TRUE(product.has_value());
        screen->handleProductTap(*product);
        ASSERT_TRUE(waitUntil([&] { return screen->cart()->state().items.size() == 1; }));
        screen->payment()->setCashReceived(20);
        const qsizetype cash = shownAfter("left=cash", 0);
        ASSERT_GE(cash, 0) << output.toStdString();

        QTest::mouseClick(screen->chargeButton(), Qt::LeftButton);
        // Searching from the cash view's position proves the order: paid has to come after cash in
        // the log.
        const qsizetype paid = shownAfter("overlay=paid", cash);
        ASSERT_GE(paid, 0) << output.toStdString();
        // Paid stays up until the clear delay has passed.
        ASSERT_TRUE(waitUntil([&] { return screen->cart()->state().items.isEmpty(); }));
        // Real time in which a clear sent too early could reach the log. The manual clock has not
        // moved, so none may show up.
        QTest::qWait(200);
        EXPECT_LT(output.indexOf("view=welcome overlay=none", paid), 0) << output.toStdString();
        // Exactly the delay, so this also checks that the clear is due at the limit and not after
        // it.
        clock->advance(pos::PosScreen::kDisplayClearDelay);
        EXPECT_GE(shownAfter("; shows view=welcome overlay=none", paid), 0) << output.toStdString();
        EXPECT_FALSE(output.contains("IPC handler error")) << output.toStdString();
        ASSERT_TRUE(child);
        EXPECT_EQ(child->state(), QProcess::Running);
        host.hide();
    }
    // Delivers what the closed screen left queued while the services still exist.
    QCoreApplication::processEvents();
    // Drops the display service along with the rest, which should end the display process.
    sl.reset();
    EXPECT_TRUE(waitUntil([&] { return !child; }, std::chrono::seconds(15)));
}

} // namespace
