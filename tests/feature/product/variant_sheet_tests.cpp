// The variant sheet in a window, over the stand-in's seeded garment (a product with variants) and
// the real currency store in memory.

#include "core/di/service_locator.h"
#include "core/platform/plugin_registry.h"
#include "core/i18n/i18n.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/overlay_host.h"
#include "feature/pos/data/currency_repository_impl.h"
#include "feature/product/data/product_repository_impl.h"
#include "feature/product/presentation/create/create_field_controls.h"
#include "feature/product/presentation/widgets/edit_variant_sheet.h"
#include "seed/pos_seed.h"
#include "signed_in_standin.h"
#include "support/async.h"
#include "shared/media_picker.h"
#include "support/in_memory_preferences.h"
#include "support/picking_file_dialogs.h"
#include "support/shipped_texts.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <stdexcept>

namespace variant_sheet_testing {

using namespace product;
using testing_support::await;
using testing_support::waitUntil;

// One open sheet and, once it has closed, its answer.
struct VariantSheetRun {
    // Empty both while the sheet is open and after it closed without saving, so read it together
    // with finished.
    std::optional<VariantEditModel> answer;
    bool finished = false;
};

// Runs as a coroutine that keeps its own shared_ptr to the run, so the result has somewhere to go
// even after the fixture has moved on to another run. The answer is stored before finished is set,
// so a test that waits for finished can read it at once. If the task throws, finished stays false
// and the wait runs out.
QCoro::Task<> variantSheetRunTo(std::shared_ptr<VariantSheetRun> run, QCoro::Task<std::optional<VariantEditModel>> task) {
    run->answer = co_await std::move(task);
    run->finished = true;
}

// A picker whose platform part fails.
class VariantSheetBrokenPicker final : public MediaPicker {
public:
    // The unreachable co_return makes this function a coroutine. The exception is therefore kept
    // in the returned task and comes out at the caller's co_await, as a failure of a real
    // asynchronous picker would, and not from the plain call.
    QCoro::Task<std::optional<PickedFile>> pickImage(PickerSource, int) override {
        throw std::runtime_error("the gallery is not available");
        co_return std::nullopt;
    }
    QCoro::Task<QList<PickedFile>> pickMultiImage(int, int) override { co_return {}; }
    QCoro::Task<std::optional<PickedFile>> pickVideo(PickerSource) override { co_return std::nullopt; }
};

class VariantSheetTest : public product_testing::SignedInStandin {
protected:
    std::shared_ptr<testing_support::InMemoryPreferences> preferences =
        std::make_shared<testing_support::InMemoryPreferences>();
    // Declared after preferences because its initialiser reads them; members are initialised in
    // the order of declaration.
    std::shared_ptr<pos::CurrencyRepositoryImpl> currencies =
        std::make_shared<pos::CurrencyRepositoryImpl>(nullptr, nullptr, preferences);
    std::shared_ptr<ProductRepositoryImpl> repo;
    QString garmentId = standin::seed::posSeedId(1, standin::seed::kPosProductKind, standin::seed::kPhnomPenhProductCount);
    // Owned by the fixture through a plain pointer and deleted in TearDown, which also destroys
    // the sheets still open inside it.
    OverlayHost *host = nullptr;
    std::shared_ptr<VariantSheetRun> run;
    // Holds the task of the latest open(). It is optional because there is none before a sheet has
    // been shown.
    std::optional<QCoro::Task<>> running;

    // The order matters: the base goes first because repo is built from its api, and the currency
    // store is registered before a sheet can be opened. The English texts are loaded because some
    // tests compare whole messages. The window must be active before keys are sent to its fields.
    void SetUp() override {
        SignedInStandin::SetUp();
        sl.reset();
        sl.registerSingleton<pos::CurrencyRepository>(currencies);
        Localization::instance().setTexts(QStringLiteral("en"), testing_support::readShippedTexts(QStringLiteral("en")));
        Localization::instance().setLanguage(QStringLiteral("en"));
        repo = std::make_shared<ProductRepositoryImpl>(api);
        host = new OverlayHost;
        host->resize(1000, 1000);
        host->show();
        QApplication::setActiveWindow(host);
        ASSERT_TRUE(QTest::qWaitForWindowActive(host));
    }

