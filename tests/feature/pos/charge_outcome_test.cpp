// What the counter does with the outcome of a charge: a lost answer, an answer that is not the
// sale charged, a second tap, a parked sale charged in two windows. The selling screen runs
// against the stand-in through a loopback peer that can lose or rewrite the answer to a sale.

#include "pos_screen_fixture.h"
#include "pos_standin_session.h"

#include "backend.h"
#include "marketplace_server.h"
#include "seed/pos_seed.h"

#include "core/utils/money_formatter.h"
#include "core/widgets/app_message.h"
#include "feature/pos/domain/models/pos_draft_sale_model.h"
#include "feature/pos/presentation/selling/cart_cubit.h"
#include "feature/pos/presentation/selling/currency_amount_field.h"
#include "feature/pos/presentation/selling/payment_cubit.h"
#include "feature/pos/presentation/selling/payment_method_selector.h"
#include "feature/pos/presentation/selling/pos_screen.h"

#include "support/fake_display_windows.h"
#include "support/loopback_printer.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>

using namespace pos;
using testing_support::await;
using testing_support::waitUntil;

namespace {

qsizetype contentLengthOf(const QByteArray &head) {
    const QByteArray lower = head.toLower();
    const qsizetype at = lower.indexOf("\r\ncontent-length:");
    if (at < 0) return 0;
    const qsizetype from = at + 17;
    return head.mid(from, head.indexOf("\r\n", from) - from).trimmed().toLongLong();
}

// A loopback peer in front of the stand-in. Each request goes on to the stand-in on a connection
// of its own and its answer comes back as it is, but for the answer to a sale post, which
// `onSaleAnswer` (when set) may rewrite, or drop: the client's connection closes, the sale is
// made and its answer lost.
class SaleAnswerPeer {
public:
    // The body of the stand-in's answer in, the body the counter gets out; none drops it.
    std::function<std::optional<QByteArray>(const QByteArray &)> onSaleAnswer;
    int droppedAnswers = 0;

    explicit SaleAnswerPeer(quint16 standinPort) : standinPort_(standinPort) {
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket *client = server_.nextPendingConnection()) serve(client);
        });
        server_.listen(QHostAddress::LocalHost);
    }

    QUrl baseUrl() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/api/v1/").arg(server_.serverPort())); }

private:
    struct Link {
        QByteArray pending;
        QPointer<QTcpSocket> tunnel;  // after an upgrade every byte goes through as it is
    };

    void serve(QTcpSocket *client) {
        auto link = std::make_shared<Link>();
        QObject::connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
        QObject::connect(client, &QIODevice::readyRead, client, [this, client, link] {
            link->pending += client->readAll();
            while (!link->pending.isEmpty()) {
                if (link->tunnel) {
                    link->tunnel->write(link->pending);
                    link->pending.clear();
                    return;
                }
                const qsizetype end = link->pending.indexOf("\r\n\r\n");
                if (end < 0) return;
                const qsizetype size = end + 4 + contentLengthOf(link->pending.left(end));
                if (link->pending.size() < size) return;
                const QByteArray request = link->pending.left(size);
                link->pending.remove(0, size);
                QTcpSocket *upstream = forward(client, request);
                if (request.toLower().contains("\r\nupgrade:")) link->tunnel = upstream;
            }
        });
    }

    QTcpSocket *forward(QTcpSocket *client, const QByteArray &request) {
        auto rewrite = request.startsWith("POST /api/v1/pos/sales HTTP/") ? onSaleAnswer : nullptr;
        auto *upstream = new QTcpSocket(client);  // goes with the client's connection
        auto answer = std::make_shared<QByteArray>();
        QPointer<QTcpSocket> to(client);
        QObject::connect(upstream, &QTcpSocket::connected, upstream, [upstream, request] { upstream->write(request); });
        QObject::connect(upstream, &QIODevice::readyRead, upstream, [this, upstream, to, rewrite, answer] {
            if (!to) return;
            if (!rewrite) {
                to->write(upstream->readAll());
                return;
            }
            *answer += upstream->readAll();
            const qsizetype end = answer->indexOf("\r\n\r\n");
            if (end < 0) return;
            const QByteArray head = answer->left(end);
            const qsizetype length = contentLengthOf(head);
            if (answer->size() < end + 4 + length) return;
            const auto body = rewrite(answer->mid(end + 4, length));
            upstream->disconnectFromHost();
            if (!body) {
                ++droppedAnswers;
                to->abort();
                return;
            }
            QByteArray out;
            for (const QByteArray &line : head.split('\n')) {
                if (line.toLower().startsWith("content-length:")) out += "Content-Length: " + QByteArray::number(body->size()) + "\r\n";
                else out += line.trimmed() + "\r\n";
            }
            to->write(out + "\r\n" + *body);
        });
        upstream->connectToHost(QHostAddress::LocalHost, standinPort_);
        return upstream;
    }

    quint16 standinPort_;
    QTcpServer server_;
};

