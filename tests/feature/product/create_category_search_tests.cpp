// The primary category of a new product, picked as a seller does: the box on the wizard's first
// step opens the picker over active leaf categories, and the search finds them by the names the
// rows show, their paths included, in English and in Khmer, with the language switched while the
// picker is open.

#include <nlohmann/json.hpp>  // first: the screens fixture reads JSON

#include "core/services/device_id_service.h"
#include "core/utils/json.h"
#include "core/widgets/custom_text_field.h"
#include "feature/category/data/category_repository_impl.h"
#include "feature/category/presentation/category_bloc.h"
#include "feature/category/presentation/widgets/category_selection_sheet.h"
#include "feature/product/presentation/create/basic_info_step.h"
#include "feature/product/presentation/create/product_create_page.h"
#include "feature/product/presentation/primary_category_selector.h"
#include "feature/product/presentation/product_create_bloc.h"
#include "product_screens_fixture.h"

#include "seed/category_seed.h"
#include "support/in_memory_preferences.h"
#include "support/screen_window.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QUrlQuery>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>

using namespace product;
using category::CategorySelectionSheet;
using testing_support::await;
using testing_support::waitUntil;

namespace {

QString storeIcedCoffeeId() { return standin::seed::storeChildCategorySeedId(1, 2); }

struct CategorySearchScreen : product_testing::ProductScreens {
    QPointer<ProductCreatePage> page;

    void SetUp() override {
        ProductScreens::SetUp();
        DeviceIdService::resetForTests();
        await(DeviceIdService::init(std::make_shared<testing_support::InMemoryPreferences>()));
        sl.registerSingleton<AuthService>(session);
        sl.registerFactory<ProductCreateBloc>([] { return std::make_shared<ProductCreateBloc>(sl.get<ProductRepository>()); });
    }
    void TearDown() override {
        ProductScreens::TearDown();
        DeviceIdService::resetForTests();
    }

    // The wizard from the product list's add action, at its first step once the draft is there.
    BasicInfoStep *openWizard() {
        navigator->push(PageRoute{{QStringLiteral("/products/create"), {}}, [](QWidget *parent) { return new ProductCreatePage(parent); }});
        page = qobject_cast<ProductCreatePage *>(navigator->currentPage());
        EXPECT_TRUE(page && page->content());
        if (!page || !page->content()) return nullptr;
        EXPECT_TRUE(waitUntil([&] { return page && page->bloc()->state().draftId.has_value() && !page->bloc()->state().isDraftLoading; }));
        return qobject_cast<BasicInfoStep *>(page->content()->currentStepWidget());
    }

    // A click on the category box, and the picker once its first list is shown.
    CategorySelectionSheet *openPicker(BasicInfoStep *step) {
        QPushButton *box = step->categorySelector()->box();
        looked_ = standin.requests().size();
        QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
        ModalSheet *sheet = testing_support::waitForSheetNamed(host, QStringLiteral("CategorySelectionSheet"));
        EXPECT_TRUE(sheet);
        if (!sheet) return nullptr;
        sheet->finishAnimationForTesting();
        auto *picker = qobject_cast<CategorySelectionSheet *>(sheet->content());
        EXPECT_TRUE(picker && waitUntil([&] { return settledOn(picker, std::nullopt); }));
        return picker;
    }

    // The list shown is the answer to `name`: both requests of its first page (the platform's and
    // the store's) went out since the last look, and the answer is in.
    bool settledOn(const CategorySelectionSheet *picker, const std::optional<QString> &name) {
        const auto log = standin.requests();
        int asked = 0;
        for (qsizetype i = looked_; i < log.size(); ++i) {
            const auto &request = log.at(i);
            if (request.method != QLatin1String("GET") || !request.path.endsWith(QLatin1String("/categories"))) continue;
            const QUrlQuery &query = request.query;
            const std::optional<QString> sent = query.hasQueryItem(QStringLiteral("name"))
                                                    ? std::optional(query.queryItemValue(QStringLiteral("name"), QUrl::FullyDecoded))
                                                    : std::nullopt;
            if (sent == name && query.queryItemValue(QStringLiteral("page")) == QLatin1String("1")) ++asked;
        }
        const category::CategoryState &state = picker->bloc()->state();
        const bool done = asked >= 2 && picker->query().name == name && state.status == category::CategoryStatus::success &&
                          !state.isFetchingMore;
        if (done) looked_ = log.size();
        return done;
    }
    qsizetype looked_ = 0;

