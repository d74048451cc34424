#include "feature/category/platform_category_screens_fixture.h"

#include "core/theme/app_theme.h"
#include "core/i18n/i18n.h"
#include "core/widgets/easy_refresher.h"

#include <QApplication>
#include <QLineEdit>
#include <QScrollArea>
#include <QToolButton>

using namespace category;
using namespace platform_category_testing;
using testing_support::queryKeys;
using testing_support::queryValue;
using testing_support::waitUntil;

namespace {

// Finds a widget by its object name at any depth below root and gives null when there is none of
// that type and name.
template <class W>
W *namedIn(QWidget *root, const QString &name) {
    return root->findChild<W *>(name);
}

// The list tile or node card showing `name`.
template <class Card>
Card *cardNamed(QWidget *root, const QString &name) {
    // Cards are told apart by the text of their inner categoryName label. The first match wins,
    // and null means that no such card exists at the moment, which some tests expect.
    for (auto *card : root->findChildren<Card *>())
        if (auto *label = card->template findChild<QLabel *>(QStringLiteral("categoryName")); label && label->text() == name) return card;
    return nullptr;
}

TEST_F(PlatformCategoryScreens, DesktopFromNineFiftyWithSidebarAndDialogSheetBelow) {
    // The two widths lie on either side of the limit: 949 still gets the compact layout and the
    // sheet, 950 is the first with the sidebar and the dialog.
    const struct {
        int width;
        bool desktop;
        const char *form;
    } cases[] = {{949, false, "CategoryFormSheet"}, {950, true, "CategoryFormDialog"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.width);
        auto *page = openPage({c.width, 900});
        auto *view = page->view();
        EXPECT_EQ(view->isDesktop(), c.desktop);
        // The sidebar and the compact controls exclude each other, so exactly one place to search
        // and switch views is on screen at either width.
        EXPECT_EQ(view->sidebar()->isVisible(), c.desktop);
        EXPECT_EQ(view->searchField()->isVisible(), !c.desktop);
        EXPECT_EQ(view->viewToggle()->isVisible(), !c.desktop);
        EXPECT_TRUE(view->newCategoryButton()->isVisible());
        auto *form = openForm(page, std::nullopt);
        ASSERT_TRUE(form);
        EXPECT_EQ(form->objectName(), QString::fromLatin1(c.form));
        EXPECT_EQ(form->frame() == PlatformCategoryForm::Frame::dialog, c.desktop);
        // The form lies on top of the page and goes first. The page is then popped so that the
        // next width starts with a newly built one.
        ModalSheet::of(form)->closeWith({});
        ASSERT_TRUE(testing_support::popUntilGone(navigator));
    }
}

TEST_F(PlatformCategoryScreens, SearchReloadsAtEveryKeystrokeAndChipsAlwaysReloadPageOne) {
    auto *page = openPage({800, 900});
    auto *view = page->view();
    // The number of calls so far is also the index of the next one. With five calls recorded, "a"
    // is found at index 5 and "ab" at index 6.
    qsizetype before = listCalls().size();
    QTest::keyClicks(view->searchField(), QStringLiteral("ab"));
    // Waiting for the second index covers both keystrokes, which shows that typing is not gathered
    // into a single request.
    ASSERT_TRUE(nextListCall(page, before + 1));
    EXPECT_EQ(queryValue(listCalls().at(before), "name"), "a");
    EXPECT_EQ(queryValue(listCalls().at(before + 1), "name"), "ab");
    ASSERT_TRUE(view->searchClearButton()->isVisible());

    before = listCalls().size();
    QTest::mouseClick(view->searchClearButton(), Qt::LeftButton);
    const auto cleared = nextListCall(page, before);
    ASSERT_TRUE(cleared);
    // Clearing has to drop the name key altogether, so the request looks like one that never had a
    // search.
    EXPECT_EQ(queryKeys(*cleared), (QStringList{"limit", "page"}));
    EXPECT_FALSE(view->searchClearButton()->isVisible());

    for (int tap = 0; tap < 2; ++tap) {  // the selected chip too
        before = listCalls().size();
        QTest::mouseClick(view->chip(Status::inactive), Qt::LeftButton);
        const auto filtered = nextListCall(page, before);
        ASSERT_TRUE(filtered);
        EXPECT_EQ(queryValue(*filtered, "status"), "inactive");
        // A chip starts over at page 1, because a page number from the unfiltered list would have
        // no meaning for the filtered one.
        EXPECT_EQ(queryValue(*filtered, "page"), "1");
        EXPECT_TRUE(view->chip(Status::inactive)->isChecked());
        // The chip without a status stands for no filter, and it must give up its mark when
        // another one is chosen.
        EXPECT_FALSE(view->chip(std::nullopt)->isChecked());
    }
    EXPECT_EQ(page->cubit()->state().categories.size(), 1);  // "Seasonal Offers"
    // The text does not change for a single category, so the expected count really reads "1
    // items".
    EXPECT_EQ(view->countText(), "1 items");
}

TEST_F(PlatformCategoryScreens, StatisticsAndOverviewCountLoadedPagesOnly) {
    auto *page = openPage({800, 900});
    auto *view = page->view();
    // A short tree lets the frame fetch further pages by itself; the grid of twenty fills the view.
    view->toggleView();
    // The tree shown at first may already have pulled in further pages. This reload, made in the
    // grid, brings the list back to page 1 so that the numbers below are fixed.
    testing_support::await(page->cubit()->load());
    ASSERT_TRUE(settled(page));
    ASSERT_EQ(page->cubit()->state().page, 1);
    ASSERT_EQ(page->cubit()->state().totalPages, 3);
    // The plus sign marks a total that is still growing: 20 rows are loaded and two more pages
    // wait. The other counts cover only those 20 rows.
    EXPECT_EQ(view->statistics(), (QStringList{"Total 20+", "Active 20", "Inactive 0", "Featured 0", "Page 1/3"}));
    EXPECT_EQ(view->countText(), "20+ items");
    testing_support::await(page->cubit()->loadMore());
    EXPECT_EQ(view->statistics().first(), "Total 40+");
    EXPECT_EQ(view->statistics().last(), "Page 2/3");
    EXPECT_EQ(view->countText(), "40+ items");
    testing_support::await(page->cubit()->loadMore());
    // After the third page nothing is left to load, so the plus sign goes and the exact size is
    // shown.
    const int all = int(page->cubit()->state().categories.size());
    EXPECT_EQ(view->statistics().first(), QStringLiteral("Total %1").arg(all));
    EXPECT_EQ(view->countText(), QStringLiteral("%1 items").arg(all));
    // The one inactive category is on the last page, which is why the count was 0 while only page
    // 1 was loaded.
    EXPECT_TRUE(view->statistics().contains("Inactive 1"));

    // A search without results: no statistics, the empty view.
    const qsizetype before = listCalls().size();
    QTest::keyClicks(view->searchField(), QStringLiteral("zzz"));
    // Three keystrokes make three requests, at the indices before to before + 2. Waiting for the
    // last one avoids checking the view while the results of "z" or "zz" are shown.
    ASSERT_TRUE(nextListCall(page, before + 2));
    EXPECT_EQ(view->bodyMode(), "empty");
    EXPECT_TRUE(view->statistics().isEmpty());
    ASSERT_TRUE(testing_support::popUntilGone(navigator));

    // The sidebar's overview at desktop width.
    auto *wide = openPage({1440, 900});
    auto *sidebar = wide->view()->sidebar();
    // The button of the current view is disabled, so the enabled one is always the one that can be
    // switched to.
    EXPECT_FALSE(sidebar->treeButton()->isEnabled());
    QTest::mouseClick(sidebar->listButton(), Qt::LeftButton);
    EXPECT_EQ(wide->view()->bodyMode(), "list");
    EXPECT_TRUE(sidebar->treeButton()->isEnabled());
    EXPECT_FALSE(sidebar->listButton()->isEnabled());
    // As above, the page may have fetched more while it showed the tree, so it is loaded again in
    // list view before the totals are read.
    testing_support::await(wide->cubit()->load());
    ASSERT_TRUE(settled(wide));
    EXPECT_EQ(namedIn<QLabel>(sidebar, "overviewTotal")->text(), "Total loaded: 20+");
    EXPECT_EQ(namedIn<QLabel>(sidebar, "overviewActive")->text(), "Active: 20");
    EXPECT_EQ(namedIn<QLabel>(sidebar, "overviewPages")->text(), "Pages: 1/3");
}

TEST_F(PlatformCategoryScreens, TreeStartsCollapsedAndAnOrphanWaitsForItsParentsPage) {
    // "Beverages" (page 1) moved under "Seasonal Offers" (the last page).
    auto all = documents().all(QStringLiteral("platform_categories"));
    // Returns a copy of the document. The name must exist, because the result is used without
    // comparing it with end().
    const auto find = [&all](const char *name) {
        return *std::find_if(all.begin(), all.end(), [name](const auto &d) { return d.value("name", "") == name; });
    };
    const auto seasonal = find("Seasonal Offers");
    const auto beverages = find("Beverages");
    documents().update(QStringLiteral("platform_categories"), QString::fromStdString(beverages.value("_id", "")),
                       {{"parent_category_id", seasonal.at("_id")}});

    auto *page = openPage({1440, 900});
    auto *view = page->view();
    ASSERT_EQ(view->bodyMode(), "tree");
    const auto roots = view->rootNodes();
    ASSERT_FALSE(roots.isEmpty());
    EXPECT_EQ(roots.first()->category().name, "Food & Drinks");
    // Only the roots are shown at first, and their children stay hidden until the user opens them.
    for (auto *root : roots) EXPECT_FALSE(root->isExpanded());
    // Its parent has not been loaded, so the category can be placed neither under it nor among the
    // roots, and no card is made for it.
    EXPECT_FALSE(cardNamed<NodeCard>(view, "Beverages"));
    QTest::mouseClick(roots.first()->card(), Qt::LeftButton);
    EXPECT_TRUE(roots.first()->isExpanded());
    ASSERT_TRUE(roots.first()->card()->toggleBadge());
    // The badge names what the next click does, so an open node offers "Collapse".
    EXPECT_EQ(roots.first()->card()->toggleBadge()->text(), "Collapse");
    QStringList children;
    for (auto *child : roots.first()->childNodes()) children << child->category().name;
    // "Beverages" is absent here as well, which shows that the tree follows the stored parent.
    EXPECT_EQ(children, (QStringList{"Snacks", "Fresh Produce"}));
    // Level colours by stored level.
    EXPECT_EQ(roots.first()->childNodes().first()->card()->property("depth").toInt(), 1);

    view->toggleView();
    // The list is flat and needs no parent, so it shows the very category that the tree has to
    // hold back.
    EXPECT_TRUE(cardNamed<CategoryListTile>(view, "Beverages"));
    view->toggleView();
    while (page->cubit()->state().hasMore()) testing_support::await(page->cubit()->loadMore());
    // The roots are read again after loading, since the parent only becomes one of them when the
    // last page has arrived.
    TreeNode *seasonalNode = nullptr;
    for (auto *root : view->rootNodes())
        if (root->category().name == "Seasonal Offers") seasonalNode = root;
    ASSERT_TRUE(seasonalNode);
    // The node starts collapsed like the others and has to be opened before its child nodes are
    // looked at.
    seasonalNode->toggle();
    ASSERT_EQ(seasonalNode->childNodes().size(), 1);
    EXPECT_EQ(seasonalNode->childNodes().first()->category().name, "Beverages");
}

TEST_F(PlatformCategoryScreens, TheShortTreeHoldsEveryPageAndShowsACategoryJustCreated) {
    auto *page = openPage({1440, 900});
    auto *view = page->view();
    ASSERT_EQ(view->bodyMode(), "tree");
    // The loaded status alone would not do, as it already holds after page 1. The page number and
    // the idle flag are needed to know that the last page is in.
    const auto allIn = [page] {
        const auto &s = page->cubit()->state();
        return s.status == CatStatus::loaded && s.totalPages == 3 && s.page == 3 && !s.isLoadingMore;
    };
    // The collapsed tree is short: the frame asks for each further page in turn, the last one too.
    ASSERT_TRUE(waitUntil(allIn, std::chrono::seconds(30))) << page->cubit()->state().page;
    // Reads the root nodes anew on each call, so it can be used inside a wait while the tree is
    // still changing.
    const auto rootNamed = [view](const QString &name) {
        for (auto *root : view->rootNodes())
            if (root->category().name == name) return true;
        return false;
    };
    EXPECT_TRUE(rootNamed("Seasonal Offers")) << "a root of the last page";

    // Created last, the new category lands on page 3; the reload starts again from page 1.
    auto *form = openForm(page, std::nullopt);
    ASSERT_TRUE(form);
    form->nameField()->setFocus();
    QTest::keyClicks(form->nameField(), QStringLiteral("Outdoor & Garden"));
    QTest::mouseClick(form->submitButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return messages().contains("Category created"); }));
    // Both conditions are needed. allIn() may still be true for the state from before the reload,
    // and only the new name proves that the list was read again up to page 3.
    ASSERT_TRUE(waitUntil([&] { return allIn() && rootNamed("Outdoor & Garden"); }, std::chrono::seconds(30)))
        << page->cubit()->state().page;
}

