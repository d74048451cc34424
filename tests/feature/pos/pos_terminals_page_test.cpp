// The terminals page against the stand-in, with the signed-in user's real permission catalogue.

#include "pos_screen_fixture.h"

#include "backend.h"
#include "marketplace_server.h"
#include "seed/demo_data.h"

#include "core/widgets/app_message.h"
#include "core/widgets/custom_buttons.h"
#include "core/widgets/holder_scope.h"
#include "core/widgets/permission_guard.h"
#include "feature/permission/presentation/permission_cubit.h"
#include "feature/pos/presentation/shift/pos_terminals_page.h"

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <nlohmann/json.hpp>

using namespace pos;
using testing_support::await;
using testing_support::waitUntil;

namespace {

class PosTerminalsPageTest : public pos_testing::PosScreenFixture {
protected:
    // The permission cubit is closed before the base fixture takes down what the tests share. It
    // is still null when a test ends before signInWithPermissions has fetched it, hence the check.
    void TearDown() override {
        if (permissions) permissions->close();
        PosScreenFixture::TearDown();
    }

    // Provides the cubit on the host before a page exists, so that a page placed inside can find
    // it, and loads it fully so that no test sees a half-known set of permissions. The requests
    // are cleared last: sign-in and permission traffic would otherwise be in the counts that the
    // tests compare.
    void signInWithPermissions(const QString &storeId) {
        signIn(testing_support::demo::seller(), storeId);
        permissions = sl.get<permission::PermissionCubit>();
        HolderScope::provide<permission::PermissionCubit>(&host, permissions);
        await(permissions->load());
        ASSERT_TRUE(std::holds_alternative<permission::PermissionLoaded>(permissions->state()));
        standin.clearRequests();
    }

    void addTills(int count) {
        for (int i = 1; i <= count; ++i)
            standin.server().backend().documents().create(
                QStringLiteral("pos_terminals"), {{"store_id", standin::seed::kStorePhnomPenhId},
                                                  {"name", QStringLiteral("Till %1").arg(i, 2, 10, QLatin1Char('0')).toStdString()},
                                                  {"code", nullptr},
                                                  {"warehouse_id", nullptr},
                                                  {"status", "active"},
                                                  {"last_seen_at", nullptr}});
    }

    // Returns once the first load has ended, so a test can read rows straight away. The fixed
    // window size decides how many rows fit, and with that whether the page's end is in view; the
    // picture saved by the first test is checked against it too.
    PosTerminalsPage *openPage() {
        page = new PosTerminalsPage;
        host.resize(1280, 800);
        host.setContent(page);
        host.show();
        waitUntil([&] { return !page->cubit()->state().loading; });
        return page;
    }

    // Reads the row labels and not the cubit's state, so an assertion on it also proves that the
    // list was rebuilt.
    QStringList names() const {
        QStringList out;
        for (auto *label : page->findChildren<QLabel *>(QStringLiteral("terminalName"))) out << label->text();
        return out;
    }

    // Creating a terminal posts to the same path, so the method is checked as well: the size of
    // this list is the number of loads, in the order they were sent.
    QList<QUrlQuery> listQueries() const {
        QList<QUrlQuery> out;
        for (const auto &r : standin.requests())
            if (r.method == QLatin1String("GET") && r.path.endsWith(QLatin1String("pos/terminals"))) out << r.query;
        return out;
    }

    // A widget that was never built and one that is hidden both answer false. Visibility is taken
    // relative to the page, so the state of the window around it does not matter.
    bool visible(const char *name) const {
        auto *widget = page->findChild<QWidget *>(QString::fromLatin1(name));
        return widget && widget->isVisibleTo(page);
    }

    // Finds a chip by its translated text, so it works in whichever language is active. An
    // unmatched key gives null.
    QPushButton *chip(const char *key) const {
        for (auto *chip : page->statusChips())
            if (chip->text() == i18n(QString::fromLatin1(key))) return chip;
        return nullptr;
    }

    // Selecting first makes the new text replace the old. Real key clicks change the field once
    // per character, which is what puts the search pause to the test; setting the text would be a
    // single change.
    void typeSearch(const QString &text) {
        page->searchField()->selectAll();
        QTest::keyClicks(page->searchField(), text);
    }

