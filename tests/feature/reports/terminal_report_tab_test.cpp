// The terminal report tab over the real holder, repository and export service at the stand-in.
#include "core/i18n/i18n.h"
#include "core/network/api_client.h"
#include "core/platform/plugin_registry.h"
#include "core/services/auth_service.h"
#include "core/theme/app_theme.h"
#include "core/utils/money_formatter.h"
#include "core/widgets/app_message.h"
#include "core/widgets/holder_scope.h"
#include "core/widgets/overlay_host.h"
#include "feature/auth/data/auth_repository_impl.h"
#include "feature/reports/data/repositories/reports_repository_impl.h"
#include "feature/reports/presentation/export_options_dialog.h"
#include "feature/reports/presentation/report_controls.h"
#include "feature/reports/presentation/terminal_report_cubit.h"
#include "feature/reports/presentation/terminal_report_tab.h"
#include "marketplace_server.h"
#include "backend.h"
#include "store/document_store.h"
#include "support/async.h"
#include "support/demo_accounts.h"
#include "support/in_memory_preferences.h"
#include "support/in_memory_secure_store.h"
#include "support/local_time_zone.h"
#include "support/recorded_requests.h"
#include "support/recording_file_dialogs.h"
#include "support/screen_window.h"
#include "support/shipped_texts.h"
#include "support/standin_fixture.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QFile>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QPushButton>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <memory>

namespace terminal_report_tab_test {

using namespace reports;
using testing_support::await;
using testing_support::waitUntil;
namespace demo = testing_support::demo;

QString terminalCardText(QWidget *card, const char *name) {
    auto *label = card->findChild<QLabel *>(QLatin1String(name));
    return label ? label->text() : QStringLiteral("<none>");
}

// The texts of the message cards on screen, oldest first.
QStringList terminalMessages(OverlayHost *host) {
    QStringList texts;
    for (auto *card : AppMessageOverlay::of(host)->cards()) {
        QStringList parts;
        for (auto *label : card->findChildren<QLabel *>())
            if (!label->text().isEmpty()) parts << label->text();
        texts << parts.join(u'|');
    }
    return texts;
}

int terminalCsvRows(const QString &path) {
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import csv,sys; print(len(list(csv.reader(open(sys.argv[1], encoding='utf-8-sig')))))"),
                  path});
    if (!python.waitForFinished(30000) || python.exitCode() != 0) return -1;
    return QString::fromUtf8(python.readAllStandardOutput()).trimmed().toInt();
}

struct TerminalTabStandin : ::testing::Test {
    testing_support::LocalTimeZone zone{"Asia/Phnom_Penh"};
    testing_support::StandinServer standin;
    std::shared_ptr<AuthService> session = std::make_shared<AuthService>(
        std::make_shared<testing_support::InMemorySecureStore>(), std::make_shared<testing_support::InMemoryPreferences>());
    std::shared_ptr<ApiClient> api;
    std::shared_ptr<ReportsRepositoryImpl> repo;
    std::shared_ptr<DataExportService> exporter = std::make_shared<DataExportService>();
    std::shared_ptr<permission::PermissionCubit> permissions;
    std::shared_ptr<TerminalReportCubit> cubit;
    std::shared_ptr<testing_support::RecordingFileDialogs> dialogs = std::make_shared<testing_support::RecordingFileDialogs>();
    std::shared_ptr<testing_support::InMemoryPreferences> preferences = std::make_shared<testing_support::InMemoryPreferences>();
    std::shared_ptr<FileDialogs> previousDialogs;
    std::shared_ptr<Preferences> previousPreferences;
    QTemporaryDir folder;
    OverlayHost *host = nullptr;
    QPointer<TerminalReportTab> tab;

