#include "backend.h"
#include "core/di/service_locator.h"
#include "core/i18n/i18n.h"
#include "core/routing/navigator.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_config.h"
#include "core/widgets/app_message.h"
#include "core/widgets/holder_scope.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/overlay_host.h"
#include "feature/permission/data/permission_repository_impl.h"
#include "feature/permission/presentation/permission_cubit.h"
#include "feature/product/data/product_repository_impl.h"
#include "feature/product/presentation/product_detail_bloc.h"
#include "feature/product/presentation/detail/product_detail_sections.h"
#include "feature/product/presentation/detail/product_listing_section.h"
#include "feature/product/presentation/product_detail_page.h"
#include "feature/product/presentation/create/create_field_controls.h"
#include "feature/product/presentation/edit/edit_inventory_step.h"
#include "feature/product/presentation/edit/edit_product_wizard.h"
#include "feature/product/presentation/widgets/variant_management_section.h"
#include "feature/product/signed_in_standin.h"
#include "marketplace_server.h"
#include "seed/demo_data.h"
#include "seed/pos_seed.h"
#include "store/document_store.h"
#include "support/shipped_texts.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTest>
#include <QTextDocumentFragment>
#include <QToolButton>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace product;
using testing_support::await;
using testing_support::waitUntil;
namespace seed = standin::seed;
namespace demo = testing_support::demo;

namespace {

// The header starts at 280 and loses a pixel for each pixel scrolled until its bar height of 56,
// reached at offset 224. A negative offset, as when pulled past the top, makes it taller: -40
// gives 320.
TEST(ProductDetailFrame, HeaderHeightsMarginsAndWidths) {
    for (const auto &[offset, height] : {std::pair{-40, 320}, {0, 280}, {100, 180}, {224, 56}, {225, 56}, {900, 56}})
        EXPECT_EQ(ProductDetailPage::headerHeight(offset), height) << offset;
    struct Case {
        int window, margin, content;
    };
    // The widths stand on both sides of each step: the margin is 16 below 600, 24 up to 949 and 32
    // from 950. The pair 899 and 900 shows that nothing changes there. Content follows the window
    // until 1100, so a window of 1440 leaves the rest empty.
    for (const Case &c : {Case{420, 16, 420}, Case{599, 16, 599}, Case{600, 24, 600}, Case{899, 24, 899},
                          Case{900, 24, 900}, Case{949, 24, 949}, Case{950, 32, 950}, Case{1440, 32, 1100}}) {
        EXPECT_EQ(ProductDetailPage::sideMargin(c.window), c.margin) << c.window;
        EXPECT_EQ(ProductDetailPage::contentWidth(c.window), c.content) << c.window;
    }
}

// The detail page in a window against the stand-in, above a first page it returns to.
struct DetailPageScreens : product_testing::SignedInStandin {
    // Kept here as well as on the host, so that tests can ask the cubit directly and stopScreens
    // can close it after the widgets are gone.
    std::shared_ptr<permission::PermissionCubit> permissions;
    // The fixture owns the host and deletes it in stopScreens. The navigator pointer is not
    // cleared there, so it must not be used until startScreens has set it again.
    OverlayHost *host = nullptr;
    Navigator *navigator = nullptr;
    // Results pile up over all pages a test opens. A test that opens several must expect the
    // earlier entries or clear the list.
    QList<bool> results;

    // The locator is emptied first so that no registration of an earlier test remains. The texts
    // go in before the screens are built, because several tests compare the shipped English
    // wording literally.
    void SetUp() override {
        sl.reset();
        SignedInStandin::SetUp();
        Localization::instance().setTexts(QStringLiteral("en"), testing_support::readShippedTexts(QStringLiteral("en")));
        Localization::instance().setLanguage(QStringLiteral("en"));
        startScreens();
    }
    // The localization is one instance for the process, so the shipped texts are replaced by an
    // empty set for the tests that follow.
    void TearDown() override {
        stopScreens();
        Localization::instance().setTexts(QStringLiteral("en"), Json::object());
    }

    // Separate from SetUp so that signInAs can build the screens again for another account. It
    // expects the locator to be empty and the session to be signed in.
    void startScreens() {
        sl.registerSingleton<ProductRepository>(std::make_shared<ProductRepositoryImpl>(api));
        permissions = std::make_shared<permission::PermissionCubit>(
            std::make_shared<permission::PermissionRepositoryImpl>(api), session);
        // The permissions are awaited before a page exists, so a page never opens with a menu or
        // switch drawn from rights that are still loading.
        await(permissions->load());
        host = new OverlayHost;
        HolderScope::provide<permission::PermissionCubit>(host, permissions);
        navigator = new Navigator;
        host->setContent(navigator);
        // A plain page lies at the bottom, so that closing the detail page has somewhere to return
        // to and leaves a depth of 1.
        navigator->push(PageRoute{{QStringLiteral("/products"), {}}, [](QWidget *parent) { return new QWidget(parent); }});
        host->resize(1280, 900);
        host->show();
    }
    void stopScreens() {
        // The order matters: widgets go first, then the events they left behind are handled, and
        // the cubit and the registered repository follow once no page uses them. A null host is
        // harmless here, since deleting a null pointer does nothing.
        delete host;
        host = nullptr;
        QCoreApplication::processEvents();
        if (permissions) permissions->close();
        sl.reset();
    }
    // Rights depend on the account and store, so the screens are torn down and built again around
    // the new login. Pages opened before are gone afterwards, and their pointers must not be used.
    // What tests wrote into the server's documents stays.
    void signInAs(const demo::Account &account, const QString &storeId) {
        stopScreens();
        auth::AuthRepositoryImpl authRepo(api);
        await(session->setAuth(await(authRepo.login({account.identifier, account.password, storeId}))));
        startScreens();
    }

