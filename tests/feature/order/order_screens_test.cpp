/*
 * Checks what the order screens offer, show and send. The first tests feed tables of cases to
 * static rules and need no window. The rest push a page in the fixture's window, act on it like a
 * user, wait for a cubit state or a recorded request, and only then compare. That order matters
 * because the work is asynchronous: a count taken too early proves nothing, and `clearRequests`
 * marks the point from which requests count. The batch print tests add a timer that answers the
 * questions and a print dialog that records instead of printing.
 */
#include "order_screens_fixture.h"

#include "core/services/notification_pages.h"
#include "core/services/notification_service.h"
#include "core/state/detached.h"
#include "core/widgets/app_message.h"
#include "core/widgets/app_search_text_field.h"
#include "core/widgets/custom_app_bar.h"
#include "core/widgets/custom_loader.h"
#include "core/widgets/easy_refresh_controller.h"
#include "core/widgets/easy_refresher.h"
#include "core/widgets/source_picker_sheet.h"
#include "feature/order/order_notification_pages.h"
#include "feature/order/data/models/sale_order_model.h"
#include "feature/order/presentation/order_card.h"
#include "feature/order/presentation/order_detail_cards.h"
#include "feature/order/presentation/order_detail_cubit.h"
#include "feature/order/presentation/order_detail_page.h"
#include "feature/order/presentation/order_list_cubit.h"
#include "feature/order/presentation/order_list_page.h"
#include "feature/order/presentation/order_status_actions.h"
#include "feature/order/presentation/shipping_image_upload_sheet.h"
#include "shared/lazy_card_list.h"
#include "backend.h"
#include "marketplace_server.h"
#include "store/upload_store.h"
#include "support/djpeg_reader.h"
#include "support/oversize_pictures.h"
#include "support/screen_pages.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTextDocumentFragment>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <nlohmann/json.hpp>

using namespace order;
using order_testing::OrderScreensFixture;
using testing_support::await;
using testing_support::waitUntil;

