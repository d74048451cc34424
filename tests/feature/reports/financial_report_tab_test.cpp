// The financial report tab's statement at the stand-in: months sent as their days, the seeded
// month's cards, signs, colours and the ring, a loss in words, changes from nothing, and figures
// that do not add up.

#include "financial_tab_fixture.h"

namespace financial_report_tab_test {

// Opens a new tab under several dates for today and checks the period sent for the opening month
// and for a chosen one.
TEST_F(FinancialTabStandin, MonthsReachTheServerAsTheirFirstAndLastDay) {
    signInAsOwner();
    // The dates cover a plain February of 28 days, a leap one of 29, a January with a single month
    // to offer, and a full December. Empty keys or labels mean that the list is not spelled out
    // for that case.
    const struct {
        QDate today;
        QStringList keys;
        QStringList labels;
        const char *chosen;
        const char *from;
        const char *to;
    } cases[] = {
        {QDate(2025, 3, 14),
         {"2025-01", "2025-02", "2025-03", "custom"},
         {"January 2025", "February 2025", "March 2025", "Custom range"},
         "2025-02",
         "2025-02-01",
         "2025-02-28"},
        {QDate(2024, 3, 2), {"2024-01", "2024-02", "2024-03", "custom"}, {}, "2024-02", "2024-02-01", "2024-02-29"},
        {QDate(2025, 1, 31), {"2025-01", "custom"}, {"January 2025", "Custom range"}, "2025-01", "2025-01-01", "2025-01-31"},
        {QDate(2025, 12, 1), {}, {}, "2025-11", "2025-11-01", "2025-11-30"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.today.toString(Qt::ISODate).toStdString());
        reports::setReportTodayForTesting(c.today);
        // Needed for the count of exactly one read below, which would otherwise include the
        // previous round's.
        standin.clearRequests();
        openTab();
        waitForLoad();
        // The first load: today's month, all channels.
        ASSERT_EQ(statementReads().size(), 1);
        const QString month = c.today.toString(QStringLiteral("yyyy-MM"));
        EXPECT_EQ(tab->periodKey(), month);
        EXPECT_EQ(sentFrom(), month + QStringLiteral("-01"));
        // The period ends on the month's last day and not on today: for 14 March 2025, 31 - 14 =
        // 17 days are added, which gives 31 March.
        EXPECT_EQ(sentTo(), c.today.addDays(c.today.daysInMonth() - c.today.day()).toString(Qt::ISODate));
        EXPECT_EQ(testing_support::queryValue(statementReads().last(), QStringLiteral("tz")), QStringLiteral("+07:00"));
        EXPECT_FALSE(testing_support::queryKeys(statementReads().last()).contains(QStringLiteral("query_type")));
        EXPECT_EQ(cubit->state().filter, reports::FinancialReportFilter::currentMonth(c.today));
        EXPECT_EQ(tab->periodBox()->currentData().toString(), month);
        // Without a list just the count is checked: one entry for each month up to today's plus
        // the custom one, so December gives 12 + 1 = 13.
        if (!c.keys.isEmpty()) EXPECT_EQ(tab->periodKeys(), c.keys);
        else EXPECT_EQ(tab->periodKeys().size(), c.today.month() + 1);
        for (qsizetype i = 0; i < c.labels.size(); ++i) EXPECT_EQ(tab->periodBox()->itemText(int(i)), c.labels.at(i));
        EXPECT_FALSE(tab->customLine()->isVisible());

        // In the January case the chosen month is the one already shown, as there is no other to
        // pick.
        loadBy([&] { choosePeriodEntry(QString::fromLatin1(c.chosen)); });
        EXPECT_EQ(sentFrom(), QString::fromLatin1(c.from));
        EXPECT_EQ(sentTo(), QString::fromLatin1(c.to));
        EXPECT_EQ(tab->periodKey(), QString::fromLatin1(c.chosen));
        // The next round needs a tab opened under its own date.
        closeTab();
    }
}

TEST_F(FinancialTabStandin, TheSeededMonthShowsStatementComparisonRingAndChannelCards) {
    signInAsOwner();
    const auto month = reports::FinancialReportFilter::currentMonth(reports::reportToday());
    // The expected figures are read through the repository and not written down here, so the test
    // follows the seeded data and checks how it is presented.
    const auto expected = await(repo->getFinancialReport(month));
    const auto comparison = await(repo->getFinancialComparison(month));
    // Guards against an empty month, where a page of zeros and an empty ring would match just as
    // well.
    ASSERT_GT(expected.summary.grossSales, 0);
    ASSERT_FALSE(expected.pieSegments.isEmpty());
    openTab();
    // Checked straight after opening, before the answer is waited for. Moved below waitForLoad, it
    // would find the report already there.
    EXPECT_EQ(tab->content(), Content::loading);
    EXPECT_FALSE(tab->exportBar()->isVisible());
    waitForLoad();
    ASSERT_EQ(cubit->state().status, FinancialStatus::loaded);
    EXPECT_EQ(tab->content(), Content::report);

    const auto &s = expected.summary;
    // Deductions are expected with a minus put in front of the formatted amount. This needs seeded
    // deductions above zero: a deduction of nothing reads $0.00 without a sign, as the crafted
    // refunds in a later test show.
    const struct {
        const char *key;
        QString amount;
    } rows[] = {
        {"gross_sales", MoneyFormatter::formatUsd(s.grossSales)},
        {"discounts", QStringLiteral("-") + MoneyFormatter::formatUsd(s.discounts)},
        {"net_sales", MoneyFormatter::formatUsd(s.netSales)},
        {"refunds", QStringLiteral("-") + MoneyFormatter::formatUsd(s.refunds)},
        {"net_revenue", MoneyFormatter::formatUsd(s.netRevenue)},
        {"cogs", QStringLiteral("-") + MoneyFormatter::formatUsd(s.cogs)},
        {"gross_profit", MoneyFormatter::formatUsd(s.grossProfit)},
        {"operating_expenses", QStringLiteral("-") + MoneyFormatter::formatUsd(s.operatingExpenses)},
        {"net_profit", MoneyFormatter::formatUsd(s.netProfit)},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.key);
        EXPECT_EQ(financialLabelText(statementRow(row.key), QStringLiteral("statementAmount")), row.amount);
    }
    EXPECT_EQ(financialLabelText(statementRow("refunds"), QStringLiteral("statementLabel")), QStringLiteral("(Refunds)"));
    EXPECT_TRUE(financialLabelText(tab->section(QStringLiteral("financialIncomeStatement")), QStringLiteral("salesTaxMemo"))
                    .contains(MoneyFormatter::formatUsd(s.salesTax)));