    // Reaches straight into the server's store without a request, both to prepare products and to
    // check what was really saved.
    standin::DocumentStore &documents() { return standin.server().backend().documents(); }
    QString seeded(int number) const { return seed::posSeedId(1, seed::kPosProductKind, number); }

    // Returns once the page has reached the given mode, which is "view" after a good load and
    // "error" after a failed one. A timeout is recorded as a failure, yet the page is still
    // returned, because a function with a return value cannot use ASSERT.
    ProductDetailPage *open(const QString &id, const char *mode = "view") {
        // The cast holds because the route's own builder makes a ProductDetailPage.
        auto *page = static_cast<ProductDetailPage *>(navigator->push(PageRoute{
            {QStringLiteral("/product-detail"), id},
            [id](QWidget *parent) { return new ProductDetailPage(id, QStringLiteral("product_image_") + id, parent); }}));
        // The host is the context of the connection, so the connection ends with the screens and
        // cannot write into results later.
        QObject::connect(page, &ProductDetailPage::finished, host, [this](bool changed) { results << changed; });
        EXPECT_TRUE(waitUntil([page, mode] { return page->mode() == QLatin1String(mode); })) << page->mode().toStdString();
        return page;
    }
    // Compares the page's address without following it, so it may be called when the page has
    // already been deleted. Both halves must hold: another page is current and at least one result
    // has arrived.
    bool closed(ProductDetailPage *page) {
        return waitUntil([this, page] { return navigator->currentPage() != page && !results.isEmpty(); });
    }
    // Waits for an open sheet whose content has the given name and returns that content, or the
    // named child inside it. The result is null when the wait runs out or the type does not fit,
    // so callers check it before use.
    template <class T = QWidget>
    T *inSheet(const QString &sheetName, const QString &child = {}) {
        T *found = nullptr;
        waitUntil([&] {
            // A sheet that is closing may still be among the children under the same name, so it
            // is passed over. The opening animation is jumped to its end so that a click that
            // follows meets the content in its final place.
            for (auto *sheet : host->findChildren<ModalSheet *>())
                if (!sheet->isClosing() && sheet->content() && sheet->content()->objectName() == sheetName) {
                    sheet->finishAnimationForTesting();
                    found = child.isEmpty() ? qobject_cast<T *>(sheet->content()) : sheet->content()->findChild<T *>(child);
                }
            return found != nullptr;
        });
        return found;
    }
    // Looks once and does not wait, which makes it fit for checks that no sheet is there. A sheet
    // that is already closing counts as gone.
    bool sheetOpen(const QString &name) {
        for (auto *sheet : host->findChildren<ModalSheet *>())
            if (!sheet->isClosing() && sheet->content() && sheet->content()->objectName() == name) return true;
        return false;
    }
    // Presses a button and returns when the sheet is on its way out, so the caller can look at the
    // page next. The ASSERT leaves just this helper, and the test itself goes on after a failure.
    void answer(const QString &dialog, const QString &button) {
        auto *pressed = inSheet<QPushButton>(dialog, button);
        ASSERT_NE(pressed, nullptr) << button.toStdString();
        QTest::mouseClick(pressed, Qt::LeftButton);
        waitUntil([&] { return !sheetOpen(dialog); });
    }
    // The cards hold rich text, which is turned into plain text so that markup and escaped
    // characters do not disturb the comparison.
    QStringList messages() {
        QStringList texts;
        for (AppMessageCard *card : AppMessageOverlay::of(host)->cards())
            if (auto *label = card->findChild<QLabel *>(QStringLiteral("AppMessageText")))
                texts << QTextDocumentFragment::fromHtml(label->text()).toPlainText();
        return texts;
    }
    // Relies on the menu opening without blocking, so that the click returns while the entries can
    // still be read. The result is empty when the click opened no menu. The menu is closed again
    // and its events handled, or it would catch the next click.
    QStringList menuNames(ProductDetailPage *page) {
        QTest::mouseClick(page->menuButton(), Qt::LeftButton);
        QStringList names;
        if (auto *menu = page->findChild<QMenu *>(QStringLiteral("product_detail_actions"))) {
            for (QAction *action : menu->actions()) names << action->objectName();
            menu->close();
        }
        QCoreApplication::processEvents();
        return names;
    }
    // An edit as a step reports it, through the wizard's own path to the bloc.
    void edit(ProductDetailPage *page, const QString &key, const Json &value) {
        page->wizard()->stepContext(page->bloc()->state()).onFieldUpdated(key, value);
    }
    // On the wizard's first step the left button discards the edit; on later steps tests must go
    // back to the first before using it that way. The right button moves one step on.
    QPushButton *navLeft(ProductDetailPage *page) { return page->wizard()->navBar()->leftButton(); }
    QPushButton *navRight(ProductDetailPage *page) { return page->wizard()->navBar()->rightButton(); }
};

TEST_F(DetailPageScreens, MenuFollowsThePermissions) {
    struct Case {
        const char *who;
        QStringList entries;
    };
    // The account signed in by the base fixture may do all three, which gives the full menu to
    // compare the others with.
    auto *page = open(seeded(1));
    EXPECT_EQ(menuNames(page), (QStringList{"status", "edit", "delete"}));

    // Manager of BB01: edits, but neither publishes nor deletes.
    signInAs(demo::shop(), demo::storeBattambangId());
    EXPECT_EQ(ProductDetailPage::menuEntries(permissions.get()), QList<DetailMenuEntry>{DetailMenuEntry::edit});
    // The product carries the id of the Battambang store, the one this manager signs in to.
    Json own = {{"_id", "pd-bb01"}, {"store_id", seed::kStoreBattambangId}, {"name", "Kettle"}, {"slug", "kettle"},
                {"sku", "K-1"}, {"status", "active"}, {"selling_price", 20}, {"primary_category_id", "c"},
                {"images", Json::array()}, {"variants", Json::array()}, {"inventories", Json::array()}};
    documents().insertWithId(QStringLiteral("pos_products"), own);
    page = open(QStringLiteral("pd-bb01"));
    EXPECT_EQ(menuNames(page), QStringList{"edit"});

    // A cashier may do none of the three: the button opens nothing.
    signInAs(demo::cashier(), demo::storePhnomPenhId());
    page = open(seeded(1));
    EXPECT_TRUE(menuNames(page).isEmpty());
    // An empty list could also come from a menu without entries, so this checks that no menu was
    // made at all.
    EXPECT_EQ(page->findChild<QMenu *>(), nullptr);
}

TEST_F(DetailPageScreens, StatusSheetChangesTheStatusAndClosesWithTrue) {
    // Written before the page loads it. This status is not among the offered ones, so no row
    // stands for the current status and none should be disabled.
    documents().update(QStringLiteral("pos_products"), seeded(2), {{"status", "pending_review"}});
    auto *pending = open(seeded(2));
    pending->chooseMenuEntry(DetailMenuEntry::status);
    ASSERT_NE(inSheet(QStringLiteral("product_status_sheet")), nullptr);
    for (const ProductStatus status : offeredStatuses()) {
        auto *row = inSheet<QPushButton>(QStringLiteral("product_status_sheet"), QStringLiteral("status_row_") + codeName(status));
        ASSERT_NE(row, nullptr);
        EXPECT_TRUE(row->isEnabled()) << codeName(status).toStdString();  // none is highlighted
    }
    // While the change is on its way the menu gives way to the saving label.
    standin.holdAnswers(QStringLiteral("/status"));
    QTest::mouseClick(inSheet<QPushButton>(QStringLiteral("product_status_sheet"), QStringLiteral("status_row_active")),
                      Qt::LeftButton);
    // The answer is being held back, so the saving state lasts until it is released. Otherwise it
    // could pass before the test looks.
    ASSERT_TRUE(waitUntil([&] { return pending->savingIndicator() != nullptr; }));
    EXPECT_EQ(pending->menuButton(), nullptr);
    EXPECT_EQ(pending->savingIndicator()->findChild<QLabel *>(QStringLiteral("product_saving_label"))->text(),
              QStringLiteral("Uploading 0%"));  // a status change starts its progress at 0
    standin.releaseHeldAnswers();
    ASSERT_TRUE(closed(pending));
    EXPECT_EQ(results, QList<bool>{true});
    EXPECT_TRUE(messages().contains(QStringLiteral("Status updated to active")));
    // The store is read as well, since the message alone would not prove that the server took the
    // change.
    EXPECT_EQ(documents().get(QStringLiteral("pos_products"), seeded(2))->value("status", Json()), "active");

    // This time the current status is among the offered rows: it has to carry the check mark and
    // refuse a click.
    auto *active = open(seeded(3));
    active->chooseMenuEntry(DetailMenuEntry::status);
    auto *current = inSheet<QPushButton>(QStringLiteral("product_status_sheet"), QStringLiteral("status_row_active"));
    ASSERT_NE(current, nullptr);
    EXPECT_FALSE(current->isEnabled());
    EXPECT_NE(current->findChild<QLabel *>(QStringLiteral("status_check")), nullptr);
    QTest::mouseClick(inSheet<QPushButton>(QStringLiteral("product_status_sheet"), QStringLiteral("status_row_outOfStock")),
                      Qt::LeftButton);
    ASSERT_TRUE(closed(active));
    // The first page's true is still in the list, so two entries mean that each page reported
    // once.
    EXPECT_EQ(results, (QList<bool>{true, true}));
    // The message uses the code name, the same one that is part of the row's object name.
    EXPECT_TRUE(messages().contains(QStringLiteral("Status updated to outOfStock")));
}

TEST_F(DetailPageScreens, DeleteAsksFirstAndClosesOnce) {
    auto *page = open(seeded(4));
    page->chooseMenuEntry(DetailMenuEntry::remove);
    answer(QStringLiteral("product_delete_dialog"), QStringLiteral("product_delete_cancel"));
    EXPECT_EQ(page->mode(), QStringLiteral("view"));
    // Cancelling must leave the server alone: nothing may have been sent to the product's own
    // path.
    EXPECT_EQ(standin.requestCount(QStringLiteral("/products/") + seeded(4)), 0);

    page->chooseMenuEntry(DetailMenuEntry::remove);
    answer(QStringLiteral("product_delete_dialog"), QStringLiteral("product_delete_confirm"));
    ASSERT_TRUE(closed(page));
    // The page is closed already; the extra time lets a second close or a second result show
    // itself before they are counted.
    QTest::qWait(50);
    EXPECT_EQ(results, QList<bool>{true});
    EXPECT_EQ(navigator->depth(), 1);
    EXPECT_TRUE(messages().contains(QStringLiteral("Product deleted successfully")));
    EXPECT_FALSE(documents().get(QStringLiteral("pos_products"), seeded(4)).has_value());
}

TEST_F(DetailPageScreens, UnsavedEditsAskBeforeTheyAreDropped) {
    // Walks one product through the ways out of the wizard: discard without edits, keep, dismiss,
    // discard back to the view, and discard while leaving.
    auto *page = open(seeded(5));
    page->chooseMenuEntry(DetailMenuEntry::edit);
    ASSERT_TRUE(waitUntil([&] { return page->mode() == QLatin1String("edit"); }));
    // Without edits the wizard's discard returns at once.
    QTest::mouseClick(navLeft(page), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return page->mode() == QLatin1String("view"); }));
    EXPECT_FALSE(sheetOpen(QStringLiteral("product_discard_dialog")));

    page->chooseMenuEntry(DetailMenuEntry::edit);
    ASSERT_TRUE(waitUntil([&] { return page->mode() == QLatin1String("edit"); }));
    edit(page, QStringLiteral("name"), "Renamed");
    // Checked without waiting, so the report must have reached the bloc's state before edit()
    // returned.
    ASSERT_TRUE(page->bloc()->state().hasUnsavedChanges);

    // Back with edits: keeping them, or dismissing the question, stays in the wizard.
    QTest::keyClick(page, Qt::Key_Escape);
    answer(QStringLiteral("product_discard_dialog"), QStringLiteral("product_discard_keep"));
    EXPECT_EQ(page->mode(), QStringLiteral("edit"));
    page->requestBack();
    auto *dialog = inSheet(QStringLiteral("product_discard_dialog"));
    ASSERT_NE(dialog, nullptr);
    // Closed without a value, which is neither of the two answers. The page must take it as
    // keeping the edits, or a stray dismissal would lose them.
    ModalSheet::of(dialog)->closeWith();
    waitUntil([&] { return !sheetOpen(QStringLiteral("product_discard_dialog")); });
    EXPECT_EQ(page->mode(), QStringLiteral("edit"));
    EXPECT_TRUE(results.isEmpty());

    // The wizard's own close asks too (here its bar's close); discarding shows the product as loaded.
    ASSERT_TRUE(page->wizard()->appBar()->leadingCloses());
    QTest::mouseClick(page->wizard()->appBar()->leadingButton(), Qt::LeftButton);
    answer(QStringLiteral("product_discard_dialog"), QStringLiteral("product_discard_confirm"));
    ASSERT_TRUE(waitUntil([&] { return page->mode() == QLatin1String("view"); }));
    EXPECT_NE(page->findChild<QLabel *>(QStringLiteral("productHeaderName"))->text(), QStringLiteral("Renamed"));

    // Discarding on the way out closes the page with no result.
    page->chooseMenuEntry(DetailMenuEntry::edit);
    ASSERT_TRUE(waitUntil([&] { return page->mode() == QLatin1String("edit"); }));
    edit(page, QStringLiteral("name"), "Renamed again");
    page->requestBack();
    answer(QStringLiteral("product_discard_dialog"), QStringLiteral("product_discard_confirm"));
    ASSERT_TRUE(closed(page));
    // False, because nothing was saved and the opener's list is still right.
    EXPECT_EQ(results, QList<bool>{false});
    EXPECT_EQ(standin.requestCount(QStringLiteral("/products/") + seeded(5)), 0);
}

