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
#include "feature/pos/data/pos_draft_sale_service.h"
#include "feature/pos/domain/models/pos_draft_sale_model.h"
#include "feature/pos/presentation/selling/cart_cubit.h"
#include "feature/pos/presentation/selling/currency_amount_field.h"
#include "feature/pos/presentation/selling/payment_cubit.h"
#include "feature/pos/presentation/selling/payment_method_selector.h"
#include "feature/pos/presentation/selling/pos_screen.h"

#include "support/fake_display_windows.h"
#include "support/loopback_printer.h"

#include <QAbstractButton>
#include <QDateTime>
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

    // Cash typed key by key, in dollars.
    void typeCash(const QString &dollars) {
        auto *selector = screen->findChild<PaymentMethodSelector *>();
        ASSERT_NE(selector, nullptr);
        QTest::mouseClick(selector->cashTab(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return selector->cashField() != nullptr; }));
        CurrencyAmountField *cash = selector->cashField();
        if (cash->inputCurrency() != SupportedCurrency::usd) cash->toggleCurrency();
        QTest::mouseClick(cash->lineEdit(), Qt::LeftButton);
        cash->lineEdit()->selectAll();
        QTest::keyClick(cash->lineEdit(), Qt::Key_Backspace);
        QTest::keyClicks(cash->lineEdit(), dollars);
    }

    qint64 onHand(const QString &productId) {
        qint64 units = 0;
        const auto product = standin.server().backend().documents().get(QStringLiteral("pos_products"), productId);
        for (const Json &row : product->value("inventories", Json::array())) units += row.value("quantity", qint64{0});
        return units;
    }

    // The counter goes as the cashier leaves it for another page; false when it stayed.
    bool leaveCounter() {
        QPointer<PosScreen> leaving(screen);
        host.setContent(new QWidget);
        screen = nullptr;
        return waitUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return leaving.isNull();
        });
    }

    QList<PosDraftSaleModel> parked() { return sl.get<PosDraftSaleService>()->loadDrafts(cashierId()); }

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
    ASSERT_NO_FATAL_FAILURE(typeCash(QStringLiteral("20")));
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
        EXPECT_TRUE(waitUntil([&] { return screen->chargeOutcome()->isVisible(); })) << i;
        EXPECT_TRUE(screen->chargeOutcome()->text().contains(words)) << i;
        EXPECT_TRUE(screen->chargeOutcome()->text().startsWith(QStringLiteral("Payment not confirmed"))) << i;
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

