// Typing into one row's price in a 200-row variant editor, shown in the edit wizard's inventory
// step over a real product detail state holder: every keystroke goes from the price field to the
// holder and back (the step writes the variant rows, the holder publishes, the wizard and the step
// draw again, the editor takes its inputs again). Against the floor: writing the same 200 rows to JSON
// once, as the step writes them. A second row times a key that shows or hides the price field's
// message. Prints each keystroke's time over the floor's.
#include "bench_smoke.h"
#include "bench_upload_rig.h"
#include "core/di/service_locator.h"
#include "feature/pos/data/currency_repository_impl.h"
#include "feature/product/data/product_repository_impl.h"
#include "feature/product/presentation/create/create_field_controls.h"
#include "feature/product/presentation/edit/edit_inventory_step.h"
#include "feature/product/presentation/edit/edit_product_wizard.h"
#include "feature/product/presentation/price_input.h"
#include "feature/product/presentation/product_detail_bloc.h"
#include "feature/product/presentation/widgets/variant_management_section.h"
#include "backend.h"
#include "store/document_store.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollArea>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <stdexcept>
#include <string>

namespace {

constexpr int kRows = 200;
constexpr int kTypedRow = kRows / 2;
constexpr int kInventoryStep = 3;
constexpr const char *kProductId = "bench-tee";
namespace pde = product::product_detail_event;

// The product with its 200 variants in the stand-in's store: five sizes by forty colours.
void seedProduct(standin::MarketplaceServer &server) {
    static const char *const sizes[] = {"XS", "S", "M", "L", "XL"};
    Json variants = Json::array();
    for (int i = 0; i < kRows; ++i) {
        const std::string n = std::to_string(i);
        variants.push_back({{"_id", "bench-v" + n},
                            {"sku", "TEE-" + n},
                            {"barcode", "88500000" + n},
                            {"price", 2.5 + i * 0.25},
                            {"stock", 10 + i % 7},
                            {"options", {{"size", sizes[i % 5]}, {"colour", "Colour " + std::to_string(i / 5)}}}});
    }
    server.backend().documents().insertWithId(
        QStringLiteral("pos_products"),
        {{"_id", kProductId}, {"store_id", standin::seed::kStorePhnomPenhId}, {"name", "Tee"}, {"slug", kProductId},
         {"sku", "TEE"}, {"status", "active"}, {"selling_price", 2.5}, {"has_variants", true},
         {"images", Json::array()}, {"inventories", Json::array()}, {"variants", std::move(variants)}});
}

struct Rig {
    QTemporaryDir dir;
    std::unique_ptr<standin::MarketplaceServer> server;
    std::shared_ptr<product::ProductRepositoryImpl> repo;
    std::shared_ptr<product::ProductDetailBloc> bloc;
    std::unique_ptr<QWidget> window;
    product::EditProductWizard *wizard = nullptr;
    product::VariantManagementSection *section = nullptr;
    QLineEdit *price = nullptr;
    product::CField *field = nullptr;
    qint64 messageKeys = 0;
    QString typedId;
    QString shownPrice;  // before the first keystroke
    qint64 keystrokes = 0;