TEST_F(DetailPageScreens, ADiscardAfterABulkPriceSaysItStaysAndShowsWhatTheServerHolds) {
    // The two variants start at different prices, 2.5 and 3.0, so that a shared price of 7
    // afterwards shows that both were changed.
    documents().insertWithId(
        QStringLiteral("pos_products"),
        {{"_id", "pd-tee"}, {"store_id", seed::kStorePhnomPenhId}, {"name", "Tee"}, {"slug", "pd-tee"}, {"sku", "TEE"},
         {"status", "active"}, {"selling_price", 2.5}, {"primary_category_id", "cat-1"}, {"has_variants", true},
         {"images", Json::array()}, {"inventories", Json::array()},
         {"variants", Json::array({{{"_id", "pd-s"}, {"sku", "TEE-S"}, {"price", 2.5}, {"options", {{"size", "S"}}}},
                                   {{"_id", "pd-m"}, {"sku", "TEE-M"}, {"price", 3.0}, {"options", {{"size", "M"}}}}})}});
    auto *page = open(QStringLiteral("pd-tee"));
    page->chooseMenuEntry(DetailMenuEntry::edit);
    ASSERT_TRUE(waitUntil([&] { return page->mode() == QLatin1String("edit"); }));
    // Step 3 holds the inventory and with it the variant section; going there by event saves
    // clicking through the steps between.
    page->bloc()->add(product_detail_event::StepChanged{3});
    VariantManagementSection *section = nullptr;
    // The step and its rows appear some time after the event. The section is looked up afresh on
    // each poll, so the pointer kept at the end belongs to the step that is really shown.
    ASSERT_TRUE(waitUntil([&] {
        auto *inventory = qobject_cast<InventoryEditStep *>(page->wizard()->currentStep());
        section = inventory ? inventory->variantSection() : nullptr;
        return section && section->findChildren<QCheckBox *>(QStringLiteral("variantSelect")).size() == 2;
    }));
    for (auto *box : section->findChildren<QCheckBox *>(QStringLiteral("variantSelect"))) QTest::mouseClick(box, Qt::LeftButton);
    // The bulk action works on the selection, so both variants must be in it before the price is
    // entered.
    ASSERT_EQ(section->selection().size(), 2);
    section->findChild<QPushButton *>(QStringLiteral("variantsBulkPrice"))->click();
    auto *input = inSheet<CField>(QStringLiteral("VariantBulkPriceDialog"), QStringLiteral("variantBulkInput"));
    ASSERT_NE(input, nullptr);
    QTest::keyClicks(input->lineEdit(), QStringLiteral("7"));
    answer(QStringLiteral("VariantBulkPriceDialog"), QStringLiteral("variant_bulk_apply"));
    // Reads from the server's documents rather than from the page, because the bulk price is
    // stored right away without the wizard's save.
    const auto storedPrices = [this] {
        QList<double> prices;
        for (const auto &variant : documents().get(QStringLiteral("pos_products"), QStringLiteral("pd-tee"))->value("variants", Json::array()))
            prices << variant.value("price", 0.0);
        return prices;
    };
    // The stored prices alone are not enough: the section must also have finished its own work
    // before the wizard moves to another step.
    ASSERT_TRUE(waitUntil([&] { return storedPrices() == QList<double>{7.0, 7.0} && !section->isBusy(); }));

    // The question tells the seller the variant prices are saved already; the detail then shows them.
    page->bloc()->add(product_detail_event::StepChanged{0});
    // The left button discards on the first step, so the test waits until the inventory step has
    // really been replaced before pressing it.
    ASSERT_TRUE(waitUntil([&] { return page->wizard()->currentStep() && !qobject_cast<InventoryEditStep *>(page->wizard()->currentStep()); }));
    QTest::mouseClick(navLeft(page), Qt::LeftButton);
    QStringList texts;
    ASSERT_TRUE(inSheet(QStringLiteral("product_discard_dialog")));
    // The labels are gathered while the dialog is still open, since the answer below closes it.
    for (auto *label : inSheet(QStringLiteral("product_discard_dialog"))->findChildren<QLabel *>()) texts << label->text();
    EXPECT_TRUE(texts.contains(i18n("product.detail.discard.message_variants_saved"))) << texts.join(u'|').toStdString();
    answer(QStringLiteral("product_discard_dialog"), QStringLiteral("product_discard_confirm"));
    // The mode can change before the fresh product is there, so the wait also asks for both new
    // prices in the state. The size is checked before at() is used, which needs an index inside
    // the list.
    ASSERT_TRUE(waitUntil([&] {
        const auto &product = page->bloc()->state().product;
        return page->mode() == QLatin1String("view") && product && product->variants && product->variants->size() == 2 &&
               product->variants->at(0).price == 7.0 && product->variants->at(1).price == 7.0;
    }));
    QStringList shown;
    ASSERT_TRUE(waitUntil([&] {
        // Emptied on every poll, or the labels of earlier polls would add up and the comparison
        // could never hold.
        shown.clear();
        for (auto *label : page->findChildren<QLabel *>(QStringLiteral("variantPrice")))
            if (label->isVisible()) shown << label->text();
        return shown == QStringList{"$7.00", "$7.00"};
    })) << shown.join(u'|').toStdString();

    // Leaving tells the opener the product changed, so its list shows the new prices too.
    page->requestBack();
    ASSERT_TRUE(closed(page));
    EXPECT_EQ(results, QList<bool>{true});
}