    // What each row shows: its path (when it has one) over its name.
    static QStringList shownRows(const CategorySelectionSheet *picker) {
        QStringList rows;
        for (QWidget *row : picker->rows()) {
            auto *path = row->findChild<QLabel *>(QStringLiteral("category_path"));
            const QString name = row->findChild<QLabel *>(QStringLiteral("category_name"))->text();
            rows << (path ? path->text() + QStringLiteral(" / ") + name : name);
        }
        return rows;
    }

    static void typeKhmer(QWidget *field, const QString &text) {
        // Key by key, as a Khmer keyboard sends them.
        for (const QChar key : text) QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(key), Qt::NoModifier);
    }

    // A store category as the store's own form makes it.
    category::CategoryModel addStoreCategory(const QString &name, std::optional<QString> parent) {
        category::CategoryRepositoryImpl repository(api);
        category::CategoryCreateRequest request;
        request.name = name;
        request.parentCategoryId = std::move(parent);
        return await(repository.createCategory(request));
    }
};

TEST_F(CategorySearchScreen, APartOfAParentsNameFindsTheLeavesUnderItAndBackspaceWidensAgain) {
    ASSERT_TRUE(openWizard());
    for (const bool active : {false, true}) {
        SCOPED_TRACE(active ? "window active" : "window not active");
        QPointer<BasicInfoStep> step = qobject_cast<BasicInfoStep *>(page->content()->currentStepWidget());
        ASSERT_TRUE(step);
        CategorySelectionSheet *picker = openPicker(step);
        ASSERT_TRUE(picker);
        const QStringList everything = shownRows(picker);
        QLineEdit *edit = picker->searchField()->lineEdit();
        {
            testing_support::TypingWindow typing;
            ASSERT_TRUE(typing.enter(active, host, edit));
            QTest::keyClicks(edit, QStringLiteral("Bev"));
            ASSERT_TRUE(waitUntil([&] { return settledOn(picker, QStringLiteral("Bev")); }));
        }
        // Nothing of "Beverages" is a leaf; the leaves under it are offered, each saying where it sits.
        const QString under = QStringLiteral(" \u203A ");
        EXPECT_EQ(shownRows(picker), (QStringList{QStringLiteral("Food & Drinks") + under + "Beverages / Juice",
                                                  QStringLiteral("Food & Drinks") + under + "Beverages / Tea",
                                                  QStringLiteral("Food & Drinks") + under + "Beverages / Coffee",
                                                  QStringLiteral("Beverages") + under + "Coffee / Iced Coffee"}));
        // New rows are shown once the list has been laid out, which may take a turn of the event loop.
        EXPECT_TRUE(waitUntil([&] {
            const QList<QWidget *> rows = picker->rows();
            return std::all_of(rows.begin(), rows.end(),
                               [](QWidget *row) { return row->findChild<QLabel *>(QStringLiteral("category_path"))->isVisible(); });
        }));
        if (active) testing_support::saveScreenshot(host, QStringLiteral("product_category_search_1440x900.png"));

        QTest::keyClick(edit, Qt::Key_Backspace);
        ASSERT_TRUE(waitUntil([&] { return settledOn(picker, QStringLiteral("Be")); }));
        const QStringList wider = shownRows(picker);
        EXPECT_GT(wider.size(), 4);
        EXPECT_TRUE(wider.contains(QStringLiteral("Health & Beauty") + under + "Skin Care / Sunscreen")) << wider.join('\n').toStdString();
        for (const QString &row : wider) EXPECT_TRUE(row.contains(QStringLiteral("be"), Qt::CaseInsensitive)) << row.toStdString();

        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClick(edit, Qt::Key_Backspace);
        ASSERT_TRUE(waitUntil([&] { return settledOn(picker, std::nullopt); }));
        EXPECT_EQ(shownRows(picker), everything);

        if (!active) {
            picker->closeButton()->click();
            ASSERT_TRUE(waitUntil([&] { return step && !step->categorySelector()->isOpening(); }));
            continue;
        }
        // The leaf found is the one picked for the product.
        QTest::keyClicks(edit, QStringLiteral("iced"));
        ASSERT_TRUE(waitUntil([&] { return settledOn(picker, QStringLiteral("iced")); }));
        ASSERT_EQ(picker->rows().size(), 1);
        QWidget *row = picker->rows().first();
        QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
        ASSERT_TRUE(waitUntil([&] { return json::string(page->bloc()->state().data(), "primary_category_id") == storeIcedCoffeeId(); }));
    }
}