TEST_F(PlatformCategoryScreens, TheTopBarLeadsBackAndAnEmptySearchSaysNothingMatches) {
    for (const QSize size : {QSize(800, 900), QSize(1440, 900)}) {
        SCOPED_TRACE(size.width());
        auto *page = openPage(size);
        auto *view = page->view();
        // The frame's refresh chip floats at the top right; the first card starts below it.
        const QWidget *chip = view->refresher()->refreshChip();
        ASSERT_TRUE(chip->isVisible());
        ASSERT_FALSE(view->rootNodes().isEmpty());
        const QWidget *firstCard = view->rootNodes().first()->card();
        // Pending layout requests are delivered by hand here, so that the card has its final place
        // before its rectangle is compared.
        ASSERT_TRUE(waitUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            return firstCard->isVisible();
        }));
        // The card and the chip have different parents, so both rectangles are mapped into the
        // view before they are tested for overlap.
        EXPECT_FALSE(QRect(firstCard->mapTo(view, QPoint()), firstCard->size()).intersects(QRect(chip->mapTo(view, QPoint()), chip->size())));
        // The desktop layout has its own search field in the sidebar, and the compact one is
        // hidden there and could not be typed into.
        QLineEdit *search = view->isDesktop() ? view->sidebarSearchField() : view->searchField();
        const qsizetype before = listCalls().size();
        QTest::keyClicks(search, QStringLiteral("zzz"));
        ASSERT_TRUE(nextListCall(page, before + 2));
        ASSERT_EQ(view->bodyMode(), "empty");
        const auto *title = view->findChild<QLabel *>(QStringLiteral("platformEmptyTitle"));
        ASSERT_TRUE(title);
        EXPECT_EQ(title->text(), "No categories match");

        // A mouse user leaves by the bar's back button.
        QToolButton *back = view->findChild<QToolButton *>(view->isDesktop() ? "platformDesktopBack" : "platformBack");
        ASSERT_TRUE(back);
        ASSERT_TRUE(back->isVisible());
        // The guarded pointer turns null when the page is destroyed, so the test can tell a page
        // that is gone from one that is merely hidden.
        QPointer<SuperAdminCategoryPage> shownPage(page);
        const int depth = navigator->depth();
        QTest::mouseClick(back, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return navigator->depth() == depth - 1; }));
        ASSERT_TRUE(waitUntil([&] {
            // Qt deletes widgets passed to deleteLater() through a posted event. Sending those
            // events here lets the wait end as soon as the page has been released.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return !shownPage;
        }));
    }
}