namespace {

// Permissions as a plain set of "order" actions.
class OrderRightsSet final : public PermissionChecker {
public:
    explicit OrderRightsSet(QStringList actions) : actions_(std::move(actions)) {}
    // Another resource, or an action left out, is refused: an empty optional does not equal
    // "order" and fails the middle test.
    bool hasPermission(std::optional<QString> action, std::optional<QString> resource) const override {
        return resource == QStringLiteral("order") && action && actions_.contains(*action);
    }
    // The set is fixed once built, so there is no change to announce and an empty connection will
    // do.
    QMetaObject::Connection listenToPermissions(QObject *, std::function<void()>) override { return {}; }

private:
    QStringList actions_;
};

using S = SaleOrderStatus;

// The lists are compared in order, so the sequence of menu entries is part of the rule. Approving
// a draft takes "process", completing takes "manage" and cancelling takes "cancel"; "manage" alone
// gives a draft no move at all.
TEST(OrderStatusMoves, MenuTargetsByStatusAndPermissions) {
    struct Case {
        const char *name;
        S status;
        QStringList rights;
        QList<S> expected;
    } cases[] = {
        {"process only on approved", S::approved, {"process"}, {S::posted, S::partiallyShipped}},
        {"process and cancel on approved", S::approved, {"process", "cancel"}, {S::posted, S::partiallyShipped, S::cancelled}},
        {"manage only on approved", S::approved, {"manage"}, {S::posted, S::partiallyShipped, S::completed}},
        {"manage only on draft", S::draft, {"manage"}, {}},
        {"cancel only on draft", S::draft, {"cancel"}, {S::cancelled}},
        {"everything on draft", S::draft, {"process", "manage", "cancel"}, {S::approved, S::cancelled}},
        {"everything on posted", S::posted, {"process", "manage", "cancel"}, {S::partiallyShipped, S::completed, S::cancelled}},
        {"everything on completed", S::completed, {"process", "manage", "cancel"}, {}},
        {"everything on cancelled", S::cancelled, {"process", "manage", "cancel"}, {}},
        {"nothing on approved", S::approved, {}, {}},
    };
    for (const auto &c : cases) {
        OrderRightsSet rights(c.rights);
        EXPECT_EQ(OrderStatusActions::allowedTargets(&rights, c.status), c.expected) << c.name;
    }
    EXPECT_TRUE(OrderStatusActions::allowedTargets(nullptr, S::draft).isEmpty()) << "no permission holder allows nothing";
}

// The bar offers less than the card menu. With "process" and "cancel" an approved order has three
// menu targets, but just two buttons here, since the move to partially shipped is left to the
// menu.
TEST(OrderDetailActionBar, ButtonsByStatusAndPermissions) {
    using A = DetailAction;
    struct Case {
        const char *name;
        S status;
        // The rows fill these in this order, so `false, true, true` means manage and cancel
        // without process.
        bool process, manage, cancel;
        QList<A> expected;
    } cases[] = {
        {"none of the rights", S::approved, false, false, false, {}},
        {"draft with manage and cancel", S::draft, false, true, true, {A::cancel}},
        {"draft with process", S::draft, true, false, false, {A::confirm}},
        {"approved with process and cancel", S::approved, true, false, true, {A::markPosted, A::cancel}},
        {"approved with everything", S::approved, true, true, true, {A::markPosted, A::markCompleted, A::cancel}},
        {"posted with manage", S::posted, false, true, false, {A::markPartiallyShipped, A::markCompleted}},
        {"partially shipped with process", S::partiallyShipped, true, false, false, {}},
        {"partially shipped with manage", S::partiallyShipped, false, true, false, {A::markCompleted}},
        {"completed with everything", S::completed, true, true, true, {}},
        {"cancelled with everything", S::cancelled, true, true, true, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(OrderDetailPage::actionBarButtons(c.status, c.process, c.manage, c.cancel), c.expected) << c.name;
}

// A subtotal of zero is still shown when it is set, while tax, shipping and discount disappear
// when they are zero as well as when they are missing.
TEST(OrderDetailTotals, RowsShownByValue) {
    using Rows = QList<QPair<QString, QString>>;
    struct Case {
        const char *name;
        std::optional<double> subtotal, tax, fee, discount;
        // The total is taken as given, not added up: the first case has no subtotal and still
        // shows $5.00. The last case does add up, as 1234.50 + 10 + 2.50 - 4 = 1243.
        double total;
        Rows expected;
    } cases[] = {
        {"no subtotal, zero extras", std::nullopt, 0.0, 0.0, 0.0, 5, {{"order.total", "$5.00"}}},
        {"zero subtotal shown", 0.0, std::nullopt, std::nullopt, std::nullopt, 0, {{"order.detail.subtotal", "$0.00"}, {"order.total", "$0.00"}}},
        {"every row", 1234.5, 10.0, 2.5, 4.0, 1243,
         {{"order.detail.subtotal", "$1,234.50"}, {"order.tax", "$10.00"}, {"order.shipping", "$2.50"},
          {"order.discount", "-$4.00"}, {"order.total", "$1,243.00"}}},
    };
    for (const auto &c : cases) {
        // A new entity for each case, so no amount carries over from the one before.
        SaleOrderEntity order;
        order.subtotal = c.subtotal;
        order.tax = c.tax;
        order.deliveryFee = c.fee;
        order.discount = c.discount;
        order.totalAmount = c.total;
        EXPECT_EQ(OrderDetailPage::totalsRows(order), c.expected) << c.name;
    }
}

TEST(OrderDetailTexts, SourcesAndPaymentMethods) {
    // Each underscore turns into a space, so two in a row leave two spaces, and words get a
    // capital first letter. "POS" stays as it is because the remaining letters are not lowered.
    const std::pair<const char *, const char *> sources[] = {
        {"mobile_app", "Mobile App"}, {"facebook_live_shop", "Facebook Live Shop"}, {"POS", "POS"},
        {"web__shop", "Web  Shop"},   {"", ""},
    };
    for (const auto &[in, out] : sources) EXPECT_EQ(formatOrderSource(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;

    // Cash on delivery is the one label installed as a text, so it must come from there, while the
    // other methods have to be worded without any text.
    Localization::instance().setTexts(QStringLiteral("en"), Json{{"order", {{"detail", {{"cod", "Cash on delivery"}}}}}});
    const std::pair<std::optional<QString>, const char *> methods[] = {
        {QStringLiteral("bakong_khqr"), "Bakong KHQR"}, {QStringLiteral("BAKONG_KHQR"), "Bakong KHQR"},
        {QStringLiteral("cod"), "Cash on delivery"},    {QStringLiteral("ABA"), "ABA Pay"},
        {QStringLiteral("wing"), "Wing"},               {QStringLiteral("bank_transfer"), "Bank Transfer"},
        {QString(), ""},                                {std::nullopt, ""},
    };
    for (const auto &[in, out] : methods) EXPECT_EQ(paymentMethodLabel(in), QString::fromUtf8(out)) << in.value_or("none").toStdString();
    // Clears the shared texts again, so later tests do not see this small table.
    Localization::instance().setTexts(QStringLiteral("en"), Json::object());
}

TEST(OrderListGrid, ColumnsAndCellHeightByWidth) {
    // Each tuple is width, columns, cell height. The columns stop at two on the narrow side (400)
    // and at four on the wide side (3000), and the cells get lower, 188 instead of 200, once there
    // are four columns.
    const std::tuple<int, int, int> cases[] = {{700, 2, 200}, {1280, 4, 188}, {3000, 4, 188}, {400, 2, 200}, {960, 3, 200}};
    for (const auto &[width, columns, height] : cases)
        EXPECT_EQ(OrderTabPage::gridShape(width), std::make_pair(columns, height)) << width;
}

struct OrderScreens : OrderScreensFixture {
    // Counts list reads alone: the path must end in "sale-orders", which leaves out details,
    // status changes and mark-printed calls.
    QList<standin::RecordedRequest> listRequests() const {
        QList<standin::RecordedRequest> out;
        for (const auto &r : standin.requests())
            if (r.method == QLatin1String("GET") && r.path.endsWith(QStringLiteral("sale-orders"))) out << r;
        return out;
    }
    // This sends a list request of its own, so a test that counts requests should clear them after
    // calling it. If no order has the status, the test fails but goes on with an empty entity,
    // because ASSERT cannot be used in a function that returns a value.
    SaleOrderEntity firstWith(const QString &status) {
        const auto rows = await(repo->getOrders(1, {.status = status})).items;
        EXPECT_FALSE(rows.isEmpty()) << status.toStdString();
        // Copies just the entity part out of the data model, which is what the cards and pages
        // take.
        return rows.isEmpty() ? SaleOrderEntity{} : static_cast<const SaleOrderEntity &>(rows.first());
    }
    OrderListPage *openList() {
        auto *page = pushPage<OrderListPage>([](QWidget *parent) { return new OrderListPage(parent); });
        // Waits for the first tab alone; the others stay unloaded until they are selected.
        EXPECT_TRUE(waitUntil([&] { return page->tabCubit(0)->state().status == OrderListStatus::success; }));
        return page;
    }
};

TEST_F(OrderScreens, TabsLoadOnFirstViewAndKeepTheirOwnSearch) {
    auto *page = openList();
    auto requests = listRequests();
    ASSERT_EQ(requests.size(), 1) << "only the first tab loads on opening";
    // The first tab shows all orders, so it must send no status filter.
    EXPECT_FALSE(requests[0].query.hasQueryItem(QStringLiteral("status")));

    page->tabBar()->setCurrentIndex(2);
    ASSERT_TRUE(waitUntil([&] { return page->tabCubit(2)->state().status == OrderListStatus::success; }));
    requests = listRequests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[1].query.queryItemValue(QStringLiteral("status")), QStringLiteral("approved"));

    // A search typed on the third tab stays there.
    QTest::keyClicks(page->searchField()->lineEdit(), order_testing::seededNumber(5));
    // Fires the debounce at once instead of waiting it out. `timeout` is a private signal of
    // QTimer and cannot be emitted directly, so it is invoked by name.
    QMetaObject::invokeMethod(page->searchField()->debounceTimerForTesting(), "timeout");
    ASSERT_TRUE(waitUntil([&] { return page->tabCubit(2)->state().searchQuery.has_value(); }));
    // The searched page must have arrived before the count below means anything.
    ASSERT_TRUE(waitUntil([&] { return listRequests().size() == 3 && page->tabCubit(2)->state().status == OrderListStatus::success; }));
    // One search field serves all the tabs, so its text has to change with the tab that is
    // selected.
    page->tabBar()->setCurrentIndex(0);
    EXPECT_EQ(page->searchField()->text(), QString()) << "the first tab has no search";
    EXPECT_FALSE(page->tabCubit(0)->state().searchQuery.has_value());
    page->tabBar()->setCurrentIndex(2);
    EXPECT_EQ(page->searchField()->text(), order_testing::seededNumber(5));
    page->tabBar()->setCurrentIndex(0);
    page->tabBar()->setCurrentIndex(2);
    // Gives a wrongly started request the chance to leave before the count is taken.
    QCoreApplication::processEvents();
    EXPECT_EQ(listRequests().size(), 3) << "selecting a loaded tab again asks nothing";
}

TEST_F(OrderScreens, ProvinceReloadsLoadedTabsOnlyAndLaterTabsUseIt) {
    auto *page = openList();
    // Drops the request that opened the page, so the counts below start with the province.
    standin.clearRequests();
    page->applyProvince(QStringLiteral("Kandal"));
    // A single request is expected because just the first tab has been loaded. The other tabs take
    // up the province later, when they load.
    ASSERT_TRUE(waitUntil([&] { return listRequests().size() == 1 && page->tabCubit(0)->state().status == OrderListStatus::success; }));
    EXPECT_EQ(listRequests()[0].query.queryItemValue(QStringLiteral("shipping_province")), QStringLiteral("Kandal"));
    EXPECT_TRUE(page->provinceChip()->isVisibleTo(page));
    page->applyProvince(QStringLiteral("Kandal"));
    QCoreApplication::processEvents();
    EXPECT_EQ(listRequests().size(), 1) << "the same province again asks nothing";

    // The fourth tab has not been viewed yet, so its very first request must already carry both
    // its own status and the chosen province.
    page->tabBar()->setCurrentIndex(3);
    ASSERT_TRUE(waitUntil([&] { return listRequests().size() == 2; }));
    EXPECT_EQ(listRequests()[1].query.queryItemValue(QStringLiteral("shipping_province")), QStringLiteral("Kandal"));
    EXPECT_EQ(listRequests()[1].query.queryItemValue(QStringLiteral("status")), QStringLiteral("posted"));
}

TEST_F(OrderScreens, GridFollowsTheWindowAndSwitchesBack) {
    auto *page = openList();
    page->setGrid(true);
    host->resize(1280, 900);
    QCoreApplication::processEvents();
    EXPECT_EQ(page->tabPage(0)->columnCount(), 4);
    screenshot(QStringLiteral("order_list_grid_1440x900.png"));
    // 700 pixels give two columns by the grid rule tested above, and the cards must stay compact
    // after the columns change.
    host->resize(700, 900);
    QCoreApplication::processEvents();
    EXPECT_EQ(page->tabPage(0)->columnCount(), 2);
    for (auto *card : page->tabPage(0)->cards()) EXPECT_TRUE(card->isCompact());
    page->setGrid(false);
    EXPECT_EQ(page->tabPage(0)->columnCount(), 1);
}

TEST_F(OrderScreens, ALanguageSwitchOnTheOpenListRelabelsItsTitleTabsFiltersAndCardsWithoutAskingAgain) {
    const auto provinces = await(repo->getShippingProvinces());
    ASSERT_FALSE(provinces.isEmpty());
    const QString province = provinces.first().province;  // one with orders to show
    auto *page = openList();
    standin.clearRequests();
    // The filter is applied so that the province chip is on screen and its text takes part in the
    // comparison.
    page->applyProvince(province);
    ASSERT_TRUE(waitUntil([&] { return listRequests().size() == 1 && page->tabCubit(0)->state().status == OrderListStatus::success; }));
    ASSERT_FALSE(page->tabPage(0)->cards().isEmpty());
    auto *bar = page->findChild<CustomAppBar *>();
    ASSERT_NE(bar, nullptr);
    auto *chip = page->provinceChip()->findChild<QLabel *>();
    // Every text the page shows, each with the key it is worded from.
    const auto shown = [&] {
        // Each pair holds the text on screen and the wording expected for it. The second half is
        // looked up again on each call, so it follows whichever language is set at that moment.
        QList<std::pair<QString, QString>> texts{
            {bar->titleLabel()->text(), i18n(QStringLiteral("order.list.title"))},
            {page->searchField()->lineEdit()->placeholderText(), i18n(QStringLiteral("order.list.search_hint"))},
            {page->provinceButton()->toolTip(), i18n(QStringLiteral("order.filter.by_province"))},
            {page->viewToggle()->toolTip(), i18n(QStringLiteral("order.view.grid"))},
            {page->printButton()->toolTip(), i18n(QStringLiteral("order.print.print_unprinted"))},
            {chip->text(), QStringLiteral("\u25CF ") + i18n(QStringLiteral("order.filter.province_chip"),
                                                            {{QStringLiteral("province"), province}})},
        };
        // The order must match the tabs, and there must be one key for each of the `kTabCount`
        // tabs, because the loop below indexes this array.
        const char *tabKeys[] = {"all", "draft", "approved", "posted", "partially_shipped", "completed", "cancelled"};
        for (int i = 0; i < OrderListPage::kTabCount; ++i)
            texts.append({page->tabBar()->tabText(i), i18n(QStringLiteral("order.status.") + QLatin1String(tabKeys[i]))});
        for (OrderCard *card : page->tabPage(0)->cards()) {
            auto *status = card->findChild<QLabel *>(QStringLiteral("order_status_chip"));
            const QString label = i18n(OrderStatusChip::labelKey(card->order().status));
            // The chip may show more than the label, so a text that contains the label counts as
            // the label. Otherwise the whole text is kept, or an empty one when there is no chip,
            // and the comparison fails showing it.
            texts.append({status && status->text().contains(label) ? label : status ? status->text() : QString(), label});
        }
        return texts;
    };
    QStringList english;
    for (const auto &[text, wording] : shown()) english << text;

    // Set up before the switch, so English comes back even when an ASSERT leaves the test early.
    const auto back = qScopeGuard([] { Localization::instance().setLanguage(QStringLiteral("en")); });
    // The Khmer texts are in place before the language changes, so the relabelling that follows
    // finds them.
    Localization::instance().setTexts(QStringLiteral("km"), testing_support::readShippedTexts(QStringLiteral("km")));
    standin.clearRequests();
    Localization::instance().setLanguage(QStringLiteral("km"));
    // The cards in view are built again in the new language as the list lays them out.
    ASSERT_TRUE(waitUntil([&] { return shown().size() == english.size(); }));
    const auto khmer = shown();
    for (int i = 0; i < khmer.size(); ++i) {
        EXPECT_EQ(khmer[i].first.toStdString(), khmer[i].second.toStdString()) << i;
        // The check above would also pass if both languages had the same wording. Comparing with
        // the English text catches an entry that was not translated.
        EXPECT_NE(khmer[i].first.toStdString(), english[i].toStdString()) << i;
    }
    EXPECT_TRUE(listRequests().isEmpty()) << "the new language asks the server for nothing";
}

TEST_F(OrderScreens, ListScreenshots) {
    for (auto size : {QSize(1440, 900), QSize(800, 1000)}) {
        host->resize(size);
        auto *page = openList();
        // Both views are set explicitly in each round, so the pictures do not depend on the view
        // in which a new page opens.
        page->setGrid(false);
        screenshot(QStringLiteral("order_list_%1x%2.png").arg(size.width()).arg(size.height()));
        page->setGrid(true);
        screenshot(QStringLiteral("order_list_grid_%1x%2.png").arg(size.width()).arg(size.height()));
        navigator->pop();
    }
}

TEST_F(OrderScreens, CardMenuFollowsTheRealPermissionsOfAProcessOnlyManager) {
    switchUser(testing_support::demo::shop(), testing_support::demo::storeBattambangId());
    auto *page = openList();
    bool sawApproved = false;
    for (auto *card : page->tabPage(0)->cards()) {
        // What a user with "process" alone may do: an approved order can be posted or partly
        // shipped, a posted one partly shipped, a draft approved, and anything else has no move.
        const auto expected = card->order().status == S::approved ? QList<S>{S::posted, S::partiallyShipped}
                              : card->order().status == S::posted ? QList<S>{S::partiallyShipped}
                              : card->order().status == S::draft  ? QList<S>{S::approved}
                                                                  : QList<S>{};
        sawApproved |= card->order().status == S::approved;
        EXPECT_EQ(card->menuTargets(), expected) << card->order().orderNumber.toStdString();
        // A card without any target must not show a menu button that would open an empty menu.
        EXPECT_EQ(card->statusMenuButton() != nullptr, !expected.isEmpty());
    }
    (void)sawApproved;
}

TEST_F(OrderScreens, ShippingSheetDismissedMovesNothingSkippedMovesWithoutImages) {
    const auto posted = firstWith(QStringLiteral("posted"));
    auto *card = pushPage<OrderCard>([posted](QWidget *parent) { return new OrderCard(posted, {}, parent); });
    // Counts the status calls for this one order, so uploads and list reads do not disturb the
    // numbers.
    auto statusCalls = [&] { return requestsTo(posted.id + QStringLiteral("/status")).size(); };

    card->chooseTarget(S::partiallyShipped);
    auto *sheet = openSheetContent<ShippingImageUploadSheet>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_FALSE(sheet->confirmButton()->isEnabled()) << "confirm waits for a picked image";
    ModalSheet::of(sheet)->closeWith();  // dismissed: invalid result
    // There is no event to wait for when nothing should happen, so a few turns of the event loop
    // give a mistaken request time to leave.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(statusCalls(), 0);

    card->chooseTarget(S::partiallyShipped);
    sheet = openSheetContent<ShippingImageUploadSheet>();
    ASSERT_NE(sheet, nullptr);
    // Skipping differs from dismissing: the move still goes out, just without the picture key.
    QTest::mouseClick(sheet->skipButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return statusCalls() == 1; }));
    const auto body = json::tryParse(requestsTo(posted.id + QStringLiteral("/status")).first().body);
    ASSERT_TRUE(body);
    EXPECT_EQ(body->value("status", ""), "partially_shipped");
    EXPECT_FALSE(body->contains("shipping_images"));
}

TEST_F(OrderScreens, ShippingSheetUploadsThePickedPhotograph) {
    picker->answers = {writeImage()};
    const auto result = askForShippingImages();
    auto *sheet = openSheetContent<ShippingImageUploadSheet>();
    ASSERT_NE(sheet, nullptr);
    // Started without awaiting it, because `pick` cannot finish until the chooser it opens has
    // been answered further down.
    detached(sheet->pick(), "[test]");
    auto *chooser = openSheetContent<SourcePickerSheet>();
    ASSERT_NE(chooser, nullptr);
    QTest::mouseClick(chooser->tileWidgets().first(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !sheet->pickedPath().isEmpty(); }));
    ASSERT_TRUE(sheet->confirmButton()->isEnabled());
    QTest::mouseClick(sheet->confirmButton(), Qt::LeftButton);
    // The outer optional filling up says the sheet has closed. The check after it says that it
    // closed with an answer and was not dismissed.
    ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
    ASSERT_TRUE(result->value().has_value());
    EXPECT_EQ(result->value()->size(), 1);
}

// A seller picks a file past the limit, is told why in words, then a huge photo: what the stand-in
// stores is the picker's reduced JPEG, not the original.
TEST_F(OrderScreens, ShippingSheetRefusesAFileTooLargeAndUploadsAHugePhotoReduced) {
    // The refusal names the file, so this file name must match the one used to build the expected
    // message below.
    const QString big = dir.filePath(QStringLiteral("parcel.png"));
    const QString huge = dir.filePath(QStringLiteral("parcel_huge.jpg"));
    ASSERT_TRUE(testing_support::writeTooLargePicture(big));
    ASSERT_TRUE(testing_support::writeHugePicture(huge));
    testing_support::ShownMessageLog shown;
    // The two picks take these in order: the oversize file first, then the huge photo.
    picker->answers = {big, huge};
    const auto result = askForShippingImages();
    auto *sheet = openSheetContent<ShippingImageUploadSheet>();
    ASSERT_NE(sheet, nullptr);
    // The add button serves as long as nothing is picked, and after that the change button. An
    // ASSERT in here leaves just the lambda, so the test itself would go on.
    const auto pickFromGallery = [&] {
        QTest::mouseClick(sheet->pickedPath().isEmpty() ? sheet->addButton() : sheet->changeButton(), Qt::LeftButton);
        auto *chooser = openSheetContent<SourcePickerSheet>();
        ASSERT_NE(chooser, nullptr);
        QTest::mouseClick(chooser->tileWidgets().first(), Qt::LeftButton);
    };

    pickFromGallery();
    const QString refused = testing_support::tooLargePictureText(QStringLiteral("parcel.png"));
    ASSERT_TRUE(waitUntil([&] { return shown.contains(refused); })) << shown.texts().join(" | ").toStdString();
    // The refused file must leave the sheet as it was, which is also why the next pick goes
    // through the add button again.
    EXPECT_TRUE(sheet->pickedPath().isEmpty());
    EXPECT_FALSE(sheet->confirmButton()->isEnabled());

    pickFromGallery();
    ASSERT_TRUE(waitUntil([&] { return !sheet->pickedPath().isEmpty(); }));
    // The sheet holds a different path from the one chosen, since the picker hands over its
    // reduced copy.
    EXPECT_NE(sheet->pickedPath(), huge);
    standin.clearRequests();
    QTest::mouseClick(sheet->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
    ASSERT_TRUE(result->value().has_value());
    ASSERT_EQ(result->value()->size(), 1);
    EXPECT_EQ(requestsTo(QStringLiteral("upload/single")).size(), 1);
    const QString url = result->value()->first();
    // The stored file is found by the last part of its address, the text after the final slash.
    const auto stored = standin::uploads::read(standin.server().backend(), url.section(QLatin1Char('/'), -1));
    ASSERT_TRUE(stored);
    const auto size = testing_support::decodedByDjpeg(*stored, dir.path());
    ASSERT_TRUE(size);
    EXPECT_TRUE(testing_support::isReducedHugePicture(*size)) << size->width();
    // Comparing the whole list shows that the huge photo was accepted without a message of its
    // own.
    EXPECT_EQ(shown.texts(), QStringList{refused});
}

// Two hundred invoices fetched and laid out before the print dialog opens: under the sanitizers on
// an oversubscribed machine that takes minutes, not the seconds of an ordinary request.
constexpr auto kBatchPrintTime = std::chrono::minutes(3);

TEST_F(OrderScreens, BatchPrintTakesTheOldest200AndMarksThemInOneCall) {
    auto *page = openList();
    standin.clearRequests();
    // Must be running before the batch starts, since the batch waits for an answer to its
    // question.
    answerQuestions(true);
    await(page->printAllUnprinted(), kBatchPrintTime);
    ASSERT_EQ(questionsAsked.size(), 1);
    EXPECT_TRUE(questionsAsked.first().contains(QStringLiteral("200"))) << questionsAsked.first().toStdString();
    int pages = 0;
    for (const auto &r : listRequests())
        if (r.query.queryItemValue(QStringLiteral("unprinted")) == QLatin1String("true")) ++pages;
    // Four list requests cover the 200 orders, which fits pages of 50.
    EXPECT_EQ(pages, 4);
    // All the invoices go into one print job, so the dialog is shown once for the whole batch.
    ASSERT_EQ(printDialog->printed.size(), 1);
    const auto marks = requestsTo(QStringLiteral("sale-orders/mark-printed"));
    ASSERT_EQ(marks.size(), 1);
    const auto body = json::tryParse(marks.first().body);
    ASSERT_TRUE(body);
    // 200 is also the most that the server accepts in one mark-printed call, as the repository
    // tests show.
    EXPECT_EQ(body->at("order_ids").size(), 200u);
    EXPECT_FALSE(page->isPrintingAll());
}

TEST_F(OrderScreens, CancelledBatchPrintMarksNothing) {
    // The question is still answered with yes, so the batch runs up to the print dialog and is
    // declined there.
    printDialog->answer = false;
    auto *page = openList();
    standin.clearRequests();
    answerQuestions(true);
    await(page->printAllUnprinted(), kBatchPrintTime);
    // The dialog records the job even when it is declined, which proves that the cancel came from
    // the dialog and not from an earlier step.
    EXPECT_EQ(printDialog->printed.size(), 1);
    EXPECT_TRUE(requestsTo(QStringLiteral("sale-orders/mark-printed")).isEmpty());
    EXPECT_TRUE(page->printButton()->isEnabled());
}

// The batch asks first, naming how many invoices it would print, and lays out nothing on a no;
// without a printer it says so before anything is fetched.
TEST_F(OrderScreens, BatchPrintAsksFirstAndSaysWhyItCannotPrintBeforeAnyWork) {
    auto *page = openList();
    standin.clearRequests();
    answerQuestions(false);
    await(page->printAllUnprinted(), kBatchPrintTime);
    ASSERT_EQ(questionsAsked.size(), 1);
    EXPECT_TRUE(questionsAsked.first().contains(QStringLiteral("200"))) << questionsAsked.first().toStdString();
    EXPECT_TRUE(printDialog->printed.isEmpty());
    EXPECT_TRUE(requestsTo(QStringLiteral("sale-orders/mark-printed")).isEmpty());
    EXPECT_TRUE(page->printButton()->isEnabled());
    EXPECT_FALSE(page->isPrintingAll());

    printDialog->noPrinter = true;
    // The timer that answers questions is still running, so an empty list afterwards means that no
    // question was shown.
    questionsAsked.clear();
    standin.clearRequests();
    await(page->printAllUnprinted(), kBatchPrintTime);
    EXPECT_TRUE(questionsAsked.isEmpty());
    // Not even a list request may leave, so the printer has to be checked before the orders are
    // fetched.
    EXPECT_TRUE(standin.requests().isEmpty());
    EXPECT_TRUE(testing_support::appMessageTexts(host).contains(i18n(QStringLiteral("platform_failure.no_printer"))))
        << testing_support::appMessageTexts(host).join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(page->printButton()->isEnabled());
    // The card does not time out with the passing ones: it stays until its close mark is pressed.
    AppMessageCard *card = nullptr;
    // The label holds rich text, so it is turned into plain text before it is compared with the
    // message.
    for (auto *shown : AppMessageOverlay::of(host)->cards())
        if (QTextDocumentFragment::fromHtml(shown->findChild<QLabel *>(QStringLiteral("AppMessageText"))->text()).toPlainText() ==
            i18n(QStringLiteral("platform_failure.no_printer")))
            card = shown;
    ASSERT_TRUE(card);
    const auto *timer = card->findChild<QTimer *>();
    ASSERT_TRUE(timer);
    // 3600 * 1000 ms is one hour, which counts here as staying until it is closed.
    EXPECT_GE(timer->interval(), 3600 * 1000);
    // Becomes null when the card is deleted, so the wait below copes both with a card that is
    // fading out and with one already gone.
    QPointer<AppMessageCard> closing = card;
    QTest::mouseClick(card->findChild<QAbstractButton *>(QStringLiteral("AppMessageClose")), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return !closing || closing->isDismissing(); }));
}

