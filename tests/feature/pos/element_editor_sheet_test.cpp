// The template element editor: sections per type, the private copy and Apply, and picked images
// copied into the documents folder's "receipt_images".

#include "feature/pos/presentation/printer_settings/element_editor_sheet.h"
#include "receipt_template_texts.h"
#include "support/oversize_pictures.h"
#include "support/picking_file_dialogs.h"
#include "support/screen_pages.h"
#include "support/temporary_app_folders.h"

#include "core/platform/app_folders.h"
#include "core/platform/file_dialogs.h"
#include "core/platform/plugin_registry.h"
#include "core/widgets/overlay_host.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "support/async.h"

using namespace pos;
using testing_support::await;

namespace {

using T = ReceiptElementType;

// Checks the element editor as a form over a private copy: widgets change the copy, and the
// caller's element is set when Apply runs the callback. The first tests build the sheet by itself
// and compare its sections, fields and the applied element. The image tests put fake file dialogs
// and temporary folders into the plugin registry, then follow a picked file from the dialog
// through checking and conversion to a JPEG in "receipt_images" and on to the path in the copy.
// The results land in this holder, which stays empty until Apply.
struct EesApplied {
    std::optional<ReceiptTemplateElement> element;
};

// The sheet keeps a reference to applied, so applied must outlive it. An empty removal function,
// as opposed to one that does nothing, marks the element as not removable.
std::unique_ptr<ElementEditorSheet> eesSheet(ReceiptTemplateElement element, EesApplied &applied,
                                             bool removable = false) {
    return std::make_unique<ElementEditorSheet>(
        std::move(element), [&applied](ReceiptTemplateElement e) { applied.element = e; },
        removable ? std::function<void()>([] {}) : std::function<void()>());
}

TEST(ElementEditorSheetSections, OfferOnlyWhatTheTypeUses) {
    // The section titles are compared as English words, so the texts must be loaded before a sheet
    // is built.
    pos_testing::ShippedEnglishTexts texts;
    struct Case {
        T type;
        bool removable;
        QStringList sections;
    };
    // The order of the titles counts as well as their presence. A blank line has nothing to edit,
    // so its list is empty.
    const Case cases[] = {
        {T::divider, true, {"LINE STYLE"}},
        {T::blankLine, true, {}},
        {T::barcode, true, {"ALIGNMENT"}},
        {T::logo, true, {"IMAGE", "ALIGNMENT"}},
        {T::storeName, false, {"CONTENT", "ALIGNMENT", "TEXT STYLE"}},
        {T::qrCode, true, {"ALIGNMENT", "QR CODE OPTIONS"}},
        {T::customImage, true, {"IMAGE", "ALIGNMENT", "IMAGE OPTIONS"}},
        {T::customText, true, {"ALIGNMENT", "TEXT STYLE", "CUSTOM TEXT"}},
        {T::subtotal, false, {"ALIGNMENT", "TEXT STYLE"}},
    };
    for (const Case &c : cases) {
        EesApplied applied;
        auto sheet = eesSheet(ReceiptTemplateElement(c.type), applied, c.removable);
        EXPECT_EQ(sheet->sectionTitles(), c.sections) << enumName(c.type).toStdString();
        // The remove button exists exactly when a removal function was passed.
        EXPECT_EQ(sheet->findChild<QPushButton *>(QStringLiteral("editorRemoveElement")) != nullptr, c.removable);
    }
}

TEST(ElementEditorSheetEditing, WorksOnACopyThatApplyHandsBack) {
    EesApplied applied;
    ReceiptTemplateElement phone(T::phone);
    phone.inputValue = QStringLiteral("011");
    auto sheet = eesSheet(phone, applied);
    sheet->show();
    sheet->findChild<QLineEdit *>(QStringLiteral("editorInputValue"))->setText(QStringLiteral("012 999"));
    auto *fontSize = sheet->findChild<QCheckBox *>(QStringLiteral("editorFontSizeSwitch"));
    // Turning the switch on gives the copy a size straight away, 9 points, and the label shows the
    // same number.
    fontSize->click();
    EXPECT_EQ(sheet->findChild<QLabel *>(QStringLiteral("editorFontSizeValue"))->text(), QStringLiteral("9 pt"));
    EXPECT_EQ(sheet->element().fontSize, 9.0);
    EXPECT_FALSE(applied.element) << "nothing leaves the sheet before Apply";
    EXPECT_EQ(sheet->element().inputValue, QStringLiteral("011")) << "the field is read by Apply only";

    auto *family = sheet->findChild<QComboBox *>(QStringLiteral("editorFontFamily"));
    family->setCurrentIndex(2);
    // Qt emits activated for a choice made by the user, not for setCurrentIndex, so the test sends
    // it by hand.
    Q_EMIT family->activated(2);
    EXPECT_EQ(sheet->element().fontFamily, QStringLiteral("Serif"));
    family->setCurrentIndex(0);
    Q_EMIT family->activated(0);
    // The first entry stands for no family of its own: it clears the value instead of storing a
    // name.
    EXPECT_EQ(sheet->element().fontFamily, std::nullopt);

    auto swatches = sheet->findChildren<ColorSwatch *>();
    ASSERT_EQ(swatches.size(), 3);
    EXPECT_TRUE(swatches[0]->isSelected()) << "black stands for no colour";
    QTest::mouseClick(swatches[0], Qt::LeftButton);
    // Choosing black writes the colour out, although the swatch already looked selected.
    EXPECT_EQ(sheet->element().fontColor, QStringLiteral("#000000"));

    sheet->apply();
    ASSERT_TRUE(applied.element);
    // Apply reads the text field now, so the value typed earlier arrives together with the changes
    // already in the copy.
    EXPECT_EQ(applied.element->inputValue, QStringLiteral("012 999"));
    EXPECT_EQ(applied.element->fontSize, 9.0);

    // Turning the switch off clears the size, and a second Apply passes that on; turning it on
    // again brings back 9. The sheet stays usable after Apply.
    fontSize->click();
    sheet->apply();
    EXPECT_EQ(applied.element->fontSize, std::nullopt);
    fontSize->click();
    EXPECT_EQ(sheet->element().fontSize, 9.0);
}

TEST(ElementEditorSheetEditing, CustomTextAndQrOptions) {
    EesApplied applied;
    auto text = eesSheet(ReceiptTemplateElement(T::customText), applied);
    text->findChild<QPlainTextEdit *>(QStringLiteral("editorCustomText"))->setPlainText(QStringLiteral("Hello"));
    text->apply();
    EXPECT_EQ(applied.element->customText, QStringLiteral("Hello"));
    // Apply writes the custom text to both fields of the element.
    EXPECT_EQ(applied.element->inputValue, QStringLiteral("Hello"));

    ReceiptTemplateElement qr(T::qrCode);
    qr.qrDataSource = QrDataSource::custom;
    auto sheet = eesSheet(qr, applied);
    // isVisible needs a shown window around the field, so the sheet has to be shown before the
    // checks below.
    sheet->show();
    auto *data = sheet->findChild<QLineEdit *>(QStringLiteral("editorQrCustomData"));
    EXPECT_TRUE(data->isVisible());
    QTest::keyClicks(data, QStringLiteral("abc"));
    // Unlike the input value, the QR data goes into the copy as it is typed, without Apply.
    EXPECT_EQ(sheet->element().qrCustomData, QStringLiteral("abc"));
    auto *source = sheet->findChild<QComboBox *>(QStringLiteral("editorQrSource"));
    source->setCurrentIndex(2);
    Q_EMIT source->activated(2);
    EXPECT_EQ(sheet->element().qrDataSource, QrDataSource::storeUrl);
    EXPECT_FALSE(data->isVisible());
    // Another source hides the field but keeps what was typed, so switching back loses nothing.
    EXPECT_EQ(sheet->element().qrCustomData, QStringLiteral("abc"));
}

// Gives each test its own folder to pick from and its own documents folder to copy into.
class ReceiptImageFiles : public ::testing::Test {
protected:
    // The uneven size, 8 by 4, lets a test recognise the picture in its copy. It uses EXPECT
    // because gtest's ASSERT cannot be used in a function that returns a value.
    QString writeImage(const QString &name, const char *format) {
        QImage image(8, 4, QImage::Format_RGB32);
        image.fill(Qt::darkGray);
        const QString path = picked.filePath(name);
        EXPECT_TRUE(image.save(path, format));
        return path;
    }
    // A folder that does not exist yet gives an empty list, so this also works before the first
    // copy.
    QStringList copies() const {
        return QDir(folders->documentsFolder() + QStringLiteral("/receipt_images")).entryList(QDir::Files);
    }

