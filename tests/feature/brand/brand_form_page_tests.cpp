// The brand form against the stand-in: a new brand with its logo as the stand-in stores it, what
// an edit sends and keeps, a refused save, the busy button, and its removal mid-save.

#include "brand_screens_fixture.h"
#include "core/widgets/custom_buttons.h"
#include "core/widgets/custom_text_field.h"
#include "store/upload_store.h"

#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

using namespace brand;
using testing_support::waitUntil;

namespace {

// Opens brand forms on the navigator and records how each one ends. form is a plain pointer that
// is not cleared when the page goes, so form and view() may be used only while the page is open;
// to learn whether it has left, ask currentForm().
struct BrandFormScreen : brand_screens_testing::BrandScreens {
    BrandFormPage *form = nullptr;
    // One entry for each finished signal, over all forms a test opens: two saved edits give {true,
    // true}, a form removed without finishing adds nothing.
    QList<bool> answers;
    QTemporaryDir files;

    // Without a brand the form creates one, with a brand it edits it. The page builder captures
    // the brand by value, so it does not depend on the caller's object.
    BrandFormPage *openForm(std::optional<Brand> brand) {
        form = qobject_cast<BrandFormPage *>(navigator->push(
            PageRoute{{QStringLiteral("/brands/form"), {}}, [brand](QWidget *parent) { return new BrandFormPage(brand, parent); }}));
        // The form is also the context object of the connection, so the connection ends together
        // with the form.
        QObject::connect(form, &BrandFormPage::finished, form, [this](bool saved) { answers << saved; });
        QCoreApplication::processEvents();
        return form;
    }
    BrandFormView *view() const { return form->view(); }
    // The cast gives null when the page on top is not a brand form, which the tests use as the
    // sign that the form has left.
    BrandFormPage *currentForm() const { return qobject_cast<BrandFormPage *>(navigator->currentPage()); }

    // Requests in the order they arrived. The path is matched by a part of it, so both the
    // collection and a single brand, with its id behind /brands/, are found.
    QList<standin::RecordedRequest> writes(const QString &method) const {
        QList<standin::RecordedRequest> out;
        for (const auto &request : standin.requests())
            if (request.method == method && request.path.contains(QLatin1String("/brands"))) out << request;
        return out;
    }
    // Gives the first matching request since the record was last cleared, not the newest, so clear
    // the record before a second save with the same method. A timeout gives nullopt.
    std::optional<standin::RecordedRequest> waitForWrite(const QString &method) {
        if (!waitUntil([&] { return !writes(method).isEmpty(); })) return std::nullopt;
        return writes(method).first();
    }
    // The names of a multipart body's parts and their texts (a file part gives its file name).
    static QList<QPair<QString, QString>> formParts(const QByteArray &body) {
        // Reads a multipart body by plain text search, part after part in body order. A body
        // without such parts, for example JSON, gives an empty list, and one of the tests relies
        // on that to tell the two kinds apart.
        QList<QPair<QString, QString>> parts;
        qsizetype at = 0;
        while ((at = body.indexOf("Content-Disposition: form-data; name=\"", at)) >= 0) {
            // 38 is the length of the searched text up to and including the opening quote, so at
            // now stands on the first letter of the part's name.
            at += 38;
            const QString name = QString::fromUtf8(body.mid(at, body.indexOf('"', at) - at));
            const qsizetype headerEnd = body.indexOf("\r\n\r\n", at);
            // The header runs from the name to the blank line, so a filename found in it belongs
            // to this part and not to a later one.
            const QByteArray header = body.mid(at, headerEnd - at);
            const qsizetype file = header.indexOf("filename=\"");
            if (file >= 0) {
                // 10 is the length of filename=" with its quote. In logo"; filename="x.jpg" the
                // match is at 7, the name starts at 17 and its closing quote is at 22, so 22 - 7 -
                // 10 = 5 characters are taken.
                parts << qMakePair(name, QString::fromUtf8(header.mid(file + 10, header.indexOf('"', file + 10) - file - 10)));
            } else {
                // Skips the four characters of the blank line. The text ends where a line break
                // and two dashes open the next boundary, so a value holding that sequence itself
                // would be cut short.
                const qsizetype start = headerEnd + 4;
                parts << qMakePair(name, QString::fromUtf8(body.mid(start, body.indexOf("\r\n--", start) - start)));
            }
            at = headerEnd;
        }
        return parts;
    }
    QString writePicture(const QString &name, QSize size) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(QColor(0xAD, 0x14, 0x57));
        // QImage::save chooses the format from the file name's ending, so the name passed in
        // decides whether a PNG or a JPEG is written.
        const QString path = files.filePath(name);
        // ASSERT_TRUE cannot be used in a function that returns a value; a failed write is
        // reported and the path is returned all the same.
        EXPECT_TRUE(image.save(path));
        return path;
    }
};

} // namespace