// While the 200 invoices are laid out the window keeps answering: a timer on its thread ticks, the
// loader counts the invoices in the language just chosen, and its Cancel stops the batch before
// any page reaches the printer or any order is marked.
TEST_F(OrderScreens, BatchBeingLaidOutCountsInTheChosenLanguageAndItsCancelPrintsAndMarksNothing) {
    // The loader has a window of its own, apart from the order window. It is created before the
    // batch starts, so the progress and the Cancel button have somewhere to appear.
    std::unique_ptr<OverlayHost> loaderWindow(CustomLoader::init(nullptr));
    loaderWindow->resize(800, 600);
    loaderWindow->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(loaderWindow.get()));
    auto *loader = CustomLoader::overlay();
    auto *page = openList();
    standin.clearRequests();
    // True just in the middle of the layout: the total is known and not all invoices are done. A
    // loader that is idle, or has finished all 200, does not count.
    const auto preparing = [] {
        const auto state = CustomLoader::cubit()->state();
        return state.state == LoaderState::loading && state.total == 200 && state.done < state.total;
    };
    int ticks = 0;
    QTimer tick;
    tick.setInterval(10);
    // Ticks count only during the layout. Five of them show that the window's thread gets back to
    // its event loop between invoices and is not blocked for the whole batch.
    QObject::connect(&tick, &QTimer::timeout, [&] { ticks += preparing() ? 1 : 0; });
    tick.start();
    answerQuestions(true);
    // Left running in the background, because the test has to watch and then cancel the batch
    // before it ends.
    detached(page->printAllUnprinted(), "[test]");
    ASSERT_TRUE(waitUntil([&] { return preparing() && ticks >= 5; }, kBatchPrintTime));
    EXPECT_TRUE(loader->progressBar()->isVisible());
    EXPECT_EQ(loader->progressBar()->maximum(), 200);
    EXPECT_TRUE(loader->messageLabel()->text().startsWith(QStringLiteral("Preparing "))) << loader->messageLabel()->text().toStdString();
    EXPECT_EQ(loader->cancelButton()->text(), QStringLiteral("Cancel"));

    const auto english = qScopeGuard([] { Localization::instance().setLanguage(QStringLiteral("en")); });
    Localization::instance().setTexts(QStringLiteral("km"), testing_support::readShippedTexts(QStringLiteral("km")));
    Localization::instance().setLanguage(QStringLiteral("km"));
    const QString ofAll = QString::fromUtf8("ក្នុងចំណោម 200");
    // The batch must still be preparing when the Khmer message appears, which shows that the
    // running count is reworded and not just the next batch.
    ASSERT_TRUE(waitUntil([&] { return preparing() && loader->messageLabel()->text().contains(ofAll); }, kBatchPrintTime))
        << loader->messageLabel()->text().toStdString();
    EXPECT_EQ(loader->cancelButton()->text(), i18n(QStringLiteral("common.cancel")));
    EXPECT_NE(loader->cancelButton()->text(), QStringLiteral("Cancel"));

    ASSERT_TRUE(loader->cancelButton()->isVisible());
    QTest::mouseClick(loader->cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !page->isPrintingAll(); }, kBatchPrintTime));
    EXPECT_TRUE(printDialog->printed.isEmpty());
    EXPECT_TRUE(requestsTo(QStringLiteral("sale-orders/mark-printed")).isEmpty());
    // The loader has to be back in its default state, with no count left over from the cancelled
    // batch.
    EXPECT_EQ(CustomLoader::cubit()->state(), CustomLoaderState{});
    EXPECT_FALSE(loader->isVisible());
    EXPECT_TRUE(page->printButton()->isEnabled());
}

