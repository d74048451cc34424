#include "core/platform/plugin_registry.h"
#include "core/services/device_id_service.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/overlay_host.h"
#include "feature/order/order_invoice_fakes.h"
#include "feature/order/presentation/order_card.h"
#include "feature/store_management/domain/store_admin_models.h"
#include "feature/store_users/presentation/store_user_widgets.h"
#include "page_fit_fixture.h"
#include "support/screen_window.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <tuple>

namespace every_question_fits {

using seller::SellerSection;

// Decides which of the two sign-ins the test makes; the row's section must be one that this user's
// shell can open.
enum class Asked { owner, admin };

// Needed here because Question::ask takes the fixture by reference before the fixture is defined.
class EveryQuestionFits;

// A question a person is asked before an action, and how they come to it from its section: `ask`
// does what they do up to the press that asks; the question's content is `dialog`, and `dismiss`
// the button that answers no.
struct Question {
    // Becomes the first half of the test name, so it must be unique and made of letters and
    // digits.
    const char *name;
    Asked user;
    const char *route;  // of the section it starts from
    // True means that the last press was made, not that the question opened; the test waits for
    // the sheet itself.
    std::function<bool(EveryQuestionFits &)> ask;
    // The shared confirmation dialog and its cancel button; a row names its own pair only when its
    // question is another dialog.
    const char *dialog = "ActionConfirmDialog";
    const char *dismiss = "actionCancel";
};

// Opens each question the way a person does, in English and in Khmer, reads it at 1280 and 800 px wide
// in that language and in the other one switched on the open question (a question that keeps the
// words it was asked in is read in both all the same), then answers no: nothing is confirmed, so
// nothing is written.
class EveryQuestionFits : public seller_testing::PageFitFixture, public ::testing::WithParamInterface<std::tuple<int, const char *>> {
public:
    using PageFitFixture::settle;
    using PageFitFixture::shownPage;

    // The coin screens ask with the installation's id, which the application makes at its start;
    // a batch print asks for the print dialog before it counts the orders.
    void SetUp() override {
        // The base goes first, before its `preferences` are handed to the id service below.
        PageFitFixture::SetUp();
        // The id service is process-wide, so what an earlier test left is dropped before a new
        // start.
        DeviceIdService::resetForTests();
        testing_support::await(DeviceIdService::init(preferences));
        PluginRegistry::instance().set<PrintDialog>(std::make_shared<order_testing::RecordingPrintDialog>());
    }
    void TearDown() override {
        // The base is torn down while the plugin and the id are still there, so anything it closes
        // can still ask for them.
        PageFitFixture::TearDown();
        PluginRegistry::instance().clear();
        DeviceIdService::resetForTests();
    }

    // The window's open sheet whose content is named `name`, at its resting place.
    ModalSheet *sheetNamed(const QString &name) {
        ModalSheet *sheet = testing_support::waitForSheetNamed(&host, name);
        // Ends the opening animation at once, so that texts are measured and buttons pressed on a
        // sheet that no longer moves. No sheet in time gives null.
        if (sheet) sheet->finishAnimationForTesting();
        return sheet;
    }

    // The page pushed over the section's page by clicking `opener`, or null.
    QWidget *pageFrom(const QString &opener, QWidget *root = nullptr) {
        // Remembered before the click, because the new page is recognised only by being a
        // different one.
        QWidget *below = shownPage();
        if (!click(opener, root)) return nullptr;
        QWidget *shown = nullptr;
        // The shown page can be null for a moment, so the wait asks for a page that is both there
        // and new.
        testing_support::waitUntil([&] { return (shown = shownPage()) && shown != below; });
        if (shown != below) settle();
        // After a wait that ran out, `shown` is the old page or null, and the caller gets null
        // either way.
        return shown != below ? shown : nullptr;
    }

    // Clicks the first shown `Control` under `root` that `fits`, once there is one.
    template <class Control>
    bool clickFirst(QWidget *root, const std::function<bool(Control *)> &fits, const char *what) {
        Control *found = nullptr;
        // The children are listed anew at each try, so controls that a page adds after loading are
        // found, and no pointer from an earlier try is used.
        testing_support::waitUntil(
            [&] {
                // The assignment inside the return keeps the match and ends the search in one
                // step; the comparison with null is then always true.
                for (Control *control : root->findChildren<Control *>())
                    if (control->isVisible() && fits(control)) return (found = control) != nullptr;
                return false;
            },
            std::chrono::seconds(10));
        if (!found) {
            // A fatal assertion cannot be used in a function that returns a value, so the failure
            // is recorded and false tells the caller to stop.
            ADD_FAILURE() << what << " is not on show";
            return false;
        }
        QTest::mouseClick(found, Qt::LeftButton, {}, found->rect().center());
        return true;
    }