TEST_F(PlatformCategoryScreens, DeleteAsksFirstAndReportsTheServersAnswer) {
    auto *page = openPage({1440, 900});
    auto *view = page->view();
    // The delete buttons are looked up on the list tiles, so the page has to leave the tree first.
    view->toggleView();
    const auto deletes = [this] { return testing_support::requestsTo(standin, "DELETE", "").size(); };

    // The order of the rows matters. "Coffee" is cancelled first and must still be there for the
    // last row, where it is deleted, while "Food & Drinks" has children and is refused by the
    // server.
    const struct {
        const char *name;
        bool confirm;
        QString message;
        bool gone;
    } cases[] = {
        {"Coffee", false, {}, false},
        {"Food & Drinks", true, "Delete failed. Category may have children.", false},
        {"Coffee", true, "\"Coffee\" deleted", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Counted anew for each row, so that a cancelled dialog can be shown to add no request to
        // those already sent.
        const qsizetype sent = deletes();
        auto *tile = cardNamed<CategoryListTile>(view, c.name);
        ASSERT_TRUE(tile);
        QTest::mouseClick(tile->deleteButton(), Qt::LeftButton);
        ModalSheet *dialog = openDialogNamed("DeletePlatformCategoryDialog");
        ASSERT_TRUE(dialog);
        QStringList texts;
        // The labels are gathered instead of fetched by name, so the check covers the words a user
        // reads and not how the dialog is built.
        for (auto *label : dialog->findChildren<QLabel *>()) texts << label->text();
        EXPECT_TRUE(texts.contains(QStringLiteral("Delete \"%1\"?\n\nThis action cannot be undone. Categories with children "
                                                  "cannot be deleted.")
                                       .arg(QString::fromUtf8(c.name))));
        EXPECT_TRUE(texts.join(' ').contains("Delete Category"));
        auto *button = dialog->findChild<QPushButton *>(c.confirm ? "deleteConfirm" : "deleteCancel");
        ASSERT_TRUE(button);
        EXPECT_EQ(button->text(), c.confirm ? "Delete" : "Cancel");
        QTest::mouseClick(button, Qt::LeftButton);
        if (!c.confirm) {
            // The condition is never true, so this simply lets events run for 100 ms. A request
            // sent by mistake would have time to show up before the count is compared.
            waitUntil([] { return false; }, std::chrono::milliseconds(100));
            EXPECT_EQ(deletes(), sent);
            continue;
        }
        ASSERT_TRUE(waitUntil([&] { return messages().contains(c.message); })) << messages().join('|').toStdString();
        ASSERT_TRUE(settled(page));
        // Checked after the page has settled, because a tile may only vanish through the reload
        // that follows an accepted deletion. After a refusal it has to remain.
        EXPECT_EQ(bool(shown(page, QString::fromUtf8(c.name))), !c.gone);
    }
}

TEST_F(PlatformCategoryScreens, FormChecksOnSubmitSavesAndReportsInWords) {
    auto *page = openPage({1440, 900});
    const auto posts = [this] { return testing_support::requestsTo(standin, "POST", "super-admin/categories"); };
    auto *form = openForm(page, std::nullopt);
    ASSERT_TRUE(form);
    EXPECT_EQ(form->sortField()->text(), "0");
    EXPECT_TRUE(form->activeToggle()->value());
    EXPECT_TRUE(form->returnableToggle()->value());
    EXPECT_EQ(form->returnWindowBox()->currentText(), "7 days");
    EXPECT_EQ(form->parentBox()->itemText(0), "None (Root category)");
    // One entry for "None" comes on top of the loaded categories. A new category has no
    // descendants, so none of them has to be left out.
    EXPECT_EQ(form->parentBox()->count(), 1 + page->cubit()->state().categories.size());
    EXPECT_EQ(form->submitButton()->text(), "Create Category");

    // Three characters are typed, but only one is left after trimming, so the minimum of two is
    // measured on the trimmed name.
    form->nameField()->setText(" a ");
    QTest::mouseClick(form->submitButton(), Qt::LeftButton);
    EXPECT_EQ(form->nameError()->text(), "Min 2 characters");
    EXPECT_TRUE(form->nameError()->isVisible());
    form->nameField()->setText(" Gadgets ");
    form->commissionField()->setText("5%");
    QTest::mouseClick(form->submitButton(), Qt::LeftButton);
    // A second submit clears the message of the field that has been mended, while the commission,
    // whose "5%" is not a plain number, now gets its own.
    EXPECT_EQ(form->nameError()->text(), "");
    EXPECT_FALSE(form->commissionError()->text().isEmpty());
    // Gives a request that should not exist a moment to arrive before the list of posts is found
    // empty.
    waitUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_TRUE(posts().isEmpty());

    form->commissionField()->setText("2.5");
    QTest::mouseClick(form->featuredToggle(), Qt::LeftButton);  // the card flips it
    QTest::mouseClick(form->returnableToggle()->toggle(), Qt::LeftButton);  // and so does its switch
    // The entry is matched by part of its text, as it may hold more than the name. Index 0 is the
    // root entry, so a real category has to be found above it.
    const int fresh = form->parentBox()->findText("Fresh Produce", Qt::MatchContains);
    ASSERT_GT(fresh, 0);
    form->parentBox()->setCurrentIndex(fresh);
    // Qt emits activated() only when a user picks an entry, not when the index is set from code,
    // so the signal is sent by hand to imitate the pick.
    Q_EMIT form->parentBox()->activated(fresh);
    QPointer<PlatformCategoryForm> watched(form);
    QTest::mouseClick(form->submitButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return messages().contains("Category created"); }));
    // A successful save closes the form and destroys it. The variable form must not be used after
    // this until it is given a new one.
    ASSERT_TRUE(waitUntil([&] { return !watched; }));
    ASSERT_EQ(posts().size(), 1);
    const auto body = nlohmann::json::parse(posts().first().body.toStdString());
    // The name was typed with blanks on both sides and arrives without them.
    EXPECT_EQ(body.at("name"), "Gadgets");
    EXPECT_EQ(body.at("is_featured"), true);
    EXPECT_EQ(body.at("is_returnable"), false);
    EXPECT_EQ(body.at("return_window_days"), 7);  // kept though returns are off
    EXPECT_EQ(body.at("commission_rate"), 2.5);
    EXPECT_TRUE(body.contains("parent_category_id"));

    // Editing: the stored values fill the form; a refused save keeps it open and filled.
    ASSERT_TRUE(settled(page));
    const auto fashion = shown(page, "Fashion");
    ASSERT_TRUE(fashion);
    // Only this copy gets the rate of 5. It lets the test see that a whole number is shown as
    // "5.0" without changing the server.
    auto edited = *fashion;
    edited.commissionRate = 5;
    form = openForm(page, edited);
    ASSERT_TRUE(form);
    EXPECT_EQ(form->submitButton()->text(), "Save Changes");
    EXPECT_EQ(form->commissionField()->text(), "5.0");
    EXPECT_EQ(form->nameField()->text(), "Fashion");
    // Index 0 is the root entry and carries no category, so the loop starts at 1. A category
    // offered as its own parent would form a loop.
    for (int i = 1; i < form->parentBox()->count(); ++i) EXPECT_NE(form->parentBox()->itemData(i).toString(), edited.id);
    // Descendants are left out for the same reason, while an unrelated category such as "Food &
    // Drinks" stays available.
    EXPECT_EQ(form->parentBox()->findText("Dresses", Qt::MatchContains), -1);  // a descendant
    EXPECT_NE(form->parentBox()->findText("Food & Drinks", Qt::MatchContains), -1);
    testing_support::retypeKeyByKey(form->colorField(), QStringLiteral("#123456"));
    // Removed on the server meanwhile: the save is refused there, and said in its words.
    ASSERT_TRUE(documents().remove(QStringLiteral("platform_categories"), edited.id));
    QTest::mouseClick(form->submitButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return messages().contains("Category not found"); })) << messages().join('|').toStdString();
    EXPECT_TRUE(form->isVisible());
    // The button has to work again after a refusal, and what was typed is still in the form, so
    // the user can retry without starting over.
    EXPECT_TRUE(form->submitButton()->isEnabled());
    EXPECT_EQ(form->colorField()->text(), "#123456");
}