    void SetUp() override {
        previousDialogs = PluginRegistry::instance().find<FileDialogs>();
        previousPreferences = PluginRegistry::instance().find<Preferences>();
        PluginRegistry::instance().set<FileDialogs>(dialogs);
        PluginRegistry::instance().set<Preferences>(preferences);
        Localization::instance().setTexts(QStringLiteral("en"), testing_support::readShippedTexts(QStringLiteral("en")));
        Localization::instance().setTexts(QStringLiteral("km"), testing_support::readShippedTexts(QStringLiteral("km")));
        Localization::instance().setLanguage(QStringLiteral("en"));
        api = clientAt(standin.baseUrl());
        repo = std::make_shared<ReportsRepositoryImpl>(api);
    }
    void TearDown() override {
        delete host;
        QCoreApplication::processEvents();
        if (cubit) cubit->close();
        if (permissions) permissions->close();
        dialogs->holding = false;
        Localization::instance().setLanguage(QStringLiteral("en"));
        Localization::instance().setTexts(QStringLiteral("en"), Json::object());
        Localization::instance().setTexts(QStringLiteral("km"), Json::object());
        PluginRegistry::instance().set<FileDialogs>(previousDialogs);
        PluginRegistry::instance().set<Preferences>(previousPreferences);
    }
    std::shared_ptr<ApiClient> clientAt(const QUrl &base) {
        auto config = AppConfig::defaults();
        config.apiBaseUrl = base;
        config.appToken = standin.appToken();
        return std::make_shared<ApiClient>(session, config);
    }
    void signInAs(const demo::Account &account, const QString &store) {
        auth::AuthRepositoryImpl authRepo(api);
        await(session->setAuth(await(authRepo.login({account.identifier, account.password, store}))));
        permissions = testing_support::loadedPermissions(api, session);
    }
    void fillToExactCounts() {
        QNetworkAccessManager manager;
        QNetworkRequest request(standin.baseUrl().resolved(QUrl(QStringLiteral("test/reports/exact-counts"))));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        std::unique_ptr<QNetworkReply> reply(manager.post(request, QByteArrayLiteral("{}")));
        ASSERT_TRUE(waitUntil([&] { return reply->isFinished(); }));
        ASSERT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    }
    // The tab in a window with the user's permissions above it, as the page places it.
    void openTab(int width = 1440, int height = 900, std::shared_ptr<ReportsRepository> source = {}) {
        cubit = std::make_shared<TerminalReportCubit>(source ? source : repo, exporter);
        cubit->setExportedHold(std::chrono::milliseconds(80));
        host = new OverlayHost(new QWidget);
        if (permissions) HolderScope::provide<permission::PermissionCubit>(host, permissions);
        auto *column = new QVBoxLayout(host->content());
        column->setContentsMargins(0, 0, 0, 0);
        tab = new TerminalReportTab(cubit, host->content());
        column->addWidget(tab);
        host->resize(width, height);
        host->show();
    }
    bool settled() const {
        const auto status = cubit->state().status;
        return status == ReportStatus::loaded || status == ReportStatus::error;
    }
    void waitForLoad() { ASSERT_TRUE(waitUntil([this] { return settled(); })); }
    QList<standin::RecordedRequest> terminalReads() const {
        return testing_support::requestsTo(standin, QStringLiteral("GET"), QStringLiteral("reports/terminals"));
    }
    void addTerminal(const QString &store, standin::Json fields) {
        fields["store_id"] = store.toStdString();
        standin.server().backend().documents().create(QStringLiteral("pos_terminals"), std::move(fields));
    }
    static void click(QWidget *widget) { QTest::mouseClick(widget, Qt::LeftButton); }
};