TEST_F(BrandFormScreen, NewBrandGoesAsAFormWithItsLogoStoredAsJpeg) {
    openForm(std::nullopt);
    EXPECT_EQ(view()->saveButton()->label(), i18n("brand.form.create_button"));
    EXPECT_TRUE(view()->activeSwitch()->isChecked()) << "a new brand starts active";
    EXPECT_EQ(view()->logoShown(), "placeholder");

    // Pressed with the name still empty: the form has to show the error by itself, and no request
    // may reach the server.
    view()->saveButton()->click();
    QTest::qWait(20);
    EXPECT_EQ(view()->nameField()->errorText(), i18n("brand.form.name_required"));
    EXPECT_TRUE(writes("POST").isEmpty()) << "an empty name is refused in the form";

    // The sides differ, 90 by 60, so a logo that was turned or cut square on the way would show in
    // the size check at the end.
    picker->answers << writePicture(QStringLiteral("logo.png"), {90, 60});
    QTest::mouseClick(view()->logoBox(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return view()->pickedLogo().has_value(); }));
    EXPECT_EQ(view()->logoShown(), "picked") << "the picked image shows at once";
    const QString picked = *view()->pickedLogo();
    // A PNG was picked, yet the form already holds a .jpg file: the conversion takes place before
    // the save, and the upload carries this file's name.
    EXPECT_TRUE(picked.endsWith(".jpg"));

    view()->nameField()->setText(QStringLiteral("Mekong Baskets"));
    view()->descriptionField()->setText(QStringLiteral("Woven by hand"));
    view()->saveButton()->click();
    const auto sent = waitForWrite(QStringLiteral("POST"));
    ASSERT_TRUE(sent);
    EXPECT_TRUE(sent->headers.value("content-type").startsWith("multipart/form-data"));
    // Lists are compared in order and length, so an additional part or a changed order fails as
    // well as a wrong value.
    const QList<QPair<QString, QString>> expected{{"name", "Mekong Baskets"},
                                                  {"description", "Woven by hand"},
                                                  {"status", "active"},
                                                  {"logo", QFileInfo(picked).fileName()}};
    EXPECT_EQ(formParts(sent->body), expected) << "nothing else travels";
    ASSERT_TRUE(waitUntil([&] { return answers == QList<bool>{true}; }));
    ASSERT_TRUE(waitUntil([&] { return currentForm() == nullptr; })) << "the form leaves after the save";

    const auto saved = documents().findByTextIgnoringCase(QStringLiteral("brands"), QStringLiteral("name"), QStringLiteral("Mekong Baskets"));
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved.front().value("verification_status", ""), "verified");
    const QString url = QString::fromStdString(saved.front().value("logo_url", ""));
    // The last section of the logo's address is the name under which the upload store keeps the
    // file.
    const auto bytes = standin::uploads::read(standin.server().backend(), url.section(QLatin1Char('/'), -1));
    ASSERT_TRUE(bytes);
    EXPECT_EQ(brand_screens_testing::brandJpegSize(*bytes, files.path()), QSize(90, 60))
        << "the stored logo is a JPEG an outside reader accepts";
}

TEST_F(BrandFormScreen, EditsSendOnlyWhatTheFormHolds) {
    struct Edit {
        const char *brand;
        // Two clicks bring the switch back to off, where it started. It looks the same as
        // untouched, but the form has to send inactive instead of the stored pending.
        int switchClicks;
        const char *status;
    };
    // Pending shows the switch off; untouched it stays pending, touched it can only say active or inactive.
    for (const auto &edit : {Edit{"Palm Sugar Works", 0, "pending"}, Edit{"Bamboo Living", 2, "inactive"}}) {
        const Brand brand = listedBrand(QString::fromLatin1(edit.brand));
        ASSERT_EQ(brand.status, Status::pending);
        const auto before = documents().get(QStringLiteral("brands"), brand.id);
        ASSERT_TRUE(before);
        // Needed in each round: waitForWrite takes the first recorded PUT, which in the second
        // round would otherwise be that of the first brand.
        standin.clearRequests();
        openForm(brand);
        EXPECT_EQ(view()->saveButton()->label(), i18n("brand.form.update_button"));
        EXPECT_FALSE(view()->activeSwitch()->isChecked()) << edit.brand;
        EXPECT_EQ(view()->nameField()->text(), brand.name);
        EXPECT_EQ(view()->descriptionField()->text(), brand.description.value_or(QString()));
        EXPECT_EQ(view()->logoShown(), "current") << "the brand's logo until one is picked";
        for (int i = 0; i < edit.switchClicks; ++i) view()->activeSwitch()->click();
        view()->descriptionField()->setText(QString());
        view()->saveButton()->click();
        const auto sent = waitForWrite(QStringLiteral("PUT"));
        ASSERT_TRUE(sent) << edit.brand;
        EXPECT_TRUE(sent->path.endsWith(QStringLiteral("/brands/") + brand.id));
        EXPECT_TRUE(sent->headers.value("content-type").startsWith("application/json"));
        const nlohmann::ordered_json body = nlohmann::ordered_json::parse(sent->body.toStdString());
        // Without a picked logo the edit goes as JSON. The emptied description is left out of the
        // body altogether, which is why the stored one survives.
        EXPECT_EQ(body, (nlohmann::ordered_json{{"name", brand.name.toStdString()}, {"status", edit.status}})) << edit.brand;
        ASSERT_TRUE(waitUntil([&] { return currentForm() == nullptr; }));
        const auto after = documents().get(QStringLiteral("brands"), brand.id);
        EXPECT_EQ(after->value("status", ""), edit.status);
        EXPECT_EQ(after->at("description"), before->at("description")) << "an emptied description keeps the stored one";
        EXPECT_EQ(after->at("logo_url"), before->at("logo_url")) << "no logo picked, none sent";
    }
    EXPECT_EQ(answers, (QList<bool>{true, true}));
}