// The name and the colour say what they cannot take on the line kept under each, so nothing
// below moves; each message goes on the key that mends it, a new one waits for the next submit,
// and nothing is sent meanwhile.
TEST_F(PlatformCategoryScreens, NameAndColourMessagesKeepTheirLinesAndGoOnTheMendingKey) {
    auto *page = openPage({1440, 900});
    const auto posts = [this] { return testing_support::requestsTo(standin, "POST", "super-admin/categories"); };
    auto *form = openForm(page, std::nullopt);
    ASSERT_TRUE(form);
    QLabel *colour = form->colorError();
    // Where a control stands once the layout has settled.
    const auto at = [form](QWidget *widget) {
        // Starts from a point where no control is expected, then reads the position until two
        // readings agree. Twenty passes are the limit, so a layout that never comes to rest cannot
        // hang the test.
        QPoint found(-1, -1);
        for (int pass = 0; pass < 20 && found != widget->mapTo(form, QPoint(0, 0)); ++pass) {
            found = widget->mapTo(form, QPoint(0, 0));
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
        }
        return found;
    };
    // Both places are taken before a message appears. The description field is used to judge the
    // line under the name, the toggle the one under the colour.
    const QPoint description = at(form->descriptionField());
    const QPoint visibility = at(form->activeToggle());
    form->nameField()->setFocus();
    // The leading blank does not count towards the length, so " G" is one character and too short.
    // "#12" is an unfinished colour.
    QTest::keyClicks(form->nameField(), QStringLiteral(" G"));
    QTest::keyClicks(form->colorField(), QStringLiteral("#12"));
    QTest::mouseClick(form->submitButton(), Qt::LeftButton);
    EXPECT_EQ(form->nameError()->text(), "Min 2 characters");
    const QString colourMessage = i18n(QStringLiteral("category.platform_form.color_invalid"));
    // Had the lookup handed back the key itself, the comparison below could pass with that key on
    // screen, so this is ruled out first.
    ASSERT_NE(colourMessage, QStringLiteral("category.platform_form.color_invalid"));
    EXPECT_EQ(colour->text(), colourMessage);
    EXPECT_EQ(at(form->descriptionField()), description);
    EXPECT_EQ(at(form->activeToggle()), visibility);

    QTest::keyClicks(form->nameField(), QStringLiteral("a"));
    EXPECT_EQ(form->nameError()->text(), "") << "gone on the key that makes the name long enough";
    // The name is back to one character and invalid again, but no message may return while the
    // user is still typing.
    QTest::keyClick(form->nameField(), Qt::Key_Backspace);
    EXPECT_EQ(form->nameError()->text(), "") << "a new message waits for the next submit";
    // The field still holds " G", so these keys complete it to " Gadgets", which is saved without
    // the blank.
    QTest::keyClicks(form->nameField(), QStringLiteral("adgets"));
    QTest::keyClicks(form->colorField(), QStringLiteral("345"));
    // "#12345" has one digit too few, so the message stays until the sixth digit makes the colour
    // complete.
    EXPECT_EQ(colour->text(), colourMessage);
    QTest::keyClicks(form->colorField(), QStringLiteral("6"));
    EXPECT_EQ(colour->text(), "");
    // The lines are empty again and still take up their room, so the controls below have not moved
    // back either.
    EXPECT_EQ(at(form->descriptionField()), description);
    waitUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_TRUE(posts().isEmpty());

    QPointer<PlatformCategoryForm> watched(form);
    QTest::mouseClick(form->submitButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !watched; }));
    ASSERT_EQ(posts().size(), 1);
    const auto body = nlohmann::json::parse(posts().first().body.toStdString());
    EXPECT_EQ(body.at("name"), "Gadgets");
    EXPECT_EQ(body.at("color"), "#123456");
}