    // The strip shows the server's changes, one decimal; a figure the month before did not have is
    // new, not the server's 100 %.
    auto *strip = tab->section(QStringLiteral("financialComparison"));
    ASSERT_TRUE(strip);
    for (const char *key : {"net_revenue", "gross_profit", "net_profit"}) {
        const double delta = comparison.delta(QString::fromLatin1(key));
        auto *chip = strip->findChild<QWidget *>(QStringLiteral("delta_") + QLatin1String(key));
        ASSERT_TRUE(chip) << key;
        // Looks up the same figure in the previous month's summary; exactly zero there means that
        // a percentage has no base.
        const bool fromNothing = reports::export_texts::metricOf(comparison.previous.summary, QString::fromLatin1(key)) == 0;
        // The text drops the sign, since the direction is held apart in the chip's "up" property.
        // A change of -175 would read 175.0%.
        EXPECT_EQ(financialLabelText(chip, QStringLiteral("deltaValue")),
                  fromNothing ? QStringLiteral("new") : MoneyFormatter::formatNumber(std::abs(delta), 1) + QStringLiteral("%"))
            << key;
    }

    auto *pie = tab->section(QStringLiteral("financialPieCard"));
    ASSERT_TRUE(pie);
    // One legend row and one ring section per segment, so a segment dropped from either is
    // noticed.
    EXPECT_EQ(pie->findChildren<QWidget *>(QStringLiteral("legendRow")).size(), expected.pieSegments.size());
    EXPECT_EQ(pie->findChild<RingChart *>()->sections().size(), expected.pieSegments.size());

