#include "core/services/device_id_service.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/overlay_host.h"
#include "feature/pos/domain/pos_repository.h"
#include "feature/seller/presentation/seller_navigation_cubit.h"
#include "feature/seller/presentation/seller_sections.h"
#include "page_fit_fixture.h"
#include "seed/pos_seed.h"

#include <QAbstractButton>
#include <QPointer>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The rail's sections these sheets start from.
namespace sections {
using namespace seller::section_index;
inline constexpr int product = products;
inline constexpr int promotions = 4;
inline constexpr int warehouse = 6;
inline constexpr int category = 19;
inline constexpr int brands = 20;
inline constexpr int coinPlatform = 23;
inline constexpr int coins = 24;
inline constexpr int eproduct = 14;
inline constexpr int platformNotifications = 26;
inline constexpr int subscriptionsAdmin = 28;
} // namespace sections

enum class SheetUser { owner, admin };

class EverySheetFits;

// A case that opens its section itself.
constexpr int kOpensItsOwnSection = -1;

// A sheet, dialog or page a person reaches from a section page, and how they reach it: what `open`
// gives back is read, or null when it did not open.
struct Reached {
    const char *name;
    SheetUser user;
    int section;
    std::function<QWidget *(EverySheetFits &)> open;
    // A sheet held by the wide window's rail closes with the rail on a narrow window.
    bool wideOnly = false;
};

// Opens each sheet, dialog and follow-on page the way a person does (from its section, clicking what opens
// it) and reads it at 1280 and 800 px wide, in English and in Khmer switched on the open sheet.
class EverySheetFits : public seller_testing::PageFitFixture, public ::testing::WithParamInterface<SheetUser> {
public:
    using PageFitFixture::shownPage;

    // The coin screens ask with the installation's id, which the application makes at its start.
    void SetUp() override {
        PageFitFixture::SetUp();
        DeviceIdService::resetForTests();
        testing_support::await(DeviceIdService::init(preferences));
    }
    void TearDown() override {
        PageFitFixture::TearDown();
        DeviceIdService::resetForTests();
    }

    // The one open sheet or dialog of the window, at its resting place.
    ModalSheet *openSheet() {
        ModalSheet *open = nullptr;
        testing_support::waitUntil([&] { return (open = topSheet()); });
        if (open) open->finishAnimationForTesting();
        return open;
    }

    ModalSheet *topSheet() const {
        ModalSheet *open = nullptr;
        for (QWidget *overlay : host.overlays(OverlayHost::Layer::sheet))
            if (auto *sheet = qobject_cast<ModalSheet *>(overlay); sheet && !sheet->isClosing()) open = sheet;
        return open;
    }

    // The page pushed over `below`.
    QWidget *pushedOver(QWidget *below) {
        QWidget *shown = nullptr;
        testing_support::waitUntil([&] { return (shown = shownPage()) && shown != below; });
        return shown != below ? shown : nullptr;
    }

    // Clicks `opener` on the section's page and gives back the sheet or page it opens.
    QWidget *sheetFrom(const QString &opener) { return click(opener) ? openSheet() : nullptr; }
    QWidget *pageFrom(const QString &opener) {
        QWidget *below = shownPage();
        return click(opener) ? pushedOver(below) : nullptr;
    }

    void leave(QPointer<QWidget> shown) {
        if (auto *sheet = qobject_cast<ModalSheet *>(shown.data())) sheet->closeWith();
        page->navigation()->emit(sections::overview);
        ASSERT_TRUE(testing_support::waitUntil([&] {
            Navigator *content = page->content()->contentNavigator();
            return content && content->depth() == 1 && !topSheet();
        })) << "the section did not close";
    }

    // An open shift of the seller on the store's first terminal, as the selling screen keeps it.
    void holdOpenShift() {
        const QString terminal = standin::seed::posSeedId(1, standin::seed::kPosTerminalKind, 1);
        session().setPosShift(
            testing_support::await(sl.get<pos::PosRepository>()->openShift(session().currentUser()->id, terminal, 20.0)));
    }
};

