#pragma once
// What the report tab tests share: a signed-in session at the stand-in, the tab in a window with
// the user's permissions above it, the export sheet, held reads and the message cards on screen.
#include "core/i18n/i18n.h"
#include "core/network/api_client.h"
#include "core/platform/plugin_registry.h"
#include "core/services/auth_service.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_message.h"
#include "core/widgets/holder_scope.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/overlay_host.h"
#include "feature/auth/data/auth_repository_impl.h"
#include "feature/reports/presentation/export_options_dialog.h"
#include "feature/reports/presentation/report_periods.h"
#include "support/added_staff.h"
#include "support/async.h"
#include "support/demo_accounts.h"
#include "support/in_memory_preferences.h"
#include "support/in_memory_secure_store.h"
#include "support/local_time_zone.h"
#include "support/recording_file_dialogs.h"
#include "support/screen_window.h"
#include "support/shipped_texts.h"
#include "support/standin_fixture.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPalette>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include <nlohmann/json.hpp>

namespace report_tab_fixture {

// The texts of every label on the message cards now on screen, oldest card first.
inline QStringList reportMessageLabels(OverlayHost *host) {
    QStringList texts;
    for (auto *card : AppMessageOverlay::of(host)->cards())
        for (auto *label : card->findChildren<QLabel *>())
            if (!label->text().isEmpty()) texts << label->text();
    return texts;
}

// One text a message card on screen, its labels joined by '|', oldest first.
inline QString reportMessageText(const AppMessageCard *card) {
    QStringList parts;
    for (auto *label : card->findChildren<QLabel *>())
        if (!label->text().isEmpty()) parts << label->text();
    return parts.join(u'|');
}

inline QStringList reportMessageCards(OverlayHost *host) {
    QStringList texts;
    for (auto *card : AppMessageOverlay::of(host)->cards()) texts << reportMessageText(card);
    return texts;
}

// Every message card a window is given from now on, read as it arrives: a card lives three
// seconds, which a busy machine can spend before a test looks at the screen.
class ReportMessageLog final : public QObject {
public:
    ReportMessageLog() { qApp->installEventFilter(this); }
    const QStringList &texts() const { return texts_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Show)
            if (auto *card = qobject_cast<AppMessageCard *>(watched)) texts_ << reportMessageText(card);
        return QObject::eventFilter(watched, event);
    }

private:
    QStringList texts_;
};

inline bool reportHasMessage(OverlayHost *host, const QString &part) {
    for (const auto &text : reportMessageLabels(host))
        if (text.contains(part)) return true;
    return false;
}

// The rows python's csv module reads from the file; -1 when it cannot.
inline int reportCsvRows(const QString &path) {
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import csv,sys; print(len(list(csv.reader(open(sys.argv[1], encoding='utf-8-sig')))))"),
                  path});
    if (!python.waitForFinished(30000) || python.exitCode() != 0) return -1;
    return QString::fromUtf8(python.readAllStandardOutput()).trimmed().toInt();
}

// The rows of a workbook's first sheet as python's zipfile finds them in its XML; -1 when it cannot.
inline int reportXlsxFirstSheetRows(const QString &path) {
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import re,sys,zipfile\n"
                                 "xml = zipfile.ZipFile(sys.argv[1]).read('xl/worksheets/sheet1.xml').decode('utf-8')\n"
                                 "print(len(re.findall(r'<row[ >]', xml)))\n"),
                  path});
    if (!python.waitForFinished(30000) || python.exitCode() != 0) return -1;
    return QString::fromUtf8(python.readAllStandardOutput()).trimmed().toInt();
}

// Lets the event loop run for `span` (answers and timers that might still land).
inline void reportSettle(std::chrono::milliseconds span) {
    testing_support::waitUntil([] { return false; }, span);
}

// The light theme while it lives; the style sheet and palette come back after.
class ReportLightTheme {
public:
    ReportLightTheme() { AppTheme::light().apply(*qApp); }
    ~ReportLightTheme() {
        qApp->setStyleSheet(sheet_);
        QApplication::setPalette(palette_);
    }
    ReportLightTheme(const ReportLightTheme &) = delete;
    ReportLightTheme &operator=(const ReportLightTheme &) = delete;

private:
    QPalette palette_ = QApplication::palette();
    QString sheet_ = qApp->styleSheet();
};