TEST_F(OrderScreens, BatchCancelledWhileItsOrdersAreFetchedAsksNothingMore) {
    std::unique_ptr<OverlayHost> loaderWindow(CustomLoader::init(nullptr));
    loaderWindow->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(loaderWindow.get()));
    auto *page = openList();
    // Holding back the answer keeps the batch in its fetching stage for as long as the test needs.
    standin.holdAnswers(QStringLiteral("sale-orders"));
    answerQuestions(true);
    detached(page->printAllUnprinted(), "[test]");
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    auto *cancel = CustomLoader::overlay()->cancelButton();
    ASSERT_TRUE(cancel->isVisible());
    QTest::mouseClick(cancel, Qt::LeftButton);
    // The button must go at once, while the answer is still held, so that the user sees the cancel
    // was taken.
    EXPECT_FALSE(cancel->isVisible());
    // Cleared before the answer is let go, so a request for the next page, the sign of a batch
    // that carried on, would be the only thing recorded.
    standin.clearRequests();
    EXPECT_EQ(standin.releaseHeldAnswers(), 1);
    ASSERT_TRUE(waitUntil([&] { return !page->isPrintingAll(); }));
    EXPECT_TRUE(standin.requests().isEmpty());
    EXPECT_TRUE(printDialog->printed.isEmpty());
    EXPECT_EQ(CustomLoader::cubit()->state().state, LoaderState::idle);
}