TEST_F(TerminalTabStandin, LoadedTerminalsShowCardsSummaryAndFooter) {
    signInAs(demo::seller(), demo::storePhnomPenhId());
    const auto expected = await(repo->getTerminalReport({}));
    ASSERT_FALSE(expected.records.isEmpty());
    standin.clearRequests();
    openTab();
    EXPECT_EQ(tab->contentKind(), QStringLiteral("loading"));
    EXPECT_FALSE(tab->applyButton()->isEnabled());
    waitForLoad();

    // The first load asks for all dates, page 1 of 50.
    const auto sent = terminalReads();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(testing_support::queryValue(sent[0], QStringLiteral("page")), QStringLiteral("1"));
    EXPECT_EQ(testing_support::queryValue(sent[0], QStringLiteral("limit")), QStringLiteral("50"));
    EXPECT_FALSE(testing_support::queryKeys(sent[0]).contains(QStringLiteral("date_from")));

    EXPECT_EQ(tab->contentKind(), QStringLiteral("list"));
    EXPECT_TRUE(tab->applyButton()->isEnabled());
    EXPECT_EQ(tab->rangeButton()->text(), QStringLiteral("All dates"));
    const auto cards = tab->cards();
    ASSERT_EQ(cards.size(), expected.records.size());
    int sales = 0;
    double revenue = 0;
    for (const auto &row : expected.records) {
        sales += row.salesCount;
        revenue += row.totalRevenue;
    }
    ASSERT_TRUE(tab->summaryStrip()->isVisible());
    EXPECT_EQ(tab->summaryChip(0)->valueLabel()->text(), QString::number(expected.records.size()));
    EXPECT_EQ(tab->summaryChip(1)->valueLabel()->text(), QString::number(sales));
    EXPECT_EQ(tab->summaryChip(2)->valueLabel()->text(), MoneyFormatter::formatUsd(revenue));
    EXPECT_EQ(tab->summaryChip(2)->labelLabel()->text(), QStringLiteral("Revenue"));

    // Cards in the server's order, each with its figures.
    for (qsizetype i = 0; i < cards.size(); ++i) {
        const auto &row = expected.records[i];
        SCOPED_TRACE(row.terminalId.toStdString());
        EXPECT_EQ(terminalCardText(cards[i], "terminalTitle"), row.terminalName.value_or(row.terminalId));
        EXPECT_EQ(terminalCardText(cards[i], "metricRevenue"), MoneyFormatter::formatUsd(row.totalRevenue));
        EXPECT_EQ(terminalCardText(cards[i], "metricSales"), QString::number(row.salesCount));
        EXPECT_EQ(terminalCardText(cards[i], "metricAverage"), MoneyFormatter::formatUsd(row.averageSale));
        EXPECT_EQ(terminalCardText(cards[i], "metricShifts"), QString::number(row.shiftsCount));
        EXPECT_EQ(terminalCardText(cards[i], "pillCash"), QStringLiteral("Cash  ") + MoneyFormatter::formatUsd(row.cashSales));
        EXPECT_EQ(terminalCardText(cards[i], "pillQr"), QStringLiteral("QR  ") + MoneyFormatter::formatUsd(row.qrSales));
    }
    ASSERT_TRUE(tab->bottomBar()->isVisible());
    EXPECT_EQ(tab->bottomBar()->showingLabel()->text(),
              QStringLiteral("Showing %1 of %2").arg(expected.records.size()).arg(expected.total));
    EXPECT_FALSE(tab->bottomBar()->loadMoreButton()->isVisible());
    EXPECT_TRUE(tab->bottomBar()->exportButton()->isVisible());
    EXPECT_TRUE(tab->bottomBar()->exportButton()->isEnabled());
}

TEST_F(TerminalTabStandin, MoreThanFiftyTerminalsShowFiftyCardsOfTheTotalWithoutLoadMore) {
    signInAs(demo::seller(), demo::storePhnomPenhId());
    fillToExactCounts();
    openTab();
    waitForLoad();
    EXPECT_EQ(tab->cards().size(), 50);
    EXPECT_EQ(tab->summaryChip(0)->valueLabel()->text(), QStringLiteral("50"));
    EXPECT_EQ(tab->bottomBar()->showingLabel()->text(), QStringLiteral("Showing 50 of 51"));
    EXPECT_FALSE(tab->bottomBar()->loadMoreButton()->isVisible());
    EXPECT_EQ(terminalReads().size(), 1);
}