    auto *cards = tab->section(QStringLiteral("financialChannelCards"));
    ASSERT_TRUE(cards);
    auto *online = cards->findChild<QWidget *>(QStringLiteral("financialChannelOnline"));
    auto *pos = cards->findChild<QWidget *>(QStringLiteral("financialChannelPos"));
    ASSERT_TRUE(online && pos);
    // Online stands to the left of point of sale, and the two share the width equally.
    EXPECT_LT(online->x(), pos->x());
    EXPECT_EQ(online->width(), pos->width());
    // A different figure is sampled from each card, and each is compared with its own channel's
    // numbers.
    EXPECT_EQ(financialLabelText(online->findChild<QWidget *>(QStringLiteral("mini_net_revenue")), QStringLiteral("miniAmount")),
              MoneyFormatter::formatUsd(expected.online.netRevenue));
    EXPECT_EQ(financialLabelText(pos->findChild<QWidget *>(QStringLiteral("mini_net_profit")), QStringLiteral("miniAmount")),
              MoneyFormatter::formatUsd(expected.pos.netProfit));
    EXPECT_EQ(financialLabelText(pos, QStringLiteral("channelTitle")), QStringLiteral("Point of sale"));

    ASSERT_TRUE(tab->exportBar()->isVisible());
    EXPECT_TRUE(tab->exportButton()->isVisible());
    EXPECT_TRUE(tab->exportButton()->isEnabled());
    EXPECT_EQ(tab->exportButton()->text(), QStringLiteral("Export"));
}

// The statement is not the Sales tab's sum: under it the tab says what it counts, in the language
// on screen.
TEST_F(FinancialTabStandin, TheStatementSaysWhichOrdersItCounts) {
    // The note is checked in English first and then again after the language is switched on the
    // open page.
    signInAsOwner();
    openTab();
    waitForLoad();
    ASSERT_EQ(cubit->state().status, FinancialStatus::loaded);
    // Finds the label afresh on each call, because a language change may rebuild the card and
    // leave an old pointer dangling. Gives null when the card or the note is missing.
    const auto note = [&] {
        auto *card = tab->section(QStringLiteral("financialIncomeStatement"));
        return card ? card->findChild<QLabel *>(QStringLiteral("statementBasisNote")) : nullptr;
    };
    ASSERT_TRUE(note());
    EXPECT_TRUE(note()->isVisible());
    EXPECT_EQ(note()->text(), i18n(QStringLiteral("reports.financial.basis_note")));
    // If the translation were missing, the note and the expected text could both be the bare key
    // and still match; a word from the sentence itself rules that out.
    EXPECT_TRUE(note()->text().contains(QStringLiteral("approved")));
    const QString english = note()->text();
    Localization::instance().setLanguage(QStringLiteral("km"));
    // Lets the page take in the new language before it is read.
    QCoreApplication::processEvents();
    ASSERT_TRUE(note());
    EXPECT_EQ(note()->text(), i18n(QStringLiteral("reports.financial.basis_note")));
    // The comparison with i18n would also hold if Khmer fell back to the English text, so the two
    // are required to differ.
    EXPECT_NE(note()->text(), english);
}