    Rig() {
        server = startStandin(dir);
        seedProduct(*server);
        const StandinClient client = clientOf(*server);
        repo = std::make_shared<product::ProductRepositoryImpl>(client.api);
        signInSeller(client);
        sl.registerSingleton<product::ProductRepository>(repo);
        sl.registerSingleton<pos::CurrencyRepository>(std::make_shared<pos::CurrencyRepositoryImpl>(
            nullptr, nullptr, std::make_shared<testing_support::InMemoryPreferences>()));

        bloc = std::make_shared<product::ProductDetailBloc>(repo);
        bloc->add(pde::Load{{QString::fromLatin1(kProductId), std::nullopt}});
        while (bloc->state().status != product::ProductDetailStatus::loaded)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        bloc->add(pde::EditToggled{});
        bloc->add(pde::StepChanged{kInventoryStep});
        const Json &edit = *bloc->state().editData;
        if (!bloc->state().isEditing || edit.value("variants", Json::array()).size() != kRows || edit["has_variants"] != true)
            throw std::runtime_error("the edit does not hold the 200 variants");

        // The wizard as the detail page shows it: changes go to the holder, every state comes back.
        window = std::make_unique<QWidget>();
        window->resize(1280, 900);
        product::EditProductWizard::Actions actions;
        actions.fieldChanged = [this](QString key, JsonValue value) {
            bloc->add(pde::FieldUpdated{std::move(key), std::move(value)});
        };
        actions.variantRowsChanged = [this](QList<JsonValue> rows) { bloc->add(pde::VariantRowsUpdated{std::move(rows)}); };
        actions.stepChanged = [this](int step) { bloc->add(pde::StepChanged{step}); };
        wizard = new product::EditProductWizard(bloc->state(), std::move(actions), window.get());
        wizard->resize(window->size());
        bloc->listen(wizard, [w = wizard](const auto &, const auto &now) { w->setState(now); });
        window->show();
        QCoreApplication::processEvents();

        auto *step = qobject_cast<product::InventoryEditStep *>(wizard->currentStep());
        section = step ? step->variantSection() : nullptr;
        if (!section || section->rows().size() != kRows) throw std::runtime_error("the step shows no 200-row editor");
        // Wait for the stored currency settings, as a seller would.
        while (!section->priceCurrency()->isLoaded()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        typedId = section->rows()[kTypedRow].localId;
        for (QWidget *card : section->findChildren<QWidget *>(QStringLiteral("variantRow")))
            if (card->property("localId").toString() == typedId) {
                field = card->findChild<product::CField *>(QStringLiteral("variantPrice"));
                price = field->lineEdit();
                if (auto *scroll = step->findChild<QScrollArea *>()) scroll->ensureWidgetVisible(card);
            }
        if (!price) throw std::runtime_error("the typed row has no price field");
        QApplication::setActiveWindow(window.get());
        price->setFocus(Qt::OtherFocusReason);
        // In the dollars before the point: a digit after the cents would be a third decimal,
        // which the field refuses.
        shownPrice = price->text();
        const int point = int(shownPrice.indexOf(QLatin1Char('.')));
        if (point < 0) throw std::runtime_error("the typed row's price has no cents: " + shownPrice.toStdString());
        price->setCursorPosition(point);
        QCoreApplication::processEvents();
    }

    // Alternately a digit and a backspace, so the price keeps two lengths and always reads.
    void keystroke() {
        const bool digit = keystrokes++ % 2 == 0;
        const int key = digit ? Qt::Key_5 : Qt::Key_Backspace;
        const QString text = digit ? QStringLiteral("5") : QString();
        press(key, text);
    }

    // One key on the price field, and what it repaints.
    void press(int key, const QString &text) {
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
        QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(price, &down);
        QCoreApplication::sendEvent(price, &up);
        QCoreApplication::processEvents();
    }

    // A minus before the price shows the field's message and a Backspace takes it away: each key
    // shows or hides the line under the field.
    void messageKeystroke() {
        if (messageKeys == 0) price->setCursorPosition(0);
        const bool minus = messageKeys++ % 2 == 0;
        const int key = minus ? Qt::Key_Minus : Qt::Key_Backspace;
        const QString text = minus ? QStringLiteral("-") : QString();
        press(key, text);
        if (field->validationText().isEmpty() == minus)
            throw std::runtime_error(minus ? "a minus showed no message" : "the message stayed after the minus went");
    }

    // The field shows what was typed, the holder's edit data carries it, the editor its row.
    void check() const {
        QString expected = shownPrice;
        if (keystrokes % 2 == 1) expected.insert(expected.indexOf(QLatin1Char('.')), QLatin1Char('5'));
        if (price->text() != expected)
            throw std::runtime_error("the field shows " + price->text().toStdString() + ", not " + expected.toStdString());
        const double typed = price->text().toDouble();
        const Json &row = (*bloc->state().editData)["variants"][kTypedRow];
        if (row.value("_localId", std::string()) != typedId.toStdString() || row.value("price", -1.0) != typed ||
            section->rows()[kTypedRow].price != typed)
            throw std::runtime_error("the typed price did not reach the edit data");
    }
};

// Made in main and gone before the application: its widgets need it.
std::unique_ptr<Rig> theRig;

Rig &rig() { return *theRig; }

void BM_RowsToJsonFloor(benchmark::State &state) {
    const QList<product::VariantEditModel> rows = rig().section->rows();
    for (auto _ : state) {
        Json list = Json::array();
        for (const auto &row : rows) list.push_back(row.toLegacyMap());
        benchmark::DoNotOptimize(list);
    }
    state.SetItemsProcessed(state.iterations() * rows.size());
}

void BM_PriceKeystroke(benchmark::State &state) {
    for (auto _ : state) rig().keystroke();
    rig().check();
}

// Runs after the price keystrokes, which leave the price as it was shown.
void BM_MessageKeystroke(benchmark::State &state) {
    for (auto _ : state) rig().messageKeystroke();
    // Ends without the minus, as it began.
    if (rig().messageKeys % 2 == 1) rig().messageKeystroke();
}

BENCHMARK(BM_RowsToJsonFloor)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(bench_smoke::minTime(1.0));
BENCHMARK(BM_PriceKeystroke)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(bench_smoke::minTime(1.0));
BENCHMARK(BM_MessageKeystroke)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(bench_smoke::minTime(1.0));

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    theRig = std::make_unique<Rig>();  // the stand-in, the product and the wizard, outside the timings
    FloorRatioReporter reporter("BM_RowsToJsonFloor", {{"BM_PriceKeystroke", "price keystroke / floor"},
                                                       {"BM_MessageKeystroke", "message keystroke / floor"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    theRig.reset();
    sl.reset();
    return 0;
}