class ChargeOnScreen : public pos_testing::PosScreenFixture {
protected:
    QUrl apiBaseUrl() override { return peer.baseUrl(); }

    void SetUp() override {
        PosScreenFixture::SetUp();
        signInWithShift();
    }

    PosScreen *openScreen() {
        host.resize(1200, 800);
        screen = new PosScreen(pos_testing::roomyPosOptions(clock), nullptr);
        host.setContent(screen);
        host.show();
        QObject::connect(screen, &PosScreen::postPaymentFinished, screen, [this] { ++automationRuns; });
        return readyToSell(screen, printer) ? screen : nullptr;
    }

    // One product in the cart; false when it never came.
    bool oneInCart() {
        screen->handleProductTap(plainProductOf(screen));
        return waitUntil([&] { return screen->cart()->state().items.size() == 1; });
    }

    QList<Json> salesPosted() { return postedBodies(QStringLiteral("pos/sales")); }

    std::vector<Json> salesStored() {
        return standin.server().backend().documents().findBy(QStringLiteral("pos_sales"), QStringLiteral("shift_id"),
                                                              Json(session().posShift()->id.toStdString()));
    }

    bool messageShown(const QString &words) {
        for (auto *card : host.findChildren<AppMessageCard *>())
            for (auto *label : card->findChildren<QLabel *>())
                if (label->text().contains(words)) return true;
        return false;
    }

    QWidget *unsettledQuestion() {
        ModalSheet *sheet = openSheet();
        return sheet ? sheet->findChild<QWidget *>(QStringLiteral("UnsettledChargeDialog")) : nullptr;
    }

    QString questionText() {
        QWidget *question = unsettledQuestion();
        if (!question) return {};
        auto *message = question->findChild<QLabel *>(QStringLiteral("message"));
        return message ? message->text() : QString();
    }

    SaleAnswerPeer peer{standin.port()};
    std::shared_ptr<testing_support::ManualDisplayClock> clock = std::make_shared<testing_support::ManualDisplayClock>();
    testing_support::LoopbackPrinter printer;
    PosScreen *screen = nullptr;
    int automationRuns = 0;
};

// The card sale was made but its answer lost; the cashier takes cash instead. The cash charge
// waits for the cashier, who is told the card may have gone through; only a confirmed new
// attempt goes out, as a sale of its own, and the sale completed and printed is that cash sale.
TEST_F(ChargeOnScreen, CashAfterALostCardAnswerIsAskedAboutAndNeverTakesTheCardSale) {
    ASSERT_NE(openScreen(), nullptr);
    ASSERT_TRUE(oneInCart());
    screen->payment()->selectMethod(PosPaymentMethod::card);
    peer.onSaleAnswer = [](const QByteArray &) { return std::nullopt; };
    QTest::mouseClick(screen->chargeButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return screen->payment()->state().status == PaymentStatus::failure; }));
    ASSERT_GE(peer.droppedAnswers, 1);
    ASSERT_EQ(salesStored().size(), 1u);  // made, though the counter never heard
    peer.onSaleAnswer = nullptr;
    const auto lost = salesPosted().size();

    // Cash, typed key by key.
    auto *selector = screen->findChild<PaymentMethodSelector *>();
    ASSERT_NE(selector, nullptr);
    QTest::mouseClick(selector->cashTab(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return selector->cashField() != nullptr; }));
    CurrencyAmountField *cash = selector->cashField();
    if (cash->inputCurrency() != SupportedCurrency::usd) cash->toggleCurrency();
    cash->lineEdit()->setFocus();
    QTest::keyClicks(cash->lineEdit(), QStringLiteral("20"));
    ASSERT_TRUE(waitUntil([&] { return screen->payment()->state().cashReceived == 20.0; }));
    ASSERT_TRUE(screen->chargeButton()->isEnabled());
    QTest::mouseClick(screen->chargeButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return unsettledQuestion() != nullptr; }));
    EXPECT_EQ(salesPosted().size(), lost);
    const QString amount = MoneyFormatter::formatUsd(screen->cart()->state().total);
    EXPECT_TRUE(questionText().contains(QStringLiteral("may have been recorded"))) << questionText().toStdString();
    EXPECT_TRUE(questionText().contains(QStringLiteral("Check the sales history"))) << questionText().toStdString();
    EXPECT_TRUE(questionText().contains(amount)) << questionText().toStdString();
    Localization::instance().setLanguage(QStringLiteral("km"));
    EXPECT_TRUE(questionText().contains(QStringLiteral("ប្រវត្តិលក់"))) << questionText().toStdString();
    Localization::instance().setLanguage(QStringLiteral("en"));

    // Put aside: nothing goes out, and the next tap asks again.
    QTest::mouseClick(unsettledQuestion()->findChild<QPushButton *>(QStringLiteral("unsettledCancel")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return screen->payment()->state().status == PaymentStatus::idle; }));
    ASSERT_EQ(unsettledQuestion(), nullptr);
    QTest::mouseClick(screen->chargeButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return unsettledQuestion() != nullptr; }));
    EXPECT_EQ(salesPosted().size(), lost);

    QTest::mouseClick(unsettledQuestion()->findChild<QPushButton *>(QStringLiteral("unsettledChargeNew")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return automationRuns == 1; }, pos_testing::kPostPaymentTime));
    const auto posted = salesPosted();
    ASSERT_EQ(posted.size(), lost + 1);
    EXPECT_NE(posted.last().at("client_reference"), posted.first().at("client_reference"));
    EXPECT_EQ(posted.last().at("payment_method"), "cash");
    const auto stored = salesStored();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored.at(0).at("payment_method"), "card");
    EXPECT_EQ(stored.at(1).at("payment_method"), "cash");
    EXPECT_DOUBLE_EQ(stored.at(1).at("cash_received").get<double>(), 20.0);
    EXPECT_EQ(screen->lastCompletedSaleId(), QString::fromStdString(stored.at(1).at("_id").get<std::string>()));
}