    // The host goes first, so its sheets are destroyed while the currency store is still
    // registered. The texts live in a singleton that outlasts the test, so they are replaced by an
    // empty object.
    void TearDown() override {
        delete host;
        sl.reset();
        Localization::instance().setTexts(QStringLiteral("en"), Json::object());
    }

    // With a rate of 4100 and a step of 100, $2.50 is 10250 riel and is shown rounded as 10300.
    // Call it before open(): the await makes sure the settings are stored when the sheet loads its
    // currency.
    void inputIn(pos::SupportedCurrency currency) {
        pos::CurrencySettingsEntity settings;
        settings.priceInputCurrency = currency;
        settings.usdToKhrRate = 4100.0;
        settings.khrRoundingStep = 100;
        await(currencies->saveSettings(settings));
    }

    // The seeded garment's first variant as the edit wizard keeps it, priced `price` on the server.
    VariantEditModel serverVariant(double price) {
        // The product is read before the price is changed, so the row takes its price from the
        // parameter and the rest from the product. Fields not copied here keep the defaults of
        // VariantEditModel.
        const Product garment = await(repo->getProductById({garmentId, std::nullopt}));
        const ProductVariant &first = garment.variants->at(0);
        VariantChanges changes;
        changes.price = price;
        await(repo->updateVariant(garmentId, first.id, changes));
        VariantEditModel row;
        row.localId = first.id;
        row.id = first.id;
        row.sku = first.sku;
        row.barcode = first.barcode;
        row.price = price;
        row.stock = first.stockQuantity.value_or(0.0);
        row.attributes = first.options;
        // Forgets the read and the price update made here, so that patches() later counts just
        // what the sheet sends.
        standin.clearRequests();
        return row;
    }

    // Without an existing row the sheet adds a variant; with one it edits it. withServer = false
    // passes an empty product id and no repository. Closed sheets are flushed first because
    // findChild below could otherwise return the old one.
    EditVariantSheet *open(std::optional<VariantEditModel> existing, bool withServer = true,
                           VariantSheetServices services = {}) {
        // A sheet closed before is gone first.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // A new run for each sheet, so an earlier sheet that finishes late writes to its own run
        // and not to this one.
        run = std::make_shared<VariantSheetRun>();
        running = variantSheetRunTo(run, EditVariantSheet::show(host, std::move(existing),
                                                                withServer ? garmentId : QString(),
                                                                withServer ? repo : nullptr, std::move(services)));
        EditVariantSheet *sheet = nullptr;
        // Waits for the currency too, since the text of the price field depends on it. EXPECT is
        // used because ASSERT cannot stand in a function that returns a value; callers check the
        // pointer themselves.
        EXPECT_TRUE(waitUntil([&] {
            sheet = host->findChild<EditVariantSheet *>();
            return sheet && sheet->currency().isLoaded();
        }));
        return sheet;
    }

    // Gives the inner line edit of the named field, or null if there is none. Where several rows
    // share a name it gives the first match, so it suits a sheet with one attribute row.
    static QLineEdit *field(EditVariantSheet *sheet, const char *name) {
        auto *found = sheet->findChild<CField *>(QString::fromLatin1(name));
        return found ? found->lineEdit() : nullptr;
    }
    // Selects and deletes the old text, then sends real key presses, so the field sees the change
    // as typed by the user, which setText would not do. Typing "3" over "2.50" gives "3", not
    // "2.503"; an empty text just clears the field.
    static void type(EditVariantSheet *sheet, const char *name, const QString &text) {
        QLineEdit *edit = field(sheet, name);
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }
    // click() does nothing on a disabled button, so a press during a save has no effect. The
    // button must exist, as the pointer is not checked.
    static void press(EditVariantSheet *sheet, const char *name) {
        sheet->findChild<QPushButton *>(QString::fromLatin1(name))->click();
    }

    void shoot(const QString &name) {
        QTest::qWait(400);  // the sheet's rise
        // Pending layout requests are delivered before the grab, so the picture shows the widgets
        // in their final places.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
        // The folder is a sibling of the one holding the test program; mkpath also succeeds when
        // it already exists.
        const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
        QDir().mkpath(folder);
        const QImage shot = host->grab().toImage();
        ASSERT_FALSE(shot.isNull());
        EXPECT_TRUE(shot.save(QDir(folder).absoluteFilePath(name))) << name.toStdString();
    }

