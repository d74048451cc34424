/*
 * Exercises the receipt printing cubit on three levels: the mapping from cart and payment to
 * receipt data, the texts for failed connections, and the states that whole print jobs run
 * through. The job tests put the cubit over the service, manager and profile repository with a
 * temporary box store, and replace the transport with a scripted or gated adapter and the driver
 * with one whose output is readable text. A listener collects the emitted states, so the order of
 * statuses can be compared as well as the final state. The overlap test holds two sends open and
 * finishes them one by one, to show which job may still change the state.
 */
#include "core/services/box_store.h"
#include "feature/pos/presentation/printer_settings/printer_cubit.h"
#include "feature/pos/printing/printer_profile_repository_impl.h"
#include "feature/pos/printing/stored_printer_profile.h"
#include "fake_printing.h"
#include "support/async.h"
#include "support/in_memory_preferences.h"

#include <QTemporaryDir>

#include <coroutine>
#include <utility>

#include <gtest/gtest.h>

using testing_support::await;

namespace pos {
namespace {

PosCartItemEntity line(QString name, std::optional<QString> variant, qint64 qty, double price, double discountPct) {
    PosCartItemEntity item;
    // Taken before the name is moved away on the next line; in the other order the id would be
    // built from a moved-from string.
    item.productId = name.toLower();
    item.name = std::move(name);
    item.variantName = std::move(variant);
    item.qty = qty;
    item.unitPrice = price;
    item.discountPct = discountPct;
    // The discount is a percentage: the cap, 1 × 2.5 at 10 percent off, gives 2.25.
    item.lineTotal = qty * price * (1 - discountPct / 100);
    return item;
}

// The total is whatever the caller asks for and is not derived from the lines. The subtotal is the
// undiscounted sum 10 + 2.5 = 12.5, while the line totals add up to 12.25.
CartState cartOf(double total) {
    CartState cart;
    cart.items = {line(QStringLiteral("Shirt"), QStringLiteral("Red"), 1, 10, 0),
                  line(QStringLiteral("Cap"), std::nullopt, 1, 2.5, 10)};
    cart.subtotal = 12.5;
    cart.total = total;
    return cart;
}

// The method stored in the sale and the one selected on the screen are separate arguments, so that
// a test can make them disagree. Setting completedSale is what separates this payment from a
// default PaymentState, which yields no receipt.
PaymentState paidWith(PosPaymentMethod saleMethod, PosPaymentMethod selected, double received) {
    PaymentState payment;
    payment.selectedMethod = selected;
    payment.cashReceived = received;
    PosSaleEntity sale;
    sale.saleId = QStringLiteral("s-1");
    sale.receiptNumber = QStringLiteral("R-0042");
    sale.paymentMethod = saleMethod;
    sale.createdAt = QDateTime(QDate(2026, 12, 15), QTime(10, 0));
    payment.completedSale = sale;
    return payment;
}

TEST(ReceiptFromPayment, CashFieldsChangeAndOptionalParts) {
    struct Case {
        PosPaymentMethod saleMethod, selected;
        double received;
        std::optional<double> cash, change;
    };
    // With a total of 12.5, 20 in cash gives 7.5 change. 10 is too little and gives 0, not a
    // negative amount. 0 received is still reported as cash, but the change is then absent instead
    // of 0.
    const Case cases[] = {
        {PosPaymentMethod::cash, PosPaymentMethod::cash, 20, 20, 7.5},
        {PosPaymentMethod::cash, PosPaymentMethod::cash, 10, 10, 0},
        {PosPaymentMethod::cash, PosPaymentMethod::cash, 0, 0, std::nullopt},
        // The sale was paid by card even though the payment screen was left on cash.
        {PosPaymentMethod::card, PosPaymentMethod::cash, 20, std::nullopt, std::nullopt},
    };
    for (const auto &c : cases) {
        const auto receipt = PrinterCubit::receiptFromPayment(cartOf(12.5), QStringLiteral("Dara"), CurrencySettingsEntity{},
                                                              paidWith(c.saleMethod, c.selected, c.received));
        ASSERT_TRUE(receipt);
        EXPECT_EQ(receipt->cashReceived, c.cash) << c.received;
        EXPECT_EQ(receipt->changeGiven, c.change) << c.received;
        EXPECT_EQ(receipt->paymentMethod, c.saleMethod);
    }

    const auto receipt = PrinterCubit::receiptFromPayment(cartOf(12.5), std::nullopt, CurrencySettingsEntity{},
                                                          paidWith(PosPaymentMethod::cash, PosPaymentMethod::cash, 20));
    ASSERT_TRUE(receipt);
    EXPECT_EQ(receipt->receiptNumber, QStringLiteral("R-0042"));
    ASSERT_EQ(receipt->items.size(), 2);
    // The variant is appended to the name in brackets, without a space.
    EXPECT_EQ(receipt->items[0].name, QStringLiteral("Shirt(Red)"));
    // A discount of 0 becomes an absent value, while the 10 percent of the second line is carried
    // over.
    EXPECT_EQ(receipt->items[0].itemDiscountPct, std::nullopt);
    EXPECT_EQ(receipt->items[1].itemDiscountPct, 10.0);
    EXPECT_EQ(receipt->loyaltyPointsUsed, std::nullopt);
    EXPECT_EQ(receipt->coinsEarned, std::nullopt);
    // The expected amount comes from the same settings object, so the test does not depend on a
    // particular exchange rate.
    EXPECT_EQ(receipt->khrTotal, CurrencySettingsEntity{}.khrTotalForUsd(12.5));

    // Without a completed sale there is nothing to print, and the result is empty.
    EXPECT_FALSE(PrinterCubit::receiptFromPayment(cartOf(12.5), std::nullopt, CurrencySettingsEntity{}, PaymentState{}));
}

TEST(PrinterCubitTexts, ConnectionErrorsNameThePrinter) {
    PrinterConfig network = PrinterConfig::defaultReceipt();
    network.ipAddress = QStringLiteral("10.0.0.7");
    network.port = 9100;
    // The further configs are copies that still carry the IP address and port, so the checks below
    // show that the text follows the connection type and not whichever fields happen to be filled.
    PrinterConfig usb = network;
    usb.connectionType = PrinterConnectionType::usb;
    PrinterConfig bluetooth = network;
    bluetooth.connectionType = PrinterConnectionType::bluetooth;
    PrinterConfig bluetoothById = bluetooth;
    bluetoothById.bluetoothDeviceId = QStringLiteral("AA:BB");
    EXPECT_EQ(PrinterCubit::connectionErrorMessage(network), QStringLiteral("Cannot reach printer at 10.0.0.7:9100"));
    EXPECT_EQ(PrinterCubit::connectionErrorMessage(usb), QStringLiteral("Cannot open USB printer (device: not set)"));
    EXPECT_EQ(PrinterCubit::connectionErrorMessage(bluetooth),
              QStringLiteral("Cannot connect to Bluetooth printer \"unknown\""));
    // The id is the one difference from the config before, and it takes the place of "unknown".
    EXPECT_EQ(PrinterCubit::connectionErrorMessage(bluetoothById),
              QStringLiteral("Cannot connect to Bluetooth printer \"AA:BB\""));
}

class PrinterCubitTest : public ::testing::Test {
protected:
    // Builds the stack from the bottom up: box store, repository, manager parts, service, cubit.
    // The record adapter is registered before the box is opened, and the listener is attached
    // last, so states holds what the test itself triggers and nothing from the setup.
    void SetUp() override {
        store = BoxStore::initialise(dir.path());
        store->registerAdapter(std::make_shared<StoredPrinterProfileAdapter>());
        auto repository =
            std::make_shared<PrinterProfileRepositoryImpl>(store->openRecordBox(QStringLiteral("pos_printer_profiles_v1")));
        PrinterManager::Parts parts;
        // All three transports share one scripted adapter, so whatever is sent ends up in the same
        // list.
        for (auto type : {PrinterConnectionType::network, PrinterConnectionType::usb, PrinterConnectionType::bluetooth})
            parts.adapters[type] = adapter;
        parts.drivers[PrinterLanguage::escPos] = std::make_shared<EchoDriver>();
        // Finishes at once, so a pause between attempts costs the tests no time.
        parts.pause = [](std::chrono::milliseconds) -> QCoro::Task<> { co_return; };
        ThermalPrinterService::DocumentCalls documents;
        documents.share = [](PrinterConfig, ReceiptData, std::optional<ReceiptTemplateEntity>) -> QCoro::Task<PrintResult> {
            co_return PrintResult{.success = false, .errorMessage = std::nullopt, .attempts = 1};  // dismissed
        };
        service = std::make_shared<ThermalPrinterService>(repository, std::make_shared<testing_support::InMemoryPreferences>(),
                                                          PrinterProfile::receipt,
                                                          std::make_shared<PrinterManager>(std::move(parts)), documents);
        PrinterConfig config = PrinterConfig::defaultReceipt();
        config.ipAddress = QStringLiteral("10.0.0.8");
        // One attempt per job, which is why the results below expect an attempt count of 1.
        config.maxRetries = 1;
        service->updateConfig(config);
        cubit = std::make_shared<PrinterCubit>(service);
        cubit->listen(&context, [this](const PrinterState &, const PrinterState &now) { states.append(now); });
    }