TEST_F(DetailPageScreens, WizardStepsGetTheEditAndLateReportsAfterADiscardAreNoEdit) {
    auto *page = open(seeded(5));
    page->chooseMenuEntry(DetailMenuEntry::edit);
    ASSERT_TRUE(waitUntil([&] { return page->mode() == QLatin1String("edit"); }));
    // A copy that outlives the wizard, as a running upload would hold it. Its callback is used
    // below both before and after the wizard is deleted.
    const EditStepContext context = page->wizard()->stepContext(page->bloc()->state());
    EXPECT_EQ(context.repository, sl.get<ProductRepository>());
    ASSERT_TRUE(context.product.has_value());
    EXPECT_EQ(context.product->id, seeded(5));

    // Nothing changed: the discard leaves at once, and the old wizard is deleted only later.
    QTest::mouseClick(navLeft(page), Qt::LeftButton);
    // Checked without waiting: an edit without changes is left within the click itself.
    ASSERT_EQ(page->mode(), QStringLiteral("view"));
    // The wizard's media object must still exist here, or the next report would not test the time
    // between the discard and the deletion.
    ASSERT_FALSE(context.media.isNull());
    // Uploads go on after a discard; what they report, before the wizard goes or after, is no edit.
    context.onFieldUpdated(QStringLiteral("edit_media_items"), Json::array({{{"url", "https://cdn.test/a.jpg"}}}));
    ASSERT_TRUE(waitUntil([&] {
        // Objects given to deleteLater may stay alive while events are merely processed from
        // inside a test, so the deferred deletions are sent explicitly.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return context.media.isNull();
    }));
    // The wizard is gone by now, so the callback must cope without it and still not turn the
    // report into an edit.
    context.onFieldUpdated(QStringLiteral("video_url"), JsonValue(Json("https://cdn.test/v.mp4")));
    // Gives a wrongly queued event time to reach the state before it is checked.
    QTest::qWait(20);
    EXPECT_FALSE(page->bloc()->state().hasUnsavedChanges);
    EXPECT_FALSE(page->bloc()->state().isEditing);
    // The flag alone could hide a value that was stored but not counted, so the edit data itself
    // must be empty too.
    EXPECT_TRUE(page->bloc()->state().editData->empty());
    page->requestBack();
    ASSERT_TRUE(closed(page));
    EXPECT_EQ(results, QList<bool>{false});
    EXPECT_FALSE(sheetOpen(QStringLiteral("product_discard_dialog")));
}