    // Kept so that TearDown can close it.
    std::shared_ptr<permission::PermissionCubit> permissions;
    // Set by openPage; the helpers that read the page must not be called before it.
    PosTerminalsPage *page = nullptr;
};

// With a page size of 20, the 25 terminals come as 20 and then 5. The test goes on to the search
// pause, the status chips and a blank query, each step building on the filter and text left by the
// one before.
TEST_F(PosTerminalsPageTest, PagesSearchesAfterThePauseAndFilters) {
    signInWithPermissions(testing_support::demo::storePhnomPenhId());
    addTills(22);  // 25 terminals in all
    openPage();
    // Twenty rows overflow the view: the next page waits until the end is scrolled to.
    QTest::qWait(300);
    EXPECT_FALSE(page->cubit()->state().loadingMore);
    EXPECT_EQ(listQueries().size(), 1);
    ASSERT_EQ(names().size(), 20);
    EXPECT_EQ(names().first(), QStringLiteral("Front Counter"));
    EXPECT_TRUE(page->cubit()->state().hasMore);
    EXPECT_TRUE(visible("terminalsMore"));
    // Asks for the next page directly instead of scrolling. The rows are waited for separately,
    // since the assertion is on the labels and not on the state.
    await(page->loadMore());
    ASSERT_TRUE(waitUntil([&] { return names().size() == 25; })) << names().size();
    EXPECT_FALSE(page->cubit()->state().hasMore);
    EXPECT_FALSE(visible("terminalsMore"));
    ASSERT_EQ(listQueries().size(), 2);
    EXPECT_EQ(listQueries().at(1).queryItemValue(QStringLiteral("page")), QStringLiteral("2"));
    EXPECT_EQ(listQueries().at(1).queryItemValue(QStringLiteral("limit")), QStringLiteral("20"));

    // Four keys, one request with all of them, once the pause has passed.
    standin.clearRequests();
    typeSearch(QStringLiteral("till"));
    // The state takes the typed text at once while the request still waits for the timer.
    EXPECT_TRUE(page->searchTimer()->isActive());
    EXPECT_EQ(page->cubit()->state().query, QStringLiteral("till"));
    // Both conditions are needed: before the timer fires nothing is loading yet, and once it has
    // fired the answer may still be on its way.
    ASSERT_TRUE(waitUntil([&] { return !page->searchTimer()->isActive() && !page->cubit()->state().loading; }));
    ASSERT_EQ(listQueries().size(), 1);
    EXPECT_EQ(listQueries().at(0).queryItemValue(QStringLiteral("q")), QStringLiteral("till"));
    // All 22 added tills match, so the first page is full again and "Front Counter" is gone from
    // the top.
    EXPECT_EQ(names().size(), 20);
    EXPECT_TRUE(names().first().startsWith(QStringLiteral("Till")));

    // A chip loads at once, with the query; spaces ask for every terminal.
    QTest::mouseClick(chip("pos_terminals.status.inactive"), Qt::LeftButton);
    EXPECT_TRUE(chip("pos_terminals.status.inactive")->isChecked());
    // The request count is part of the condition because a look at loading alone could succeed
    // before the click has led to a request.
    ASSERT_TRUE(waitUntil([&] { return listQueries().size() == 2 && !page->cubit()->state().loading; }));
    EXPECT_EQ(listQueries().at(1).queryItemValue(QStringLiteral("status")), QStringLiteral("inactive"));
    EXPECT_TRUE(visible("terminalsEmpty"));
    EXPECT_TRUE(visible("terminalsEmptyCreate"));
    // The inactive chip is still checked, so dropping the query leaves the one retired terminal
    // and not the whole list.
    typeSearch(QStringLiteral("   "));
    ASSERT_TRUE(waitUntil([&] { return listQueries().size() == 3 && !page->cubit()->state().loading; }));
    EXPECT_FALSE(listQueries().at(2).hasQueryItem(QStringLiteral("q")));
    EXPECT_EQ(names(), QStringList{QStringLiteral("Retired Counter")});
    auto *details = page->findChild<QLabel *>(QStringLiteral("terminalDetails"));
    EXPECT_EQ(details->text(), QStringLiteral("PP01-R1 • ") + i18n("pos_terminals.status.inactive"));

    QTest::mouseClick(chip("pos_terminals.status.all"), Qt::LeftButton);
    // One row was shown before the click, so 20 rows can only come from the new answer.
    ASSERT_TRUE(waitUntil([&] { return names().size() == 20 && !page->cubit()->state().loading; }));
    // Lets pending layout and paint work finish before the window is grabbed.
    QCoreApplication::processEvents();
    const QImage image = host.grab().toImage();
    EXPECT_EQ(image.size(), QSize(1280, 800));
    EXPECT_TRUE(image.save(artifactFolder() + QStringLiteral("/pos_terminals_page.png")));
}

// The first page holds 20 readable terminals and the second the remaining 5 with the unreadable
// one, so the first load succeeds and only the further page fails. The failure replaces the rows
// already shown, and retry asks for page 1, not for the page that failed.
TEST_F(PosTerminalsPageTest, AFailedFurtherPageShowsTheErrorAndRetryStartsAgain) {
    signInWithPermissions(testing_support::demo::storePhnomPenhId());
    addTills(22);
    // The 26th terminal cannot be read: its name is a number.
    standin.server().backend().documents().create(
        QStringLiteral("pos_terminals"),
        {{"store_id", standin::seed::kStorePhnomPenhId}, {"name", 42}, {"status", "active"}});
    openPage();
    ASSERT_EQ(names().size(), 20);
    await(page->loadMore());
    ASSERT_TRUE(waitUntil([&] { return visible("terminalsError"); }));
    EXPECT_TRUE(names().isEmpty());
    EXPECT_FALSE(page->findChild<QLabel *>(QStringLiteral("terminalsErrorText"))->text().isEmpty());

    standin.clearRequests();
    QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("terminalsRetry")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return listQueries().size() == 1 && !page->cubit()->state().loading; }));
    EXPECT_EQ(names().size(), 20);
    EXPECT_FALSE(visible("terminalsError"));
    EXPECT_EQ(listQueries().at(0).queryItemValue(QStringLiteral("page")), QStringLiteral("1"));
}