TEST_F(CategorySearchScreen, KhmerNamesAreFoundByTheirPathAndTheSearchHoldsThroughALanguageSwitch) {
    const category::CategoryModel drinks = addStoreCategory(QStringLiteral("ភេសជ្ជៈ"), std::nullopt);
    addStoreCategory(QStringLiteral("តែ\u200Bបៃតង"), drinks.id);
    BasicInfoStep *step = openWizard();
    ASSERT_TRUE(step);
    CategorySelectionSheet *picker = openPicker(step);
    ASSERT_TRUE(picker);
    const QStringList everything = shownRows(picker);
    QLineEdit *edit = picker->searchField()->lineEdit();
    edit->setFocus();
    ASSERT_TRUE(waitUntil([&] { return edit->hasFocus(); }));

    typeKhmer(edit, QStringLiteral("ភេស"));
    ASSERT_TRUE(waitUntil([&] { return settledOn(picker, QStringLiteral("ភេស")); }));
    EXPECT_EQ(shownRows(picker), QStringList{QStringLiteral("ភេសជ្ជៈ / តែ\u200Bបៃតង")});
    // Typed without the zero-width space the stored name holds.
    edit->selectAll();
    typeKhmer(edit, QStringLiteral("តែបៃ"));
    ASSERT_TRUE(waitUntil([&] { return settledOn(picker, QStringLiteral("តែបៃ")); }));
    EXPECT_EQ(shownRows(picker), QStringList{QStringLiteral("ភេសជ្ជៈ / តែ\u200Bបៃតង")});

    // The interface turns Khmer with the picker open: its words change, the search and its rows stay.
    auto *title = picker->findChild<QLabel *>(QStringLiteral("sheet_title"));
    const QString englishTitle = title->text();
    useLanguage(QStringLiteral("km"));
    EXPECT_EQ(title->text(), i18n(QStringLiteral("category.selection.select_parent_title")));
    EXPECT_NE(title->text(), englishTitle);
    EXPECT_EQ(picker->searchField()->label(), i18n(QStringLiteral("category.selection.search_label")));
    EXPECT_EQ(edit->placeholderText(), i18n(QStringLiteral("category.selection.search_hint")));
    EXPECT_EQ(edit->text(), QStringLiteral("តែបៃ"));
    EXPECT_EQ(shownRows(picker), QStringList{QStringLiteral("ភេសជ្ជៈ / តែ\u200Bបៃតង")});

    // In Khmer, an English name is still found by the name shown, and Backspace widens again.
    for (int i = 0; i < 4; ++i) QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, QStringLiteral("bever"));
    ASSERT_TRUE(waitUntil([&] { return settledOn(picker, QStringLiteral("bever")); }));
    EXPECT_EQ(shownRows(picker).size(), 4);
    auto *badge = picker->rows().first()->findChild<QLabel *>(QStringLiteral("platform_badge"));
    ASSERT_TRUE(badge);
    EXPECT_EQ(badge->text(), i18n(QStringLiteral("category.selection.platform_badge")));
    for (int i = 0; i < 5; ++i) QTest::keyClick(edit, Qt::Key_Backspace);
    ASSERT_TRUE(waitUntil([&] { return settledOn(picker, std::nullopt); }));
    EXPECT_EQ(shownRows(picker).size(), everything.size());
    EXPECT_TRUE(shownRows(picker).contains(QStringLiteral("ភេសជ្ជៈ / តែ\u200Bបៃតង")));
    picker->closeButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !step->categorySelector()->isOpening(); }));
}

} // namespace