const QList<Reached> &reachedSheets() {
    static const QList<Reached> table{
        {"product filter", SheetUser::owner, sections::product,
         [](EverySheetFits &f) { return f.sheetFrom(QStringLiteral("filter_button")); }},
        {"product wizard", SheetUser::owner, sections::product,
         [](EverySheetFits &f) { return f.pageFrom(QStringLiteral("add_product_button")); }},
        {"order province filter", SheetUser::owner, sections::orders,
         [](EverySheetFits &f) { return f.sheetFrom(QStringLiteral("order_province_filter")); }},
        {"category filter", SheetUser::owner, sections::category,
         [](EverySheetFits &f) { return f.sheetFrom(QStringLiteral("categoryFilterButton")); }},
        {"brand filter", SheetUser::owner, sections::brands,
         [](EverySheetFits &f) { return f.sheetFrom(QStringLiteral("brandFilterButton")); }},
        {"warehouse form", SheetUser::owner, sections::warehouse,
         [](EverySheetFits &f) { return f.pageFrom(QStringLiteral("warehouseAddButton")); }},
        {"coupon bulk sheet", SheetUser::owner, sections::promotions,
         [](EverySheetFits &f) { return f.sheetFrom(QStringLiteral("couponBulkGenerate")); }},
        {"give reward", SheetUser::owner, sections::coins,
         [](EverySheetFits &f) -> QWidget * {
             return f.clickTab(QStringLiteral("coinSellerTabs"), 2) ? f.sheetFrom(QStringLiteral("coinRewardGive")) : nullptr;
         }},
        {"shift open", SheetUser::owner, sections::pos, [](EverySheetFits &f) { return f.openSheet(); }, true},
        {"shift close", SheetUser::owner, kOpensItsOwnSection,
         [](EverySheetFits &f) -> QWidget * {
             f.holdOpenShift();
             return f.openSection(sections::pos) && f.waitForSection() ? f.pageFrom(QStringLiteral("posCloseShift")) : nullptr;
         }},
        {"bakong account form", SheetUser::owner, sections::shopSettings,
         [](EverySheetFits &f) { return f.sheetFrom(QStringLiteral("bakongAdd")); }},
        {"store picker", SheetUser::admin, sections::eproduct,
         [](EverySheetFits &f) { return f.sheetFrom(QStringLiteral("eproduct_store_chip")); }},
        {"announcement", SheetUser::admin, sections::subscriptionsAdmin,
         [](EverySheetFits &f) { return f.sheetFrom(QStringLiteral("announcementButton")); }},
        {"extend", SheetUser::admin, sections::subscriptionsAdmin,
         [](EverySheetFits &f) -> QWidget * {
             QWidget *detail = f.pageFrom(QStringLiteral("subscriptionRow"));
             return detail && f.click(QStringLiteral("extendButton"), detail) ? f.openSheet() : nullptr;
         }},
        {"coin cash-outs", SheetUser::admin, sections::coinPlatform,
         [](EverySheetFits &f) -> QWidget * {
             if (!f.clickTab(QStringLiteral("coinAdminTabs"), 3)) return nullptr;
             QWidget *tab = nullptr;
             testing_support::waitUntil(
                 [&] { return (tab = EverySheetFits::shownNamed<QWidget>(f.shownPage(), QStringLiteral("coinCashoutsTab"))); });
             return tab;
         }},
        {"broadcast compose", SheetUser::admin, sections::platformNotifications,
         [](EverySheetFits &f) -> QWidget * {
             return f.clickTab(QStringLiteral("hubTabs"), 1) ? f.pageFrom(QStringLiteral("hubActionButton")) : nullptr;
         }},
    };
    return table;
}

TEST_P(EverySheetFits, NoTextOfASheetOrDialogIsCutOrFaint) {
    if (GetParam() == SheetUser::admin) signInAdmin();
    else signInOwner();
    ASSERT_NE(openShell(seller_testing::kFitWide), nullptr);

    QStringList cut;
    for (const Reached &reached : reachedSheets()) {
        if (reached.user != GetParam()) continue;
        const QString name = QString::fromLatin1(reached.name);
        if (reached.section != kOpensItsOwnSection)
            ASSERT_TRUE(openSection(reached.section)) << reached.name << ": its section did not open";
        QPointer<QWidget> shown = reached.open(*this);
        if (!shown) {
            ADD_FAILURE() << reached.name << " did not open";
            leave(shown);
            continue;
        }
        settle();
        readWidget(shown, name, "1280 px", cut);
        Localization::instance().setLanguage(QStringLiteral("km"));
        readWidget(shown, name, "1280 px", cut);
        if (reached.wideOnly) {
            Localization::instance().setLanguage(QStringLiteral("en"));
        } else {
            resizeWindow(seller_testing::kFitNarrow);
            readWidget(shown, name, "800 px", cut);
            Localization::instance().setLanguage(QStringLiteral("en"));
            readWidget(shown, name, "800 px", cut);
            resizeWindow(seller_testing::kFitWide);
        }
        leave(shown);
    }
    EXPECT_TRUE(cut.isEmpty()) << cut.join(QLatin1Char('\n')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Users, EverySheetFits, ::testing::Values(SheetUser::owner, SheetUser::admin));

} // namespace
