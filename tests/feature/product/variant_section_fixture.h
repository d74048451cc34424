#pragma once

// The variant manager in a window: its rows drawn from what the host gives, prices typed in
// dollars or riel over the real currency store in memory, and in API mode the calls sent to the
// stand-in for a product of the seller's store ("vs-tee" with the variants vs-v1 and vs-v2).

#include "gated_currency_store.h"
#include "backend.h"
#include "core/di/service_locator.h"
#include "core/i18n/i18n.h"
#include "core/widgets/app_message.h"
#include "core/widgets/overlay_host.h"
#include "feature/pos/data/currency_repository_impl.h"
#include "feature/product/data/product_repository_impl.h"
#include "feature/product/presentation/create/create_field_controls.h"
#include "feature/product/presentation/price_input.h"
#include "feature/product/presentation/widgets/variant_management_section.h"
#include "feature/product/signed_in_standin.h"
#include "marketplace_server.h"
#include "seed/demo_data.h"
#include "store/document_store.h"
#include "support/async.h"
#include "support/recorded_requests.h"
#include "support/screen_window.h"
#include "support/shipped_texts.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTextDocumentFragment>

#include <nlohmann/json.hpp>
#include <qcoro/qcorosignal.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace variant_section_testing {

using namespace product;
using testing_support::waitUntil;

constexpr auto vsUsd = pos::SupportedCurrency::usd;
constexpr auto vsRiel = pos::SupportedCurrency::khr;

// Builds a row with a stock of 3. Without a server id it stands for a row not yet saved, and null
// attributes leave the field unset instead of storing a JSON null.
inline VariantEditModel vsRow(const char *localId, std::optional<QString> serverId, double price, Json attributes,
                              std::optional<QString> sku = std::nullopt) {
    VariantEditModel row;
    row.localId = QString::fromLatin1(localId);
    row.id = std::move(serverId);
    row.price = price;
    row.stock = 3;
    row.sku = std::move(sku);
    if (!attributes.is_null()) row.attributes = JsonValue(std::move(attributes));
    return row;
}

struct VariantSectionHarness : product_testing::SignedInStandin {
    // Declared before `currencies`, whose initializer uses it; members are initialized in this
    // order.
    std::shared_ptr<testing_support::InMemoryPreferences> preferences =
        std::make_shared<testing_support::InMemoryPreferences>();
    std::shared_ptr<pos::CurrencyRepositoryImpl> currencies =
        std::make_shared<pos::CurrencyRepositoryImpl>(nullptr, nullptr, preferences);
    std::shared_ptr<ProductRepositoryImpl> repository;
    OverlayHost *host = nullptr;
    // Becomes null when the section is deleted, so a test may delete it midway and `open` can
    // still delete what it points to.
    QPointer<VariantManagementSection> section;
    // One entry for each call to the host, holding the full list of rows, so `back()` is what the
    // host knows last.
    std::vector<QList<VariantEditModel>> changes;

    // The base goes first because the repository is built on its `api`. The currency store is
    // registered before a section can exist, since the section looks it up in the locator.
    void SetUp() override {
        SignedInStandin::SetUp();
        repository = std::make_shared<ProductRepositoryImpl>(api);
        sl.reset();
        sl.registerSingleton<pos::CurrencyRepository>(currencies);
        Localization::instance().setTexts(QStringLiteral("en"), testing_support::readShippedTexts(QStringLiteral("en")));
        Localization::instance().setLanguage(QStringLiteral("en"));
        standin.server().backend().documents().insertWithId(
            QStringLiteral("pos_products"),
            {{"_id", "vs-tee"}, {"store_id", standin::seed::kStorePhnomPenhId}, {"name", "Tee"}, {"slug", "vs-tee"},
             {"sku", "TEE"}, {"status", "active"}, {"selling_price", 2.5}, {"has_variants", true},
             {"images", Json::array()}, {"inventories", Json::array()},
             {"variants", Json::array({{{"_id", "vs-v1"}, {"sku", "TEE-S"}, {"price", 2.5}, {"options", {{"size", "S"}}}},
                                       {{"_id", "vs-v2"}, {"price", 3.0}, {"options", {{"size", "M"}}}}})}});
        host = new OverlayHost;
        host->resize(900, 1000);
        host->show();
        QApplication::setActiveWindow(host);
        // Keyboard focus works only in an active window, and the price tests type and check focus.
        ASSERT_TRUE(QTest::qWaitForWindowActive(host));
        standin.clearRequests();
    }

    // The window goes while the currency store is still registered, and the pending events run
    // before the locator is emptied. The texts are reset because the localization object outlives
    // the test.
    void TearDown() override {
        delete host;
        QCoreApplication::processEvents();
        sl.reset();
        Localization::instance().setTexts(QStringLiteral("en"), Json::object());
    }