// Uses a crafted answer with known numbers for exact texts and colours, then changes that answer
// under the open tab: first to a statement without sales, then to a failure. The later parts rely
// on the report drawn by the earlier ones.
TEST_F(FinancialTabStandin, AmountsSignsColoursAndTheRingFollowTheStatement) {
    signInAsOwner();
    openTab({1440, 900}, craftedRepository());
    waitForLoad();
    ASSERT_EQ(cubit->state().status, FinancialStatus::loaded);

    // Net sales are 1,234.50 - 12.50 = 1,222.00. Refunds of zero lose their minus but keep the
    // colour of a deduction, and a loss puts its minus before the dollar sign. A null ink means
    // that the colour is not checked in that row.
    const struct {
        const char *key;
        const char *label;
        const char *amount;
        const char *ink;
    } rows[] = {
        {"gross_sales", "Gross sales", "$1,234.50", nullptr},
        {"discounts", "(Discounts)", "-$12.50", "#ef6c00"},
        {"net_sales", "Net sales", "$1,222.00", nullptr},
        {"refunds", "(Refunds)", "$0.00", "#ef6c00"},
        {"gross_profit", "Gross profit", "-$778.00", nullptr},
        {"net_profit", "Net profit", "-$1,234.50", "#e53935"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.key);
        auto *line = statementRow(row.key);
        EXPECT_EQ(financialLabelText(line, QStringLiteral("statementLabel")), QString::fromUtf8(row.label));
        EXPECT_EQ(financialLabelText(line, QStringLiteral("statementAmount")), QString::fromUtf8(row.amount));
        if (row.ink) EXPECT_EQ(line->findChild<QLabel *>(QStringLiteral("statementAmount"))->property("ink").toString(),
                               QString::fromLatin1(row.ink));
    }
    EXPECT_EQ(financialLabelText(tab->section(QStringLiteral("financialDataQuality")), QStringLiteral("dataQualityText")),
              i18n(QStringLiteral("reports.financial.missing_cost_lines"), {{QStringLiteral("count"), 3}}));

    // A key the comparison lacks reads 0.0 % upward in green.
    auto *strip = tab->section(QStringLiteral("financialComparison"));
    ASSERT_TRUE(strip);
    const struct {
        const char *key;
        const char *text;
        bool up;
    } chips[] = {{"net_revenue", "12.3%", true}, {"gross_profit", "5.1%", false}, {"net_profit", "0.0%", true}};
    for (const auto &chip : chips) {
        SCOPED_TRACE(chip.key);
        auto *shown = strip->findChild<QWidget *>(QStringLiteral("delta_") + QLatin1String(chip.key));
        ASSERT_TRUE(shown);
        EXPECT_EQ(financialLabelText(shown, QStringLiteral("deltaValue")), QString::fromLatin1(chip.text));
        // The text alone cannot tell a rise from a fall: gross profit reads 5.1%, and only this
        // property says that it went down.
        EXPECT_EQ(shown->property("up").toBool(), chip.up);
    }

    // 95 % carries its share; 5 % and the hairline of 0 carry none but are listed.
    auto *pie = tab->section(QStringLiteral("financialPieCard"));
    ASSERT_TRUE(pie);
    // The shares are of 1,222.00: 1,160.90 is 95 % of it and 61.10 is 5 %, which leaves nothing
    // for shipping.
    const auto sections = pie->findChild<RingChart *>()->sections();
    ASSERT_EQ(sections.size(), 3);
    EXPECT_EQ(sections[0].title, QStringLiteral("95%"));
    EXPECT_EQ(sections[0].color, QColor(0xEF, 0x6C, 0x00));
    EXPECT_EQ(sections[1].title, QString());
    EXPECT_EQ(sections[1].color, QColor(0x5C, 0x6B, 0xC0));
    // A segment of zero gets a tiny positive value, so it keeps a section in the ring without
    // taking visible room from the others.
    EXPECT_GT(sections[2].value, 0);
    EXPECT_LT(sections[2].value, 0.001);
    const auto legend = pie->findChildren<QWidget *>(QStringLiteral("legendRow"));
    ASSERT_EQ(legend.size(), 3);
    const char *labels[] = {"Cost of goods sold", "Operating expenses", "Shipping"};
    const char *amounts[] = {"$1,160.90", "$61.10", "$0.00"};
    // The legend lists the segments in the ring's order and shows the true amount, $0.00, where
    // the ring uses its hairline value.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(financialLabelText(legend[i], QStringLiteral("legendLabel")), QString::fromLatin1(labels[i]));
        EXPECT_EQ(financialLabelText(legend[i], QStringLiteral("legendAmount")), QString::fromLatin1(amounts[i]));
    }
    EXPECT_TRUE(tab->exportButton()->isEnabled());

    // Discounts and refunds alone are no data: statement and channel cards, no ring, no export.
    *crafted = discountsOnlyStatement();
    // The crafted answer is read again on refresh, so swapping it is enough and the tab need not
    // be reopened.
    await(tab->refresh());
    ASSERT_EQ(cubit->state().status, FinancialStatus::loaded);
    EXPECT_EQ(tab->refreshController()->headerPhase(), HPhase::completed);
    EXPECT_EQ(financialLabelText(statementRow("discounts"), QStringLiteral("statementAmount")), QStringLiteral("-$5.00"));
    EXPECT_EQ(financialLabelText(statementRow("net_profit"), QStringLiteral("statementAmount")), QStringLiteral("$0.00"));
    // A result of exactly zero is not a loss: it takes the green, where the loss above took the
    // red.
    EXPECT_EQ(statementRow("net_profit")->findChild<QLabel *>(QStringLiteral("statementAmount"))->property("ink").toString(),
              QStringLiteral("#388e3c"));
    EXPECT_FALSE(tab->section(QStringLiteral("financialPieCard")));
    EXPECT_FALSE(tab->section(QStringLiteral("financialDataQuality")));
    EXPECT_TRUE(tab->section(QStringLiteral("financialChannelCards")));
    EXPECT_TRUE(tab->exportBar()->isVisible());
    // The bar stays on screen but its button is disabled, unlike the reader without export rights,
    // for whom the button is hidden.
    EXPECT_FALSE(tab->exportButton()->isEnabled());

    // A failed reload keeps the statement on screen and says why; the pull hears it failed.
    *craftedStatus = 503;
    // The crafted status makes this read fail although the crafted statement is still in place.
    await(tab->refresh());
    ASSERT_EQ(cubit->state().status, FinancialStatus::error);
    EXPECT_EQ(tab->refreshController()->headerPhase(), HPhase::failed);
    // The error view is for a tab with nothing to show; here the last report stays and the reason
    // comes as a message.
    EXPECT_EQ(tab->content(), Content::report);
    EXPECT_TRUE(tab->section(QStringLiteral("financialIncomeStatement")));
    EXPECT_TRUE(reportHasMessage(host, *cubit->state().errorMessage));
}

