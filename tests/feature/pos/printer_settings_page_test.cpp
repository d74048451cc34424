/*
 * Drives the printer settings page as a seller would, through rows, menus, dialogs and file
 * pickers, and checks both what the screen says and what the box holds afterwards. Most tests fill
 * the box, call open() to build the page inside a navigator and an overlay host, then answer one
 * dialog after another by its object name. Dialogs and message cards are looked up under the host,
 * rows under the page. Failures come from the repository's switches or from the files a test
 * prepares, and these have to be in place before the step they are meant to hit.
 */
#include "printer_settings_fixture.h"

#include "support/screen_window.h"
#include "support/shipped_texts.h"

#include "core/platform/app_folders.h"
#include "core/platform/plugin_registry.h"
#include "core/routing/navigator.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_message.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/overlay_host.h"
#include "feature/pos/presentation/printer_settings/printer_settings_page.h"
#include "feature/pos/presentation/printer_settings/profile_detail_page.h"
#include "feature/pos/presentation/printer_settings/profile_files.h"
#include "feature/pos/printing/printer_profile_serializer.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QImage>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>

using namespace pos;
using pos_testing::PrinterSettingsBox;
using testing_support::await;
using testing_support::waitUntil;

namespace {

// The box is declared before the holder and the printer, so it is destroyed after them. TearDown()
// runs before any member goes, which takes the widgets away while their holders are still open.
class PrinterSettingsPageTest : public ::testing::Test {
protected:
    void TearDown() override {
        // The host owns the navigator and its pages. A null host, as after a skipped test, is fine
        // to delete.
        delete host;
        QCoreApplication::processEvents();
    }

    // Waits for a successful load, so a test that wants the load to fail has to build the page by
    // hand. What the page should find at its start must be in the box before this call.
    void open(QSize size = {1440, 900}) {
        holder = box.makeHolder();
        printer = box.makePrinter();
        host = new OverlayHost;
        host->resize(size);
        navigator = new Navigator;
        host->setContent(navigator);
        // The page belongs to its widget parent; the fixture keeps a plain pointer that is good
        // only while the route is there.
        navigator->push(PageRoute{RouteSettings{QStringLiteral("/pos/printer-settings"), {}}, [this](QWidget *parent) {
                                      page = new PrinterSettingsPage(holder, printer, parent);
                                      return page;
                                  }});
        host->show();
        ASSERT_TRUE(waitUntil([&] { return holder->state().status == PrinterProfileStatus::loaded; }));
        QCoreApplication::processEvents();
    }

    // Rows come in the order of the widget tree, which the tests rely on when they read
    // rows().at(1). Rows that are not visible are left out, so the count is what the seller can
    // see.
    QList<QWidget *> rows() const {
        QList<QWidget *> shown;
        for (auto *row : page->findChildren<QWidget *>(QStringLiteral("profileRow")))
            if (row->isVisible()) shown << row;
        return shown;
    }
    QWidget *rowOf(const QString &id) const {
        for (auto *row : rows())
            if (row->property("profileId").toString() == id) return row;
        return nullptr;
    }
    // A missing label gives an empty text, so an empty "defaultChip" means that the row is not
    // marked as the default.
    static QString rowText(QWidget *row, const char *name) {
        auto *label = row->findChild<QLabel *>(QString::fromLatin1(name));
        return label ? label->text() : QString();
    }
    // Triggers the menu entry directly, without popping the menu up, so no menu is left open over
    // the dialog that follows.
    void runRowAction(const QString &id, const char *action) {
        // A list rebuilt a moment ago shows its rows on the next turn of the event loop.
        QWidget *row = nullptr;
        // The condition also stores the row it found, which saves a second lookup after the wait.
        ASSERT_TRUE(waitUntil([&] { return (row = rowOf(id)) != nullptr; }));
        auto *menu = row->findChild<QToolButton *>(QStringLiteral("profileMenu"))->menu();
        auto *entry = menu->findChild<QAction *>(QString::fromLatin1(action));
        ASSERT_TRUE(entry);
        entry->trigger();
    }