TEST_F(OrderScreens, NotificationOpensTheDetailPage) {
    auto pages = std::make_shared<NotificationPages>();
    registerOrderNotificationPages(*pages);
    // The using declaration makes the tap handler callable from the test, which stands in for a
    // tap arriving from the system.
    struct Taps : NotificationService {
        using NotificationService::NotificationService;
        using NotificationService::handleNotificationTap;
    } service(nullptr, nullptr, pages);
    const QString id = order_testing::seededId(4);
    // Two screen names lead to the same page, and both must keep working.
    for (const char *screen : {"order_detail", "store_order_detail"}) {
        service.handleNotificationTap(Json{{"screen", screen}, {"order_id", id.toStdString()}});
        auto *page = qobject_cast<OrderDetailPage *>(navigator->currentPage());
        ASSERT_NE(page, nullptr) << screen;
        EXPECT_EQ(page->orderId(), id);
        // The state is a variant and reading `OrderDetailLoaded` from any other state would throw,
        // so the test waits for it first.
        ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<OrderDetailLoaded>(page->cubit()->state()); }));
        EXPECT_EQ(std::get<OrderDetailLoaded>(page->cubit()->state()).order.id, id);
        navigator->pop();
    }
}

struct OrderDetailScreens : OrderScreens {
    OrderDetailPage *openDetail(const QString &id) {
        auto *page = pushPage<OrderDetailPage>([id](QWidget *parent) { return new OrderDetailPage(id, parent); });
        EXPECT_TRUE(waitUntil([&] { return std::holds_alternative<OrderDetailLoaded>(page->cubit()->state()); }));
        // One more turn of the event loop lets the page build and lay out its loaded content
        // before a test looks at it.
        QCoreApplication::processEvents();
        return page;
    }
};