TEST_F(DetailPageScreens, SaveFromTheWizardClosesWithTrue) {
    auto *page = open(seeded(6));
    page->chooseMenuEntry(DetailMenuEntry::edit);
    ASSERT_TRUE(waitUntil([&] { return page->mode() == QLatin1String("edit"); }));
    // Reported from the first step, before the save is pressed on the second, so the value has to
    // survive the change of step.
    edit(page, QStringLiteral("wholesale_price"), 2.25);
    QTest::mouseClick(navRight(page), Qt::LeftButton);
    EXPECT_EQ(page->bloc()->state().currentEditStep, 1);
    // Once something changed the bar offers the save on any step.
    QPushButton *save = page->wizard()->appBar()->saveAction();
    // Asks whether the button is shown within the wizard, whatever the state of the window around
    // it.
    ASSERT_TRUE(save->isVisibleTo(page->wizard()));
    QTest::mouseClick(save, Qt::LeftButton);
    ASSERT_TRUE(closed(page));
    EXPECT_EQ(results, QList<bool>{true});
    EXPECT_TRUE(messages().contains(QStringLiteral("Product updated successfully")));
    // The number must arrive as a number and unchanged, next to the message that claims success.
    EXPECT_EQ(documents().get(QStringLiteral("pos_products"), seeded(6))->value("wholesale_price", Json()), 2.25);
}