TEST_F(TerminalTabStandin, TitleCodeAndStatusChipFallBackAsTheRowSays) {
    signInAs(demo::shop(), demo::storeBattambangId());
    const QString bb01 = demo::storeBattambangId();
    const struct {
        const char *name;
        standin::Json fields;
        const char *code;
        const char *chip;
        bool green;
    } cases[] = {
        {"Front till", {{"name", "Front till"}, {"code", "BB01-T9"}, {"status", "active"}}, "BB01-T9", "Active", true},
        {"Capital till", {{"name", "Capital till"}, {"code", ""}, {"status", "Active"}}, "<none>", "Active", false},
        {"Spare till", {{"name", "Spare till"}, {"code", "BB01-T8"}, {"status", "maintenance"}}, "BB01-T8", "maintenance", false},
        {"", {{"name", nullptr}, {"code", nullptr}, {"status", nullptr}}, "<none>", "\u2014", false},
    };
    for (const auto &c : cases) addTerminal(bb01, c.fields);
    const auto rows = await(repo->getTerminalReport({})).records;
    openTab();
    waitForLoad();
    const auto cards = tab->cards();
    ASSERT_EQ(cards.size(), rows.size());
    ASSERT_GE(rows.size(), 4);
    const qsizetype first = rows.size() - 4;  // the added ones come last
    for (qsizetype i = 0; i < 4; ++i) {
        const auto &c = cases[i];
        SCOPED_TRACE(i);
        const auto &row = rows[first + i];
        const QString title = *c.name ? QString::fromUtf8(c.name) : row.terminalId;
        EXPECT_FALSE(row.terminalId.isEmpty());
        EXPECT_EQ(terminalCardText(cards[first + i], "terminalTitle"), title);
        EXPECT_EQ(terminalCardText(cards[first + i], "terminalCode"), QString::fromUtf8(c.code));
        EXPECT_EQ(terminalCardText(cards[first + i], "terminalStatus"), QString::fromUtf8(c.chip));
        auto *chip = cards[first + i]->findChild<QLabel *>(QStringLiteral("terminalStatus"));
        EXPECT_EQ(chip->property("active").toBool(), c.green);
    }
    // The BB01 manager sees the figures but may not export them.
    ASSERT_TRUE(tab->bottomBar()->isVisible());
    EXPECT_TRUE(tab->bottomBar()->showingLabel()->isVisible());
    EXPECT_FALSE(tab->bottomBar()->exportButton()->isVisible());
}

TEST_F(TerminalTabStandin, ARangeIsSentOnlyOnApplyAndClearReloadsAllDates) {
    signInAs(demo::seller(), demo::storePhnomPenhId());
    openTab();
    waitForLoad();
    standin.clearRequests();

    click(tab->rangeButton());
    auto *sheet = testing_support::waitForSheetNamed(host, QStringLiteral("dateRangePicker"));
    ASSERT_TRUE(sheet);
    auto *calendar = sheet->findChild<QCalendarWidget *>(QStringLiteral("dateRangeCalendar"));
    ASSERT_TRUE(calendar);
    EXPECT_EQ(calendar->minimumDate(), QDate(2020, 1, 1));
    EXPECT_EQ(calendar->maximumDate(), QDate::currentDate());
    Q_EMIT calendar->clicked(QDate(2025, 3, 1));
    Q_EMIT calendar->clicked(QDate(2025, 3, 31));
    click(sheet->findChild<QPushButton *>(QStringLiteral("dateRangeConfirm")));
    ASSERT_TRUE(waitUntil([&] { return tab->selectedRange().has_value(); }));
    EXPECT_EQ(tab->rangeButton()->text(), QStringLiteral("01 Mar \u2013 31 Mar 2025"));
    testing_support::waitUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_TRUE(terminalReads().isEmpty());  // chosen, not applied

    click(tab->applyButton());
    waitUntil([this] { return !terminalReads().isEmpty(); });
    waitForLoad();
    auto sent = terminalReads();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(testing_support::queryValue(sent[0], QStringLiteral("date_from")), QStringLiteral("2025-03-01"));
    EXPECT_EQ(testing_support::queryValue(sent[0], QStringLiteral("date_to")), QStringLiteral("2025-03-31"));
    EXPECT_EQ(testing_support::queryValue(sent[0], QStringLiteral("tz")), QStringLiteral("+07:00"));
    EXPECT_EQ(cubit->state().filter.dateFrom, QStringLiteral("2025-03-01"));

    standin.clearRequests();
    click(tab->clearButton());
    EXPECT_FALSE(tab->selectedRange());
    EXPECT_EQ(tab->rangeButton()->text(), QStringLiteral("All dates"));
    ASSERT_TRUE(waitUntil([this] { return !terminalReads().isEmpty(); }));
    waitForLoad();
    sent = terminalReads();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_FALSE(testing_support::queryKeys(sent[0]).contains(QStringLiteral("date_from")));
    EXPECT_FALSE(cubit->state().filter.dateFrom);
}