// The limit includes 900 itself: at 900 pixels the page is wide, at 899 it is not.
TEST_F(OrderDetailScreens, TwoColumnsFrom900AndScreenshots) {
    host->resize(900, 900);
    auto *page = openDetail(order_testing::seededId(3));
    EXPECT_TRUE(page->isWide());
    host->resize(899, 900);
    QCoreApplication::processEvents();
    EXPECT_FALSE(page->isWide());
    for (auto size : {QSize(1440, 900), QSize(800, 1000)}) {
        host->resize(size);
        QCoreApplication::processEvents();
        screenshot(QStringLiteral("order_detail_%1x%2.png").arg(size.width()).arg(size.height()));
    }
}

TEST_F(OrderDetailScreens, OwnerSeesTheBarAndMenuOfAnApprovedOrder) {
    const auto approved = firstWith(QStringLiteral("approved"));
    auto *page = openDetail(approved.id);
    // The same three buttons as in the "approved with everything" case of the action bar table,
    // this time from the owner's real permissions.
    ASSERT_EQ(page->actionButtons().size(), 3) << "mark posted, mark completed, cancel";
    EXPECT_TRUE(page->actionBarIsRow());
    const auto entries = page->menuEntries();
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[2].first, DetailMenuAction::markPrinted);
    // Marking as printed is offered as possible only while the order carries no print time. The
    // expected value comes from the order itself, so the check holds for a printed seed order too.
    EXPECT_EQ(entries[2].second, !approved.printedAt.has_value());
}

