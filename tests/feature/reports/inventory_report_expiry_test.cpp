// The expiry column of the inventory report: a day of the interface language, never the raw text.
#include "feature/reports/data/repositories/reports_repository_impl.h"
#include "feature/reports/presentation/inventory_report_cubit.h"
#include "feature/reports/presentation/inventory_report_tab.h"
#include "report_tab_fixture.h"
#include "backend.h"
#include "marketplace_server.h"
#include "store/document_store.h"

#include <QLocale>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace inventory_report_expiry_test {

using reports::InventoryReportCubit;
using reports::InventoryReportTab;
using reports::ReportStatus;
using testing_support::await;
using testing_support::waitUntil;

// Counted from 0: the eleventh column of the table.
constexpr int kExpiryColumn = 10;

// Adds nothing to the base; it gives these tests a suite name of their own.
struct InventoryExpiry : report_tab_fixture::ReportTabStandin<InventoryReportCubit, InventoryReportTab> {};

// The expected day is formed with the "km" locale and the day pattern of the English texts, so no
// Khmer month name has to be spelled out here.
QString khmerDay(QDate day) { return QLocale(QStringLiteral("km")).toString(day, QStringLiteral("dd MMM yyyy")); }

TEST(InventoryExpiryText, DaysInBothLanguagesAndWordsForWhatIsNoDate) {
    // The expected days depend on this zone, seven hours ahead of UTC: 21:27 on the 5th is 04:27
    // on the 6th.
    testing_support::LocalTimeZone zone("Asia/Phnom_Penh");
    Localization::instance().setTexts(QStringLiteral("en"), testing_support::readShippedTexts(QStringLiteral("en")));
    Localization::instance().setTexts(QStringLiteral("km"), testing_support::readShippedTexts(QStringLiteral("km")));
    // The texts and the language belong to one instance shared by the whole process. The guard
    // puts them back even if the test leaves early, so later tests do not inherit Khmer.
    const auto restore = qScopeGuard([] {
        Localization::instance().setLanguage(QStringLiteral("en"));
        Localization::instance().setTexts(QStringLiteral("en"), Json::object());
        Localization::instance().setTexts(QStringLiteral("km"), Json::object());
    });
    // A day without a time stays the day it is. Text that is no date and a timestamp with month 13
    // both give the words for an unreadable date, while blank text and no value at all give the
    // dash.
    const struct {
        std::optional<QString> sent;
        const char *english;
        QDate khmerDay;  // invalid: the same words as below
    } cases[] = {
        // 21:27 UTC is the next morning in Phnom Penh.
        {QStringLiteral("2027-01-05T21:27:42.112Z"), "06 Jan 2027", QDate(2027, 1, 6)},
        {QStringLiteral("2027-03-09"), "09 Mar 2027", QDate(2027, 3, 9)},
        {QStringLiteral("2027-03-09 10:00:00+07:00"), "09 Mar 2027", QDate(2027, 3, 9)},
        {QStringLiteral("next spring"), "Date not readable", {}},
        {QStringLiteral("2027-13-45T00:00:00Z"), "Date not readable", {}},
        {QStringLiteral("  "), "—", {}},
        {std::nullopt, "—", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sent.value_or(QStringLiteral("<none>")).toStdString());
        Localization::instance().setLanguage(QStringLiteral("en"));
        EXPECT_EQ(reports::inventoryExpiryText(c.sent).toStdString(), c.english);
        // The same value is formatted again after the switch, so the result has to follow the
        // language of the moment.
        Localization::instance().setLanguage(QStringLiteral("km"));
        const QString khmer = reports::inventoryExpiryText(c.sent);
        // Three outcomes: a valid day is compared with its Khmer form, the dash is the same in
        // both languages, and the unreadable date has Khmer words. The std::string makes the
        // comparison one of text, not of pointers.
        if (c.khmerDay.isValid()) EXPECT_EQ(khmer.toStdString(), khmerDay(c.khmerDay).toStdString());
        else if (std::string(c.english) == "—") EXPECT_EQ(khmer.toStdString(), "—");
        else EXPECT_EQ(khmer.toStdString(), "អានកាលបរិច្ឆេទមិនបាន");
    }
}

TEST_F(InventoryExpiry, TheOpenTabShowsTheDayAndFollowsALanguageSwitch) {
    signInAsOwner();
    // The first stock row of the report expires at a moment of the evening, UTC.
    standin::Json first;
    // A product without a status counts as active, and one without the variants flag as having
    // none.
    for (const auto &product : standin.server().backend().documents().findBy(
             QStringLiteral("pos_products"), QStringLiteral("store_id"), standin::Json(testing_support::demo::storePhnomPenhId().toStdString())))
        if (product.value("status", std::string("active")) == "active" && !product.value("has_variants", false)) {
            first = product;
            break;
        }
    ASSERT_TRUE(first.is_object());
    standin::Json rows = first.at("inventories");
    // All the product's stocks get the same moment, so it does not matter which of its rows is
    // found below.
    for (auto &row : rows) row["expiry_date"] = "2027-01-05T21:27:42.112Z";
    standin.server().backend().documents().update(QStringLiteral("pos_products"),
                                                  QString::fromStdString(first.at("_id").get<std::string>()),
                                                  {{"inventories", rows}});
    // Opened only after the document is changed, because the first load has to bring the new
    // expiry.
    showTab(std::make_shared<InventoryReportCubit>(std::make_shared<reports::ReportsRepositoryImpl>(api),
                                                   std::make_shared<reports::DataExportService>()),
            {1440, 600});
    ASSERT_TRUE(waitUntil([&] { return cubit->state().status == ReportStatus::loaded; }));
    // The row is looked up by product id, not assumed to be the first. It stays -1, and the test
    // stops, if the product is not among the loaded records.
    int row = -1;
    for (int i = 0; i < cubit->state().records.size(); ++i)
        if (cubit->state().records.at(i).productId == QString::fromStdString(first.at("_id").get<std::string>())) row = i;
    ASSERT_GE(row, 0);
    EXPECT_EQ(tab->table()->item(row, kExpiryColumn)->text().toStdString(), "06 Jan 2027");

    Localization::instance().setLanguage(QStringLiteral("km"));
    // The cell is fetched anew at each try, since a redrawn table may hold other items than before
    // the switch.
    ASSERT_TRUE(waitUntil([&] { return tab->table()->item(row, kExpiryColumn)->text() == khmerDay(QDate(2027, 1, 6)); }))
        << tab->table()->item(row, kExpiryColumn)->text().toStdString();
    // If both languages wrote the day alike, the wait above would pass without any switch; this
    // rules that out.
    EXPECT_NE(khmerDay(QDate(2027, 1, 6)), QStringLiteral("06 Jan 2027"));
}

} // namespace inventory_report_expiry_test