    ModalSheet *sheet(const QString &name) const { return testing_support::waitForSheetNamed(host, name); }
    // Looks once and does not wait. A sheet that is already closing counts as closed, even though
    // its widget still exists under the host.
    bool sheetOpen(const QString &name) const {
        for (auto *s : host->findChildren<ModalSheet *>())
            if (!s->isClosing() && s->content() && s->content()->objectName() == name) return true;
        return false;
    }
    // Takes the result of sheet() as it comes: a null sheet fails the test here instead of
    // crashing. The assertion ends this helper, not the test that called it, so tests that go on
    // to use the sheet themselves assert it first.
    static void click(ModalSheet *s, const char *name) {
        ASSERT_TRUE(s);
        auto *button = s->content()->findChild<QPushButton *>(QString::fromLatin1(name));
        ASSERT_TRUE(button) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Texts of every label on every message card, printed when a wait fails so that the log tells
    // what the page said instead.
    QStringList messages() const {
        QStringList out;
        for (auto *card : host->findChildren<AppMessageCard *>())
            for (auto *label : card->findChildren<QLabel *>()) out << label->text();
        return out;
    }
    // Starts an import from a file and picks the one file the documents folder holds.
    void importTheOneFile() {
        // Needs exactly one file in the folder the dialog opens in. Callers write it to the
        // documents folder and turn hasDownloads off, so that the dialog starts there.
        page->openImport();
        click(sheet(QStringLiteral("importSourceDialog")), "importFromFile");
        ModalSheet *files = sheet(QStringLiteral("importFileDialog"));
        ASSERT_TRUE(files);
        auto *list = files->content()->findChild<QListWidget *>(QStringLiteral("folderList"));
        ASSERT_EQ(list->count(), 1);
        // Sends the list's own click signal, which spares the test from working out where the item
        // is drawn.
        Q_EMIT list->itemClicked(list->item(0));
    }
    // A part of the label is enough, so a test can leave out wording that it does not fix, such as
    // the system's reason after a file path.
    bool messageShown(const QString &text) const {
        for (auto *card : host->findChildren<AppMessageCard *>())
            for (auto *label : card->findChildren<QLabel *>())
                if (label->text().contains(text)) return true;
        return false;
    }
    // Reads the box and not the list on screen, so it shows what was really saved.
    QStringList storedNames() {
        QStringList names;
        for (const auto &p : box.stored()) names << p.name;
        return names;
    }

    PrinterSettingsBox box;
    std::shared_ptr<PrinterProfileCubit> holder;
    std::shared_ptr<PrinterCubit> printer;
    OverlayHost *host = nullptr;
    Navigator *navigator = nullptr;
    PrinterSettingsPage *page = nullptr;
};

// Nothing is put into the box first, so the list starts with the profile that opening creates.
TEST_F(PrinterSettingsPageTest, ANewProfileNeedsANameAndIsStoredTrimmed) {
    open();
    ASSERT_EQ(rows().size(), 1); // the default the holder made for an empty box
    EXPECT_EQ(rowText(rows().first(), "defaultChip"), QStringLiteral("Default"));

    QTest::mouseClick(page->newProfileButton(), Qt::LeftButton);
    ModalSheet *dialog = sheet(QStringLiteral("createProfileDialog"));
    ASSERT_TRUE(dialog);
    auto *field = dialog->content()->findChild<QLineEdit *>(QStringLiteral("field"));
    EXPECT_EQ(field->placeholderText(), QStringLiteral("e.g. Front Counter"));
    // Three spaces count as no name: the dialog stays open and the box still holds one profile.
    field->setText(QStringLiteral("   "));
    click(dialog, "accept");
    QCoreApplication::processEvents();
    EXPECT_TRUE(sheetOpen(QStringLiteral("createProfileDialog")));
    EXPECT_EQ(box.stored().size(), 1);

    // The same dialog is used again, which shows that the refusal left it working. The two spaces
    // on each side must be gone from the stored name.
    field->setText(QStringLiteral("  Front Counter  "));
    click(dialog, "accept");
    ASSERT_TRUE(waitUntil([&] { return rows().size() == 2; }));
    EXPECT_FALSE(sheetOpen(QStringLiteral("createProfileDialog")));
    EXPECT_EQ(storedNames(), (QStringList{"Default Printer", "Front Counter"}));
    // The address is taken from the stored profile, so this test does not depend on which default
    // address the settings have. The port and the paper width are fixed here.
    EXPECT_EQ(rowText(rows().at(1), "profileSubtitle"),
              QStringLiteral("NETWORK · mm80 · ") + box.stored().at(1).config.ipAddress + QStringLiteral(":9100"));
    EXPECT_TRUE(rowText(rows().at(1), "defaultChip").isEmpty());
}

TEST_F(PrinterSettingsPageTest, DeletingTheDefaultGivesTheListANewDefault) {
    box.put(PrinterSettingsBox::profile(QStringLiteral("a"), QStringLiteral("Front"), true, 1000));
    // A USB profile with an address of its own, to show that the subtitle lists the address and
    // port whatever the connection type is.
    auto usb = PrinterSettingsBox::profile(QStringLiteral("b"), QStringLiteral("Back"), false, 2000);
    usb.config.connectionType = PrinterConnectionType::usb;
    usb.config.ipAddress = QStringLiteral("10.1.1.5");
    box.put(usb);
    open();
    ASSERT_EQ(rows().size(), 2);
    EXPECT_EQ(rowText(rowOf(QStringLiteral("b")), "profileSubtitle"), QStringLiteral("USB · mm80 · 10.1.1.5:9100"));

    // The row menu's Delete text is red, the other entries' are not (icons left out).
    QMenu *menu = rowOf(QStringLiteral("a"))->findChild<QToolButton *>(QStringLiteral("profileMenu"))->menu();
    // The menu has not been shown, so it has to be given its size before its picture and the
    // places of its entries can be used.
    menu->adjustSize();
    const QImage drawn = menu->grab().toImage();
    const auto redTextPixels = [&](const char *action) {
        const QRect item = menu->actionGeometry(menu->findChild<QAction *>(QString::fromLatin1(action)));
        int red = 0;
        // The first 40 pixels of an entry are skipped to keep its icon out of the count.
        for (int y = item.top(); y <= item.bottom(); ++y)
            for (int x = item.left() + 40; x <= item.right(); ++x) {
                const QColor c = drawn.pixelColor(x, y);
                // Red counts when it stands more than 60 above the stronger of the other two
                // channels. A pixel of 200, 40, 30 gives 160 and is counted; a grey of 90, 90, 90
                // gives 0 and is not.
                if (c.red() - std::max(c.green(), c.blue()) > 60) ++red;
            }
        return red;
    };
    // More than ten pixels are asked for, so a few stray ones at the edges of the letters would
    // not pass for red text.
    EXPECT_GT(redTextPixels("delete"), 10);
    EXPECT_EQ(redTextPixels("export"), 0);

    runRowAction(QStringLiteral("a"), "delete");
    ModalSheet *dialog = sheet(QStringLiteral("deleteProfileDialog"));
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->content()->findChild<QLabel *>(QStringLiteral("message"))->text(), QStringLiteral("Delete \"Front\"?"));
    click(dialog, "confirm");
    // Waits for both the removed row and the chip on the remaining one. A list that has shrunk but
    // has no default yet does not end the wait.
    ASSERT_TRUE(waitUntil([&] { return rows().size() == 1 && !rowText(rows().first(), "defaultChip").isEmpty(); }));
    EXPECT_EQ(rows().first()->property("profileId").toString(), QStringLiteral("b"));
    // The new default must be in the box as well, or it would be lost at the next load.
    const auto stored = box.stored();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_TRUE(stored.first().isDefault);
}

TEST_F(PrinterSettingsPageTest, ARowOpensItsDetailPageOverTheSameHolders) {
    box.put(PrinterSettingsBox::profile(QStringLiteral("a"), QStringLiteral("Front"), true, 1000));
    box.put(PrinterSettingsBox::profile(QStringLiteral("b"), QStringLiteral("Back"), false, 2000));
    open();
    QWidget *row = nullptr;
    // The row may not be visible until the event loop has turned once more after the load.
    ASSERT_TRUE(waitUntil([&] { return (row = rowOf(QStringLiteral("b"))) != nullptr; }));
    // Clicks a third of the way along the row at half its height, for example at 300, 20 in a row
    // of 900 by 40.
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(row->width() / 3, row->height() / 2));
    ASSERT_TRUE(waitUntil([&] { return navigator->depth() == 2; }));
    EXPECT_TRUE(qobject_cast<ProfileDetailPage *>(navigator->currentPage()));
    // The list page and the detail page share one holder, and the chosen profile travels between
    // them in its state.
    ASSERT_TRUE(holder->state().selectedProfile);
    EXPECT_EQ(holder->state().selectedProfile->id, QStringLiteral("b"));
    navigator->pop();
    ASSERT_TRUE(waitUntil([&] { return navigator->depth() == 1; }));
    // Leaving the detail page must not close the holder, because the list page underneath goes on
    // using it.
    EXPECT_FALSE(holder->isClosed());
}