// A cash sale whose answer was lost, then the counter left (the sale is parked) and opened again:
// the resumed sale charged with the same tender is the sale the stand-in already made, under the
// same reference, its stock taken once; with another tender the cashier is asked before anything
// goes out.
TEST_F(ChargeOnScreen, ALostChargeParkedOnLeavingIsChargedOnceWhenResumed) {
    struct Case {
        const char *name;
        const char *resumedCash;  // typed after the resume; empty: the exact amount
        bool sameRequest;
    };
    const std::vector<Case> cases{{"the same cash", "5", true}, {"the exact amount", "", false}};
    for (const auto &c : cases) {
        ASSERT_NE(openScreen(), nullptr) << c.name;
        ASSERT_TRUE(oneInCart()) << c.name;
        const QString product = screen->cart()->state().items.first().productId;
        const qint64 stock = onHand(product);
        const auto storedBefore = salesStored().size();
        ASSERT_NO_FATAL_FAILURE(typeCash(QStringLiteral("5")));
        ASSERT_TRUE(waitUntil([&] { return screen->payment()->state().cashReceived == 5.0; })) << c.name;
        peer.onSaleAnswer = [](const QByteArray &) { return std::nullopt; };
        QTest::mouseClick(screen->chargeButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return screen->payment()->state().status == PaymentStatus::failure; })) << c.name;
        peer.onSaleAnswer = nullptr;
        ASSERT_EQ(salesStored().size(), storedBefore + 1) << c.name;
        const auto lost = salesPosted();

        ASSERT_TRUE(leaveCounter()) << c.name;
        ASSERT_TRUE(waitUntil([&] { return parked().size() == 1; })) << c.name;
        EXPECT_EQ(parked().first().charge.clientReference,
                  QString::fromStdString(lost.last().at("client_reference").get<std::string>()))
            << c.name;

        ASSERT_NE(openScreen(), nullptr) << c.name;
        ASSERT_TRUE(waitUntil([&] { return openSheet() && openSheet()->findChild<QAbstractButton *>(QStringLiteral("resumeLeftResume")); }))
            << c.name;
        QTest::mouseClick(openSheet()->findChild<QAbstractButton *>(QStringLiteral("resumeLeftResume")), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return screen->cart()->state().items.size() == 1 && openSheet() == nullptr; })) << c.name;
        if (*c.resumedCash) ASSERT_NO_FATAL_FAILURE(typeCash(QString::fromLatin1(c.resumedCash)));
        QTest::mouseClick(screen->chargeButton(), Qt::LeftButton);
        if (c.sameRequest) {
            ASSERT_TRUE(waitUntil([&] { return automationRuns == 1; }, pos_testing::kPostPaymentTime)) << c.name;
            const auto posted = salesPosted();
            ASSERT_EQ(posted.size(), lost.size() + 1) << c.name;
            EXPECT_EQ(posted.last().at("client_reference"), lost.last().at("client_reference")) << c.name;
            EXPECT_EQ(salesStored().size(), storedBefore + 1) << c.name;
            EXPECT_EQ(onHand(product), stock - 1) << c.name;
            EXPECT_EQ(screen->lastCompletedSaleId(), QString::fromStdString(salesStored().back().at("_id").get<std::string>()))
                << c.name;
            EXPECT_TRUE(waitUntil([&] { return parked().isEmpty(); })) << c.name;
        } else {
            ASSERT_TRUE(waitUntil([&] { return unsettledQuestion() != nullptr; })) << c.name;
            EXPECT_EQ(salesPosted().size(), lost.size()) << c.name;
            EXPECT_EQ(salesStored().size(), storedBefore + 1) << c.name;
        }
        ASSERT_TRUE(leaveCounter()) << c.name;
        for (const auto &left : parked()) await(sl.get<PosDraftSaleService>()->deleteDraft(left.id));
        automationRuns = 0;
    }
}

// A charge the stand-in refused stays said on the payment panel, in words that it was not paid,
// through a language switch and with no toast, and without moving Charge; a change of the cart
// takes it away, and the changed cart goes out at once, with no question of an earlier attempt.
TEST_F(ChargeOnScreen, ARefusedChargeStaysOnThePanelUntilTheCartChanges) {
    ASSERT_NE(openScreen(), nullptr);
    ASSERT_TRUE(oneInCart());
    standin.server().backend().documents().update(QStringLiteral("pos_shifts"), session().posShift()->id,
                                                  {{"status", "closed"}});
    const QPoint chargeAt = screen->chargeButton()->mapTo(&host, QPoint());
    QTest::mouseClick(screen->chargeButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return screen->payment()->state().status == PaymentStatus::failure; }));
    QLabel *outcome = screen->chargeOutcome();
    ASSERT_TRUE(waitUntil([&] { return outcome->isVisible(); }));
    EXPECT_TRUE(outcome->text().startsWith(QStringLiteral("Not paid"))) << outcome->text().toStdString();
    EXPECT_TRUE(outcome->text().contains(QStringLiteral("is closed"))) << outcome->text().toStdString();
    EXPECT_FALSE(outcome->text().contains(QStringLiteral("already charged")));
    EXPECT_TRUE(host.findChildren<AppMessageCard *>().isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(screen->chargeButton()->mapTo(&host, QPoint()), chargeAt);
    Localization::instance().setLanguage(QStringLiteral("km"));
    EXPECT_TRUE(outcome->text().startsWith(QStringLiteral("មិនទាន់បានបង់ប្រាក់"))) << outcome->text().toStdString();
    Localization::instance().setLanguage(QStringLiteral("en"));
    EXPECT_TRUE(outcome->text().startsWith(QStringLiteral("Not paid")));

    // Another unit: the words go, and the changed cart is posted (and refused again, in words).
    await(screen->cart()->updateItemQty(0, 2));
    EXPECT_FALSE(outcome->isVisible());
    EXPECT_EQ(screen->payment()->state().status, PaymentStatus::idle);
    QTest::mouseClick(screen->chargeButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return salesPosted().size() == 2 && screen->payment()->state().status == PaymentStatus::failure; }));
    EXPECT_EQ(unsettledQuestion(), nullptr);
    EXPECT_TRUE(outcome->isVisible());
    EXPECT_TRUE(salesStored().empty());
}

// --- holders against the stand-in ---