// The sort order and commission keep what is typed key by key, in the active window and in one
// that is not; what the server could not take says so under its field and nothing is sent, and
// the submit button stays where it stood when the message came.
TEST_F(PlatformCategoryScreens, SortOrderAndCommissionKeepWhatIsTypedAndRefuseInWords) {
    auto *page = openPage({1440, 900});
    const auto posts = [this] { return testing_support::requestsTo(standin, "POST", "super-admin/categories"); };
    auto *form = openForm(page, std::nullopt);
    ASSERT_TRUE(form);
    testing_support::retypeKeyByKey(form->nameField(), QStringLiteral("Gadgets"));
    // One wording serves whatever cannot be read as a number. Its example shows the accepted form:
    // commas between thousands and a point before the decimals.
    const QString invalid = QStringLiteral("Enter a number, like 1,250.50");
    // The rows lie just outside what each field takes. The sort order is a whole number from 0 to
    // 100000, so 100001 is one too many and 2.5 is refused, while the commission runs from 0 to
    // 100 and may have decimals.
    const struct {
        bool commission;  // else the sort order
        const char *typed;
        QString message;
    } cases[] = {
        {false, "-5", "Enter 0 or more"},      {false, "abc", invalid},
        {false, "1.2.3", invalid},             {false, "2.5", "Enter a whole number"},
        {false, "100001", "Enter 100000 or less"},
        {true, "-5", "Enter 0 or more"},       {true, "150", "Enter 100 or less"},
        {true, "abc", invalid},                {true, "1.2.3", invalid},
        {true, "5%", invalid},
    };
    // The whole table runs twice, because a field in a window without focus can treat typed keys
    // differently from one in the active window.
    for (const bool active : {true, false}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(active ? "active " : "not active ") + (c.commission ? "commission " : "sort ") + c.typed);
            QLineEdit *edit = c.commission ? form->commissionField() : form->sortField();
            QLabel *message = c.commission ? form->commissionError() : form->sortError();
            // The button has to be in view before its place is noted, otherwise scrolling to it
            // later would look like a movement.
            form->scrollArea()->ensureWidgetVisible(form->submitButton());
            const QPoint submitAt = form->submitButton()->mapTo(host, QPoint(10, 10));
            {
                // The typing window lives only inside this block, so its work is finished before
                // the host is made active again below.
                testing_support::TypingWindow typing;
                ASSERT_TRUE(typing.enter(active, host, edit));
                testing_support::retypeKeyByKey(edit, QString::fromLatin1(c.typed));
                // The text must stay as typed, even when it is no number, since the field may
                // neither filter keys nor reformat them on the way.
                EXPECT_EQ(edit->text(), QString::fromLatin1(c.typed));
                EXPECT_EQ(message->text(), c.message);
            }
            QApplication::setActiveWindow(host);
            ASSERT_TRUE(QTest::qWaitForWindowActive(host));
            EXPECT_EQ(form->submitButton()->mapTo(host, QPoint(10, 10)), submitAt);
            // The click goes to whatever lies at the noted point and not to the button itself. Had
            // the message pushed the button down, the click would miss it just as a user's would.
            QTest::mouseClick(host->childAt(submitAt), Qt::LeftButton, {}, host->childAt(submitAt)->mapFrom(host, submitAt));
            EXPECT_EQ(edit->text(), QString::fromLatin1(c.typed));
            EXPECT_EQ(message->text(), c.message);
            // The message was already there before the click. Submitting must neither change it
            // nor start a save.
            EXPECT_FALSE(form->isSaving());
            // Mended: Backspace down to nothing leaves the field empty and without a message.
            edit->setFocus();
            // The cursor is put behind the last character, so that one Backspace for each typed
            // character removes them all: six for "100001".
            QTest::keyClick(edit, Qt::Key_End);
            for (int i = 0; i < int(qstrlen(c.typed)); ++i) QTest::keyClick(edit, Qt::Key_Backspace);
            EXPECT_EQ(edit->text(), QString());
            // An empty field is acceptable, so nothing may be left under it, and the next row
            // starts clean.
            EXPECT_EQ(message->text(), QString());
        }
    }
    waitUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_TRUE(posts().isEmpty());

    // What is typed is what the server stores.
    testing_support::retypeKeyByKey(form->sortField(), QStringLiteral("1,200"));
    testing_support::retypeKeyByKey(form->commissionField(), QStringLiteral("12.75"));
    QPointer<PlatformCategoryForm> watched(form);
    QTest::mouseClick(form->submitButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !watched; }));
    ASSERT_EQ(posts().size(), 1);
    // Stays empty when no document has the name, which the assertion below catches before the
    // values are read.
    std::optional<nlohmann::json> stored;
    for (const auto &c : documents().all(QStringLiteral("platform_categories")))
        if (c.value("name", std::string()) == "Gadgets") stored = c;
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->at("sort_order"), 1200);
    EXPECT_EQ(stored->at("commission_rate"), 12.75);
}