TEST_F(DetailPageScreens, TwoQuickSavesSendOneUpdate) {
    auto *page = open(seeded(7));
    page->chooseMenuEntry(DetailMenuEntry::edit);
    ASSERT_TRUE(waitUntil([&] { return page->mode() == QLatin1String("edit"); }));
    edit(page, QStringLiteral("wholesale_price"), 3.75);
    // Cleared after loading, so that the count below covers just what the two saves send.
    standin.clearRequests();
    // Both events are added with no turn of the event loop between them, as in a fast double
    // click. The first save is still under way when the second arrives, and the second must not
    // send another update.
    page->bloc()->add(product_detail_event::Saved{});
    page->bloc()->add(product_detail_event::Saved{});
    ASSERT_TRUE(closed(page));
    int updates = 0;
    for (const auto &r : standin.requests())
        if (r.method == QLatin1String("PATCH") && r.path.endsWith(QStringLiteral("/products/") + seeded(7))) ++updates;
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(results, QList<bool>{true});
}

TEST_F(DetailPageScreens, ListingRequestKeepsThePageOpen) {
    auto *page = open(seeded(8));  // active, its listing was rejected
    // The section's signal is emitted directly, which leaves the switch out of this test; the
    // click itself is tested further down.
    Q_EMIT page->sections()->marketplaceListingRequested();
    ASSERT_TRUE(waitUntil([&] { return page->bloc()->state().product->ecommerceStatus == EcommerceStatus::requested; }));
    // The menu button gives way to a label while a change is saved, so its return shows that the
    // page has settled.
    ASSERT_TRUE(waitUntil([&] { return page->menuButton() != nullptr; }));
    EXPECT_EQ(navigator->currentPage(), page);
    // A status change closes the page with true, but a listing request must report nothing, since
    // the seller stays on the product.
    EXPECT_TRUE(results.isEmpty());
    // Only the listing section's own word: it saw the state change because it was redrawn in place.
    waitUntil([&] { return !messages().isEmpty(); });
    EXPECT_EQ(messages(), QStringList{i18n(QStringLiteral("product.marketplace.submit_success"))});
}

// Counts updates of one product by method and end of path, so loading it or calling other paths
// does not add to the number.
int productPatches(const QList<standin::RecordedRequest> &requests, const QString &id) {
    int patches = 0;
    for (const auto &r : requests)
        if (r.method == QLatin1String("PATCH") && r.path.endsWith(QStringLiteral("/products/") + id)) ++patches;
    return patches;
}

// The listing switch once the page has settled and nothing lies over it where a person clicks.
QCheckBox *reachable(ProductDetailPage *page) {
    QCheckBox *toggle = nullptr;
    waitUntil([&] {
        // Fetched again on each poll, because the section may be redrawn while the page settles
        // and an earlier pointer would then be out of date.
        toggle = page->sections()->listingSection()->listingSwitch();
        const QPoint at = toggle->mapTo(toggle->window(), toggle->rect().center());
        // childAt returns the topmost widget at the switch's centre. Any other widget there, such
        // as a header or a sheet, would catch the click instead.
        return toggle->isVisible() && toggle->window()->childAt(at) == toggle;
    });
    return toggle;
}

// The switch is clicked the way a person does; with a screen reader's view of the window and
// without, the click asks once and the switch then shows what the server stored.
TEST_F(DetailPageScreens, ListingSwitchClickedAsksOnceAndShowsTheAnswer) {
    for (const bool accessible : {false, true}) {
        SCOPED_TRACE(accessible ? "accessible" : "plain");
        QAccessible::setActive(accessible);
        // The first round leaves the product requested, so the status is put back before each
        // round opens the page.
        documents().update(QStringLiteral("pos_products"), seeded(8), {{"ecommerce_status", "rejected"}});
        auto *page = open(seeded(8));
        // Cleared after the page has loaded, so that what is counted later comes from the click.
        standin.clearRequests();
        QCheckBox *toggle = reachable(page);
        EXPECT_TRUE(toggle->isEnabled());
        EXPECT_FALSE(toggle->isChecked());
        ASSERT_NE(toggle, nullptr);
        QTest::mouseClick(toggle, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] {
            const auto &state = page->bloc()->state();
            return state.status == ProductDetailStatus::loaded && state.product->ecommerceStatus == EcommerceStatus::requested;
        }));
        // Fetched anew, since the section may have been redrawn with the answer. A waiting request
        // shows as on, yet cannot be clicked again.
        QCheckBox *shown = page->sections()->listingSection()->listingSwitch();
        EXPECT_TRUE(shown->isChecked());
        EXPECT_FALSE(shown->isEnabled());
        EXPECT_EQ(productPatches(standin.requests(), seeded(8)), 1);
        EXPECT_EQ(documents().get(QStringLiteral("pos_products"), seeded(8))->value("ecommerce_status", Json()), "requested");
        // Popped directly, without going through the page's own way out, so that the next round
        // starts from the first page.
        navigator->pop();
        QCoreApplication::processEvents();
    }
    // Accessibility is a setting of the whole application and would otherwise stay on for the
    // tests that follow.
    QAccessible::setActive(false);
}