    void useInput(pos::SupportedCurrency input, bool khrEnabled = true) {
        pos::CurrencySettingsEntity settings;
        settings.priceInputCurrency = input;
        // With this rate and step, $2.50 is 10250 riel and shows as 10300, while 41000 riel is
        // exactly $10.
        settings.usdToKhrRate = 4100.0;
        settings.khrRoundingStep = 100;
        settings.khrEnabled = khrEnabled;
        testing_support::await(currencies->saveSettings(settings));
    }

    static Product tee() {
        Product product;
        product.id = QStringLiteral("vs-tee");
        product.name = QStringLiteral("Tee");
        return product;
    }

    // The seeded tee's two variants and one made here, in API mode; local mode without an id.
    VariantManagementInputs inputsFor(QList<VariantEditModel> rows, bool api, std::optional<Product> product = tee()) {
        VariantManagementInputs inputs;
        inputs.rows = std::move(rows);
        // The empty product id is what puts the section in local mode; the draft product is passed
        // either way.
        inputs.productId = api ? QStringLiteral("vs-tee") : QString();
        inputs.draftProduct = std::move(product);
        inputs.repository = repository;
        inputs.onChanged = [this](QList<VariantEditModel> rows) { changes.push_back(std::move(rows)); };
        return inputs;
    }
    // Index 0 and 1 are saved, with the local id equal to the server id; index 2 has no server id
    // and two attributes. Only the first has a SKU.
    static QList<VariantEditModel> teeRows() {
        return {vsRow("vs-v1", QStringLiteral("vs-v1"), 2.5, {{"size", "S"}}, QStringLiteral("TEE-S")),
                vsRow("vs-v2", QStringLiteral("vs-v2"), 3.0, {{"size", "M"}}),
                vsRow("l-new", std::nullopt, 4.0, {{"size", "L"}, {"colour", "Red"}})};
    }

    // Returns once the currency settings are loaded, so prices already show in the stored
    // currency. A test that needs the state before that has to make the section itself.
    VariantManagementSection *open(VariantManagementInputs inputs) {
        delete section;
        section = new VariantManagementSection(std::move(inputs));
        host->setContent(section);
        EXPECT_TRUE(waitUntil([this] { return section->priceCurrency()->isLoaded(); }));
        QCoreApplication::processEvents();
        return section;
    }

    QWidget *card(int index) const {
        const auto cards = section->findChildren<QWidget *>(QStringLiteral("variantRow"));
        // Matched by local id, because the order in which Qt finds the children need not be the
        // order of the rows. Without a match the result is null, which `priceEdit` and `stockEdit`
        // do not check.
        for (QWidget *card : cards)
            if (card->property("localId").toString() == section->rows().value(index).localId) return card;
        return nullptr;
    }
    QLineEdit *priceEdit(int index) const { return card(index)->findChild<CField *>(QStringLiteral("variantPrice"))->lineEdit(); }
    QLineEdit *stockEdit(int index) const { return card(index)->findChild<CField *>(QStringLiteral("variantStock"))->lineEdit(); }

    static void typeInto(QLineEdit *edit, const QString &text) {
        edit->setFocus(Qt::OtherFocusReason);
        // Selects the old text so that the first key replaces it. Keys arrive one by one and
        // Return is not pressed, so the field is edited but not completed.
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }

    // Reads the cards shown now. The labels hold HTML, so each text is turned into plain text
    // before tests compare it.
    QStringList messages(AppMessageType type) const {
        QStringList texts;
        for (auto *shown : AppMessageOverlay::of(host)->cards())
            if (shown->type() == type)
                if (auto *label = shown->findChild<QLabel *>(QStringLiteral("AppMessageText")))
                    texts << QTextDocumentFragment::fromHtml(label->text()).toPlainText();
        return texts;
    }

    // Clicks the row's delete and answers the dialog.
    void deleteRow(int index, bool confirm) {
        QTest::mouseClick(card(index)->findChild<QPushButton *>(QStringLiteral("variantDelete")), Qt::LeftButton);
        ModalSheet *dialog = testing_support::waitForSheetNamed(host, QStringLiteral("VariantDeleteDialog"));
        ASSERT_TRUE(dialog);
        dialog->finishAnimationForTesting();
        auto *answer = dialog->findChild<QPushButton *>(confirm ? QStringLiteral("variant_delete_confirm")
                                                                : QStringLiteral("variant_delete_cancel"));
        ASSERT_TRUE(answer);
        answer->click();
    }

    QList<standin::RecordedRequest> variantCalls(const QString &method) const {
        QList<standin::RecordedRequest> found;
        for (const auto &request : standin.requests())
            if (request.method == method && request.path.contains(QStringLiteral("/variants"))) found << request;
        return found;
    }

    // Reads the server's document directly and leaves no request behind, so it can be used between
    // request counts. The seeded product must still exist.
    Json storedVariants() {
        return standin.server().backend().documents().get(QStringLiteral("pos_products"), QStringLiteral("vs-tee"))->value(
            "variants", Json::array());
    }
};

} // namespace variant_section_testing
