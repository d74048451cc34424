/*
 * Takes pictures of the warehouse list, detail and form pages at several window sizes, once in
 * English and once in Khmer. For each language the three pages are pushed on top of each other,
 * each is photographed once its content has loaded, and all are popped before the next round.
 */
#include "warehouse_screens_fixture.h"

#include "feature/warehouse/presentation/warehouse_detail_bloc.h"
#include "feature/warehouse/presentation/warehouse_detail_page.h"
#include "feature/warehouse/presentation/warehouse_form_page.h"
#include "feature/warehouse/presentation/warehouse_list_bloc.h"
#include "feature/warehouse/presentation/warehouse_list_page.h"

#include <QtTest/QTest>

namespace warehouse_screenshots_tests {

using namespace warehouse_screens_testing;

struct WarehouseScreenshots : WarehouseScreens {
    void shoot(QSize size, const QString &name) {
        host->resize(size);
        // Layouts that follow each other's sizes, and the animations of the frame and the message cards.
        for (int round = 0; round < 6; ++round) {
            // One pass is not enough, since a layout may post further events when it reacts to
            // another's size. Six rounds of 80 ms give animations about half a second to finish.
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            QTest::qWait(80);
        }
        screenshot(name);
    }
};

TEST_F(WarehouseScreenshots, ListDetailAndFormInBothLanguages) {
    for (const char *language : {"en", "km"}) {
        SCOPED_TRACE(language);
        // The language is set before any page is built, so the pages are created with its texts.
        useLanguage(QString::fromLatin1(language));
        // The language ends the file name, as in "warehouse_list_1440x900_en.png", so the second
        // round doesn't overwrite the first.
        const QString suffix = QStringLiteral("_%1.png").arg(QLatin1String(language));

        auto *list = pushPage<warehouse::WarehouseListPage>();
        ASSERT_TRUE(waitUntil([&] { return list->bloc()->state().status == warehouse::WarehouseListStatus::success; }));
        for (const QSize size : {QSize(1440, 900), QSize(800, 1000), QSize(560, 1000)})
            shoot(size, QStringLiteral("warehouse_list_%1x%2").arg(size.width()).arg(size.height()) + suffix);

        // A cold room: contact, special handling and temperature ranges.
        auto *detail = pushPage<warehouse::WarehouseDetailPage>(pp01WarehouseId(4));
        ASSERT_TRUE(waitUntil([&] { return detail->bodyMode() == QLatin1String("detail"); }));
        for (const QSize size : {QSize(1440, 900), QSize(800, 1000)})
            shoot(size, QStringLiteral("warehouse_detail_%1x%2").arg(size.width()).arg(size.height()) + suffix);

        // The empty optional means there is no warehouse to edit. It is spelled out with its type
        // because pushPage deduces its arguments.
        auto *form = pushPage<warehouse::WarehouseFormPage>(std::optional<warehouse::Warehouse>());
        // Waits for the form to have a location selected, so the picture doesn't catch it half
        // filled.
        ASSERT_TRUE(waitUntil([&] { return form->selectedLocation().has_value(); }));
        for (const QSize size : {QSize(1440, 900), QSize(800, 1000)})
            shoot(size, QStringLiteral("warehouse_form_%1x%2").arg(size.width()).arg(size.height()) + suffix);

        // One pop for each page pushed above, so both languages start from the same stack.
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(testing_support::popUntilGone(navigator));
    }
}

} // namespace warehouse_screenshots_tests