TEST_F(PosTerminalsPageTest, AnAnswerThatANewerFilterReplacedIsDropped) {
    signInWithPermissions(testing_support::demo::storePhnomPenhId());
    addTills(3);
    openPage();
    // Held only from here on, so that the page's first load could finish.
    standin.holdAnswers(QStringLiteral("pos/terminals"));
    typeSearch(QStringLiteral("till"));
    // Waiting for the first held answer makes sure that the search has left before the chip is
    // clicked; otherwise the click could overtake the pause and there would be one request instead
    // of two.
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    QTest::mouseClick(chip("pos_terminals.status.inactive"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 2; }));

    // The filtered answer (no inactive till) comes first, the older search's after it.
    ASSERT_TRUE(standin.server().releaseNewestHeldAnswer());
    ASSERT_TRUE(waitUntil([&] { return visible("terminalsEmpty"); }));
    standin.releaseHeldAnswers();
    // A wait that is meant to run out: the older answer would bring back the three tills, and it
    // gets 1.5 seconds to do so.
    EXPECT_FALSE(waitUntil([&] { return !names().isEmpty(); }, std::chrono::milliseconds(1500)));
    EXPECT_TRUE(visible("terminalsEmpty"));
    EXPECT_EQ(page->cubit()->state().statusFilter, PosTerminalStatus::inactive);
}