TEST_F(PrinterSettingsPageTest, FailedLoadsAndChangesAreShownToTheSeller) {
    box.put(PrinterSettingsBox::profile(QStringLiteral("a"), QStringLiteral("Front"), true, 1000));
    box.put(PrinterSettingsBox::profile(QStringLiteral("b"), QStringLiteral("Back"), false, 2000));
    // Set before the page exists, so that its first load fails. open() would wait for a loaded
    // state that does not come, so the page is built here and put straight into the host without a
    // navigator.
    box.repository->failLoad = true;
    holder = box.makeHolder();
    printer = box.makePrinter();
    host = new OverlayHost;
    host->resize(1440, 900);
    page = new PrinterSettingsPage(holder, printer, host);
    host->setContent(page);
    host->show();
    ASSERT_TRUE(waitUntil([&] { return messageShown(QStringLiteral("The profile box cannot be read")); }))
        << messages().join(QLatin1Char('|')).toStdString();
    // Loading again brings in the rows that the following steps need.
    box.repository->failLoad = false;
    await(holder->loadProfiles());

    // From here the switches add up, as none is turned off again. Each one has its own error text,
    // so a message left over from an earlier step cannot satisfy a later wait.
    box.repository->failDelete = true;
    runRowAction(QStringLiteral("b"), "delete");
    click(sheet(QStringLiteral("deleteProfileDialog")), "confirm");
    EXPECT_TRUE(waitUntil([&] { return messageShown(QStringLiteral("The profile cannot be deleted")); }));

    box.repository->failDefault = true;
    runRowAction(QStringLiteral("b"), "setDefault");
    EXPECT_TRUE(waitUntil([&] { return messageShown(QStringLiteral("The default cannot be changed")); }));

    box.repository->failSave = true;
    // Opens the dialog by a direct call, since the button is covered by the test for new profiles.
    page->openCreateDialog();
    ModalSheet *create = sheet(QStringLiteral("createProfileDialog"));
    create->content()->findChild<QLineEdit *>(QStringLiteral("field"))->setText(QStringLiteral("Bar"));
    click(create, "accept");
    EXPECT_TRUE(waitUntil([&] { return messageShown(QStringLiteral("The disk is full")); }));
    // The last list stays on screen through the failures.
    EXPECT_EQ(rows().size(), 2);
}