// A member who may not list products sees why the switch is off, and a click asks nothing.
TEST_F(DetailPageScreens, ListingSwitchIsDisabledWithTheReasonForMembersWithoutTheRights) {
    // A rejected listing of an active product is one that a member with the rights could submit
    // again, so here the switch is off because of the rights.
    Json own = {{"_id", "pd-bb01-listing"}, {"store_id", seed::kStoreBattambangId}, {"name", "Kettle"}, {"slug", "kettle"},
                {"sku", "K-2"}, {"status", "active"}, {"selling_price", 20}, {"primary_category_id", "c"},
                {"ecommerce_status", "rejected"}, {"images", Json::array()}, {"variants", Json::array()},
                {"inventories", Json::array()}};
    documents().insertWithId(QStringLiteral("pos_products"), own);
    struct Case {
        const char *who;
        demo::Account account;
        QString store, product;
    };
    // Each member gets a product of the store they sign in to, so that the page opens in the view
    // and just the listing right is missing.
    for (const Case &c : {Case{"manager without publish", demo::shop(), demo::storeBattambangId(), QStringLiteral("pd-bb01-listing")},
                          Case{"cashier with view only", demo::cashier(), demo::storePhnomPenhId(), seeded(8)}}) {
        SCOPED_TRACE(c.who);
        signInAs(c.account, c.store);
        auto *page = open(c.product);
        QCheckBox *toggle = page->sections()->listingSection()->listingSwitch();
        EXPECT_FALSE(toggle->isEnabled());
        auto *reason = page->findChild<QLabel *>(QStringLiteral("listingNoPermission"));
        ASSERT_NE(reason, nullptr);
        EXPECT_TRUE(reason->isVisible());
        EXPECT_EQ(reason->text(), i18n(QStringLiteral("product.marketplace.no_permission")));
        standin.clearRequests();
        QTest::mouseClick(toggle, Qt::LeftButton);
        // Lets a request that should not exist get out before the patches are counted.
        QCoreApplication::processEvents();
        EXPECT_EQ(productPatches(standin.requests(), c.product), 0);
        EXPECT_FALSE(page->sections()->listingSection()->listingSwitch()->isChecked());
    }
}

// Every switch and button of the page's view, clicked one after another while the answers of the
// earlier clicks come in, ends nothing; once with a screen reader's view of the window.
TEST_F(DetailPageScreens, EveryControlOfTheViewClickedEndsNothing) {
    // Longer than the 200 characters at which a description gets its toggle, so that this button
    // is on the page to be clicked too.
    const std::string longText(260, 'x');
    for (const bool accessible : {false, true}) {
        SCOPED_TRACE(accessible ? "accessible" : "plain");
        QAccessible::setActive(accessible);
        documents().update(QStringLiteral("pos_products"), seeded(8),
                           {{"ecommerce_status", "rejected"}, {"description", "Linen. " + longText}});
        auto *page = open(seeded(8));
        // Remembers controls by object name and text, so each is clicked once. A button whose text
        // changes after a click counts as a new one.
        QSet<QString> pressed;
        // A click can bring up new controls, so the page is searched again in each round. The loop
        // ends early when a round finds nothing left to click, and six rounds keep it from running
        // on.
        for (int round = 0; round < 6; ++round) {
            // A click can redraw a section and delete buttons found earlier. The guarded pointers
            // turn null then, so the loop can skip them. The back button is left out because it
            // would rightly leave the page.
            QList<QPointer<QAbstractButton>> shown;
            for (auto *button : page->findChildren<QAbstractButton *>())
                if (button->isVisible() && button->isEnabled() && button->objectName() != QLatin1String("product_detail_back"))
                    shown << button;
            bool clicked = false;
            for (const auto &button : shown) {
                if (!button || !button->isVisible() || !button->isEnabled()) continue;
                const QString name = button->objectName() + QLatin1Char('|') + button->text();
                if (pressed.contains(name)) continue;
                // Clicked where it shows, as a person reaches it: scrolled into view below the header.
                if (page->scrollArea() && page->scrollArea()->isAncestorOf(button))
                    page->scrollArea()->ensureWidgetVisible(button, 20, ProductDetailPage::kExpandedHeader + 20);
                QCoreApplication::processEvents();
                // Scrolling and the events handled since may have removed or hidden the button, so
                // it is checked once more before its position is taken.
                if (!button || !button->isVisible()) continue;
                const QPoint at = button->mapTo(button->window(), button->rect().center());
                QWidget *hit = button->window()->childAt(at);
                // The widget under the point must be the button or a part of it. One that is
                // covered is skipped without being remembered, so a later round can try it again.
                if (!(hit == button || button->isAncestorOf(hit))) continue;
                pressed << name;
                clicked = true;
                QTest::mouseClick(button, Qt::LeftButton);
                QCoreApplication::processEvents();
                // Menus and sheets opened by the click are closed at once, or they would catch the
                // clicks meant for the page.
                if (auto *popup = QApplication::activePopupWidget()) popup->close();
                for (auto *sheet : host->findChildren<ModalSheet *>())
                    if (!sheet->isClosing()) sheet->closeWith();
                QCoreApplication::processEvents();
                ASSERT_EQ(navigator->currentPage(), page) << name.toStdString();
            }
            if (!clicked) break;
        }
        // The switch has no text of its own, so its remembered name ends with the separator.
        EXPECT_TRUE(pressed.contains(QStringLiteral("listingSwitch|")));
        EXPECT_GE(pressed.size(), 3);
        // The listing request sent by the switch must have been answered before the page is left.
        ASSERT_TRUE(waitUntil([&] {
            const auto &state = page->bloc()->state();
            return state.status == ProductDetailStatus::loaded && state.product->ecommerceStatus == EcommerceStatus::requested;
        }));
        QTest::mouseClick(page->findChild<QToolButton *>(QStringLiteral("product_detail_back")), Qt::LeftButton);
        ASSERT_TRUE(closed(page));
        // closed() asks for a non-empty list, so a result left over from the first round would
        // satisfy it too early in the second.
        results.clear();
    }
    QAccessible::setActive(false);
}