// With the shipped English texts and a shift open on the store's first terminal.
struct ShiftOverStandin : pos_testing::PosStandinSession {
    void SetUp() override {
        PosStandinSession::SetUp();
        Localization::instance().setTexts(QStringLiteral("en"), testing_support::readShippedTexts(QStringLiteral("en")));
        Localization::instance().setLanguage(QStringLiteral("en"));
        shift = await(repo->openShift(testing_support::demo::seller().userId,
                                      standin::seed::posSeedId(1, standin::seed::kPosTerminalKind, 1), 0.0));
    }
    void TearDown() override { Localization::instance().setTexts(QStringLiteral("en"), Json::object()); }

    PosShiftEntity shift;
};

// Two windows of one till resume the same parked sale and both charge it: the stand-in makes one
// sale and answers the second window with it; a window charging it with another tender is told
// in words that the sale was already charged.
struct ParkedSaleWindows : ShiftOverStandin {};

TEST_F(ParkedSaleWindows, AParkedSaleChargedInTwoWindowsIsOneSale) {
    const QString product = standin::seed::posSeedId(1, standin::seed::kPosProductKind, 12);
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
}

// The flash sale a cart was priced at is removed, or sold out, before the charge: the refusal made
// nothing and is said in the server's words, never "already charged", and is no attempt to ask
// about: the changed cart goes out at once.
struct FlashSaleRefusals : ShiftOverStandin {};

TEST_F(FlashSaleRefusals, AFlashSaleRemovedOrSoldOutIsRefusedInItsOwnWordsAndTheNextCartGoesOut) {
    const QString product = standin::seed::posSeedId(1, standin::seed::kPosProductKind, 12);
    priceProduct(product, 1.55);
    const qint64 now = standin.server().backend().clockMs();
    const auto iso = [](qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs).toStdString(); };
    const auto flashSale = [&](qint64 limit) {
        const Json body{{"product_id", product.toStdString()}, {"sale_price", 1.30}, {"start_at", iso(now - 3600'000)},
                        {"end_at", iso(now + 3600'000)}, {"quantity_limit", limit}};
        const auto made = await(api->post(QStringLiteral("flash-sales"), {.data = JsonValue(body)}));
        return QString::fromStdString(made.data->at("_id").get<std::string>());
    };
    const auto cartAt = [&](qint64 qty, double price) {
        PosCartItemEntity line;
        line.productId = product;
        line.name = QStringLiteral("Palm Sugar");
        line.qty = qty;
        line.unitPrice = price;
        line.lineTotal = MoneyFormatter::roundToCents(double(qty) * price);
        CartState cart;
        cart.items = {line};
        cart.subtotal = cart.total = line.lineTotal;
        return cart;
    };
    const auto salesPosts = [&] {
        int posts = 0;
        for (const auto &r : standin.requests()) posts += r.method == QLatin1String("POST") && r.path.endsWith(QLatin1String("pos/sales"));
        return posts;
    };
    struct Case {
        const char *name;
        std::function<void()> arrange;
        qint64 qty;
    };
    const std::vector<Case> cases{
        {"removed", [&] { await(api->del(QStringLiteral("flash-sales/") + flashSale(5))); }, 1},
        {"sold out", [&] { flashSale(1); }, 2},
    };
    for (const auto &c : cases) {
        auto payment = std::make_shared<PaymentCubit>(repo);
        c.arrange();
        const int before = salesPosts();
        await(payment->charge(cartAt(c.qty, 1.30), shift.id, shift.terminalId));
        ASSERT_EQ(payment->state().status, PaymentStatus::failure) << c.name;
        EXPECT_FALSE(payment->state().mayHaveCharged) << c.name;
        EXPECT_FALSE(payment->hasUnsettledAttempt()) << c.name;
        const QString words = payment->failureWords();
        EXPECT_FALSE(words.contains(QLatin1String("already charged"))) << c.name << words.toStdString();
        EXPECT_FALSE(words.contains(QLatin1String("may have"))) << c.name << words.toStdString();
        EXPECT_TRUE(words.contains(QLatin1String("Line 1"))) << c.name << words.toStdString();

        await(payment->charge(cartAt(1, 1.55), shift.id, shift.terminalId));
        EXPECT_EQ(payment->state().status, PaymentStatus::success) << c.name;
        EXPECT_EQ(salesPosts(), before + 2) << c.name;
    }
}

} // namespace