TEST_F(OrderDetailScreens, CancelNeedsAReasonAndSendsItTrimmed) {
    const auto draft = firstWith(QStringLiteral("draft"));
    auto *page = openDetail(draft.id);
    page->pressAction(DetailAction::cancel);
    auto *dialog = openSheetNamed(QStringLiteral("OrderCancelReasonDialog"));
    ASSERT_NE(dialog, nullptr);
    auto *field = dialog->content()->findChild<QPlainTextEdit *>(QStringLiteral("order_cancel_reason"));
    auto *confirm = dialog->content()->findChild<QPushButton *>(QStringLiteral("order_cancel_reason_confirm"));
    // Blanks are not a reason, so confirming must neither close the dialog nor send anything.
    field->setPlainText(QStringLiteral("   "));
    QTest::mouseClick(confirm, Qt::LeftButton);
    EXPECT_FALSE(dialog->isClosing()) << "blanks keep the dialog open";
    field->setPlainText(QStringLiteral("  out of stock  "));
    QTest::mouseClick(confirm, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !requestsTo(draft.id + QStringLiteral("/cancel")).isEmpty(); }));
    const auto body = json::tryParse(requestsTo(draft.id + QStringLiteral("/cancel")).first().body);
    ASSERT_TRUE(body);
    EXPECT_EQ(body->value("reason", ""), "out of stock");
}

} // namespace

namespace {

// The action bar and the actions menu follow the real permission catalogue of each demo user.
TEST_F(OrderDetailScreens, BarAndMenuFollowEachUsersOrderRights) {
    using A = DetailAction;
    struct Case {
        const char *name;
        testing_support::demo::Account account;
        QList<A> approved;  // buttons for an approved order
        bool markPrintedEntry;
    } cases[] = {
        {"process only", testing_support::demo::shop(), {A::markPosted}, true},
        {"manage only", testing_support::demo::orderManage(), {A::markPosted, A::markCompleted}, false},
        {"cancel only", testing_support::demo::orderCancel(), {A::cancel}, false},
        {"none", testing_support::demo::orderView(), {}, false},
    };
    for (const auto &c : cases) {
        // The permissions are loaded when the window starts, so each account needs its own window.
        // The store stays the same, which keeps the orders comparable.
        switchUser(c.account, testing_support::demo::storeBattambangId());
        const auto approved = firstWith(QStringLiteral("approved"));
        ASSERT_FALSE(approved.id.isEmpty()) << "BB01 needs an approved order";
        auto *page = openDetail(approved.id);
        QList<A> shown;
        // The action's number is the last part of the button's object name, after the final
        // underscore: a name ending in "_2" stands for the action with value 2.
        for (auto *button : page->actionButtons()) shown << static_cast<A>(button->objectName().section('_', -1).toInt());
        EXPECT_EQ(shown, c.approved) << c.name;
        const auto entries = page->menuEntries();
        // The menu has two entries for everybody here, and the third, mark printed, appears just
        // for the account that may process orders.
        EXPECT_EQ(entries.size(), c.markPrintedEntry ? 3 : 2) << c.name;
        // Without any button the bar must be missing altogether, not left behind as an empty
        // strip.
        EXPECT_EQ(page->findChild<QWidget *>(QStringLiteral("order_action_bar")) != nullptr, !c.approved.isEmpty()) << c.name;
    }
}

} // namespace

namespace {

TEST_F(OrderDetailScreens, ShippingPhotosOpenTheViewerAtTheTappedOne) {
    SaleOrderEntity order;
    order.shippingImages = {QStringLiteral("orders/a.jpg"), QStringLiteral("orders/b.jpg"), QStringLiteral("orders/c.jpg")};
    auto *card = pushPage<OrderDetailShippingImagesCard>(
        [order](QWidget *parent) { return new OrderDetailShippingImagesCard(order, parent); });
    const auto thumbs = card->findChildren<QPushButton *>(QStringLiteral("shipping_thumb"));
    ASSERT_EQ(thumbs.size(), 3);
    // The second thumbnail has index 1, so the viewer must open there and not at the first
    // picture.
    QTest::mouseClick(thumbs[1], Qt::LeftButton);
    auto *viewer = host->findChild<ShippingImageViewer *>();
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->currentIndex(), 1);
    QTest::keyClick(viewer, Qt::Key_Left);
    EXPECT_EQ(viewer->currentIndex(), 0);
    QTest::keyClick(viewer, Qt::Key_Right);
    // From index 0 two steps to the right reach index 2, the last of the three pictures.
    QTest::keyClick(viewer, Qt::Key_Right);
    EXPECT_EQ(viewer->currentIndex(), 2);
    // The zoom is held between 1 and 4, so 9 ends at 4.0 and 0.2 ends at 1.0.
    viewer->setZoom(9);
    EXPECT_EQ(viewer->zoom(), 4.0);
    viewer->setZoom(0.2);
    EXPECT_EQ(viewer->zoom(), 1.0);