    // Types `text` key by key into the shown field named `name`.
    bool type(const QString &name, const QString &text) {
        QLineEdit *field = nullptr;
        if (!testing_support::waitUntil([&] { return (field = shownNamed<QLineEdit>(shownPage(), name)); },
                                        std::chrono::seconds(10))) {
            ADD_FAILURE() << name.toStdString() << " is not on show";
            return false;
        }
        field->setFocus();
        // Real key presses run the field's validator and input handlers, which setting the text
        // directly would pass by.
        QTest::keyClicks(field, text);
        // False when the field refused or rewrote a key: "10.50" must still read "10.50" at the
        // end.
        return field->text() == text;
    }

    // Picks "Set <status>" from the status menu of the first store card that offers it.
    bool setStoreStatus(store_management::StoreStatus status) {
        QAction *offered = nullptr;
        testing_support::waitUntil(
            [&] {
                // Each menu entry carries its status as a number in data(), so the match does not
                // depend on the language on show.
                for (auto *button : shownPage()->findChildren<QToolButton *>(QStringLiteral("storeStatusMenu")))
                    if (button->isVisible() && button->isEnabled() && button->menu())
                        for (QAction *action : button->menu()->actions())
                            if (action->data().toInt() == int(status)) return (offered = action) != nullptr;
                return false;
            },
            std::chrono::seconds(10));
        if (!offered) {
            ADD_FAILURE() << "no store offers " << storeStatusName(status).toStdString();
            return false;
        }
        // A tool button's menu runs a loop of its own; the entry is what a person picks in it.
        offered->trigger();
        return true;
    }