TEST_F(DetailPageScreens, FailedLoadOffersARetryForTheSameProduct) {
    // No product has this id yet, so the load fails and the page is awaited in its error mode.
    auto *page = open(QStringLiteral("pd-not-yet"), "error");
    auto *message = page->findChild<QLabel *>(QStringLiteral("product_detail_error_message"));
    ASSERT_NE(message, nullptr);
    EXPECT_FALSE(message->text().isEmpty());
    Json later = {{"_id", "pd-not-yet"}, {"store_id", seed::kStorePhnomPenhId}, {"name", "Late Tea"}, {"slug", "late-tea"},
                  {"sku", "LT"}, {"status", "active"}, {"selling_price", 3}, {"images", Json::array()},
                  {"variants", Json::array()}, {"inventories", Json::array()}};
    // The product appears on the server after the failure. The retry can succeed just by asking
    // for the same id again, which the last check confirms.
    documents().insertWithId(QStringLiteral("pos_products"), later);
    QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("product_detail_retry")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return page->mode() == QLatin1String("view"); }));
    EXPECT_EQ(page->findChild<QLabel *>(QStringLiteral("productHeaderName"))->text(), QStringLiteral("Late Tea"));
    EXPECT_EQ(page->bloc()->state().product->id, QStringLiteral("pd-not-yet"));
}

} // namespace

namespace {

TEST_F(DetailPageScreens, ScreenshotsInBothLanguagesAtTwoSizes) {
    // The style sheet and palette belong to the whole application. They are kept here and put back
    // at the end, after the theme has been applied for the pictures.
    const QString previousSheet = qApp->styleSheet();
    const QPalette previousPalette = QApplication::palette();
    AppTheme::light().apply(*qApp);
    // The fixture loads the English texts alone, so the Khmer ones are added here and emptied
    // again at the end.
    Localization::instance().setTexts(QStringLiteral("km"), testing_support::readShippedTexts(QStringLiteral("km")));
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
    QDir().mkpath(folder);
    // A listed product with a compare-at price and a coin offer.
    const QString id = seeded(2);
    for (const char *language : {"en", "km"}) {
        for (const QSize size : {QSize(1440, 900), QSize(800, 1000)}) {
            // Language and size are part of the name, as in product_detail_en_1440x900.png, so the
            // four pictures do not overwrite each other.
            const QString name = QStringLiteral("product_detail_%1_%2x%3.png").arg(QLatin1String(language)).arg(size.width()).arg(size.height());
            SCOPED_TRACE(name.toStdString());
            // Set before the page is opened, so that it is built in this language and at this
            // window size from the start.
            Localization::instance().setLanguage(QString::fromLatin1(language));
            host->resize(size);
            auto *page = open(id);
            ASSERT_NE(page->sections(), nullptr);
            EXPECT_EQ(page->sections()->isTwoColumns(), size.width() >= ResponsiveProductDetailSections::kTwoColumnWidth);
            // The scroll view keeps to 1100 and sits in the middle of a wide window.
            auto *column = page->findChild<QWidget *>(QStringLiteral("product_detail_column"));
            // At 1440 the column stops at 1100, and at 800 it fills the window.
            EXPECT_EQ(column->width(), ProductDetailPage::contentWidth(size.width()));
            EXPECT_EQ(page->header()->height(), ProductDetailPage::kExpandedHeader);
            QTest::qWait(300);  // pictures arrive over loopback
            // Pictures that have arrived may ask for a new layout, which is carried out before the
            // window is grabbed.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
            const QImage shot = host->grab().toImage();
            ASSERT_FALSE(shot.isNull());
            EXPECT_TRUE(shot.save(QDir(folder).absoluteFilePath(name)));
            // Scrolled down, the header stays pinned at its bar height.
            page->scrollArea()->verticalScrollBar()->setValue(page->scrollArea()->verticalScrollBar()->maximum());
            // The header reaches its bar height after 224 pixels. A page too short to scroll that
            // far cannot shrink it fully, so the check is made when at least 280 can be scrolled.
            if (page->scrollArea()->verticalScrollBar()->maximum() >= ProductDetailPage::kExpandedHeader)
                EXPECT_EQ(page->header()->height(), ProductDetailPage::kPinnedHeader);
            navigator->pop();
            QCoreApplication::processEvents();
        }
    }
    // The language goes back to English before the Khmer texts are emptied, so nothing is shown in
    // a language without texts.
    Localization::instance().setLanguage(QStringLiteral("en"));
    Localization::instance().setTexts(QStringLiteral("km"), Json::object());
    qApp->setStyleSheet(previousSheet);
    QApplication::setPalette(previousPalette);
}

} // namespace

namespace {

// Each refused save says why, the second as the first.
TEST_F(DetailPageScreens, EveryRefusedSaveShowsItsMessage) {
    auto *page = open(seeded(8));
    page->chooseMenuEntry(DetailMenuEntry::edit);
    ASSERT_TRUE(waitUntil([&] { return page->mode() == QLatin1String("edit"); }));
    // The category is held twice, as an id and as the chosen entry. Both are emptied so that the
    // validation finds no category in either.
    page->bloc()->add(product_detail_event::FieldUpdated{QStringLiteral("primary_category_id"), JsonValue(Json(nullptr))});
    page->bloc()->add(product_detail_event::FieldUpdated{QStringLiteral("selected_primary_category"), JsonValue(Json(nullptr))});
    const QString required = i18n(QStringLiteral("product.edit.validation.primary_category_required"));
    for (int attempt = 1; attempt <= 2; ++attempt) {
        page->bloc()->add(product_detail_event::Saved{});
        // Counts the cards with this text, so the second attempt passes when a second card has
        // joined the first. Waiting after each save keeps the two refusals apart.
        EXPECT_TRUE(waitUntil([&] { return messages().count(required) == attempt; })) << attempt;
    }
    // A refused save must leave the seller in the wizard on the first step, with the edit still
    // open.
    EXPECT_EQ(page->mode(), QStringLiteral("edit"));
    EXPECT_EQ(page->bloc()->state().currentEditStep, 0);
}

} // namespace