TEST_F(PrinterSettingsPageTest, AnExportOverAnOldFileAsksAndShowsWhatItWrote) {
    // The name mixes Khmer letters, spaces and a number sign, to try the suggested file name as
    // well as the text inside the file.
    box.put(PrinterSettingsBox::profile(QStringLiteral("p1"), QString::fromUtf8("បញ្ជរ Front Counter #2"), true));
    open();
    const QString downloads = *box.folders->downloadsFolder();
    // The name "បញ្ជរ Front Counter #2" with the id "p1" becomes "front_counter_2_p1": Latin
    // letters in lower case, digits kept, and one underscore wherever other characters stood.
    const QString target = QDir(downloads).filePath(QStringLiteral("printer_profile_front_counter_2_p1.csv"));
    {
        // The block closes the file before the export starts, so the old content is on disk when
        // the page looks for it.
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }

    runRowAction(QStringLiteral("p1"), "export");
    click(sheet(QStringLiteral("exportFormatDialog")), "format_csv");
    ModalSheet *folders = sheet(QStringLiteral("exportFolderDialog"));
    ASSERT_TRUE(folders);
    // The full path is read from the tooltip. With a downloads folder present, the picker starts
    // there.
    EXPECT_EQ(folders->content()->findChild<QLabel *>(QStringLiteral("folderPath"))->toolTip(), downloads);
    click(folders, "folderSelect");
    ModalSheet *naming = sheet(QStringLiteral("exportFileNameDialog"));
    ASSERT_TRUE(naming);
    EXPECT_EQ(naming->content()->findChild<QLineEdit *>(QStringLiteral("field"))->text(), QFileInfo(target).fileName());
    click(naming, "accept");
    // Comes after the name is accepted and before anything is written. The message names the full
    // path, so the seller sees which file is at stake.
    ModalSheet *question = sheet(QStringLiteral("overwriteDialog"));
    ASSERT_TRUE(question);
    EXPECT_EQ(question->content()->findChild<QLabel *>(QStringLiteral("message"))->text(),
              QStringLiteral("This file already exists:\n") + target + QStringLiteral("\n\nOverwrite it?"));
    click(question, "overwrite");
    ModalSheet *result = sheet(QStringLiteral("exportResultDialog"));
    ASSERT_TRUE(result);

    QFile written(target);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    // Reading the file back proves that the old content was replaced and that the Khmer part,
    // missing from the file name, is kept in the data.
    const auto decoded = await(PrinterProfileSerializer::decode(bytes));
    ASSERT_EQ(decoded.profiles.size(), 1);
    EXPECT_EQ(decoded.profiles.first().name, QString::fromUtf8("បញ្ជរ Front Counter #2"));
    // The expected preview is made from the bytes on disk, so it ties what the dialog shows to
    // what was written.
    EXPECT_EQ(result->content()->findChild<QPlainTextEdit *>(QStringLiteral("exportPreview"))->toPlainText(),
              exportPreviewText({bytes, 0, {}}, ProfileExportFormat::csv));
    // Hidden files are listed too, so a temporary file left beside the target would fail this
    // check.
    EXPECT_EQ(QDir(downloads).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(target).fileName()});
    click(result, "close");
}

TEST_F(PrinterSettingsPageTest, AnXmlExportTellsWhichCharactersItLeftOut) {
    // The space after \x07 ends the escape. A letter from a to f or a digit in its place would be
    // read as part of the character code.
    box.put(PrinterSettingsBox::profile(QStringLiteral("p1"), QStringLiteral("Bell\x07 till"), true));
    open();
    runRowAction(QStringLiteral("p1"), "export");
    click(sheet(QStringLiteral("exportFormatDialog")), "format_xml");
    click(sheet(QStringLiteral("exportFolderDialog")), "folderSelect");
    click(sheet(QStringLiteral("exportFileNameDialog")), "accept");
    ModalSheet *result = sheet(QStringLiteral("exportResultDialog"));
    ASSERT_TRUE(result);
    auto *warnings = result->content()->findChild<QLabel *>(QStringLiteral("exportWarnings"));
    ASSERT_TRUE(warnings);
    // The warning repeats the name with its control character still in it; the character is
    // missing from the XML but not from this text.
    EXPECT_EQ(warnings->text(), QStringLiteral("Profile \"Bell\x07 till\", field name: XML cannot carry the character "
                                               "U+0007; it was left out."));
    click(result, "close");
}

