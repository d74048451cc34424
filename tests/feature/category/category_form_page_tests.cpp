// The store category form against the stand-in: the exact bodies it sends, the picked icon as
// the stand-in stores it, how an existing category fills it, a parent that cannot be read, and
// its removal while a request is held.

#include "category_list_screens_fixture.h"
#include "core/widgets/custom_buttons.h"
#include "core/widgets/custom_text_field.h"
#include "feature/category/presentation/widgets/category_selector_field.h"
#include "shared/gallery_image_picker.h"
#include "store/upload_store.h"
#include "support/djpeg_reader.h"
#include "support/log_capture.h"

#include <QCheckBox>
#include <QFile>
#include <QImageReader>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

using namespace category;
using testing_support::decodedByDjpeg;
using testing_support::waitUntil;

namespace {

struct CategoryFormScreen : category_testing::CategoryScreens {
    // The form opened last. It is not reset when that form is removed, so view() may be used only
    // while the form lives.
    CategoryFormPage *form = nullptr;
    // One entry for each finished() signal, in order. Being a list, it tells a form that reports
    // twice, or not at all, from one that reports once.
    QList<bool> answers;
    // Holds the pictures a test writes and is deleted with the fixture.
    QTemporaryDir files;

    // Without a category the form is for a new one; with a category it edits that one.
    CategoryFormPage *openForm(std::optional<CategoryModel> category, QSize size = {1440, 900}) {
        host->resize(size);
        // The builder keeps its own copy of the category, so it does not depend on this call's
        // argument staying alive.
        form = qobject_cast<CategoryFormPage *>(navigator->push(PageRoute{
            {QStringLiteral("/categories/form"), {}}, [category](QWidget *parent) { return new CategoryFormPage(category, parent); }}));
        // The form is also the context object, so the connection ends with it.
        QObject::connect(form, &CategoryFormPage::finished, form, [this](bool saved) { answers << saved; });
        QCoreApplication::processEvents();
        return form;
    }
    CategoryFormView *view() const { return form->view(); }

    // Gives the first matching request on record, not the newest, so it suits the first write of a
    // test. Empty when none arrives before waitUntil gives up.
    std::optional<standin::RecordedRequest> waitForWrite(const QString &method) {
        if (!waitUntil([&] { return !writesTo(method).isEmpty(); })) return std::nullopt;
        return writesTo(method).first();
    }
    // Requests of `method` to "/categories" or one category.
    QList<standin::RecordedRequest> writesTo(const QString &method) const {
        // Works for GET as well, which lets a test show that no parent was read.
        QList<standin::RecordedRequest> out;
        for (const auto &request : standin.requests())
            if (request.method == method && request.path.contains(QLatin1String("/categories"))) out << request;
        return out;
    }
    // ordered_json keeps the keys in the order they were sent, so comparing two bodies checks the
    // order too. A body that is not JSON makes parse() throw and fails the test.
    static nlohmann::ordered_json jsonBody(const standin::RecordedRequest &request) {
        return nlohmann::ordered_json::parse(request.body.toStdString());
    }
    // The fill is partly transparent (alpha 200), which JPEG cannot store, so turning the picture
    // into a JPEG has to deal with it. QImage picks the file format from the suffix of the name.
    QString writePicture(const QString &name, QSize size) {
        QImage image(size, QImage::Format_ARGB32);
        image.fill(QColor(0x2E, 0x7D, 0x32, 200));
        const QString path = files.filePath(name);
        EXPECT_TRUE(image.save(path));
        return path;
    }
    // The text of one field of a multipart body.
    static std::optional<QString> formField(const QByteArray &body, const QString &name) {
        // The closing quote and line break belong to the marker, so a file part, where a filename
        // follows on the same line, does not match.
        const QByteArray marker = "name=\"" + name.toUtf8() + "\"\r\n";
        const qsizetype at = body.indexOf(marker);
        if (at < 0) return std::nullopt;
        // The value starts after the blank line that ends the part's headers and runs to the next
        // line break: name="status", a blank line, then inactive gives "inactive". A value of
        // several lines would be cut after its first.
        const qsizetype start = body.indexOf("\r\n\r\n", at) + 4;
        return QString::fromUtf8(body.mid(start, body.indexOf("\r\n", start) - start));
    }
};

} // namespace