// Costs that pass the net revenue leave no whole for a pie to share out: the card says so in words
// and keeps every amount, the loss too.
TEST_F(FinancialTabStandin, ALossIsSaidInWordsWhereAPieCannotHoldIt) {
    (*crafted)["pie"] = {{"basis_amount", 1222},
                         {"segments", standin::Json::array({{{"key", "cogs"}, {"label", "COGS"}, {"amount", 1600.9}},
                                                            {{"key", "operating_expenses"}, {"label", "Opex"}, {"amount", 61.1}},
                                                            {{"key", "net_profit"}, {"label", "Net"}, {"amount", -440}}})}};
    // The crafted pie was changed before the tab opens, so the very first load carries the loss:
    // costs of 1,600.90 + 61.10 = 1,662.00 against a revenue of 1,222.00.
    signInAsOwner();
    openTab({1440, 900}, craftedRepository());
    waitForLoad();
    ASSERT_EQ(cubit->state().status, FinancialStatus::loaded);
    auto *pie = tab->section(QStringLiteral("financialPieCard"));
    ASSERT_TRUE(pie);
    // 1,600.90 of 1,222.00 would be a slice of 131 %. The ring is still found in the card but is
    // hidden.
    EXPECT_TRUE(pie->findChild<RingChart *>()->isHidden()) << "no 131% slice";
    EXPECT_EQ(financialLabelText(pie, QStringLiteral("pieLossNote")),
              i18n(QStringLiteral("reports.financial.breakdown_loss"),
                   {{QStringLiteral("costs"), QStringLiteral("$1,662.00")}, {QStringLiteral("revenue"), QStringLiteral("$1,222.00")}}));
    EXPECT_FALSE(pie->findChild<QLabel *>(QStringLiteral("pieLossNote"))->isHidden());
    const auto legend = pie->findChildren<QWidget *>(QStringLiteral("legendRow"));
    ASSERT_EQ(legend.size(), 3);
    // The third row is the net result, 1,222.00 - 1,662.00 = -440.00, and it keeps its sign in the
    // legend although no ring could draw it.
    EXPECT_EQ(financialLabelText(legend[2], QStringLiteral("legendAmount")), QStringLiteral("-$440.00"));

    // Costs within the revenue draw the ring again, with no words.
    (*crafted)["pie"]["segments"][0]["amount"] = 720.9;
    (*crafted)["pie"]["segments"][2]["amount"] = 440;
    // Now the costs are 720.90 + 61.10 = 782.00, and with the 440.00 of profit they make up the
    // whole 1,222.00, so the shares fit a ring again.
    await(tab->refresh());
    // Looked up again, because the reload may have replaced the card and the old pointer could be
    // stale.
    pie = tab->section(QStringLiteral("financialPieCard"));
    ASSERT_TRUE(pie);
    EXPECT_FALSE(pie->findChild<RingChart *>()->isHidden());
    EXPECT_FALSE(pie->findChild<QLabel *>(QStringLiteral("pieLossNote")));
}