TEST_F(TerminalTabStandin, AFailedFirstLoadOffersOnlyRetryAndSaysWhy) {
    signInAs(demo::seller(), demo::storePhnomPenhId());
    // A loopback port that nothing listens on any more.
    QUrl dead = standin.baseUrl();
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        dead.setPort(probe.serverPort());
    }
    openTab(1440, 900, std::make_shared<ReportsRepositoryImpl>(clientAt(dead)));
    waitForLoad();
    ASSERT_EQ(cubit->state().status, ReportStatus::error);
    EXPECT_EQ(tab->contentKind(), QStringLiteral("retry"));
    EXPECT_TRUE(tab->retryButton()->isVisible());
    EXPECT_EQ(tab->retryButton()->text(), QStringLiteral("Retry"));
    EXPECT_FALSE(tab->summaryStrip()->isVisible());
    EXPECT_FALSE(tab->bottomBar()->isVisible());
    EXPECT_TRUE(tab->cards().isEmpty());
    const auto messages = terminalMessages(host);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(*cubit->state().errorMessage)) << messages[0].toStdString();

    // Retry loads again: loading, then the failure once more.
    std::vector<ReportStatus> seen;
    QObject context;
    cubit->listen(&context, [&seen](const auto &, const auto &now) { seen.push_back(now.status); });
    click(tab->retryButton());
    ASSERT_TRUE(waitUntil([&] { return seen.size() >= 2; }));
    EXPECT_EQ(seen[0], ReportStatus::loading);
    EXPECT_EQ(seen[1], ReportStatus::error);
    EXPECT_EQ(terminalMessages(host).size(), 2);
}

TEST_F(TerminalTabStandin, ExportWritesTheFileShowsThePathAndTheFooterComesBack) {
    signInAs(demo::seller(), demo::storePhnomPenhId());
    openTab();
    waitForLoad();
    const auto rows = cubit->state().records.size();
    // The bar as the tab drew it for every state.
    struct Seen {
        ReportStatus status;
        bool busy;
        bool enabled;
    };
    std::vector<Seen> seen;
    QObject context;
    cubit->listen(&context, [&](const auto &, const auto &now) {
        auto *button = tab->bottomBar()->exportButton();
        seen.push_back({now.status, button->property("busy").toBool(), button->isEnabled()});
    });

    const QString path = folder.filePath(QStringLiteral("terminals.csv"));
    dialogs->answers = {path};
    click(tab->bottomBar()->exportButton());
    auto *sheet = testing_support::waitForSheetNamed(host, QStringLiteral("ExportOptionsDialog"));
    ASSERT_TRUE(sheet);
    auto *dialog = qobject_cast<ExportOptionsDialog *>(sheet->content());
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialogs->offers.isEmpty());
    dialog->performExport();
    ASSERT_TRUE(waitUntil([&] { return cubit->state().status == ReportStatus::exported; }));
    ASSERT_EQ(dialogs->offers.size(), 1);
    EXPECT_TRUE(dialogs->offers[0].suggestedName.startsWith(QStringLiteral("terminal_report_")));
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_GT(terminalCsvRows(path), static_cast<int>(rows));
    EXPECT_TRUE(terminalMessages(host).join(u'\n').contains(QStringLiteral("Exported to ") + path));

    ASSERT_TRUE(waitUntil([&] { return cubit->state().status == ReportStatus::loaded; }));
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen[0].status, ReportStatus::exporting);
    EXPECT_TRUE(seen[0].busy);
    EXPECT_FALSE(seen[0].enabled);
    EXPECT_EQ(seen.back().status, ReportStatus::loaded);
    EXPECT_FALSE(seen.back().busy);
    EXPECT_TRUE(seen.back().enabled);
    EXPECT_EQ(tab->cards().size(), rows);
}