    // Keeps the order and the repeats, so an unexpected extra state makes the comparison fail.
    QList<PrinterJobStatus> statuses() const {
        QList<PrinterJobStatus> out;
        for (const auto &s : states) out.append(s.status);
        return out;
    }

    QTemporaryDir dir;
    std::shared_ptr<BoxStore> store;
    std::shared_ptr<ScriptedAdapter> adapter = std::make_shared<ScriptedAdapter>();
    std::shared_ptr<ThermalPrinterService> service;
    std::shared_ptr<PrinterCubit> cubit;
    QObject context;
    QList<PrinterState> states;
};

TEST_F(PrinterCubitTest, APaymentPrintsItsReceiptAndAnIncompleteOneNothing) {
    // The incomplete payment must not emit even a printing state.
    await(cubit->printFromPayment(cartOf(12.5), QStringLiteral("Dara"), CurrencySettingsEntity{}, PaymentState{}));
    EXPECT_TRUE(states.isEmpty());

    await(cubit->printFromPayment(cartOf(12.5), QStringLiteral("Dara"), CurrencySettingsEntity{},
                                  paidWith(PosPaymentMethod::cash, PosPaymentMethod::cash, 20)));
    EXPECT_EQ(statuses(), (QList{PrinterJobStatus::printing, PrinterJobStatus::success}));
    EXPECT_EQ(adapter->sent, QList<QByteArray>{QByteArray("receipt R-0042 plain")});
    EXPECT_TRUE(cubit->state().isConnected);
    EXPECT_EQ(cubit->state().lastResult, (PrintResult{true, std::nullopt, 1}));
}

TEST_F(PrinterCubitTest, ConnectionChecksEndIdleOrInErrorWithTheText) {
    // The plain check ends idle although the connection failed; the failure shows in the error
    // text alone.
    adapter->connectAnswer = false;
    await(cubit->checkConnection());
    EXPECT_EQ(statuses(), (QList{PrinterJobStatus::connecting, PrinterJobStatus::idle}));
    EXPECT_EQ(cubit->state().errorMessage, QStringLiteral("Cannot reach printer at 10.0.0.8:9100"));

    states.clear();
    // The same failure through checkConnectionFor ends in the error status instead.
    await(cubit->checkConnectionFor(cubit->state().config));
    EXPECT_EQ(statuses(), (QList{PrinterJobStatus::connecting, PrinterJobStatus::error}));
    EXPECT_FALSE(cubit->state().isConnected);

    states.clear();
    // Once the adapter connects, checkConnectionFor goes on to print a test page, hence the
    // printing status between connecting and success. The error text of the failed checks must be
    // gone afterwards.
    adapter->connectAnswer = true;
    adapter->connected = true;
    await(cubit->checkConnectionFor(cubit->state().config));
    EXPECT_EQ(statuses(), (QList{PrinterJobStatus::connecting, PrinterJobStatus::printing, PrinterJobStatus::success}));
    EXPECT_EQ(adapter->sent, QList<QByteArray>{QByteArray("test page")});
    EXPECT_EQ(cubit->state().errorMessage, std::nullopt);
}

TEST_F(PrinterCubitTest, ADismissedShareEndsIdleWithoutError) {
    // The share call set up in the fixture reports no success and no error text. That combination
    // must end idle, not in error.
    const PrintResult result = await(cubit->shareReceiptPdf(ReceiptData{}));
    EXPECT_FALSE(result.success);
    EXPECT_EQ(statuses(), (QList{PrinterJobStatus::printing, PrinterJobStatus::idle}));
    EXPECT_EQ(cubit->state().errorMessage, std::nullopt);
}

// A transport whose sends wait until the test lets each one finish, in any order.
struct GatedAdapter final : PrinterConnectionAdapter {
    // A one-time latch for a single send. If it is opened before the coroutine waits, await_ready
    // is true and nothing suspends; otherwise the stored handle is resumed by release().
    struct Gate {
        std::coroutine_handle<> waiting;
        bool open = false;
        std::optional<QString> failure;
        // The awaiter is copied on its way into the coroutine, so it only points at the gate.
        struct Wait {
            Gate *gate;
            bool await_ready() const { return gate->open; }
            void await_suspend(std::coroutine_handle<> handle) { gate->waiting = handle; }
            void await_resume() const {}
        };
        void release(std::optional<QString> fail = std::nullopt) {
            // Failure and flag are set before the resume, because resume() runs the waiting
            // coroutine right here and sendBytes reads the failure as its next step. The exchange
            // empties the handle, so a second release does not resume it again.
            failure = std::move(fail);
            open = true;
            if (auto handle = std::exchange(waiting, {})) handle.resume();
        }
    };
    QList<std::shared_ptr<Gate>> gates;