// Runs several crafted comparisons past the three chips and checks the text and the direction of
// each, then switches the language on an open page.
TEST_F(FinancialTabStandin, AChangeFromAPeriodOfNothingReadsNewOrADashAndNoChangeEverReadsDown) {
    // Searches anew on each call, since a tab is closed and opened for every round; null when the
    // strip or the chip is missing.
    const auto chip = [&](const char *key) -> QWidget * {
        auto *strip = tab->section(QStringLiteral("financialComparison"));
        return strip ? strip->findChild<QWidget *>(QStringLiteral("delta_") + QLatin1String(key)) : nullptr;
    };
    // A missing chip becomes a text that matches no expectation, so the comparison fails with a
    // readable message and nothing null is searched.
    const auto chipText = [&](const char *key) {
        return chip(key) ? financialLabelText(chip(key), QStringLiteral("deltaValue")) : QStringLiteral("<no chip>");
    };
    // The first three values are what the server is made to send; the text and the direction are
    // what the chip must make of them.
    struct Chip {
        double current, previous, delta;
        const char *text;
        bool up;
    };
    // A previous 0.004 is less than a cent and counts as nothing, so 250 reads "new"; nothing to
    // nothing, -0.0 included, reads a dash. From 40 to -30 is -70 / 40 = -175 %. Rounding comes
    // before direction: -0.04 becomes 0.0 and points up, while -0.05 becomes 0.1 and points down.
    const struct {
        const char *name;
        Chip revenue, grossProfit, netProfit;
    } rounds[] = {
        // From less than a cent and from nothing both times; the server still sends its 100 and 0.
        {"from nothing", {250, 0.004, 100, "new", true}, {0, 0, 0, "—", true}, {-30, 40, -175, "175.0%", false}},
        {"a new loss", {-12, 0, -100, "new", false}, {5, 5, 0, "0.0%", true}, {0, -0.0, 0, "—", true}},
        // A fall too small to show is no fall.
        {"hairline changes", {99.96, 100, -0.04, "0.0%", true}, {100.05, 100, 0.05, "0.1%", true},
         {99.95, 100, -0.05, "0.1%", false}},
    };
    signInAsOwner();
    for (const auto &round : rounds) {
        SCOPED_TRACE(round.name);
        // Takes a pointer to a member of Chip, so one lambda builds both periods: in the first
        // round, side(&Chip::previous) gives 0.004, 0 and 40.
        const auto side = [&](double Chip::*figure) {
            return standin::Json{{"summary",
                                  {{"net_revenue", round.revenue.*figure},
                                   {"gross_profit", round.grossProfit.*figure},
                                   {"net_profit", round.netProfit.*figure}}}};
        };
        *craftedComparison = standin::Json{
            {"current", side(&Chip::current)},
            {"previous", side(&Chip::previous)},
            {"deltas",
             {{"net_revenue", round.revenue.delta}, {"gross_profit", round.grossProfit.delta}, {"net_profit", round.netProfit.delta}}}};
        // The comparison is read while the tab loads, so it has to be in place before this call.
        openTab({1440, 900}, craftedRepository());
        waitForLoad();
        ASSERT_EQ(cubit->state().status, FinancialStatus::loaded);
        for (const auto &[key, expected] : {std::pair{"net_revenue", round.revenue}, std::pair{"gross_profit", round.grossProfit},
                                            std::pair{"net_profit", round.netProfit}}) {
            SCOPED_TRACE(key);
            EXPECT_EQ(chipText(key), QString::fromUtf8(expected.text));
            // Fatal, because the next line calls a method on the chip.
            ASSERT_TRUE(chip(key));
            EXPECT_EQ(chip(key)->property("up").toBool(), expected.up);
        }
        closeTab();
    }

    // The open page switched to Khmer says "new" in Khmer.
    *craftedComparison = standin::Json{{"current", {{"summary", {{"net_revenue", 250}}}}}, {"deltas", {{"net_revenue", 100}}}};
    // This answer has no previous period and no net profit at all. A missing figure counts as
    // nothing, so revenue of 250 reads "new" and net profit, absent on both sides, reads a dash.
    openTab({1440, 900}, craftedRepository());
    waitForLoad();
    EXPECT_EQ(chipText("net_revenue"), QStringLiteral("new"));
    EXPECT_EQ(chipText("net_profit"), QStringLiteral("—"));
    // No new load is asked for: the open chips have to change their words by themselves, while the
    // dash is the same in both languages.
    Localization::instance().setLanguage(QStringLiteral("km"));
    QCoreApplication::processEvents();
    EXPECT_EQ(chipText("net_revenue"), QStringLiteral("ថ្មី"));
    EXPECT_EQ(chipText("net_profit"), QStringLiteral("—"));
    // Switching back shows that the change works in both directions, and the test ends in the
    // language its other texts expect.
    Localization::instance().setLanguage(QStringLiteral("en"));
    QCoreApplication::processEvents();
    EXPECT_EQ(chipText("net_revenue"), QStringLiteral("new"));
}