TEST_F(PrinterSettingsPageTest, AFailedExportWriteTellsTheSellerAndLeavesNoFileBehind) {
    // The test needs a device that refuses each write for lack of space, which not every system
    // has.
    if (!QFileInfo::exists(QStringLiteral("/dev/full"))) GTEST_SKIP() << "no /dev/full here";
    box.put(PrinterSettingsBox::profile(QStringLiteral("p1"), QStringLiteral("Front"), true));
    // Without a downloads folder the export picker starts in the documents folder, as the tooltip
    // check below confirms.
    box.folders->hasDownloads = false;
    open();
    const QString documents = box.folders->documentsFolder();
    // The export writes to this name with ".tmp" added before the real file appears, so the link
    // has to carry exactly that name and be there before the export starts.
    const QString target = QDir(documents).filePath(QStringLiteral("printer_profile_front_p1.json"));
    // The temporary file leads to a device that is always full.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), target + QStringLiteral(".tmp")));

    runRowAction(QStringLiteral("p1"), "export");
    click(sheet(QStringLiteral("exportFormatDialog")), "format_json");
    ModalSheet *folders = sheet(QStringLiteral("exportFolderDialog"));
    ASSERT_TRUE(folders);
    EXPECT_EQ(folders->content()->findChild<QLabel *>(QStringLiteral("folderPath"))->toolTip(), documents);
    click(folders, "folderSelect");
    click(sheet(QStringLiteral("exportFileNameDialog")), "accept");
    // The message names the temporary path, since that is the file whose writing failed.
    ASSERT_TRUE(waitUntil([&] { return messageShown(QStringLiteral("Export failed: ") + target + QStringLiteral(".tmp")); }))
        << messages().join(QLatin1Char('|')).toStdString();
    // The system flag makes the listing include a link that leads to a device. An empty result
    // means that both the link and the target are gone.
    EXPECT_EQ(QDir(documents).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{});
    EXPECT_FALSE(sheetOpen(QStringLiteral("exportResultDialog")));
}

TEST_F(PrinterSettingsPageTest, APastedCopyImportsBesideTheOriginalWithoutForeignImages) {
    // The stored profile stays as it is; the pasted text is made from a changed copy with the same
    // id, so the import meets a profile it already has.
    auto original = PrinterSettingsBox::profile(QStringLiteral("k1"), QString::fromUtf8("ម៉ាស៊ីនបោះពុម្ព 😀"), true);
    box.put(original);
    open();
    const QString images = QDir(box.folders->documentsFolder()).filePath(QStringLiteral("receipt_images"));
    auto elements = original.receiptTemplate.elements;
    // One image lies inside the receipt_images folder and one outside it. They are added at the
    // end, so the checks can find them as the last two elements.
    elements << ReceiptTemplateElement(ReceiptElementType::customImage).copyWith({.imagePath = images + "/a.png"})
             << ReceiptTemplateElement(ReceiptElementType::logo).copyWith({.imagePath = QStringLiteral("/etc/shadow")});
    const auto exported = original.copyWith({.receiptTemplate = original.receiptTemplate.copyWith(elements)});
    const auto encoded = await(PrinterProfileSerializer::encode({exported}, ProfileExportFormat::json));

    QTest::mouseClick(page->importButton(), Qt::LeftButton);
    click(sheet(QStringLiteral("importSourceDialog")), "importFromPaste");
    ModalSheet *paste = sheet(QStringLiteral("importPasteDialog"));
    ASSERT_TRUE(paste);
    auto *field = paste->content()->findChild<QPlainTextEdit *>(QStringLiteral("field"));
    // Spaces and a line break count as nothing pasted, so the dialog stays open.
    field->setPlainText(QStringLiteral("  \n"));
    click(paste, "accept");
    EXPECT_TRUE(sheetOpen(QStringLiteral("importPasteDialog")));
    // Blank space around the JSON, as copying often brings along, must not spoil the import.
    field->setPlainText(QStringLiteral("\n  ") + QString::fromUtf8(encoded.bytes) + QStringLiteral("\n\n"));
    click(paste, "accept");
    // The id is already in the box, so the page asks what to do. As copies, the imported profile
    // gets a new id and the stored one is left alone.
    click(sheet(QStringLiteral("importModeDialog")), "importAsCopies");
    ASSERT_TRUE(waitUntil([&] {
        return messageShown(QStringLiteral("Imported 1 profile (JSON) from pasted data.  "
                                           "1 template image path outside the receipt_images folder was dropped."));
    })) << messages().join(QLatin1Char('|')).toStdString();
    // The message and the new list row may come at different moments, so each has its own wait.
    ASSERT_TRUE(waitUntil([&] { return rows().size() == 2; }));
    const auto stored = box.stored();
    ASSERT_EQ(stored.size(), 2);
    // Compares the whole profile, so any change to the original through the import would show.
    EXPECT_EQ(stored.at(0), original);
    const auto &copy = stored.at(1);
    EXPECT_EQ(copy.name, original.name + QStringLiteral(" (Imported)"));
    EXPECT_NE(copy.id, original.id);
    EXPECT_FALSE(copy.isDefault);
    const auto &copied = copy.receiptTemplate.elements;
    // The element with the foreign path is still there. It lost its path and nothing else is
    // dropped, so the count matches.
    ASSERT_EQ(copied.size(), elements.size());
    EXPECT_EQ(copied.at(copied.size() - 2).imagePath, images + "/a.png");
    EXPECT_FALSE(copied.last().imagePath);
}