TEST_F(PlatformCategoryScreens, ImageTilesShowPickRemoveAndTheNewBadge) {
    auto *page = openPage({800, 1000});
    ASSERT_TRUE(shown(page, "Fashion"));
    auto edited = *shown(page, "Fashion");
    // The addresses are set on a local copy only. The tiles should show that a stored picture
    // exists, whatever the server holds for this category.
    edited.iconUrl = standin.baseUrl().resolved(QUrl("media/files/none.jpg")).toString();
    edited.bannerUrl = edited.iconUrl;
    auto *form = openForm(page, edited);
    ASSERT_TRUE(form);
    EXPECT_EQ(form->frame(), PlatformCategoryForm::Frame::sheet);
    auto *banner = form->bannerTile();
    EXPECT_EQ(banner->shows(), "url");
    // isVisibleTo() asks whether the badge would show if its tile did, so the result does not
    // depend on the tile being on screen.
    EXPECT_FALSE(banner->newBadge()->isVisibleTo(banner));

    // One answer is queued for the picker. The first pick uses it up and the second finds none,
    // which counts as cancelled.
    picker->answers << writePicture("banner.png", Qt::blue);
    testing_support::await(form->pickBanner());
    EXPECT_EQ(banner->shows(), "file");
    EXPECT_TRUE(banner->newBadge()->isVisibleTo(banner));
    testing_support::await(form->pickBanner());  // cancelled: the pick stays
    EXPECT_EQ(banner->shows(), "file");
    // Removal works in two steps. The first click drops the new file and brings the stored picture
    // back, the second marks the stored one for removal and leaves the placeholder.
    QTest::mouseClick(banner->removeButton(), Qt::LeftButton);
    EXPECT_EQ(banner->shows(), "url");  // the stored banner is back
    QTest::mouseClick(banner->removeButton(), Qt::LeftButton);
    EXPECT_EQ(banner->shows(), "placeholder");
    // Nothing is left to remove, so the button goes too.
    EXPECT_FALSE(banner->removeButton()->isVisibleTo(banner));
    const auto values = form->values();
    EXPECT_TRUE(values.removeBanner);
    // The icon was not touched, so the two marks have to be kept apart.
    EXPECT_FALSE(values.removeIcon);

    picker->answers << writePicture("icon.png", Qt::red);
    // Marks the stored icon for removal first, so that the pick after it has a mark to clear. Both
    // together would ask the server to remove and to replace the same picture.
    form->removeIcon();
    testing_support::await(form->pickIcon());
    EXPECT_FALSE(form->values().removeIcon);  // a pick clears the removal
    EXPECT_EQ(form->iconTile()->shows(), "file");

    // Creating: a pick never shows the badge.
    ModalSheet::of(form)->closeWith({});
    form = openForm(page, std::nullopt);
    picker->answers << writePicture("fresh.png", Qt::green);
    testing_support::await(form->pickIcon());
    EXPECT_EQ(form->iconTile()->shows(), "file");
    // The badge tells a new picture from a stored one. A category that is only being created has
    // no stored picture, so there is nothing to set it apart from.
    EXPECT_FALSE(form->iconTile()->newBadge()->isVisibleTo(form->iconTile()));
}