    // Requests recorded since the last clearRequests(), in order, cut down to variant updates.
    // Reads and deletions are left out, so the size is the number of save attempts that reached
    // the server.
    QList<standin::RecordedRequest> patches() const {
        QList<standin::RecordedRequest> found;
        for (const auto &request : standin.requests())
            if (request.method == QLatin1String("PATCH") && request.path.contains(QLatin1String("/variants/")))
                found.append(request);
        return found;
    }
};

// The row comes from the server, so its stock is read-only and is not part of the request. Emptied
// fields differ: the barcode is sent as "", while the emptied SKU has no key in the body at all.
TEST_F(VariantSheetTest, ServerVariantSendsTheEditedFieldsAndAnswersTheSavedRow) {
    inputIn(pos::SupportedCurrency::usd);
    const VariantEditModel row = serverVariant(2.5);
    EditVariantSheet *sheet = open(row);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(field(sheet, "edit_variant_price")->text(), "2.50");
    EXPECT_TRUE(field(sheet, "edit_variant_stock")->isReadOnly());
    EXPECT_TRUE(sheet->findChild<QWidget *>(QStringLiteral("edit_variant_server_only")));

    type(sheet, "edit_variant_sku", QString());
    type(sheet, "edit_variant_barcode", QString());
    type(sheet, "edit_variant_price", QStringLiteral("3"));
    while (sheet->attributeRowCount() > 0) sheet->removeAttribute(0);
    // The rows that came with the variant are gone by now, so the count below is that of the
    // presets alone. A preset is matched without regard to case, and its key is sent as "size".
    sheet->addPreset(QStringLiteral("Size"));
    sheet->addPreset(QStringLiteral("size"));  // already there
    ASSERT_EQ(sheet->attributeRowCount(), 1);
    type(sheet, "edit_variant_attribute_value", QStringLiteral(" M "));
    press(sheet, "edit_variant_submit");
    ASSERT_TRUE(waitUntil([&] { return run->finished; }));

    ASSERT_EQ(patches().size(), 1);
    // Parsing and dumping again removes differences in spacing, but the order of the keys still
    // counts. The value typed as " M " arrives trimmed, and the price 3 is sent as text with two
    // decimals.
    EXPECT_EQ(Json::parse(patches().front().body.toStdString()).dump(),
              R"({"barcode":"","price":"3.00","attributes":{"size":"M"},"coin_enabled":false,"cash_enabled":true,)"
              R"("is_active":true})");
    ASSERT_TRUE(run->answer);
    EXPECT_EQ(run->answer->localId, row.localId);
    EXPECT_EQ(run->answer->id, row.id);
    EXPECT_EQ(run->answer->price, 3.0);
    // The barcode sent as an empty string comes back in the answer as no value.
    EXPECT_EQ(run->answer->barcode, std::nullopt);
    EXPECT_EQ(run->answer->attributes->get().dump(), R"({"size":"M"})");
}

// The field shows the riel figure of the price (10300 for $2.50); only typing reads it back.
TEST_F(VariantSheetTest, RielModeKeepsTheDollarPriceUnlessItsTextIsTyped) {
    inputIn(pos::SupportedCurrency::khr);
    const VariantEditModel row = serverVariant(2.5);
    struct Case {
        const char *typed;  // nullptr: left as shown
        const char *sent;
    };
    // Untouched, the price goes out as 2.50. Typing the very figure shown makes it count as input:
    // 10300 / 4100 = 2.512, sent as 2.51. "41,000" is read with its thousands separator and gives
    // 41000 / 4100 = 10.00.
    for (const Case &c : {Case{nullptr, "2.50"}, Case{"10300", "2.51"}, Case{"41,000", "10.00"}}) {
        SCOPED_TRACE(c.typed ? c.typed : "unchanged");
        // Each round starts with no recorded requests and the same $2.50 row, so what an earlier
        // round saved does not affect it.
        standin.clearRequests();
        EditVariantSheet *sheet = open(row);
        ASSERT_TRUE(sheet);
        EXPECT_EQ(field(sheet, "edit_variant_price")->text(), "10300");
        if (c.typed) type(sheet, "edit_variant_price", QString::fromLatin1(c.typed));
        press(sheet, "edit_variant_submit");
        ASSERT_TRUE(waitUntil([&] { return run->finished; }));
        ASSERT_EQ(patches().size(), 1);
        EXPECT_EQ(Json::parse(patches().front().body.toStdString())["price"], c.sent);
    }

    // Toggled to dollars and back without typing: still $2.50.
    standin.clearRequests();
    EditVariantSheet *sheet = open(row);
    press(sheet, "edit_variant_currency_pill");
    // The pill saves the new input currency asynchronously, so the text is checked once that save
    // is over.
    ASSERT_TRUE(waitUntil([&] { return !sheet->currency().isSaving(); }));
    // 2.50 and not 2.51: the dollar text comes from the kept price, not from the riel figure that
    // was on show.
    EXPECT_EQ(field(sheet, "edit_variant_price")->text(), "2.50");
    press(sheet, "edit_variant_currency_pill");
    ASSERT_TRUE(waitUntil([&] { return !sheet->currency().isSaving(); }));
    EXPECT_EQ(field(sheet, "edit_variant_price")->text(), "10300");
    press(sheet, "edit_variant_submit");
    ASSERT_TRUE(waitUntil([&] { return run->finished; }));
    EXPECT_EQ(Json::parse(patches().front().body.toStdString())["price"], "2.50");
}

// The sheet is given a product id and a repository here, and still sends nothing: a new variant is
// handed back to the caller as values.
TEST_F(VariantSheetTest, AddingAnswersTheValuesWithoutARequest) {
    inputIn(pos::SupportedCurrency::usd);
    EditVariantSheet *sheet = open(std::nullopt);
    ASSERT_TRUE(sheet);
    EXPECT_FALSE(field(sheet, "edit_variant_stock")->isReadOnly());
    EXPECT_FALSE(sheet->findChild<QWidget *>(QStringLiteral("edit_variant_server_only")));
    type(sheet, "edit_variant_sku", QStringLiteral(" TS-M "));
    type(sheet, "edit_variant_price", QStringLiteral("12.5"));
    type(sheet, "edit_variant_stock", QStringLiteral("4"));
    type(sheet, "edit_variant_hs_code", QStringLiteral(" 6109.10 "));
    // The coin price field stays hidden until the switch is turned on, so the switch has to be
    // clicked before typing into it.
    EXPECT_FALSE(field(sheet, "edit_variant_coin_price")->isVisibleTo(sheet));
    sheet->findChild<CreateSwitch *>(QStringLiteral("edit_variant_coin_pricing_switch"))->click();
    type(sheet, "edit_variant_coin_price", QStringLiteral("1.5"));
    // Size twice (the later value wins), size in other case kept, an empty value left out.
    const std::pair<const char *, const char *> attributes[] = {{"Size", "S"}, {"Size", "M"}, {"size", "L"}, {"Color", " "}};
    // Each addCustom() appends one row, and last() picks its key and value fields, so the pairs
    // are entered in the order listed.
    for (const auto &[key, value] : attributes) {
        sheet->addCustom();
        auto rows = sheet->findChildren<CField *>(QStringLiteral("edit_variant_attribute_key"));
        auto values = sheet->findChildren<CField *>(QStringLiteral("edit_variant_attribute_value"));
        QTest::keyClicks(rows.last()->lineEdit(), QString::fromLatin1(key));
        QTest::keyClicks(values.last()->lineEdit(), QString::fromLatin1(value));
    }
    press(sheet, "edit_variant_submit");
    ASSERT_TRUE(waitUntil([&] { return run->finished; }));

    // Looks at all requests and not just at patches(), so a read or a creation would fail the test
    // as well.
    EXPECT_TRUE(standin.requests().isEmpty());
    ASSERT_TRUE(run->answer);
    // A new variant has neither a local id nor a server id in the answer.
    EXPECT_EQ(run->answer->localId, "");
    EXPECT_EQ(run->answer->id, std::nullopt);
    EXPECT_EQ(run->answer->sku, "TS-M");
    EXPECT_EQ(run->answer->barcode, std::nullopt);
    EXPECT_EQ(run->answer->price, 12.5);
    EXPECT_EQ(run->answer->stock, 4.0);
    // "S" is replaced by the later "M", "size" stands as a key of its own, and "Color" is dropped
    // because its value is empty once trimmed.
    EXPECT_EQ(run->answer->attributes->get().dump(), R"({"Size":"M","size":"L"})");
    EXPECT_EQ(run->answer->coinEnabled, true);
    EXPECT_EQ(run->answer->coinPrice, 1.5);
    // Holds without a click in this test, unlike coinEnabled, which had to be switched on.
    EXPECT_EQ(run->answer->cashEnabled, true);
    EXPECT_EQ(run->answer->hsCode, "6109.10");
    EXPECT_EQ(run->answer->sortOrder, std::nullopt);
}

// Two places can report a bad price: the field itself, for text it cannot accept, and the sheet's
// own label, for text that passes the field but is not above zero.
TEST_F(VariantSheetTest, PriceNotAboveZeroKeepsTheSheetOpenUntilTyped) {
    inputIn(pos::SupportedCurrency::usd);
    EditVariantSheet *sheet = open(std::nullopt);
    ASSERT_TRUE(sheet);
    auto *error = sheet->findChild<QLabel *>(QStringLiteral("edit_variant_price_error"));
    const struct {
        const char *price;
        const char *fieldMessage;  // what the field says of text that is no price
    } cases[] = {{"", ""}, {"0", ""}, {"-3", "Enter 0 or more"}, {"abc", "Enter a number, like 1,250.50"}};
    // Taken as a CField because the validation message belongs to it and not to the line edit that
    // field() returns.
    auto *priceField = sheet->findChild<CField *>(QStringLiteral("edit_variant_price"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.price);
        type(sheet, "edit_variant_price", QString::fromLatin1(c.price));
        press(sheet, "edit_variant_submit");
        QCoreApplication::processEvents();
        EXPECT_FALSE(run->finished);
        EXPECT_EQ(priceField->validationText(), QString::fromLatin1(c.fieldMessage));
        // An empty fieldMessage makes the right side true. For "0" the field is silent and the
        // label shows; for "-3" the field speaks and the label stays hidden.
        EXPECT_EQ(error->isVisibleTo(sheet), !*c.fieldMessage) << "one message at a time";
    }
    type(sheet, "edit_variant_price", QString());
    QTest::keyClicks(field(sheet, "edit_variant_price"), QStringLiteral("1"));
    EXPECT_FALSE(error->isVisibleTo(sheet));
}

TEST_F(VariantSheetTest, RefusedUpdateIsShownInTheSheetAndMayBeRetried) {
    inputIn(pos::SupportedCurrency::usd);
    const VariantEditModel row = serverVariant(4.0);
    EditVariantSheet *sheet = open(row);
    ASSERT_TRUE(sheet);
    // Gone on the server meanwhile: the update is refused.
    await(repo->deleteVariant(garmentId, *row.id));
    press(sheet, "edit_variant_submit");
    // Waits for both conditions, so the checks below see the sheet after the attempt has ended,
    // with its button enabled again.
    ASSERT_TRUE(waitUntil([&] { return sheet->submitError().has_value() && !sheet->isSaving(); }));
    auto *box = sheet->findChild<QLabel *>(QStringLiteral("edit_variant_submit_error"));
    EXPECT_TRUE(box->isVisibleTo(sheet));
    EXPECT_FALSE(box->text().isEmpty());
    // The text shown to the user must not carry the prefix of a raw exception.
    EXPECT_FALSE(box->text().startsWith(QStringLiteral("Exception: ")));
    EXPECT_FALSE(run->finished);
    EXPECT_EQ(field(sheet, "edit_variant_price")->text(), "4.00");
    EXPECT_TRUE(sheet->findChild<QPushButton *>(QStringLiteral("edit_variant_submit"))->isEnabled());

    press(sheet, "edit_variant_submit");
    // Read straight after the click, with no turn of the event loop between, so the old error has
    // to be cleared within the click itself.
    EXPECT_FALSE(sheet->submitError());  // cleared while the second try runs
    ASSERT_TRUE(waitUntil([&] { return sheet->submitError().has_value() && !sheet->isSaving(); }));
    // Both tries reached the server. The deletion made above is not counted, since patches() keeps
    // updates alone.
    EXPECT_EQ(patches().size(), 2);
}

TEST_F(VariantSheetTest, ClosedWhileSavingAnswersNothingAndDropsTheReply) {
    inputIn(pos::SupportedCurrency::usd);
    const VariantEditModel row = serverVariant(4.0);
    EditVariantSheet *sheet = open(row);
    ASSERT_TRUE(sheet);
    press(sheet, "edit_variant_submit");
    // No event is processed between the click and this check, so saving must begin within the
    // click, and the sheet is closed before a reply can be handled.
    ASSERT_TRUE(sheet->isSaving());
    EXPECT_FALSE(sheet->findChild<QPushButton *>(QStringLiteral("edit_variant_submit"))->isEnabled());
    ModalSheet::of(sheet)->closeWith();
    ASSERT_TRUE(waitUntil([&] { return run->finished; }));
    // Closing without a value answers nothing, even though the update was already under way.
    EXPECT_FALSE(run->answer);
    // The request already sent still lands on the server.
    ASSERT_TRUE(waitUntil([&] { return patches().size() == 1; }));
    // Leaves time for the reply to arrive and for the closed sheet to be deleted, so a reply that
    // touched the sheet would come out here.
    QTest::qWait(50);
    EXPECT_FALSE(host->findChild<EditVariantSheet *>());
}

TEST_F(VariantSheetTest, PicturesAreCheckedByExtensionAndSize) {
    inputIn(pos::SupportedCurrency::usd);
    QTemporaryDir folder;
    // Makes a file of an exact length without writing content. That is enough, since the sheet
    // accepts or refuses these files by name and size.
    const auto fileOf = [&](const QString &name, qint64 size) {
        const QString path = folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.resize(size));
        return path;
    };
    // Registered before the sheet opens. Its answers stand for what the user chooses, and the
    // sheet gets them through its default picker because no other one is passed to open().
    auto dialogs = std::make_shared<testing_support::PickingFileDialogs>();
    PluginRegistry::instance().set<FileDialogs>(dialogs);
    EditVariantSheet *sheet = open(std::nullopt, false);
    ASSERT_TRUE(sheet);
    auto *error = sheet->findChild<QLabel *>(QStringLiteral("edit_variant_image_error"));
    struct Case {
        const char *name;
        qint64 size;
        const char *error;  // nullptr: taken
    };
    // Exactly at the limit and with a capital extension, so it shows that the limit is inclusive
    // and that the case of the extension does not matter.
    const QString kept = fileOf(QStringLiteral("photo.PNG"), EditVariantSheet::kMaxImageBytes);
    // The accepted file comes first, so that the three refusals after it can show that it is kept.
    // One byte over the limit is refused, and a name without an extension counts as one that is
    // not allowed.
    for (const Case &c : {Case{"photo.PNG", EditVariantSheet::kMaxImageBytes, nullptr},
                          Case{"big.webp", EditVariantSheet::kMaxImageBytes + 1, "product.edit.variants.image_too_large"},
                          Case{"photo.gif", 10, "product.edit.variants.image_ext_not_allowed"},
                          Case{"noextension", 10, "product.edit.variants.image_ext_not_allowed"}}) {
        SCOPED_TRACE(c.name);
        dialogs->answers = {fileOf(QString::fromLatin1(c.name), c.size)};
        await(sheet->pickImage(PickerSource::gallery));
        EXPECT_EQ(sheet->imageError(), c.error ? std::optional(i18n(QString::fromLatin1(c.error))) : std::nullopt);
        EXPECT_EQ(error->isVisibleTo(sheet), c.error != nullptr);
        // A refused file leaves the one taken before.
        ASSERT_TRUE(sheet->pickedImage());
        EXPECT_EQ(sheet->pickedImage()->path, kept);
    }
    // Cancelled: nothing changes; removing keeps the error shown.
    await(sheet->pickImage(PickerSource::gallery));
    EXPECT_TRUE(sheet->pickedImage());
    sheet->findChild<QPushButton *>(QStringLiteral("edit_variant_image_remove"))->click();
    EXPECT_FALSE(sheet->pickedImage());
    EXPECT_TRUE(sheet->imageError());