    SaleOrderEntity none;
    // Built without a parent, so the check is on the card's own hidden state and not on that of a
    // window around it.
    OrderDetailShippingImagesCard hidden(none);
    EXPECT_TRUE(hidden.isHidden()) << "no photographs, no card";
}

TEST_F(OrderScreens, TappingACardOpensTheDetailAndClosingItReloadsTheTab) {
    auto *page = openList();
    auto cards = page->tabPage(0)->cards();
    ASSERT_FALSE(cards.isEmpty());
    const QString id = cards.first()->order().id;
    standin.clearRequests();
    // Clicks halfway across and 8 pixels above the lower edge: on a card of 300 by 160 that is the
    // point (150, 152).
    QTest::mouseClick(cards.first(), Qt::LeftButton, {}, QPoint(cards.first()->width() / 2, cards.first()->height() - 8));
    auto *detail = qobject_cast<OrderDetailPage *>(navigator->currentPage());
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->orderId(), id);
    // Leaving the detail page is what triggers the reload, since the order may have been changed
    // there.
    navigator->pop();
    ASSERT_TRUE(waitUntil([&] { return !listRequests().isEmpty(); })) << "the tab reloads once the detail has gone";
}

} // namespace

namespace {

TEST_F(OrderScreens, CompletionDismissedMovesNothingAndAFailedMoveReportsFalse) {
    const auto approved = firstWith(QStringLiteral("approved"));
    auto *context = pushPage<QWidget>([](QWidget *parent) { return new QWidget(parent); });
    // Starts the move, answers its dialog and waits for the result. The first run is dismissed,
    // the second confirmed, and the order stays as it was because the second request is made to
    // fail.
    auto run = [&](bool confirm) {
        auto answer = std::make_shared<std::optional<bool>>();
        detached([](QWidget *ctx, SaleOrderEntity order, std::shared_ptr<std::optional<bool>> out) -> QCoro::Task<> {
            auto moving = OrderStatusActions::changeStatus(ctx, std::move(order), S::completed);
            *out = co_await std::move(moving);
        }(context, approved, answer),
                 "[test]");
        auto *dialog = openSheetNamed(QStringLiteral("OrderCompleteConfirmDialog"));
        EXPECT_NE(dialog, nullptr);
        // Spelled out as an optional because the return type is deduced and must match the one at
        // the end. An empty result differs from false and so fails the comparison.
        if (!dialog) return std::optional<bool>();
        if (confirm) dialog->closeWith(true);
        else dialog->closeWith();  // tapped outside
        EXPECT_TRUE(waitUntil([&] { return answer->has_value(); }));
        return *answer;
    };
    EXPECT_EQ(run(false), std::optional<bool>(false));
    // Dismissing must stop before the repository is reached, not send a request and ignore its
    // answer.
    EXPECT_EQ(flaky->calls(QStringLiteral("updateOrderStatus")), 0);

    flaky->breakOperation(QStringLiteral("updateOrderStatus"));
    EXPECT_EQ(run(true), std::optional<bool>(false)) << "a failed request gives false";
    // One call in total, so a failed request is not repeated on its own.
    EXPECT_EQ(flaky->calls(QStringLiteral("updateOrderStatus")), 1);
}

// A finger dragging the list down from its top by `distance` and letting go.
void pullTabDown(OrderTabPage *tab, int distance) {
    QWidget *viewport = tab->scrollArea()->viewport();
    const QPoint from(viewport->width() / 2, 10);
    auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, QPointF(at), QPointF(viewport->mapToGlobal(at)), Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &event);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    // The drag goes in four equal moves, so a distance of 100 passes 25, 50, 75 and 100. A single
    // jump would not look like a finger being dragged.
    for (int step = 1; step <= 4; ++step) send(QEvent::MouseMove, from + QPoint(0, distance * step / 4), Qt::LeftButton);
    // The release names the left button as its cause but reports no button as still held, as a
    // real release does.
    send(QEvent::MouseButtonRelease, from + QPoint(0, distance), Qt::NoButton);
}

TEST_F(OrderScreens, PullingATabDownReloadsItsFirstPageOnlyAndItsEndAppendsTheNext) {
    auto *page = openList();
    // A second tab is loaded first, otherwise the later check that only the pulled tab reloads
    // would prove little.
    page->tabBar()->setCurrentIndex(2);
    ASSERT_TRUE(waitUntil([&] { return page->tabCubit(2)->state().status == OrderListStatus::success; }));
    page->tabBar()->setCurrentIndex(0);
    OrderTabPage *tab = page->tabPage(0);
    ASSERT_TRUE(tab->refresher()->hasMore());
    const auto firstPage = page->tabCubit(0)->state().orders;
    ASSERT_EQ(firstPage.size(), 20);
    standin.clearRequests();

    pullTabDown(tab, 100);
    ASSERT_TRUE(waitUntil([&] { return tab->controller()->headerPhase() == HPhase::completed; }));
    auto requests = listRequests();
    ASSERT_EQ(requests.size(), 1) << "only the pulled tab reloads";
    EXPECT_EQ(requests[0].query.queryItemValue(QStringLiteral("page")), QStringLiteral("1"));
    EXPECT_FALSE(requests[0].query.hasQueryItem(QStringLiteral("status")));
    EXPECT_EQ(tab->controller()->footerPhase(), FPhase::idle) << "more pages follow";
    EXPECT_EQ(tab->scrollArea()->rowCount(), 20);

    // The header has to settle after the refresh before the list is scrolled, so that the two ways
    // of loading do not overlap.
    ASSERT_TRUE(waitUntil([&] { return tab->refresher()->headerPhase() == HPhase::idle; }));
    standin.clearRequests();
    QScrollBar *bar = tab->scrollArea()->verticalScrollBar();
    // If the list could not scroll, moving the bar would do nothing and the wait below would just
    // run out.
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum());
    ASSERT_TRUE(waitUntil([&] {
        // Both conditions are needed: 20 orders from the first page and 20 from the second make
        // 40, and the status tells that the load has finished.
        const auto &s = page->tabCubit(0)->state();
        return s.status == OrderListStatus::success && s.orders.size() == 40;
    }));
    requests = listRequests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].query.queryItemValue(QStringLiteral("page")), QStringLiteral("2"));
    EXPECT_EQ(page->tabCubit(0)->state().orders.mid(0, 20), firstPage) << "the next page is appended";
    EXPECT_EQ(tab->scrollArea()->rowCount(), 40);
    EXPECT_EQ(tab->controller()->footerPhase(), FPhase::idle);
}

} // namespace