TEST_F(CategoryFormScreen, NewCategorySendsTheDefaultsAsJson) {
    openForm(std::nullopt, {800, 1000});
    screenshot(QStringLiteral("category_form_800x1000.png"));
    host->resize(1440, 900);
    EXPECT_EQ(view()->submitButton()->label(), i18n("common.create"));
    EXPECT_TRUE(view()->activeSwitch()->isChecked());
    EXPECT_FALSE(view()->parentField()->value());

    view()->submitButton()->click();
    // Gives a request sent by mistake time to arrive before the check that there is none.
    QTest::qWait(20);
    EXPECT_EQ(view()->nameField()->errorText(), i18n("common.required"));
    EXPECT_TRUE(writesTo("POST").isEmpty()) << "an empty name is refused in the form";

    view()->nameField()->setText(QStringLiteral("  Herbal Tea "));
    screenshot(QStringLiteral("category_form_1440x900.png"));
    view()->submitButton()->click();
    const auto sent = waitForWrite(QStringLiteral("POST"));
    ASSERT_TRUE(sent);
    EXPECT_TRUE(sent->headers.value("content-type").startsWith("application/json"));
    // The whole body is compared, so a key too many fails as well: an untouched description and
    // parent are absent, not empty. The name keeps the spaces it was typed with.
    const nlohmann::ordered_json expected = {{"name", "  Herbal Tea "}, {"category_type", "store"}, {"sort_order", 0},
                                             {"commission_inherit", true}, {"tax_class", "standard"},
                                             {"tax_inherit", true}, {"is_tax_exempt", false}, {"is_returnable", true},
                                             {"return_window_days", 7}, {"is_featured", false}, {"status", "active"}};
    EXPECT_EQ(jsonBody(*sent), expected);
    // Exactly one true: the form reports the save once.
    ASSERT_TRUE(waitUntil([&] { return answers == QList<bool>{true}; }));
    ASSERT_TRUE(waitUntil([&] { return currentForm() == nullptr; })) << "the form leaves after the save";
    EXPECT_EQ(writesTo("POST").size(), 1);
}