// The screenshots taken of a report screen: each language at a wide and a narrow window.
struct ReportShot {
    const char *language;
    QSize size;
};
inline const ReportShot kReportShots[] = {{"en", {1440, 900}}, {"en", {800, 1000}}, {"km", {1440, 900}}, {"km", {800, 1000}}};

// The stand-in and a session over it; `api` reaches the stand-in.
struct ReportStandin : ::testing::Test {
    testing_support::LocalTimeZone zone{"Asia/Phnom_Penh"};
    testing_support::StandinServer standin;
    std::shared_ptr<AuthService> session = std::make_shared<AuthService>(
        std::make_shared<testing_support::InMemorySecureStore>(), std::make_shared<testing_support::InMemoryPreferences>());
    std::shared_ptr<ApiClient> api;
    QTemporaryDir folder;

    void SetUp() override { api = clientAt(standin.baseUrl()); }
    std::shared_ptr<ApiClient> clientAt(const QUrl &base) {
        auto config = AppConfig::defaults();
        config.apiBaseUrl = base;
        config.appToken = standin.appToken();
        return std::make_shared<ApiClient>(session, config);
    }
    void logIn(const testing_support::demo::Account &account, const QString &store) {
        auth::AuthRepositoryImpl authRepo(api);
        testing_support::await(
            session->setAuth(testing_support::await(authRepo.login({account.identifier, account.password, store}))));
    }
    // PP01 gets 45 low-stock rows: three pages of 20.
    void fillToExactCounts() {
        QNetworkAccessManager manager;
        QNetworkRequest request(standin.baseUrl().resolved(QUrl(QStringLiteral("test/reports/exact-counts"))));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        std::unique_ptr<QNetworkReply> reply(manager.post(request, QByteArrayLiteral("{}")));
        ASSERT_TRUE(testing_support::waitUntil([&] { return reply->isFinished(); }));
        ASSERT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    }
};

// Adds the user's permissions, the shipped texts, recording save dialogs and the window the tab
// is shown in; every test starts in English and leaves the registry as it found it.
struct ReportTabStandinBase : ReportStandin {
    std::shared_ptr<permission::PermissionCubit> permissions;
    std::shared_ptr<testing_support::RecordingFileDialogs> dialogs =
        std::make_shared<testing_support::RecordingFileDialogs>();
    std::shared_ptr<testing_support::InMemoryPreferences> preferences =
        std::make_shared<testing_support::InMemoryPreferences>();
    std::shared_ptr<FileDialogs> previousDialogs;
    std::shared_ptr<Preferences> previousPreferences;
    OverlayHost *host = nullptr;