TEST_F(BrandFormScreen, RefusedSaveStaysAndABusySaveIgnoresPresses) {
    openForm(std::nullopt);
    view()->nameField()->setText(QStringLiteral("Golden Rice"));
    view()->saveButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !messages().isEmpty(); })) << "the stand-in refuses a taken name";
    EXPECT_EQ(currentForm(), form);
    EXPECT_TRUE(answers.isEmpty());
    EXPECT_FALSE(view()->saveButton()->isLoading());
    EXPECT_EQ(view()->nameField()->text(), "Golden Rice") << "what was typed stays";

    // Held only from here on, so the refusal above could arrive; the next save stays open until it
    // is released.
    standin.holdAnswers(QStringLiteral("/brands"));
    view()->nameField()->setText(QStringLiteral("Golden Rice Mill"));
    view()->saveButton()->click();
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    EXPECT_TRUE(view()->saveButton()->isLoading());
    view()->saveButton()->click();
    // Called directly as well, because a busy button may swallow the click: save() itself must
    // also ignore a second call while one is running.
    view()->save();
    QTest::qWait(30);
    EXPECT_EQ(writes("POST").size(), 2) << "one refused, one held: no third";
    EXPECT_EQ(standin.releaseHeldAnswers(), 1);
    ASSERT_TRUE(waitUntil([&] { return answers == QList<bool>{true}; }));
}

TEST_F(BrandFormScreen, RemovedWhileItsSaveIsHeld) {
    const Brand brand = listedBrand(QStringLiteral("Golden Rice"));
    openForm(brand);
    standin.holdAnswers(QStringLiteral("/brands/") + brand.id);
    view()->saveButton()->click();
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    // The form must be gone before the answer is released; in the other order the save would end
    // normally and finished would be recorded.
    ASSERT_TRUE(popUntilGone());
    EXPECT_EQ(standin.releaseHeldAnswers(), 1);
    QTest::qWait(50);
    EXPECT_TRUE(answers.isEmpty()) << "nobody is told about a form that has gone";
}

TEST_F(BrandFormScreen, TheNameGoesWithoutTheBlanksAroundIt) {
    openForm(std::nullopt);
    // Typed through the inner line edit with key events, so the blanks pass through the same input
    // handling as a user's typing.
    QLineEdit *name = view()->nameField()->lineEdit();
    name->setFocus();
    QTest::keyClicks(name, QStringLiteral("   "));
    view()->saveButton()->click();
    QTest::qWait(20);
    EXPECT_EQ(view()->nameField()->errorText(), i18n("brand.form.name_required")) << "blanks are no name";
    EXPECT_TRUE(writes("POST").isEmpty());

    // A taken name with blanks around it and other capitals is still taken.
    name->selectAll();
    QTest::keyClick(name, Qt::Key_Backspace);
    QTest::keyClicks(name, QStringLiteral(" golden rice  "));
    view()->saveButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !messages().isEmpty(); }));
    EXPECT_EQ(currentForm(), form);
    // Still the one seeded brand: the lookup ignores case, so a second one stored as golden rice
    // would make it two.
    EXPECT_EQ(documents().findByTextIgnoringCase(QStringLiteral("brands"), QStringLiteral("name"), QStringLiteral("golden rice")).size(), 1u);

    name->selectAll();
    QTest::keyClick(name, Qt::Key_Backspace);
    QTest::keyClicks(name, QStringLiteral("  Tonle Crafts "));
    view()->saveButton()->click();
    ASSERT_TRUE(waitUntil([&] { return answers == QList<bool>{true}; }));
    // The last POST, since the refused golden rice was recorded before it.
    const auto sent = writes("POST").last();
    // The check accepts either kind of body: no parts means JSON, and the name is read from its
    // key; otherwise the name is the text of the first part.
    EXPECT_EQ(formParts(sent.body).isEmpty() ? QString::fromStdString(nlohmann::ordered_json::parse(sent.body.toStdString()).value("name", ""))
                                             : formParts(sent.body).first().second,
              "Tonle Crafts");
    const auto saved = documents().findByTextIgnoringCase(QStringLiteral("brands"), QStringLiteral("name"), QStringLiteral("Tonle Crafts"));
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved.front().value("name", ""), "Tonle Crafts");
}