// The server's answer is read against the cart charged: a total of 999.99 for the cart, or a sale
// without its id and receipt number, is said in words, prints nothing and leaves the cart; the
// sale is charged again by its reference, and the stand-in holds the one sale it made.
TEST_F(ChargeOnScreen, AnAnswerThatIsNotTheCartIsSaidInWordsAndPrintsNothing) {
    ASSERT_NE(openScreen(), nullptr);
    ASSERT_TRUE(oneInCart());
    const QString words = QStringLiteral("The server's answer does not match this sale.");
    const std::vector<std::function<void(Json &)>> wrongs{
        [](Json &sale) { sale["total"] = 999.99; },
        [](Json &sale) {
            sale.erase("_id");
            sale.erase("receipt_number");
        },
    };
    for (std::size_t i = 0; i < wrongs.size(); ++i) {
        peer.onSaleAnswer = [wrong = wrongs[i]](const QByteArray &body) -> std::optional<QByteArray> {
            Json answer = Json::parse(body.toStdString());
            wrong(answer.at("data"));
            return QByteArray::fromStdString(answer.dump());
        };
        QTest::mouseClick(screen->chargeButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return screen->payment()->state().status == PaymentStatus::failure; })) << i;
        EXPECT_TRUE(waitUntil([&] { return messageShown(words); })) << i;
        EXPECT_FALSE(screen->payment()->state().completedSale) << i;
        EXPECT_EQ(screen->cart()->state().items.size(), 1) << i;
        EXPECT_EQ(printer.connectionCount(), 0) << i;
        EXPECT_EQ(automationRuns, 0) << i;
        ASSERT_EQ(salesStored().size(), 1u) << i;
        EXPECT_DOUBLE_EQ(salesStored().front().at("total").get<double>(), screen->cart()->state().total) << i;
    }
    peer.onSaleAnswer = nullptr;
    QTest::mouseClick(screen->chargeButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return automationRuns == 1; }, pos_testing::kPostPaymentTime));
    const auto posted = salesPosted();
    ASSERT_EQ(posted.size(), 3);
    EXPECT_EQ(posted.at(2).at("client_reference"), posted.at(0).at("client_reference"));
    EXPECT_EQ(salesStored().size(), 1u);
    EXPECT_EQ(screen->lastCompletedSaleId(), QString::fromStdString(salesStored().front().at("_id").get<std::string>()));
}