TEST_F(PrinterSettingsPageTest, AnImportWhoseSaveFailsIsRolledBackAndSaysSo) {
    box.put(PrinterSettingsBox::profile(QStringLiteral("a"), QStringLiteral("Front"), true));
    // Neither id is in the box, so both would be added as new profiles.
    QList<PrinterProfileEntity> incoming{PrinterSettingsBox::profile(QStringLiteral("x1"), QStringLiteral("One")),
                                         PrinterSettingsBox::profile(QStringLiteral("x2"), QStringLiteral("Two"))};
    const auto encoded = await(PrinterProfileSerializer::encode(incoming, ProfileExportFormat::yaml));
    const QString file = QDir(box.folders->documentsFolder()).filePath(QStringLiteral("two.yaml"));
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(encoded.bytes);
    }
    box.folders->hasDownloads = false;
    open();
    // Counted from the saves made so far, because opening the page may have saved something. With
    // none so far the number is 2: "One" is stored and "Two" fails.
    box.repository->failSaveNumber = box.repository->saves + 2;

    // An assertion that fails inside the helper only leaves the helper; this wrapper makes it end
    // the test too.
    ASSERT_NO_FATAL_FAILURE(importTheOneFile());
    // With two profiles in the file the page asks which ones to import; accepting the dialog as it
    // opens takes both.
    click(sheet(QStringLiteral("importSelectDialog")), "accept");
    ModalSheet *failed = sheet(QStringLiteral("messageDialog"));
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->content()->findChild<QLabel *>(QStringLiteral("title"))->text(), QStringLiteral("Import failed"));
    // Names the profile that failed and gives the repository's own error text.
    EXPECT_EQ(failed->content()->findChild<QLabel *>(QStringLiteral("message"))->text(),
              QStringLiteral("Saving \"Two\" failed: The disk is full\nThe import was rolled back."));
    click(failed, "ok");
    ASSERT_TRUE(waitUntil([&] { return holder->state().status == PrinterProfileStatus::loaded; }));
    // "One" was saved before the failure, so its absence shows that the rollback reached the box.
    EXPECT_EQ(storedNames(), QStringList{QStringLiteral("Front")});
}

// A first save that fails stored nothing; the page says the error as a failed change of its list
// besides the import's own dialog.
TEST_F(PrinterSettingsPageTest, AnImportWhoseFirstSaveFailsAlsoShowsTheError) {
    box.put(PrinterSettingsBox::profile(QStringLiteral("a"), QStringLiteral("Front"), true));
    const auto encoded = await(PrinterProfileSerializer::encode(
        {PrinterSettingsBox::profile(QStringLiteral("x1"), QStringLiteral("One"))}, ProfileExportFormat::json));
    {
        QFile out(QDir(box.folders->documentsFolder()).filePath(QStringLiteral("one.json")));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(encoded.bytes);
    }
    box.folders->hasDownloads = false;
    open();
    // Turned on after opening, so it hits the import's first save and nothing before it.
    box.repository->failSave = true;

    ASSERT_NO_FATAL_FAILURE(importTheOneFile());
    // A file with a single new profile goes on to saving without the selection dialog.
    ModalSheet *failed = sheet(QStringLiteral("messageDialog"));
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->content()->findChild<QLabel *>(QStringLiteral("message"))->text(),
              QStringLiteral("Saving \"One\" failed: The disk is full\nThe import was rolled back."));
    // Looks at the message cards, which are separate from the dialog found above, so the error is
    // really shown in both places.
    EXPECT_TRUE(messageShown(QStringLiteral("The disk is full")));
    click(failed, "ok");
    EXPECT_EQ(storedNames(), QStringList{QStringLiteral("Front")});
}