TEST_F(CategoryFormScreen, PickedIconIsSentAsJpegAndStoredSo) {
    openForm(std::nullopt);
    const QString picture = writePicture(QStringLiteral("leaf.png"), {64, 48});
    // The picker hands out its queued answers one per opening. This list is not the fixture's own
    // answers, which collects finished() signals.
    picker->answers << picture;
    QTest::mouseClick(view()->imageBox(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return view()->pickedImage().has_value(); }));
    const QString picked = *view()->pickedImage();
    // The form keeps a converted JPEG copy, not the path the user picked.
    EXPECT_TRUE(picked.endsWith(".jpg"));
    EXPECT_NE(picked, picture);

    // A file that is no image leaves the picked one as it was.
    const QString broken = files.filePath(QStringLiteral("broken.png"));
    {
        // The inner block closes the file, so its bytes are on disk before the picker offers it.
        QFile file(broken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not an image at all");
    }
    picker->answers << broken;
    QTest::mouseClick(view()->imageBox(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return messages().contains(i18n("shared_widgets.image_picker.unreadable")); }));
    EXPECT_EQ(view()->pickedImage(), picked);
    // The second click did open the picker, so the unchanged picture is not due to a click that
    // was lost.
    EXPECT_EQ(picker->opened, 2);

    view()->nameField()->setText(QStringLiteral("Leaf Tea"));
    view()->descriptionField()->setText(QStringLiteral("Loose leaves"));
    view()->activeSwitch()->click();
    view()->submitButton()->click();
    const auto sent = waitForWrite(QStringLiteral("POST"));
    ASSERT_TRUE(sent);
    EXPECT_TRUE(sent->headers.value("content-type").startsWith("multipart/form-data"));
    // A picked icon turns the request from JSON into multipart. The same defaults now travel as
    // text, so 7 becomes "7" and false becomes "false"; the status is inactive because the switch
    // was clicked off.
    const QList<QPair<QString, QString>> fields{{"name", "Leaf Tea"},        {"category_type", "store"},
                                                {"description", "Loose leaves"}, {"sort_order", "0"},
                                                {"commission_inherit", "true"}, {"tax_class", "standard"},
                                                {"tax_inherit", "true"},        {"is_tax_exempt", "false"},
                                                {"is_returnable", "true"},      {"return_window_days", "7"},
                                                {"is_featured", "false"},       {"status", "inactive"}};
    for (const auto &[name, value] : fields) EXPECT_EQ(formField(sent->body, name), value) << name.toStdString();
    EXPECT_FALSE(formField(sent->body, "parent_category_id"));
    EXPECT_TRUE(sent->body.contains("name=\"icon\""));
    EXPECT_TRUE(sent->body.contains("filename=\"" + QFileInfo(picked).fileName().toUtf8() + "\""));

    ASSERT_TRUE(waitUntil([&] { return answers == QList<bool>{true}; }));
    const auto saved = standin.server().backend().documents().all(QStringLiteral("pos_categories"));
    const auto it = std::find_if(saved.begin(), saved.end(), [](const auto &row) { return row.value("name", "") == "Leaf Tea"; });
    ASSERT_NE(it, saved.end());
    const QString url = QString::fromStdString(it->value("icon_url", ""));
    ASSERT_FALSE(url.isEmpty());
    // The last part of the URL's path is the name the upload is stored under: a URL ending in
    // /a.jpg gives a.jpg.
    const auto bytes = standin::uploads::read(standin.server().backend(), url.section(QLatin1Char('/'), -1));
    ASSERT_TRUE(bytes);
    // The unchanged 64 x 48 also shows that a small picture is not scaled.
    EXPECT_EQ(decodedByDjpeg(*bytes, files.path()), QSize(64, 48)) << "the stored icon is a JPEG an outside reader accepts";
}

TEST_F(CategoryFormScreen, ReencodingRefusesWhatDoesNotDecode) {
    const QString picture = writePicture(QStringLiteral("wide.png"), {120, 30});
    // Nothing here creates "out" beforehand, so the target need not exist.
    const GalleryImage made = reencodeAsJpeg(picture, 80, files.filePath(QStringLiteral("out")));
    ASSERT_TRUE(made.path);
    EXPECT_FALSE(made.errorKey);
    QFile out(*made.path);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_EQ(decodedByDjpeg(out.readAll(), files.path()), QSize(120, 30));

    // A failure carries an error key and no path, and does not count as cancelled, so a caller can
    // tell it from a picker the user closed.
    const GalleryImage missing = reencodeAsJpeg(files.filePath(QStringLiteral("none.png")), 80, files.path());
    EXPECT_EQ(missing.errorKey, "shared_widgets.image_picker.unreadable");
    EXPECT_FALSE(missing.path);
    EXPECT_FALSE(missing.cancelled());
}

