// The seller's road through the edit wizard: a product of the list, its menu's Edit, the seven
// steps, the save, and the list showing what was saved.

#include "backend.h"
#include "feature/product/presentation/create/create_field_controls.h"
#include "feature/product/presentation/edit/edit_product_wizard.h"
#include "feature/product/presentation/product_detail_page.h"
#include "feature/product/presentation/product_list_bloc.h"
#include "feature/product/presentation/product_list_page.h"
#include "feature/product/presentation/widgets/product_cards.h"
#include "marketplace_server.h"
#include "product_screens_fixture.h"
#include "store/document_store.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <nlohmann/json.hpp>

using namespace product;
using testing_support::waitUntil;

namespace {

// Adds what the road needs to the shared screens fixture: the list page, the results with which
// the detail page finished, and helpers that click and type as a seller would. openFirstProduct
// needs `list` to be set first.
struct EditRoadScreens : product_testing::ProductScreens {
    ProductListPage *list = nullptr;
    // Gets one entry each time the detail page opened by openFirstProduct finishes, true when it
    // reports a change.
    QList<bool> results;

    bool listLoaded() const { return list->bloc()->state().status == ProductListStatus::success; }

    // Clicks the first card and waits for the detail page in view mode. The result is null when
    // the page on top is no detail page, so the caller has to check it.
    ProductDetailPage *openFirstProduct() {
        EXPECT_TRUE(waitUntil([&] {
            const auto cards = list->view()->cards();
            // The card must be laid out wider than 200 and taller than 30 first, because the click
            // lands at (200, 30) and would miss a smaller one.
            return listLoaded() && !cards.isEmpty() && cards.first()->isVisible() && cards.first()->width() > 200 &&
                   cards.first()->height() > 30;
        }));
        QTest::mouseClick(list->view()->cards().first(), Qt::LeftButton, {}, QPoint(200, 30));
        ProductDetailPage *detail = nullptr;
        EXPECT_TRUE(waitUntil([&] {
            detail = qobject_cast<ProductDetailPage *>(navigator->currentPage());
            return detail && detail->mode() == QLatin1String("view");
        }));
        // Tied to `host`, so the connection ends with it as well as with the page.
        if (detail) QObject::connect(detail, &ProductDetailPage::finished, host, [this](bool changed) { results << changed; });
        return detail;
    }

    // Types `text` over the field's text, as the seller does.
    static void retype(EditProductWizard *wizard, const QString &name, const QString &text) {
        // Only the current step is searched, so the wizard has to be on the right step before this
        // is called. A missing field ends this helper but not the test.
        auto *field = wizard->currentStep()->findChild<CField *>(name);
        ASSERT_NE(field, nullptr) << name.toStdString();
        field->lineEdit()->setFocus();
        // The first key replaces the selected text. An empty `text` would send no key and leave
        // the field as it was.
        field->lineEdit()->selectAll();
        QTest::keyClicks(field->lineEdit(), text);
    }