TEST_F(PrinterSettingsPageTest, APageRemovedWhileTheImportAsksEndsTheImportQuietly) {
    box.put(PrinterSettingsBox::profile(QStringLiteral("a"), QStringLiteral("Front"), true));
    // Two profiles make the page stop at the selection dialog, which gives the test a moment to
    // remove the page in the middle of an import.
    const auto encoded = await(PrinterProfileSerializer::encode(
        {PrinterSettingsBox::profile(QStringLiteral("x1"), QStringLiteral("One")),
         PrinterSettingsBox::profile(QStringLiteral("x2"), QStringLiteral("Two"))},
        ProfileExportFormat::xml));
    {
        QFile out(QDir(box.folders->documentsFolder()).filePath(QStringLiteral("two.xml")));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(encoded.bytes);
    }
    box.folders->hasDownloads = false;
    open();
    ASSERT_NO_FATAL_FAILURE(importTheOneFile());
    // The sheet may disappear together with the page, and this pointer turns null when it does.
    QPointer<ModalSheet> select = sheet(QStringLiteral("importSelectDialog"));
    ASSERT_TRUE(select);
    QPointer<QWidget> gone(page);
    // Another page goes on top first, so the navigator still has one to show when the settings
    // page is taken out from under it.
    navigator->push(PageRoute{RouteSettings{QStringLiteral("/other"), {}}, [](QWidget *parent) { return new QWidget(parent); }});
    ASSERT_TRUE(navigator->removePage(page));
    ASSERT_TRUE(waitUntil([&] {
        // Processing events outside a running event loop leaves deferred deletions waiting, so
        // they are sent by hand until the page is gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return gone.isNull();
    }));
    // Helpers such as rows() use this pointer, so it must not keep the address of a deleted page.
    page = nullptr;
    // The sheet may or may not have outlived the page. If it did, accepting it must not start the
    // import again.
    if (select) click(select, "accept");
    // There is no event to wait for when nothing should happen, so an import that wrongly went on
    // gets 50 milliseconds to show itself.
    QTest::qWait(50);
    EXPECT_EQ(storedNames(), QStringList{QStringLiteral("Front")});
    EXPECT_TRUE(messages().isEmpty()) << messages().join(QLatin1Char('|')).toStdString();
}

// A file with nothing readable, too large or refused says so in words; nothing is saved.
TEST_F(PrinterSettingsPageTest, WithoutFoldersImportAndExportSayWhyInTheSellersLanguage) {
    // Brings in the texts the application ships, without which the Khmer wording below could not
    // be compared. It has to stand before the language is chosen.
    const testing_support::ShippedTextsScope texts;
    Localization::instance().setLanguage(QStringLiteral("km"));
    // Takes the place of the fixture's temporary folders. The fixture's destructor puts back the
    // folders from before both.
    PluginRegistry::instance().set<AppFolders>(std::make_shared<UnavailableAppFolders>());
    box.put(PrinterSettingsBox::profile(QStringLiteral("p1"), QStringLiteral("Front"), true));
    open();
    const QString why = QStringLiteral("មិនអាចប្រើថតឯកសារនៅលើប្រព័ន្ធនេះបានទេ");
    // The message labels that say why; each step adds one of its own.
    const auto saying = [&] {
        // Collects the labels and not their texts, because import and export give the same
        // sentence and the texts alone could not be told apart.
        QSet<QLabel *> labels;
        for (auto *card : host->findChildren<AppMessageCard *>())
            for (auto *label : card->findChildren<QLabel *>())
                if (label->text().contains(why)) labels.insert(label);
        return labels;
    };

    page->openImport();
    click(sheet(QStringLiteral("importSourceDialog")), "importFromFile");
    EXPECT_TRUE(waitUntil([&] { return saying().size() == 1; })) << messages().join(u'\n').toStdString();

    const QSet<QLabel *> afterImport = saying();
    runRowAction(QStringLiteral("p1"), "export");
    click(sheet(QStringLiteral("exportFormatDialog")), "format_csv");
    // Looks for a label that was not there after the import. Counting would go wrong if the first
    // message disappeared in the meantime.
    EXPECT_TRUE(waitUntil([&] { return !(saying() - afterImport).isEmpty(); })) << messages().join(u'\n').toStdString();
}