    // Everything but sending answers at once, so a job can be held up only in sendBytes.
    QCoro::Task<bool> connect(PrinterConfig) override { co_return true; }
    bool isConnected() const override { return true; }
    QCoro::Task<> sendBytes(QByteArray) override {
        // The coroutine's own shared pointer keeps the gate alive while the awaiter holds a bare
        // pointer to it. Gates are appended in the order in which sends begin, so gates[0] belongs
        // to the first one.
        auto gate = std::make_shared<Gate>();
        gates.append(gate);
        co_await Gate::Wait{gate.get()};
        if (gate->failure) throw PrinterAdapterException(*gate->failure);
    }
    QCoro::Task<bool> checkReadiness(PrinterConfig) override { co_return true; }
    QCoro::Task<bool> checkConnectivity(PrinterConfig) override { co_return true; }
};

TEST(PrinterCubitOverlap, TheAnswerOfAReplacedPrintIsDropped) {
    QTemporaryDir dir;
    auto store = BoxStore::initialise(dir.path());
    store->registerAdapter(std::make_shared<StoredPrinterProfileAdapter>());
    auto repository =
        std::make_shared<PrinterProfileRepositoryImpl>(store->openRecordBox(QStringLiteral("pos_printer_profiles_v1")));
    auto adapter = std::make_shared<GatedAdapter>();
    PrinterManager::Parts parts;
    parts.adapters[PrinterConnectionType::network] = adapter;
    parts.drivers[PrinterLanguage::escPos] = std::make_shared<EchoDriver>();
    auto service = std::make_shared<ThermalPrinterService>(repository, std::make_shared<testing_support::InMemoryPreferences>(),
                                                           PrinterProfile::receipt,
                                                           std::make_shared<PrinterManager>(std::move(parts)));
    PrinterConfig config = PrinterConfig::defaultReceipt();
    config.ipAddress = QStringLiteral("10.0.0.8");
    config.maxRetries = 1;
    service->updateConfig(config);
    auto cubit = std::make_shared<PrinterCubit>(service);

    ReceiptData older, newer;
    older.receiptNumber = QStringLiteral("R-1");
    newer.receiptNumber = QStringLiteral("R-2");
    // Both tasks are kept without being awaited, so the second print starts while the first is
    // still open.
    auto first = cubit->printReceipt(older);
    auto second = cubit->printReceipt(newer);
    // Both sends must have reached their gate before one is released; until then gates[1] may not
    // exist.
    ASSERT_TRUE(testing_support::waitUntil([&] { return adapter->gates.size() == 2; }));

    // The older print ends first, and fails: the newer one is still printing.
    adapter->gates[0]->release(QStringLiteral("paper out"));
    await(std::move(first));
    EXPECT_EQ(cubit->state().status, PrinterJobStatus::printing);
    EXPECT_EQ(cubit->state().errorMessage, std::nullopt);

    adapter->gates[1]->release();
    await(std::move(second));
    EXPECT_EQ(cubit->state().status, PrinterJobStatus::success);
    // The stored result is that of the newer print, without a trace of "paper out".
    EXPECT_EQ(cubit->state().lastResult, (PrintResult{true, std::nullopt, 1}));
}

} // namespace
} // namespace pos