TEST_F(PlatformCategoryScreens, ErrorViewRetriesWithoutSearchOrFilter) {
    // Signed out before the page is opened, so its very first load is refused and the error view
    // appears without a list to fall back on.
    testing_support::await(session->logout());
    auto *page = openPage({800, 900});
    auto *view = page->view();
    ASSERT_EQ(view->bodyMode(), "error");
    ASSERT_TRUE(waitUntil([&] { return !messages().isEmpty(); }));
    qsizetype before = listCalls().size();
    QTest::keyClicks(view->searchField(), QStringLiteral("t"));
    QTest::mouseClick(view->chip(Status::active), Qt::LeftButton);
    // The keystroke and the chip each send a request. Both have to be recorded first, or one of
    // them could be taken for the retry.
    ASSERT_TRUE(nextListCall(page, before + 1));
    before = listCalls().size();
    QTest::mouseClick(view->retryButton(), Qt::LeftButton);
    const auto retried = nextListCall(page, before);
    ASSERT_TRUE(retried);
    // The retry asks for the plain first page, with neither name nor status.
    EXPECT_EQ(queryKeys(*retried), (QStringList{"limit", "page"}));
    // The field and the chip keep what the user set, even though this request left both out.
    EXPECT_EQ(view->searchField()->text(), "t");
    EXPECT_TRUE(view->chip(Status::active)->isChecked());
}