    dialogs->answers = {kept};
    // The camera source is answered by the same file dialogs here, so it gives the kept file again
    // after the removal.
    await(sheet->pickImage(PickerSource::camera));
    type(sheet, "edit_variant_price", QStringLiteral("5"));
    press(sheet, "edit_variant_submit");
    ASSERT_TRUE(waitUntil([&] { return run->finished; }));
    ASSERT_TRUE(run->answer && run->answer->imageFile);
    // The answer carries the picture as JSON, so it is turned back into a PickedFile to compare
    // the path.
    EXPECT_EQ(pickedFileFromJson(run->answer->imageFile->get())->path, kept);
    // With no attribute rows the answer has no attributes at all, not an empty object.
    EXPECT_EQ(run->answer->attributes, std::nullopt);

    // A picker passed in the services is used in place of the default one. Its exception must end
    // as a message in the sheet and not escape from pickImage().
    EditVariantSheet *broken = open(std::nullopt, false, {std::make_shared<VariantSheetBrokenPicker>(), {}});
    await(broken->pickImage(PickerSource::gallery));
    EXPECT_EQ(broken->imageError(), i18n(QStringLiteral("product.edit.variants.image_pick_failed")));
    // The registry is a singleton that outlives this test, so the dialogs are replaced by an empty
    // pointer.
    PluginRegistry::instance().set<FileDialogs>(std::shared_ptr<FileDialogs>());
}