// Sends two statements that contradict themselves, one in the summary and one in a channel, and
// then a sound one, on the same open tab.
TEST_F(FinancialTabStandin, FiguresThatDoNotAddUpShowTheWordsInsteadOfTheStatement) {
    signInAsOwner();
    standin::Json broken = craftedStatement();
    broken["summary"]["net_sales"] = 1234.5;  // the discounts never taken off
    *crafted = broken;
    openTab({1440, 900}, craftedRepository());
    waitForLoad();
    ASSERT_EQ(cubit->state().status, FinancialStatus::error);
    const QString words = QStringLiteral("The report's figures do not add up: in the summary, net sales are $1,234.50, "
                                         "but gross sales of $1,234.50 less discounts of $12.50 make $1,222.00.");
    EXPECT_EQ(cubit->state().errorMessage, words);
    EXPECT_EQ(tab->content(), Content::error);
    EXPECT_EQ(tab->errorMessageLabel()->text(), words);
    // Nothing of the refused statement is drawn, not even the figures that do agree.
    EXPECT_FALSE(tab->section(QStringLiteral("financialIncomeStatement")));
    EXPECT_FALSE(tab->exportBar()->isVisible());

    // A channel card's figures are checked as the summary's are.
    *crafted = craftedStatement();
    (*crafted)["channels"]["pos"]["net_revenue"] = 234.5;
    // The summary is sound again, so what stops this load is the channel: 222.00 less 0.00 makes
    // 222.00, not 234.50.
    click(tab->retryButton());
    // The status is still error from the load before, so waiting for it alone would end at once.
    // The channel's name appears just in the new message and marks the second answer.
    ASSERT_TRUE(waitUntil([&] {
        return cubit->state().status == FinancialStatus::error && cubit->state().errorMessage &&
               cubit->state().errorMessage->contains(QLatin1String("point-of-sale"));
    }));
    EXPECT_EQ(tab->errorMessageLabel()->text(),
              QStringLiteral("The report's figures do not add up: in point-of-sale sales, net revenue is $234.50, but "
                             "net sales of $222.00 less refunds of $0.00 make $222.00."));

    // Once the answer adds up, the retry draws it.
    *crafted = craftedStatement();
    // The same button leads out of the error view once the answer is good, without reopening the
    // tab.
    click(tab->retryButton());
    ASSERT_TRUE(waitUntil([&] { return cubit->state().status == FinancialStatus::loaded; }));
    EXPECT_EQ(tab->content(), Content::report);
    EXPECT_EQ(financialLabelText(statementRow("net_sales"), QStringLiteral("statementAmount")), QStringLiteral("$1,222.00"));
}

} // namespace financial_report_tab_test