TEST_F(TerminalTabStandin, AFailedExportKeepsTheCardsAndSaysExportFailed) {
    signInAs(demo::seller(), demo::storePhnomPenhId());
    openTab();
    waitForLoad();
    const auto rows = tab->cards().size();
    dialogs->answers = {folder.filePath(QStringLiteral("missing/folder/terminals.csv"))};
    click(tab->bottomBar()->exportButton());
    auto *sheet = testing_support::waitForSheetNamed(host, QStringLiteral("ExportOptionsDialog"));
    ASSERT_TRUE(sheet);
    qobject_cast<ExportOptionsDialog *>(sheet->content())->performExport();
    ASSERT_TRUE(waitUntil([&] { return cubit->state().status == ReportStatus::error; }));
    ASSERT_TRUE(cubit->state().errorMessage);
    EXPECT_TRUE(cubit->state().errorMessage->startsWith(QStringLiteral("Export failed: ")));
    EXPECT_TRUE(terminalMessages(host).join(u'\n').contains(QStringLiteral("Export failed: ")));
    EXPECT_EQ(tab->contentKind(), QStringLiteral("list"));
    EXPECT_EQ(tab->cards().size(), rows);
    EXPECT_TRUE(tab->bottomBar()->exportButton()->isEnabled());
}

TEST_F(TerminalTabStandin, RemovingTheTabWhileItsReadIsHeldIsSafe) {
    signInAs(demo::seller(), demo::storePhnomPenhId());
    standin.holdAnswers(QStringLiteral("reports/terminals"));
    openTab();
    ASSERT_TRUE(waitUntil([this] { return standin.heldAnswerCount() == 1; }));
    delete tab.data();
    QCoreApplication::processEvents();
    EXPECT_EQ(standin.releaseHeldAnswers(), 1);
    ASSERT_TRUE(waitUntil([this] { return cubit->state().status == ReportStatus::loaded; }));
    EXPECT_FALSE(cubit->state().records.isEmpty());
    EXPECT_FALSE(tab);
}

TEST_F(TerminalTabStandin, Screenshots) {
    signInAs(demo::seller(), demo::storePhnomPenhId());
    const QPalette previousPalette = QApplication::palette();
    const QString previousSheet = qApp->styleSheet();
    AppTheme::light().apply(*qApp);
    const struct {
        const char *language;
        int width;
        int height;
    } shots[] = {{"en", 1440, 900}, {"en", 800, 1000}, {"km", 1440, 900}, {"km", 800, 1000}};
    for (const auto &shot : shots) {
        const QString language = QString::fromLatin1(shot.language);
        SCOPED_TRACE(shot.language);
        Localization::instance().setLanguage(language);
        delete host;
        if (cubit) cubit->close();
        openTab(shot.width, shot.height);
        waitForLoad();
        EXPECT_FALSE(tab->summaryChip(0)->labelLabel()->text().startsWith(QStringLiteral("reports.")));
        EXPECT_FALSE(terminalCardText(tab->cards().value(0), "pillCard").startsWith(QStringLiteral("reports.")));
        // The pills of a card stay inside it.
        auto *card = tab->cards().value(0);
        auto *last = card->findChild<QLabel *>(QStringLiteral("pillQr"));
        EXPECT_LE(last->mapTo(card, QPoint(last->width(), 0)).x(), card->width());
        testing_support::saveScreenshot(host,
                                        QStringLiteral("terminal_report_tab_%1_%2.png").arg(language).arg(shot.width));
    }
    qApp->setStyleSheet(previousSheet);
    QApplication::setPalette(previousPalette);
}

} // namespace terminal_report_tab_test