TEST_F(VariantSheetTest, PresetChipsAndTheColourStripFollowTheKeys) {
    inputIn(pos::SupportedCurrency::usd);
    EditVariantSheet *sheet = open(std::nullopt, false);
    ASSERT_TRUE(sheet);
    auto *colorChip = sheet->findChild<QPushButton *>(QStringLiteral("edit_variant_preset_color"));
    EXPECT_TRUE(colorChip->isEnabled());
    // Three spellings: the first two count as the colour key because case is ignored, the third
    // does not because its trailing space is significant.
    for (const char *key : {"Color", "color", "Color "}) {
        sheet->addCustom();
        QTest::keyClicks(sheet->findChildren<CField *>(QStringLiteral("edit_variant_attribute_key")).last()->lineEdit(),
                         QString::fromLatin1(key));
    }
    EXPECT_FALSE(colorChip->isEnabled());
    // Adds nothing, as a colour key is already there; the count stays at the three rows typed
    // above.
    sheet->addPreset(QStringLiteral("Color"));
    EXPECT_EQ(sheet->attributeRowCount(), 3);
    const auto strips = sheet->findChildren<QScrollArea *>(QStringLiteral("edit_variant_swatches"));
    ASSERT_EQ(strips.size(), 3);
    QCoreApplication::processEvents();  // new rows show on the next turn of the loop
    EXPECT_TRUE(strips[0]->isVisibleTo(sheet));
    EXPECT_TRUE(strips[1]->isVisibleTo(sheet));
    EXPECT_FALSE(strips[2]->isVisibleTo(sheet));
    // A swatch fills the value of its own row, so the strip at index 1 changes the value field at
    // index 1.
    strips[1]->findChild<QPushButton *>(QStringLiteral("edit_variant_swatch_teal"))->click();
    EXPECT_EQ(sheet->findChildren<CField *>(QStringLiteral("edit_variant_attribute_value"))[1]->text(), "Teal");

    // Removed from the higher index down, because taking out row 0 first would shift the others.
    sheet->removeAttribute(1);
    sheet->removeAttribute(0);
    EXPECT_TRUE(colorChip->isEnabled());  // "Color " is not Color
    // With "Color " as the one row left, the preset is free again and adds a second row.
    sheet->addPreset(QStringLiteral("Color"));
    EXPECT_EQ(sheet->attributeRowCount(), 2);
}

// Compares no pictures; it fails if a sheet does not open or close, or if a picture cannot be
// taken or saved.
TEST_F(VariantSheetTest, Screenshots) {
    inputIn(pos::SupportedCurrency::khr);
    host->resize(1440, 900);
    EditVariantSheet *adding = open(std::nullopt, false);
    ASSERT_TRUE(adding);
    adding->addPreset(QStringLiteral("Size"));
    adding->addPreset(QStringLiteral("Color"));
    shoot(QStringLiteral("variant_sheet_add_1440x900.png"));
    // The first sheet is closed and its run finished before the next open(), which replaces run
    // and searches the host for a sheet.
    ModalSheet::of(adding)->closeWith();
    ASSERT_TRUE(waitUntil([&] { return run->finished; }));

    host->resize(800, 1000);
    EditVariantSheet *editing = open(serverVariant(2.5));
    ASSERT_TRUE(editing);
    shoot(QStringLiteral("variant_sheet_edit_800x1000.png"));
}

} // namespace variant_sheet_testing