// Goes through three submits on one sheet: a blank name, a refused code and a success. Only the
// last two reach the server, and only the last one reloads the list.
TEST_F(PosTerminalsPageTest, AManagerCreatesAndTheNewTerminalComesWithTheReload) {
    signInWithPermissions(testing_support::demo::storePhnomPenhId());
    openPage();
    standin.clearRequests();
    ASSERT_TRUE(visible("terminalsAdd"));
    QTest::mouseClick(page->findChild<QToolButton *>(QStringLiteral("terminalsAdd")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return openSheet() != nullptr; }));
    QWidget *sheet = openSheet()->content();
    auto *submit = sheet->findChild<PrimaryElevatedButton *>(QStringLiteral("createTerminalSubmit"));

    // A blank name is refused on the spot.
    QTest::keyClicks(sheet->findChild<QLineEdit *>(QStringLiteral("terminalNameField")), QStringLiteral("   "));
    QTest::mouseClick(submit, Qt::LeftButton);
    EXPECT_TRUE(sheet->findChild<QLabel *>(QStringLiteral("terminalNameError"))->isVisibleTo(sheet));
    EXPECT_EQ(standin.requestCount(QStringLiteral("pos/terminals")), 0);

    // A code already used: the sheet stays with its fields, the list is not reloaded.
    QTest::keyClicks(sheet->findChild<QLineEdit *>(QStringLiteral("terminalNameField")), QStringLiteral("Kiosk"));
    QTest::keyClicks(sheet->findChild<QLineEdit *>(QStringLiteral("terminalCodeField")), QStringLiteral("pp01-t1"));
    QTest::mouseClick(submit, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return page->cubit()->state().createError.has_value(); }));
    EXPECT_NE(openSheet(), nullptr);
    EXPECT_FALSE(host.findChildren<AppMessageCard *>().isEmpty());
    EXPECT_TRUE(listQueries().isEmpty());

    // Replaces the refused code with blanks, which count as no code: the second body below has no
    // such key.
    sheet->findChild<QLineEdit *>(QStringLiteral("terminalCodeField"))->setText(QStringLiteral("   "));
    QTest::mouseClick(submit, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return openSheet() == nullptr; }));
    // Closed only once the reloaded first page had come.
    EXPECT_TRUE(names().contains(QStringLiteral("Kiosk")));
    EXPECT_EQ(listQueries().size(), 1);
    QList<Json> posted;
    for (const auto &r : standin.requests())
        if (r.method == QLatin1String("POST")) posted << Json::parse(r.body.toStdString());
    ASSERT_EQ(posted.size(), 2);
    // The name was typed after the three blanks left in the field, so this also shows that it is
    // trimmed before it is sent.
    EXPECT_EQ(posted.at(1).at("name"), "Kiosk");
    EXPECT_FALSE(posted.at(1).contains("code"));
    EXPECT_EQ(posted.at(1).at("status"), "active");
}

TEST_F(PosTerminalsPageTest, WithoutThePermissionTheListIsShownButNoCreate) {
    // The seller is a cashier on SR01: terminals are listed, not managed.
    signInWithPermissions(testing_support::demo::storeSiemReapId());
    openPage();
    EXPECT_EQ(names(), QStringList{QStringLiteral("Market Counter")});
    EXPECT_FALSE(visible("terminalsAdd"));
    // No terminal of this store is inactive, which brings up the empty view; its create button
    // must be missing here, while the owner's empty view in the first test has it.
    QTest::mouseClick(chip("pos_terminals.status.inactive"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return visible("terminalsEmpty"); }));
    EXPECT_FALSE(visible("terminalsEmptyCreate"));
    QTest::mouseClick(chip("pos_terminals.status.all"), Qt::LeftButton);
    typeSearch(QStringLiteral("market"));
    ASSERT_TRUE(waitUntil([&] { return !page->searchTimer()->isActive() && !page->cubit()->state().loading; }));
    EXPECT_EQ(names(), QStringList{QStringLiteral("Market Counter")});

    // Asked all the same, the server refuses and nothing is reloaded.
    page->openCreateSheet();
    ASSERT_TRUE(waitUntil([&] { return openSheet() != nullptr; }));
    QWidget *sheet = openSheet()->content();
    QTest::keyClicks(sheet->findChild<QLineEdit *>(QStringLiteral("terminalNameField")), QStringLiteral("Mine"));
    // Cleared after the sheet is open, so that an empty list of queries below means no reload
    // followed the refusal.
    standin.clearRequests();
    QTest::mouseClick(sheet->findChild<PrimaryElevatedButton *>(QStringLiteral("createTerminalSubmit")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return page->cubit()->state().createError.has_value(); }));
    EXPECT_NE(openSheet(), nullptr);
    EXPECT_TRUE(listQueries().isEmpty());
}

} // namespace