    static QStringList shownTexts(QWidget *root) {
        QStringList texts;
        for (auto *label : root->findChildren<QLabel *>())
            if (label->isVisibleTo(root)) texts << label->text();
        return texts;
    }
};

TEST_F(EditRoadScreens, FromTheListThroughTheSevenStepsToTheSavedProductInTheList) {
    list = qobject_cast<ProductListPage *>(navigator->push(
        PageRoute{{QStringLiteral("/products"), {}}, [](QWidget *parent) { return new ProductListPage(parent); }}));
    ASSERT_TRUE(list);
    ProductDetailPage *detail = openFirstProduct();
    ASSERT_NE(detail, nullptr);
    // Taken now because the detail page is gone after the save, when the id is needed to find the
    // stored document and the list entry.
    const QString id = detail->productId();

    // The menu's Edit opens the wizard on its first step.
    QTest::mouseClick(detail->menuButton(), Qt::LeftButton);
    auto *menu = detail->findChild<QMenu *>(QStringLiteral("product_detail_actions"));
    ASSERT_NE(menu, nullptr);
    QAction *edit = nullptr;
    for (QAction *action : menu->actions())
        if (action->objectName() == QLatin1String("edit")) edit = action;
    ASSERT_NE(edit, nullptr);
    // Triggering the action from code does not close the popup the way a click does, so the menu
    // is closed by hand right after.
    edit->trigger();
    menu->close();
    ASSERT_TRUE(waitUntil([&] { return detail->mode() == QLatin1String("edit") && detail->wizard(); }));
    EditProductWizard *wizard = detail->wizard();
    // Waits until the bloc's step number and the widget on show agree. Checking only the state
    // could let the test type into the step being left.
    const auto at = [&](int step) {
        return waitUntil([&] {
            return detail->bloc()->state().currentEditStep == step && wizard->currentStep() &&
                   wizard->currentStep()->objectName() == QStringLiteral("step_%1").arg(step);
        });
    };
    const auto next = [&] { QTest::mouseClick(wizard->navBar()->rightButton(), Qt::LeftButton); };
    ASSERT_TRUE(at(0));
    EXPECT_TRUE(wizard->isWide());

    // The changing number, 0 to 99999, sets the new name apart from the one already in the list,
    // so finding it at the end shows that the save came through.
    const QString name = QStringLiteral("Jasmine Tea ") + QString::number(QDateTime::currentMSecsSinceEpoch() % 100000);
    retype(wizard, QStringLiteral("edit_basic_name"), name);
    // The name must have reached the edit data before the step is left.
    ASSERT_TRUE(waitUntil([&] { return detail->bloc()->state().editData->value("name", Json()) == json::str(name); }));

    next();
    ASSERT_TRUE(at(1));
    next();
    ASSERT_TRUE(at(2));
    retype(wizard, QStringLiteral("edit_pricing_selling_price"), QStringLiteral("7.5"));
    // Prices are cents: a third decimal is refused where it is typed, so the cost goes in to the cent.
    retype(wizard, QStringLiteral("edit_pricing_cost_price"), QStringLiteral("5.63"));
    ASSERT_TRUE(waitUntil([&] { return detail->bloc()->state().editData->value("cost_price", Json()) == Json(5.63); }));
    for (int step = 3; step <= 4; ++step) {
        next();
        ASSERT_TRUE(at(step)) << step;
    }
    // A weight that is no measure keeps its message and holds the step until it is mended.
    retype(wizard, QStringLiteral("edit_shipping_weight"), QStringLiteral("1.25x"));
    auto *weight = wizard->currentStep()->findChild<CField *>(QStringLiteral("edit_shipping_weight"));
    // The wizard is already on step 4, so the at(4) below can pass at once. The text and message
    // checked after it show that the press was refused.
    next();
    EXPECT_TRUE(at(4));
    EXPECT_EQ(weight->text(), QStringLiteral("1.25x"));
    EXPECT_EQ(weight->validationText(), QStringLiteral("Enter a number, like 1,250.50"));
    // Removing the x leaves 1.25, and the message goes as soon as the text is a number, without
    // another press of the button.
    QTest::keyClick(weight->lineEdit(), Qt::Key_Backspace);
    EXPECT_EQ(weight->validationText(), QString());
    next();
    ASSERT_TRUE(at(5));
    // The comma at the end adds no empty tag: the stored list is just tea and jasmine.
    retype(wizard, QStringLiteral("edit_additional_tags"), QStringLiteral("tea, jasmine,"));
    next();
    ASSERT_TRUE(at(6));

    // The review sums the edit up; the last step's button saves.
    const QStringList review = shownTexts(wizard->currentStep());
    // The margin is (7.50 - 5.63) / 7.50 = 0.2493, shown as 24.9%.
    for (const QString &expected : {name, QStringLiteral("$7.50"), QStringLiteral("$5.63"), QStringLiteral("24.9%"),
                                    QStringLiteral("1.25 kg"), QStringLiteral("tea, jasmine")})
        EXPECT_TRUE(review.contains(expected)) << expected.toStdString() << " in " << review.join(" | ").toStdString();
    EXPECT_EQ(wizard->navBar()->rightButton()->isEnabled(), true);
    // Counted before the save, so that only later requests are looked at below. The list's first
    // load would otherwise pass for the fresh one.
    const int before = int(standin.requests().size());
    next();
    ASSERT_TRUE(waitUntil([&] { return navigator->currentPage() == list && !results.isEmpty(); }));
    // Exactly one entry: the page finished once and reported a change.
    EXPECT_EQ(results, QList<bool>{true});

    // Read from the server's own documents and not through the app, so the values are those that
    // really arrived, with price and weight as numbers.
    const Json stored = *standin.server().backend().documents().get(QStringLiteral("pos_products"), id);
    EXPECT_EQ(stored.value("name", Json()), json::str(name));
    EXPECT_EQ(stored.value("selling_price", Json()), Json(7.5));
    EXPECT_EQ(stored.value("cost_price", Json()), Json(5.63));
    EXPECT_EQ(stored.value("weight", Json()), Json(1.25));
    EXPECT_EQ(stored.value("tags", Json()), Json::array({"tea", "jasmine"}));

    // The list loads afresh and shows the new name.
    ASSERT_TRUE(waitUntil([&] {
        // While the list is loading its products may still be the old ones, so the wait goes on.
        if (!listLoaded()) return false;
        for (const auto &r : standin.requests().mid(before))
            if (r.method == QLatin1String("GET") && r.path.endsWith(QStringLiteral("/products"))) {
                // A load seen after the save is not enough: the product must appear under the same
                // id with the new name.
                const auto &products = list->bloc()->state().products;
                return std::any_of(products.begin(), products.end(),
                                   [&](const Product &p) { return p.id == id && p.name == name; });
            }
        return false;
    }));
}

} // namespace
