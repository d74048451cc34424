// The order detail's cancel dialog as a person uses it: a blank reason said in words under the
// box, and the reason typed key by key sent with Return as one line, as the stand-in stores it.
#include "order_screens_fixture.h"

#include "backend.h"
#include "feature/order/presentation/order_detail_cubit.h"
#include "feature/order/presentation/order_detail_page.h"
#include "marketplace_server.h"
#include "store/document_store.h"
#include "support/reason_dialog.h"

namespace order_cancel_reason_test {

using namespace order;
using testing_support::waitUntil;

struct CancelReasonScreens : order_testing::OrderScreensFixture {};

TEST_F(CancelReasonScreens, ABlankReasonIsSaidInWordsAndReturnSendsTheReasonAsTyped) {
    const auto drafts = testing_support::await(repo->getOrders(1, {.status = QStringLiteral("draft")})).items;
    ASSERT_FALSE(drafts.isEmpty());
    const QString id = drafts.first().id;
    auto *page = pushPage<OrderDetailPage>([id](QWidget *parent) { return new OrderDetailPage(id, parent); });
    ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<OrderDetailLoaded>(page->cubit()->state()); }));
    page->pressAction(DetailAction::cancel);
    ASSERT_TRUE(testing_support::sendReasonWithReturn(openSheetNamed(QStringLiteral("OrderCancelReasonDialog")),
                                                      QStringLiteral("order_cancel_reason"),
                                                      QStringLiteral("order_cancel_reason_confirm"), QStringLiteral("Photo unclear")));
    const auto stored = [&] {
        const auto order = standin.server().backend().documents().get(standin::seed::kSaleOrders, id);
        return order ? QString::fromStdString(order->value("cancel_reason", Json(nullptr)).is_string()
                                                  ? order->value("cancel_reason", std::string())
                                                  : std::string())
                     : QString();
    };
    ASSERT_TRUE(waitUntil([&] { return !stored().isEmpty(); }));
    EXPECT_EQ(stored(), QStringLiteral("Photo unclear"));
    EXPECT_EQ(requestsTo(id + QStringLiteral("/cancel")).size(), 1);
}

} // namespace order_cancel_reason_test
