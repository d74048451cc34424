/*
 * Covers the two ways of coping with a service that was not registered: maybeGet answers null, and
 * showMissingService puts a note on the page and a line in the log. The locator is a local object,
 * so the global one is untouched.
 */
#include "core/di/missing_service.h"
#include "core/di/service_locator.h"
#include "support/log_capture.h"

#include <QLabel>
#include <QLayout>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

struct Counter {
    int value = 0;
};

TEST(MaybeGet, IsNullOnlyWhereNothingIsRegisteredAndNeverThrows) {
    ServiceLocator locator;
    EXPECT_EQ(locator.maybeGet<Counter>(), nullptr);

    // Counts runs of the builder; it must still be 1 after maybeGet and get have both asked for
    // the entry.
    int built = 0;
    locator.registerLazySingleton<Counter>([&built] {
        ++built;
        return std::make_shared<Counter>();
    });
    locator.registerFactory<Counter>([] { return std::make_shared<Counter>(); }, QStringLiteral("fresh"));

    // The lazy entry is built once and shared with get; a name is its own entry.
    const auto first = locator.maybeGet<Counter>();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, locator.get<Counter>());
    EXPECT_EQ(built, 1);
    const auto fresh = locator.maybeGet<Counter>(QStringLiteral("fresh"));
    ASSERT_NE(fresh, nullptr);
    // `fresh` is still held, so the factory's next object cannot share its address.
    EXPECT_NE(fresh, locator.maybeGet<Counter>(QStringLiteral("fresh")));
    EXPECT_EQ(locator.maybeGet<Counter>(QStringLiteral("other")), nullptr);
}

TEST(MissingService, ThePageSaysWhatIsMissingAndTheLogNamesIt) {
    EXPECT_EQ(missingServiceMessage(QStringLiteral("Orders")), QStringLiteral("Orders are not available"));

    testing_support::LogCapture log;
    QWidget page;
    showMissingService(&page, QStringLiteral("Staff"), "[StaffPage]");

    const auto *note = page.findChild<QLabel *>(QStringLiteral("missingService"));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text(), QStringLiteral("Staff are not available"));
    ASSERT_NE(page.layout(), nullptr);
    EXPECT_EQ(page.layout()->count(), 1);
    // The log carries the name in lower case, "staff", while the label keeps "Staff".
    EXPECT_TRUE(log.contains(QStringLiteral("[StaffPage] no staff service registered"))) << log.text().toStdString();
}

} // namespace