    void SetUp() override {
        previousDialogs = PluginRegistry::instance().find<FileDialogs>();
        previousPreferences = PluginRegistry::instance().find<Preferences>();
        PluginRegistry::instance().set<FileDialogs>(dialogs);
        PluginRegistry::instance().set<Preferences>(preferences);
        Localization::instance().setTexts(QStringLiteral("en"), testing_support::readShippedTexts(QStringLiteral("en")));
        Localization::instance().setTexts(QStringLiteral("km"), testing_support::readShippedTexts(QStringLiteral("km")));
        Localization::instance().setLanguage(QStringLiteral("en"));
        ReportStandin::SetUp();
    }
    void TearDown() override {
        delete host;
        host = nullptr;
        QCoreApplication::processEvents();
        if (permissions) permissions->close();
        dialogs->holding = false;
        reports::setReportTodayForTesting(QDate());
        Localization::instance().setLanguage(QStringLiteral("en"));
        Localization::instance().setTexts(QStringLiteral("en"), Json::object());
        Localization::instance().setTexts(QStringLiteral("km"), Json::object());
        PluginRegistry::instance().set<FileDialogs>(previousDialogs);
        PluginRegistry::instance().set<Preferences>(previousPreferences);
    }
    void signInAs(const testing_support::demo::Account &account, const QString &store) {
        logIn(account, store);
        permissions = testing_support::loadedPermissions(api, session);
    }
    // The store owner of PP01, who may export.
    void signInAsOwner() { signInAs(testing_support::demo::seller(), testing_support::demo::storePhnomPenhId()); }
    // shop@orvane.test, the manager of BB01.
    void signInAsShop() { signInAs(testing_support::demo::shop(), testing_support::demo::storeBattambangId()); }
    // A member of BB01 who reads the reports and the takings but exports nothing.
    void signInAsFigureReader() {
        const QString store = testing_support::demo::storeBattambangId();
        signInAs(testing_support::addStaff(standin, store, QStringLiteral("figure_reader"),
                                           {QStringLiteral("report.view"), QStringLiteral("analytics.view")}),
                 store);
    }
    // Clicks `button` and waits for the export sheet, its animation finished; null when none opens.
    QPointer<ModalSheet> openExportSheet(QWidget *button) {
        QTest::mouseClick(button, Qt::LeftButton);
        QPointer<ModalSheet> sheet = testing_support::waitForSheetNamed(host, QStringLiteral("ExportOptionsDialog"));
        if (sheet) sheet->finishAnimationForTesting();
        return sheet;
    }
    static reports::ExportOptionsDialog *exportDialogOf(ModalSheet *sheet) {
        return sheet ? qobject_cast<reports::ExportOptionsDialog *>(sheet->content()) : nullptr;
    }
    // Exports from `button` to `path`: the sheet opens (into `sheet`), `format`'s card is chosen,
    // its export button is pressed and the save dialog is offered (and answers `path`); call it
    // under ASSERT_NO_FATAL_FAILURE.
    void exportTo(QWidget *button, const QString &path, QPointer<ModalSheet> &sheet,
                  reports::ExportFormat format = reports::ExportFormat::csv) {
        dialogs->answers = {path};
        sheet = openExportSheet(button);
        ASSERT_TRUE(sheet);
        auto *dialog = exportDialogOf(sheet);
        ASSERT_TRUE(dialog);
        if (format != dialog->selectedFormat()) QTest::mouseClick(dialog->formatCard(format), Qt::LeftButton);
        ASSERT_EQ(dialog->selectedFormat(), format);
        QTest::mouseClick(dialog->exportButton(), Qt::LeftButton);
        ASSERT_TRUE(testing_support::waitUntil([&] { return !dialogs->offers.isEmpty(); }));
    }
};

// The tab over its holder `cubit`, shown by showTab() and gone with closeTab() or the test.
template <class Cubit, class Tab>
struct ReportTabStandin : ReportTabStandinBase {
    std::shared_ptr<Cubit> cubit;
    QPointer<Tab> tab;

    void TearDown() override {
        closeTab();
        ReportTabStandinBase::TearDown();
    }
    // The tab in a window of `size` with the user's permissions above it, as the page places it.
    void showTab(std::shared_ptr<Cubit> holder, QSize size) {
        cubit = std::move(holder);
        cubit->setExportedHold(std::chrono::milliseconds(80));
        host = new OverlayHost(new QWidget);
        if (permissions) HolderScope::provide<permission::PermissionCubit>(host, permissions);
        auto *column = new QVBoxLayout(host->content());
        column->setContentsMargins(0, 0, 0, 0);
        tab = new Tab(cubit, host->content());
        column->addWidget(tab);
        host->resize(size);
        host->show();
    }
    void closeTab() {
        delete host;
        host = nullptr;
        QCoreApplication::processEvents();
        if (cubit) cubit->close();
        cubit.reset();
    }
    // Holds the answers to `route`, runs `start` until one is held, then removes the tab and lets
    // the answer go; call it under ASSERT_NO_FATAL_FAILURE.
    template <class Start>
    void removeTabWhileHeld(const QString &route, Start start) {
        standin.holdAnswers(route);
        start();
        ASSERT_TRUE(testing_support::waitUntil([this] { return standin.heldAnswerCount() == 1; }));
        delete tab.data();
        QCoreApplication::processEvents();
        EXPECT_TRUE(tab.isNull());
        EXPECT_EQ(standin.releaseHeldAnswers(), 1);
    }
    static void click(QWidget *widget) { QTest::mouseClick(widget, Qt::LeftButton); }
};

} // namespace report_tab_fixture