// A double click on Charge posts once: while the sale is out the button is busy, and the second
// press of the double click charges nothing when the stand-in's refusal came back before it.
TEST_F(ChargeOnScreen, ADoubleClickOnChargePostsOnce) {
    ASSERT_NE(openScreen(), nullptr);
    QPushButton *charge = screen->chargeButton();
    ASSERT_TRUE(oneInCart());
    standin.holdAnswers(QStringLiteral("pos/sales"));
    QTest::mouseClick(charge, Qt::LeftButton);
    QTest::mouseDClick(charge, Qt::LeftButton);
    QTest::mouseRelease(charge, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    EXPECT_FALSE(charge->isEnabled());
    QTest::mouseClick(charge, Qt::LeftButton);
    standin.releaseHeldAnswers();
    ASSERT_TRUE(waitUntil([&] { return automationRuns == 1; }, pos_testing::kPostPaymentTime));
    EXPECT_EQ(salesPosted().size(), 1);

    // The catalogue's price moved after the grid was read: the stand-in refuses the cart at once.
    ASSERT_TRUE(oneInCart());
    const auto line = screen->cart()->state().items.first();
    standin.server().backend().documents().update(QStringLiteral("pos_products"), line.productId,
                                                  {{"selling_price", line.unitPrice + 1.0}});
    standin.clearRequests();
    QTest::mouseClick(charge, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return screen->payment()->state().status == PaymentStatus::failure; }));
    ASSERT_TRUE(charge->isEnabled());
    QTest::mouseDClick(charge, Qt::LeftButton);
    QTest::mouseRelease(charge, Qt::LeftButton);
    EXPECT_EQ(screen->payment()->state().status, PaymentStatus::failure);
    // A click of its own is another charge.
    QTest::mouseClick(charge, Qt::LeftButton);
    ASSERT_EQ(screen->payment()->state().status, PaymentStatus::processing);
    ASSERT_TRUE(waitUntil([&] { return screen->payment()->state().status == PaymentStatus::failure; }));
    EXPECT_EQ(salesPosted().size(), 2);
}

// --- holders against the stand-in ---

// Two windows of one till resume the same parked sale and both charge it: the stand-in makes one
// sale and answers the second window with it; a window charging it with another tender is told
// in words that the sale was already charged.
struct ParkedSaleWindows : pos_testing::PosStandinSession {};

TEST_F(ParkedSaleWindows, AParkedSaleChargedInTwoWindowsIsOneSale) {
    namespace seed = standin::seed;
    Localization::instance().setTexts(QStringLiteral("en"), testing_support::readShippedTexts(QStringLiteral("en")));
    Localization::instance().setLanguage(QStringLiteral("en"));
    const auto shift = await(repo->openShift(testing_support::demo::seller().userId,
                                             seed::posSeedId(1, seed::kPosTerminalKind, 1), 0.0));
    const QString product = seed::posSeedId(1, seed::kPosProductKind, 12);
    priceProduct(product, 2.25);
    PosDraftSaleModel parked;
    parked.id = QStringLiteral("draft_1767225600000");
    PosCartItemEntity tea;
    tea.productId = product;
    tea.name = QStringLiteral("Tea");
    tea.qty = 2;
    tea.unitPrice = 2.25;
    tea.lineTotal = 4.5;
    parked.items = {tea};
    parked.subtotal = parked.total = 4.5;

    struct Window {
        std::shared_ptr<CartCubit> cart = std::make_shared<CartCubit>(nullptr);
        std::shared_ptr<PaymentCubit> payment;
    };
    std::vector<Window> windows(3);
    for (auto &window : windows) {
        window.payment = std::make_shared<PaymentCubit>(repo);
        await(window.cart->loadFromDraft(parked));
    }
    windows[2].payment->setCashReceived(10.0);
    for (auto &window : windows) await(window.payment->charge(window.cart->state(), shift.id, shift.terminalId));

    ASSERT_EQ(windows[0].payment->state().status, PaymentStatus::success);
    ASSERT_EQ(windows[1].payment->state().status, PaymentStatus::success);
    EXPECT_EQ(windows[1].payment->state().completedSale->id, windows[0].payment->state().completedSale->id);
    EXPECT_EQ(windows[1].payment->state().completedSale->receiptNumber, windows[0].payment->state().completedSale->receiptNumber);
    EXPECT_EQ(windows[2].payment->state().status, PaymentStatus::failure);
    EXPECT_EQ(windows[2].payment->state().errorMessage,
              QStringLiteral("This sale was already charged with other details, in this window or another. Check the sales "
                             "history before you charge again."));
    EXPECT_FALSE(windows[2].payment->state().completedSale);
    EXPECT_EQ(standin.server().backend().documents().findBy(QStringLiteral("pos_sales"), QStringLiteral("shift_id"),
                                                             Json(shift.id.toStdString())).size(),
              1u);
    Localization::instance().setTexts(QStringLiteral("en"), Json::object());
}

} // namespace