TEST_F(CategoryFormScreen, APictureTooLargeIsRefusedInWordsAndAHugeOneIsScaledDown) {
    openForm(std::nullopt);
    const QString big = files.filePath(QStringLiteral("big.jpg"));
    {
        QFile file(big);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // One byte over 6 MiB, which the message rounds to 6.0. The bytes are no picture either,
        // so being told "too large" and not "unreadable" shows that the size is checked before
        // anything is decoded.
        file.write(QByteArray(6 * 1024 * 1024 + 1, 'x'));
    }
    // 6000 x 6000 decodes past the reader's memory limit at full size, yet its file is small.
    const QString huge = files.filePath(QStringLiteral("huge.jpg"));
    {
        // At four bytes a pixel this is 144 million bytes in memory, while a single colour
        // compresses to very little.
        QImage image(6000, 6000, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        ASSERT_TRUE(image.save(huge, "JPEG", 50));
    }
    // Without this the picture could be refused for its file size, and the scaling below would
    // never be reached.
    ASSERT_LT(QFileInfo(huge).size(), galleryImageMaxBytes);
    picker->answers << big << huge;
    QTest::mouseClick(view()->imageBox(), Qt::LeftButton);
    const QString refused = i18n(QStringLiteral("shared_widgets.image_picker.too_large"),
                                 {{QStringLiteral("name"), QStringLiteral("big.jpg")},
                                  {QStringLiteral("size"), QStringLiteral("6.0")},
                                  {QStringLiteral("limit"), QStringLiteral("5.0")}});
    ASSERT_TRUE(waitUntil([&] { return messages().contains(refused); }));
    // The expected text above comes from i18n() itself, so comparing it with the literal proves
    // that the key is translated and its three values are filled in.
    EXPECT_EQ(refused, QStringLiteral("big.jpg is 6.0 MB — pictures up to 5.0 MB can be used"));
    EXPECT_FALSE(view()->pickedImage());

    QTest::mouseClick(view()->imageBox(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return view()->pickedImage().has_value(); }));
    // size() reads the picture's header and does not decode the pixels.
    const QSize stored = QImageReader(*view()->pickedImage()).size();
    // Guards against shrinking the picture far more than needed.
    EXPECT_GT(stored.width(), 1000);
    EXPECT_EQ(stored.width(), stored.height());
    // 6000 x 6000 is 36 million pixels, so the picture must have been scaled: the largest square
    // within 24 million is 4898 on a side.
    EXPECT_LE(qint64(stored.width()) * stored.height(), 24LL * 1000 * 1000);
}

TEST_F(CategoryFormScreen, EditingAPendingRootCategorySendsInactiveAndNoType) {
    auto &documents = standin.server().backend().documents();
    documents.update(QStringLiteral("pos_categories"), rootId, {{"status", "pending"}, {"description", "Everything to drink"}});
    const CategoryModel root = storeCategory(rootId);
    ASSERT_FALSE(root.parentCategoryId);
    // From here on, what is recorded comes from the form.
    standin.clearRequests();

    openForm(root);
    QTest::qWait(20);
    EXPECT_TRUE(writesTo("GET").isEmpty()) << "a root category asks for no parent";
    EXPECT_FALSE(view()->activeSwitch()->isChecked()) << "pending starts switched off";
    EXPECT_EQ(view()->nameField()->text(), root.name);
    EXPECT_EQ(view()->descriptionField()->text(), "Everything to drink");
    EXPECT_EQ(view()->submitButton()->label(), i18n("common.update"));
    EXPECT_EQ(view()->categoryType(), CategoryType::store);

    view()->descriptionField()->setText(QString());
    view()->submitButton()->click();
    const auto sent = waitForWrite(QStringLiteral("PUT"));
    ASSERT_TRUE(sent);
    EXPECT_TRUE(sent->path.endsWith(QStringLiteral("/categories/") + rootId));
    // The switch was not touched, yet the status goes from pending to inactive: the form sends
    // what the switch shows, and it has no third position for pending.
    const nlohmann::ordered_json expected = {{"name", root.name.toStdString()}, {"status", "inactive"}};
    EXPECT_EQ(jsonBody(*sent), expected) << "no type, and an emptied description is left out";
    ASSERT_TRUE(waitUntil([&] { return answers == QList<bool>{true}; }));
    // The server keeps the stored value of a field the body leaves out.
    EXPECT_EQ(documents.get(QStringLiteral("pos_categories"), rootId)->value("description", ""), "Everything to drink");
}