    // The picker and the folders in the registry while the test runs; the fakes leave it as they
    // found it, whatever the test's end.
    void SetUp() override {
        savedDialogs = PluginRegistry::instance().find<FileDialogs>();
        savedFolders = PluginRegistry::instance().find<AppFolders>();
        PluginRegistry::instance().set<FileDialogs>(dialogs);
        PluginRegistry::instance().set<AppFolders>(folders);
    }
    void TearDown() override {
        PluginRegistry::instance().set<FileDialogs>(savedDialogs);
        PluginRegistry::instance().set<AppFolders>(savedFolders);
    }

    pos_testing::ShippedEnglishTexts texts;
    QTemporaryDir picked;
    std::shared_ptr<testing_support::PickingFileDialogs> dialogs = std::make_shared<testing_support::PickingFileDialogs>();
    std::shared_ptr<testing_support::TemporaryAppFolders> folders =
        std::make_shared<testing_support::TemporaryAppFolders>();
    std::shared_ptr<FileDialogs> savedDialogs;
    std::shared_ptr<AppFolders> savedFolders;
};

TEST_F(ReceiptImageFiles, CopiesImagesAsJpegNamedByTypeAndTimeAndRefusesOtherFiles) {
    const QString documents = folders->documentsFolder();
    const QString jpeg = writeImage(QStringLiteral("shop logo.jpeg"), "JPEG");
    // The time is passed in, so the name can be foretold: type logo and 1767225600123 give
    // "logo_1767225600123.jpg". Nothing of the picked name is kept.
    const auto copy = receipt_images::persistImageFile(jpeg, T::logo, documents, 1767225600123);
    ASSERT_TRUE(copy.path);
    EXPECT_EQ(*copy.path, documents + QStringLiteral("/receipt_images/logo_1767225600123.jpg"));
    EXPECT_EQ(QImageReader(*copy.path).size(), QSize(8, 4));
    // The same millisecond again takes the next free name.
    EXPECT_EQ(receipt_images::persistImageFile(jpeg, T::logo, documents, 1767225600123).path,
              documents + QStringLiteral("/receipt_images/logo_1767225600124.jpg"));

    QFile text(picked.filePath(QStringLiteral("notes.png")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a picture");
    text.close();
    // The content decides, not the ending: text in a .png file is refused with the same key as a
    // file that is not there.
    for (const QString &refused : {text.fileName(), picked.filePath(QStringLiteral("missing.png"))}) {
        const auto none = receipt_images::persistImageFile(refused, T::customImage, documents, 1);
        EXPECT_FALSE(none.path);
        EXPECT_EQ(none.errorKey, QStringLiteral("shared_widgets.image_picker.unreadable")) << refused.toStdString();
    }
    // Just the two logo copies: a refused file leaves nothing behind in the folder.
    EXPECT_EQ(copies().size(), 2);

    // Whatever the picked name, the copy is the JPEG it holds; a see-through part turns white.
    QImage clear(6, 6, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    // The ending says nothing about the format, so the format is named when saving and has to be
    // found from the content when reading.
    const QString png = picked.filePath(QStringLiteral("picture.bitmap1"));
    ASSERT_TRUE(clear.save(png, "PNG"));
    const auto flat = receipt_images::persistImageFile(png, T::customImage, documents, 5);
    ASSERT_EQ(flat.path, documents + QStringLiteral("/receipt_images/customImage_5.jpg"));
    EXPECT_EQ(QImageReader(*flat.path).format(), QByteArray("jpeg"));
    // JPEG has no transparency and is lossy, so the check asks for nearly white, 250 of 255,
    // rather than exactly white.
    EXPECT_GE(QImage(*flat.path).pixelColor(3, 3).lightness(), 250);
}

// The editor in its window, as the seller picks: a file past the limit is refused in words and a
// huge photo is copied reduced; a huge copy made before still shows in the image box.
TEST_F(ReceiptImageFiles, APictureTooLargeIsRefusedInWordsAndAHugeOneIsCopiedReduced) {
    const QString big = picked.filePath(QStringLiteral("big.png"));
    const QString huge = picked.filePath(QStringLiteral("huge.jpg"));
    ASSERT_TRUE(testing_support::writeTooLargePicture(big));
    ASSERT_TRUE(testing_support::writeHugePicture(huge));

    OverlayHost host;
    host.resize(700, 900);
    EesApplied applied;
    // Set as the host's content, so it runs inside a shown window and real mouse clicks reach it.
    auto *sheet = new ElementEditorSheet(ReceiptTemplateElement(T::logo), [&applied](ReceiptTemplateElement e) {
        applied.element = e;
    });
    host.setContent(sheet);
    host.show();
    testing_support::ShownMessageLog shown;
    auto *upload = sheet->findChild<QPushButton *>(QStringLiteral("editorUploadImage"));

    // The fake picker gives out the queued answers, so the file has to be queued before the click.
    dialogs->answers << big;
    QTest::mouseClick(upload, Qt::LeftButton);
    const QString refused = testing_support::tooLargePictureText(QStringLiteral("big.png"));
    // The click only starts the pick; the refusal comes later, and on a timeout the messages shown
    // so far are printed.
    ASSERT_TRUE(testing_support::waitUntil([&] { return shown.contains(refused); })) << shown.texts().join(" | ").toStdString();
    EXPECT_EQ(refused, QStringLiteral("big.png is 6.0 MB — pictures up to 5.0 MB can be used"));
    // A refusal leaves no trace: no path in the copy and no file in the folder.
    EXPECT_FALSE(sheet->element().imagePath);
    EXPECT_TRUE(copies().isEmpty());

    dialogs->answers << huge;
    QTest::mouseClick(upload, Qt::LeftButton);
    // The path is set once the copy is made, so waiting for it also covers the conversion.
    ASSERT_TRUE(testing_support::waitUntil([&] { return sheet->element().imagePath.has_value(); }));
    EXPECT_EQ(copies().size(), 1);
    // Reads the size through the reader, without decoding the whole picture.
    const QSize stored = QImageReader(*sheet->element().imagePath).size();
    EXPECT_TRUE(testing_support::isReducedHugePicture(stored, receipt_images::kCopyMaxWidth)) << stored.width();
    // Still the one refusal: a picture that is reduced and accepted brings no message.
    EXPECT_EQ(shown.texts().size(), 1);

    ReceiptTemplateElement earlier(T::customImage);
    // The path points at the full-size file itself, in place of a stored copy that was never
    // reduced.
    earlier.imagePath = huge;
    EesApplied ignored;
    auto older = eesSheet(earlier, ignored, true);
    const QLabel *box = older->findChild<QLabel *>(QStringLiteral("editorImageBox"));
    EXPECT_FALSE(box->pixmap().isNull()) << "a huge file is drawn from a reduced decode";
}

TEST_F(ReceiptImageFiles, PickedImageReplacesTheCopysPathAndRemoveKeepsTheFile) {
    EesApplied applied;
    auto sheet = eesSheet(ReceiptTemplateElement(T::customImage), applied, true);
    auto *upload = sheet->findChild<QPushButton *>(QStringLiteral("editorUploadImage"));
    auto *remove = sheet->findChild<QPushButton *>(QStringLiteral("editorRemoveImage"));
    EXPECT_EQ(upload->text(), QStringLiteral("Upload"));
    EXPECT_FALSE(remove->isEnabled());

    // No answer is queued, so the picker returns nothing and the path stays unset.
    await(sheet->pickImage()); // cancelled
    EXPECT_EQ(sheet->element().imagePath, std::nullopt);

    dialogs->answers << writeImage(QStringLiteral("banner.jpeg"), "JPEG");
    await(sheet->pickImage());
    ASSERT_TRUE(sheet->element().imagePath);
    const QString path = *sheet->element().imagePath;
    // Here the name carries the real time, so it is matched by pattern and not by value.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("/receipt_images/customImage_\\d+\\.jpg$")).match(path).hasMatch())
        << path.toStdString();
    // The same button changes its wording once there is an image to replace.
    EXPECT_EQ(upload->text(), QStringLiteral("Change"));
    EXPECT_TRUE(remove->isEnabled());

    remove->click();
    EXPECT_EQ(sheet->element().imagePath, std::nullopt);
    // Remove clears the path in the copy alone. The file stays, since an element applied earlier
    // may still point to it.
    EXPECT_TRUE(QFile::exists(path));

    // Closing without Apply hands nothing back; the copy stays in the folder.
    sheet.reset();
    EXPECT_FALSE(applied.element);
    EXPECT_EQ(copies().size(), 1);

}

} // namespace