TEST_F(PrinterSettingsPageTest, AnImportWithNothingReadableSaysWhatIsWrong) {
    box.put(PrinterSettingsBox::profile(QStringLiteral("a"), QStringLiteral("Front"), true));
    box.folders->hasDownloads = false;
    open();
    const QDir folder(box.folders->documentsFolder());
    // Each case is one bad file and the exact words for it. The XML and CSV cases count lines from
    // 1 and name the line where the open part began, here the third. In the JSON text the closing
    // brace stands where a value should be, at the ninth character. The YAML case counts profiles
    // from 0.
    const struct {
        const char *name;
        // The last case is 5 * 1024 * 1024 bytes, shown as 5.0 MB against a limit of 4. It holds
        // nothing but spaces, and still the message is about its size and not about its content.
        QByteArray bytes;
        QString message;
    } cases[] = {
        {"open.xml", "<?xml version=\"1.0\"?>\n<printerProfiles>\n  <profile id=\"x\" name=\"X\">\n",
         "XML parse error: the profile opened on line 3 is never closed"},
        {"open.csv", "[PROFILES]\nprofileId,profileName\n\"x,X\n", "CSV parse error: the quoted cell opened on line 3 is never closed"},
        {"empty.xml", "<?xml version=\"1.0\"?>\n<printerProfiles>\n</printerProfiles>\n",
         "No printer profile was found in empty.xml (read as XML)."},
        {"broken.json", "[{\"id\": }]", "JSON parse error: the text is not valid JSON at line 1, column 9"},
        {"port.yaml", "profiles:\n- id: x\n  config:\n    port: 70000\n",
         QStringLiteral("YAML profile [0]: port 70000 is outside 1\u201365535")},
        {"big.json", QByteArray(5 * 1024 * 1024, ' '),
         "The file is too large for a printer profile file (5.0 MB; at most 4 MB)."},
    };
    for (const auto &c : cases) {
        // Adds the file name to a failure, as the checks are the same lines for every case.
        SCOPED_TRACE(c.name);
        // Clears the file of the case before, since importTheOneFile() accepts a folder with one
        // file only.
        for (const QString &old : folder.entryList(QDir::Files)) QFile::remove(folder.filePath(old));
        {
            QFile out(folder.filePath(QString::fromLatin1(c.name)));
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(c.bytes);
        }
        ASSERT_NO_FATAL_FAILURE(importTheOneFile());
        ModalSheet *failed = sheet(QStringLiteral("messageDialog"));
        ASSERT_TRUE(failed);
        EXPECT_EQ(failed->content()->findChild<QLabel *>(QStringLiteral("title"))->text(), QStringLiteral("Import failed"));
        EXPECT_EQ(failed->content()->findChild<QLabel *>(QStringLiteral("message"))->text(), c.message);
        click(failed, "ok");
        // The next case looks for a dialog of the same name, so this one has to be closed first or
        // it could be taken for the new one.
        ASSERT_TRUE(waitUntil([&] { return !sheetOpen(QStringLiteral("messageDialog")); }));
    }
    // Checked once after the loop: had any of the files saved a profile, its name would be in this
    // list.
    EXPECT_EQ(storedNames(), QStringList{QStringLiteral("Front")});
}

// Saves pictures for people to look at. It checks the row count and that each file could be
// written, but compares no pixels.
TEST_F(PrinterSettingsPageTest, Screenshots) {
    box.put(PrinterSettingsBox::profile(QStringLiteral("a"), QStringLiteral("Front Counter"), true, 1000));
    // Khmer and Latin in one name, another connection and the narrow paper, so that the pictures
    // show rows that differ.
    auto bt = PrinterSettingsBox::profile(QStringLiteral("b"), QString::fromUtf8("បញ្ជរ​ក្រោយ Back Bar"), false, 2000);
    bt.config.connectionType = PrinterConnectionType::bluetooth;
    bt.config.paperWidth = PaperWidth::mm58;
    box.put(bt);
    auto usb = PrinterSettingsBox::profile(QStringLiteral("c"), QStringLiteral("Kitchen"), false, 3000);
    usb.config.connectionType = PrinterConnectionType::usb;
    box.put(usb);
    // Beside the folder that holds the test program, and created on the next line if it is not
    // there yet.
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
    QDir().mkpath(folder);
    // The application's look, as its window has it; the test's own afterwards.
    const QString previousSheet = qApp->styleSheet();
    const QPalette previousPalette = QApplication::palette();
    AppTheme::light().apply(*qApp);
    for (const QSize size : {QSize(1440, 900), QSize(800, 1000)}) {
        SCOPED_TRACE(size.width());
        // Each size gets a new host, page, holder and printer over the same box. The earlier
        // holder stays in the fixture's list until it is closed with the others.
        open(size);
        ASSERT_EQ(rows().size(), 3);
        QCoreApplication::processEvents();
        const QImage image = host->grab().toImage();
        // The size is part of the name, as in printer_settings_page_1440x900.png, so the second
        // picture does not replace the first.
        EXPECT_TRUE(image.save(QDir(folder).filePath(
            QStringLiteral("printer_settings_page_%1x%2.png").arg(size.width()).arg(size.height()))));
        delete host;
        // Cleared so that TearDown() does not delete the same host a second time.
        host = nullptr;
        QCoreApplication::processEvents();
    }
    qApp->setStyleSheet(previousSheet);
    QApplication::setPalette(previousPalette);
}

} // namespace