TEST_F(CategoryFormScreen, ParentIsShownWhenItCanBeRead) {
    const CategoryModel coffee = storeCategory(coffeeId);
    ASSERT_EQ(coffee.parentCategoryId, rootId);
    openForm(coffee);
    // The parent is read by a request of its own, so its name comes later than the form's other
    // fields.
    ASSERT_TRUE(waitUntil([&] { return view()->parentField()->value().has_value(); }));
    EXPECT_EQ(view()->parentField()->value()->id, rootId);
    EXPECT_EQ(view()->parentField()->excludeId(), coffeeId) << "the picker leaves out the category itself";

    view()->parentField()->clear();
    // Clearing the field drops the id as well, unlike a parent that could not be read, whose id
    // the form keeps.
    EXPECT_FALSE(view()->parentCategoryId());
    view()->submitButton()->click();
    const auto sent = waitForWrite(QStringLiteral("PUT"));
    ASSERT_TRUE(sent);
    EXPECT_FALSE(jsonBody(*sent).contains("parent_category_id")) << "a cleared parent is not sent";
}

TEST_F(CategoryFormScreen, UnreadableParentLeavesTheFieldEmptyAndKeepsItsId) {
    CategoryModel orphan = storeCategory(coffeeId);
    orphan.parentCategoryId = QStringLiteral("no-such-parent");
    // Must exist before the form opens, or the message could be written before anyone listens.
    testing_support::LogCapture log;
    openForm(orphan);
    ASSERT_TRUE(waitUntil([&] { return log.contains(QStringLiteral("[CategoryFormPage] Failed to fetch parent category: ")); }));
    EXPECT_FALSE(view()->parentField()->value());
    EXPECT_FALSE(view()->parentCategory());
    EXPECT_TRUE(messages().isEmpty()) << "the user is not told";

    view()->submitButton()->click();
    const auto sent = waitForWrite(QStringLiteral("PUT"));
    ASSERT_TRUE(sent);
    // The field looks empty, but saving must not lose the parent just because it could not be
    // shown.
    EXPECT_EQ(jsonBody(*sent).value("parent_category_id", ""), "no-such-parent");
    // The stand-in refuses a missing parent: the form says so and stays.
    ASSERT_TRUE(waitUntil([&] { return !messages().isEmpty(); }));
    EXPECT_EQ(currentForm(), form);
    // A refused save sends no finished() signal, and the button stops loading so that the user can
    // try again.
    EXPECT_TRUE(answers.isEmpty());
    EXPECT_FALSE(view()->submitButton()->isLoading());
}

TEST_F(CategoryFormScreen, RemovedWhileItsRequestsAreHeld) {
    const CategoryModel coffee = storeCategory(coffeeId);
    // Holds the answer to the parent's request, so the form is removed while that read is still
    // open.
    standin.holdAnswers(QStringLiteral("/categories/") + rootId);
    openForm(coffee);
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    ASSERT_TRUE(popUntilGone());
    EXPECT_EQ(standin.releaseHeldAnswers(), 1);
    // The late answer arrives during this wait. Code that still used the removed form would fail
    // here.
    QTest::qWait(50);

    // Now the category's own path is held.
    standin.holdAnswers(QStringLiteral("/categories/") + coffeeId);
    openForm(coffee);
    // Waits for the parent first, so that the one held answer below is surely the save.
    ASSERT_TRUE(waitUntil([&] { return view()->parentField()->value().has_value(); }));
    view()->submitButton()->click();
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    EXPECT_TRUE(view()->submitButton()->isLoading());
    ASSERT_TRUE(popUntilGone());
    EXPECT_EQ(standin.releaseHeldAnswers(), 1);
    QTest::qWait(50);
    EXPECT_TRUE(answers.isEmpty()) << "nobody is told about a form that has gone";
}