TEST_F(PlatformCategoryScreens, LeavingWhileTheListIsHeldIsSafe) {
    standin.holdAnswers("super-admin/categories");
    host->resize(1440, 900);
    // The page is pushed directly, so the test goes on while the first list request is still
    // waiting for its answer.
    navigator->push(PageRoute{{QStringLiteral("/platform-categories"), {}},
                              [](QWidget *parent) { return new SuperAdminCategoryPage(parent); }});
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    // Waits until the page is gone, so the answer released next arrives when nobody is left to
    // show it.
    ASSERT_TRUE(testing_support::popUntilGone(navigator));
    standin.releaseHeldAnswers();
    // Keeps the event loop running for a while so that the late answer is really delivered. The
    // test passes when nothing breaks during that time.
    waitUntil([] { return false; }, std::chrono::milliseconds(200));
}

TEST_F(PlatformCategoryScreens, Screenshots) {
    // The style sheet and the palette belong to the whole application, so they are noted here and
    // put back at the end for the tests that run after this one.
    const QString previousSheet = qApp->styleSheet();
    const QPalette previousPalette = QApplication::palette();
    AppTheme::light().apply(*qApp);
    for (const char *language : {"en", "km"}) {
        useLanguage(QString::fromLatin1(language));
        const QString lang = QString::fromLatin1(language);
        // 1440 is the desktop layout, and the other two widths are below the limit of 950 and show
        // the compact one.
        for (const QSize size : {QSize(1440, 900), QSize(560, 1000), QSize(800, 1000)}) {
            SCOPED_TRACE(std::string(language) + " " + std::to_string(size.width()));
            auto *page = openPage(size);
            // The frame may fetch a further page by itself while the tree is short.
            waitUntil([] { return false; }, std::chrono::milliseconds(1200));
            ASSERT_TRUE(settled(page));
            // Read only after the page has settled, because further pages may still have added
            // roots during the wait.
            auto roots = page->view()->rootNodes();
            ASSERT_FALSE(roots.isEmpty());
            roots.first()->toggle();
            waitUntil([] { return false; }, std::chrono::milliseconds(400));
            // Gives names such as "en_1440x900.png", so the pictures of one language and size do
            // not overwrite those of another.
            const QString tag = QStringLiteral("%1_%2x%3.png").arg(lang).arg(size.width()).arg(size.height());
            screenshot(QStringLiteral("platform_categories_tree_") + tag);
            // The list is left out at 800 and the form at 560. Each language thus makes three
            // pictures of the tree, two of the list and two of the form.
            if (size.width() != 800) {
                page->view()->toggleView();
                waitUntil([] { return false; }, std::chrono::milliseconds(300));
                screenshot(QStringLiteral("platform_categories_list_") + tag);
            }
            if (size.width() != 560) {
                ASSERT_TRUE(shown(page, "Beverages"));
                auto *form = openForm(page, *shown(page, "Beverages"));
                ASSERT_TRUE(form);
                waitUntil([] { return false; }, std::chrono::milliseconds(300));
                screenshot(QStringLiteral("platform_category_form_") + tag);
                // The form must be closed before the page below it is popped, and the next size
                // then opens a new page.
                ModalSheet::of(form)->closeWith({});
            }
            ASSERT_TRUE(testing_support::popUntilGone(navigator));
        }
    }
    qApp->setStyleSheet(previousSheet);
    QApplication::setPalette(previousPalette);
}

} // namespace