    // Opens the tab at index 3, filters by `status` if one is given, then presses `button`.
    // Without a status the list is used as the tab shows it, which is enough for approving and
    // rejecting; paying needs the "approved" list.
    bool cashoutAction(const char *button, const char *status = nullptr) {
        if (!clickTab(QStringLiteral("coinAdminTabs"), 3)) return false;
        settle();
        if (status && !clickFirst<QAbstractButton>(
                          shownPage(),
                          [status](QAbstractButton *chip) {
                              // Compared by property rather than by the chip's text, since the
                              // text may be in either language.
                              return chip->objectName() == QLatin1String("coinCashoutStatus") &&
                                     chip->property("status").toString() == QLatin1String(status);
                          },
                          "the status chip"))
            return false;
        // The chosen filter changes the list, so the page has to come to rest before a button in
        // it is pressed.
        settle();
        return click(QString::fromLatin1(button));
    }
};

// Everything except completed and cancelled counts, so a status added later is taken as
// cancellable unless it is excluded here.
bool cancellable(order::SaleOrderStatus status) {
    using S = order::SaleOrderStatus;
    return status != S::completed && status != S::cancelled;
}

// The table is built on the first call and lives to the end of the program. The test registration,
// the test names and the tests all use it, so an index means the same row in each of them.
const QList<Question> &questions() {
    static const QList<Question> table{
        {"ChangeTier", Asked::admin, "/subscriptions-admin",
         [](EveryQuestionFits &f) {
             // Two sheets come one after the other: SetTierSheet is only a step, and the question
             // is the confirmation that follows "applyTier".
             QWidget *detail = f.pageFrom(QStringLiteral("subscriptionRow"));
             if (!detail || !f.click(QStringLiteral("changeTierButton"), detail)) return false;
             ModalSheet *sheet = f.sheetNamed(QStringLiteral("SetTierSheet"));
             if (!sheet) return false;
             // A chip that is not checked is picked so that there is a change to confirm.
             return f.clickFirst<QAbstractButton>(
                        sheet->content(),
                        [](QAbstractButton *chip) { return chip->objectName().startsWith(QLatin1String("tier_")) && !chip->isChecked(); },
                        "another tier") &&
                    f.click(QStringLiteral("applyTier"), sheet->content());
         }},
        {"ApproveCashout", Asked::admin, "/coin-platform",
         [](EveryQuestionFits &f) { return f.cashoutAction("coinCashoutApprove"); }},
        {"RejectCashout", Asked::admin, "/coin-platform",
         [](EveryQuestionFits &f) { return f.cashoutAction("coinCashoutReject"); }},
        {"MarkCashoutPaid", Asked::admin, "/coin-platform",
         [](EveryQuestionFits &f) { return f.cashoutAction("coinCashoutPaid", "approved"); }},
        {"Withdraw", Asked::owner, "/wallet",
         [](EveryQuestionFits &f) {
             // The steps are joined by &&, so the first one that fails keeps the later ones from
             // running.
             return f.clickTab(QStringLiteral("walletTabs"), 1) && f.type(QStringLiteral("withdrawAmount"), QStringLiteral("10.50")) &&
                    f.click(QStringLiteral("withdrawSubmit"));
         }},
        {"SetStoreInactive", Asked::admin, "/stores",
         [](EveryQuestionFits &f) { return f.setStoreStatus(store_management::StoreStatus::inactive); }},
        {"SetStoreSuspended", Asked::admin, "/stores",
         [](EveryQuestionFits &f) { return f.setStoreStatus(store_management::StoreStatus::suspended); }},
        {"CancelScheduledSend", Asked::admin, "/platform-notifications",
         [](EveryQuestionFits &f) {
             if (!f.clickTab(QStringLiteral("hubTabs"), 1)) return false;
             // The demo history starts with a send still scheduled.
             QWidget *detail = f.pageFrom(QStringLiteral("historyCard"));
             return detail && f.click(QStringLiteral("cancelScheduled"), detail);
         }},
        {"PrintAllUnprinted", Asked::owner, "/orders",
         [](EveryQuestionFits &f) { return f.click(QStringLiteral("order_print_unprinted")); }},
        {"GiveStoreOwner", Asked::owner, "/users",
         [](EveryQuestionFits &f) {
             // The tile is found by the user's id, not by its name or place in the list.
             const QString cashier = testing_support::demo::cashier().userId;
             if (!f.clickFirst<store_users::StoreUserTile>(
                     f.shownPage(), [cashier](store_users::StoreUserTile *tile) { return tile->user().id == cashier; }, "the cashier"))
                 return false;
             QWidget *detail = nullptr;
             // The list is a shown page too, so the wait goes by the detail page's object name
             // instead of taking whatever page is there.
             testing_support::waitUntil([&] {
                 return (detail = f.shownPage()) && detail->objectName() == QLatin1String("StoreUserDetailPage");
             });
             f.settle();
             // The chip must be one not yet granted, and its text is matched as "Store Owner" in
             // the Khmer run as well, so this row relies on that name staying in English.
             return detail && f.clickFirst<QAbstractButton>(
                                  detail,
                                  [](QAbstractButton *chip) {
                                      return chip->objectName() == QLatin1String("roleChip") && !chip->property("granted").toBool() &&
                                             chip->text().contains(QLatin1String("Store Owner"));
                                  },
                                  "the store owner's role chip");
         }},
        {"RejectEProduct", Asked::admin, "/eproduct",
         [](EveryQuestionFits &f) {
             // The second chip lists the products waiting for a decision.
             QList<QPushButton *> chips;
             // Waits for at least two chips, because the one wanted is known only by its position.
             testing_support::waitUntil([&] {
                 return (chips = f.shownPage()->findChildren<QPushButton *>(QStringLiteral("eproduct_status_chip"))).size() > 1;
             });
             if (chips.size() < 2) return false;
             QTest::mouseClick(chips[1], Qt::LeftButton, {}, chips[1]->rect().center());
             f.settle();
             if (!f.click(QStringLiteral("eproduct_card_menu"))) return false;
             QWidget *menu = nullptr;
             // The menu is a window of its own and no child of the page, so it is looked for among
             // the application's top-level widgets.
             testing_support::waitUntil([&] {
                 for (QWidget *top : QApplication::topLevelWidgets())
                     if (top->isVisible() && top->objectName() == QLatin1String("eproduct_action_menu")) menu = top;
                 return menu != nullptr;
             });
             return menu && f.click(QStringLiteral("eproduct_action_1"), menu);
         },
         "EProductRejectDialog", "eproduct_dialog_cancel"},
        {"CancelOrder", Asked::owner, "/orders",
         [](EveryQuestionFits &f) {
             // pageFrom cannot be used here: it clicks by object name, while this row needs a card
             // whose order can still be cancelled.
             QWidget *below = f.shownPage();
             if (!f.clickFirst<order::OrderCard>(
                     below, [](order::OrderCard *card) { return cancellable(card->order().status); }, "an order that can be cancelled"))
                 return false;
             QWidget *detail = nullptr;
             testing_support::waitUntil([&] { return (detail = f.shownPage()) && detail != below; });
             f.settle();
             // If the page did not change, `detail` is still the list, and the step fails instead
             // of pressing a button there.
             return detail != below && f.click(QStringLiteral("order_action_4"), detail);
         },
         "OrderCancelReasonDialog", "order_cancel_reason_back"},
        // Store settings: a picked logo waits for Save, and leaving before it asks nothing, so there is no question to read.
    };
    return table;
}

// Any method but GET counts as a write, so even a query sent by POST would fail the test.
bool isWrite(const standin::RecordedRequest &request) { return request.method != QLatin1String("GET"); }

TEST_P(EveryQuestionFits, NoTextOfTheQuestionIsCutAndNoAnswersNothing) {
    const auto [index, language] = GetParam();
    const Question &question = questions().at(index);
    const QString spoken = QString::fromLatin1(language);
    const QString other = spoken == QLatin1String("en") ? QStringLiteral("km") : QStringLiteral("en");
    if (question.user == Asked::admin) signInAdmin();
    else signInOwner();
    ASSERT_NE(openShell(seller_testing::kFitWide), nullptr);
    // Set before the section opens, so that the question is built in this language and the later
    // switch happens while it is open.
    Localization::instance().setLanguage(spoken);
    // The pointer outlives the loop, so sellerSections() has to return a lasting list and not a
    // temporary one.
    const SellerSection *section = nullptr;
    for (const SellerSection &each : seller::sellerSections())
        if (each.route == QLatin1String(question.route)) section = &each;
    ASSERT_TRUE(section) << question.route << " is no section of the rail";
    ASSERT_TRUE(openSection(section->index)) << "its section did not open";
    ASSERT_TRUE(question.ask(*this)) << "the steps up to the question failed";
    // The sheet may delete itself when it closes; a QPointer then turns null, where a plain
    // pointer would be left dangling.
    QPointer<ModalSheet> asked = sheetNamed(QString::fromLatin1(question.dialog));
    ASSERT_TRUE(asked) << question.dialog << " did not open";
    // Taken once the question is open, so requests made on the way to it are not held against the
    // answer.
    const qsizetype heard = standin.requests().size();

    QStringList cut;
    const QString name = QString::fromLatin1(question.name);
    // Collects into `cut` instead of failing at once, so one run reports all the texts that do not
    // fit.
    const auto read = [&](const char *where) {
        readWidget(asked.data(), name, where, cut);
        readLabels(asked->content(), name, where, cut);
    };
    // The four readings change one thing at a time. A test that starts in English reads English at
    // 1280, Khmer at 1280, Khmer at 800 and English at 800, so both the language and the width
    // change under the open question.
    read("1280 px");
    Localization::instance().setLanguage(other);
    read("1280 px");
    resizeWindow(seller_testing::kFitNarrow);
    read("800 px");
    Localization::instance().setLanguage(spoken);
    read("800 px");
    resizeWindow(seller_testing::kFitWide);
    // Not fatal, so that the answer is still tested when a text is cut.
    EXPECT_TRUE(cut.isEmpty()) << cut.join(QLatin1Char('\n')).toStdString();

    // Switching language or width must not close the question; otherwise there would be no button
    // left to press.
    ASSERT_TRUE(asked && !asked->isClosing()) << "the question closed by itself";
    auto *no = shownNamed<QPushButton>(asked->content(), QString::fromLatin1(question.dismiss));
    ASSERT_TRUE(no) << question.dismiss << " is not on show";
    QTest::mouseClick(no, Qt::LeftButton, {}, no->rect().center());
    // The sheet may already be gone when the condition is first tried, so a null pointer counts as
    // closed.
    ASSERT_TRUE(testing_support::waitUntil([&] { return !asked || asked->isClosing(); }));
    // Gives a request sent by the closing question time to arrive before the list is read.
    settle();
    const auto requests = standin.requests();
    // Starts at the first request after the question opened. Reads are allowed, since the page
    // below may load again.
    for (qsizetype i = heard; i < requests.size(); ++i)
        EXPECT_FALSE(isWrite(requests[i])) << requests[i].method.toStdString() << " " << requests[i].path.toStdString();
}

// Range leaves out its end, so the indexes run from 0 to size - 1, and each is paired with both
// languages: 12 rows make 24 tests. A new row gets its two tests without a change here.
INSTANTIATE_TEST_SUITE_P(Questions, EveryQuestionFits,
                         ::testing::Combine(::testing::Range(0, int(questions().size())), ::testing::Values("en", "km")),
                         [](const auto &info) {
                             // Index 0 with "km" becomes "ChangeTier_km", so a failure names its
                             // question and starting language.
                             return std::string(questions().at(std::get<0>(info.param)).name) + "_" + std::get<1>(info.param);
                         });

} // namespace every_question_fits
