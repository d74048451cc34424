// The creation wizard's card and fields: what the seller types stays while the field has the
// focus, the wizard's values arrive while it does not, and the marks at the field's end.

#include "core/i18n/i18n.h"
#include "feature/product/presentation/create/create_field_controls.h"

#include <nlohmann/json.hpp>  // before the shipped texts, which read JSON

#include "support/readable_controls.h"
#include "support/shipped_texts.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <optional>

using product::CField;
using product::CFieldKeyboard;
using product::CFieldOptions;
using product::CTextAreaField;

namespace {

// A shown, active window to hold the fields, so focus moves as it does on screen.
struct CreateControlsWindow : ::testing::Test {
    QWidget window;
    QVBoxLayout *column = new QVBoxLayout(&window);

    void SetUp() override {
        Localization::instance().setTexts(QStringLiteral("en"),
                                          testing_support::readShippedTexts(QStringLiteral("en")));
        Localization::instance().setLanguage(QStringLiteral("en"));
        window.resize(420, 400);
    }
    void TearDown() override { Localization::instance().setTexts(QStringLiteral("en"), Json::object()); }

    template <class W> W *add(W *widget) {
        column->addWidget(widget);
        return widget;
    }
    void showActive() {
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        // Showing focuses the first field; the cases choose their own.
        if (QWidget *focused = QApplication::focusWidget()) focused->clearFocus();
    }
};

// The owner of a price field as the wizard is: it keeps the typed number and writes it back
// with two decimals whenever it builds the field again.
struct ControlsTwoDecimalOwner {
    std::optional<double> stored;
    int changes = 0;
    QString shown() const { return stored ? QString::number(*stored, 'f', 2) : QString(); }
};

CFieldOptions controlsLabelled(const char *label) {
    CFieldOptions options;
    options.label = QString::fromLatin1(label);
    return options;
}

QImage controlsBoxPicture(CField *field) {
    return field->findChild<QFrame *>(QStringLiteral("cFieldBox"))->grab().toImage();
}

bool controlsMarkShown(const QWidget *field, const char *name) {
    const auto *mark = field->findChild<QLabel *>(QString::fromLatin1(name));
    return mark && mark->isVisibleTo(field);
}

} // namespace

TEST_F(CreateControlsWindow, TypedTextStaysWhileFocusedAndTakesTheValueOnceFocusLeft) {
    ControlsTwoDecimalOwner owner;
    CField *price = nullptr;
    CFieldOptions options;
    options.label = QStringLiteral("Selling price");
    options.keyboard = CFieldKeyboard::decimal;
    price = add(new CField(options, owner.shown(), [&](const QString &text) {
        ++owner.changes;
        bool ok = false;
        const double number = text.toDouble(&ok);
        owner.stored = ok ? std::optional<double>(number) : std::nullopt;
        price->setValue(owner.shown());  // built again on every change, as the wizard does
    }));
    auto *other = add(new CField(controlsLabelled("Name"), QString(), {}));
    showActive();

    price->lineEdit()->setFocus();
    QTest::keyClicks(price->lineEdit(), QStringLiteral("10.5"));
    EXPECT_EQ(price->text(), "10.5");
    EXPECT_EQ(owner.changes, 4);
    ASSERT_TRUE(owner.stored);
    EXPECT_DOUBLE_EQ(*owner.stored, 10.5);

    other->lineEdit()->setFocus();
    ASSERT_FALSE(price->lineEdit()->hasFocus());
    price->setValue(owner.shown());
    EXPECT_EQ(price->text(), "10.50");
    EXPECT_EQ(owner.changes, 4) << "a value from the wizard is no edit of the seller";
}

TEST_F(CreateControlsWindow, AnUnfocusedFieldShowsAFilledValueAtOnceWithTheSparkle) {
    int changes = 0;
    auto *name = add(new CField(controlsLabelled("Name"), QString(), [&](const QString &) { ++changes; }));
    showActive();
    EXPECT_EQ(name->endMark(), "");
    EXPECT_FALSE(controlsMarkShown(name, "cFieldAiIcon"));

    name->setValue(QStringLiteral("Desk lamp"));
    name->setAiSuggested(true);
    EXPECT_EQ(name->text(), "Desk lamp");
    EXPECT_EQ(name->endMark(), "ai");
    ASSERT_TRUE(controlsMarkShown(name, "cFieldAiIcon"));
    EXPECT_EQ(name->findChild<QLabel *>(QStringLiteral("cFieldAiIcon"))->toolTip(),
              i18n(QStringLiteral("product.create.ai_suggested")));
    EXPECT_NE(name->findChild<QLabel *>(QStringLiteral("cFieldAiIcon"))->toolTip(), "product.create.ai_suggested");
    EXPECT_EQ(changes, 0);
}

// The look of the field's box is compared as drawn: error and AI together must draw exactly
// what the error alone draws, and neither may look like a plain or AI-only field.
TEST_F(CreateControlsWindow, ErrorWinsOverTheAiMarkInFillBorderAndIcon) {
    struct Case {
        bool error, ai;
        const char *mark;
    };
    const Case cases[] = {{false, false, ""}, {false, true, "ai"}, {true, false, "error"}, {true, true, "error"}};
    QList<CField *> fields;
    for (const Case &c : cases) {
        auto *field = add(new CField(controlsLabelled("Name"), QStringLiteral("Lamp"), {}));
        field->setError(c.error);
        field->setAiSuggested(c.ai);
        fields << field;
    }
    showActive();
    for (int i = 0; i < fields.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(fields[i]->endMark(), cases[i].mark);
        EXPECT_EQ(controlsMarkShown(fields[i], "cFieldErrorIcon"), QString::fromLatin1(cases[i].mark) == "error");
        EXPECT_EQ(controlsMarkShown(fields[i], "cFieldAiIcon"), QString::fromLatin1(cases[i].mark) == "ai");
    }
    const QImage plain = controlsBoxPicture(fields[0]), ai = controlsBoxPicture(fields[1]),
                 error = controlsBoxPicture(fields[2]), both = controlsBoxPicture(fields[3]);
    EXPECT_EQ(both, error);
    EXPECT_NE(error, plain);
    EXPECT_NE(error, ai);
    EXPECT_NE(ai, plain);
    // The error outline is red, and wider than the plain one: two pixels in from the left edge
    // still carry it.
    const int y = error.height() / 2;
    const QColor edge = error.pixelColor(1, y);
    EXPECT_GT(edge.red(), edge.green() + 60);
    EXPECT_NE(error.pixelColor(1, y), plain.pixelColor(1, y));
}

TEST_F(CreateControlsWindow, ASuffixControlWinsOverErrorAndAiMarks) {
    CFieldOptions options;
    options.label = QStringLiteral("Price");
    options.suffix = new QLabel(QStringLiteral("$"));
    options.suffix->setObjectName(QStringLiteral("pill"));
    options.suffixMinimum = QSize(40, 24);
    auto *price = add(new CField(options, QString(), {}));
    price->setError(true);
    price->setAiSuggested(true);
    showActive();
    EXPECT_EQ(price->endMark(), "suffix");
    ASSERT_TRUE(controlsMarkShown(price, "pill"));
    EXPECT_GE(price->findChild<QLabel *>(QStringLiteral("pill"))->width(), 40);
    EXPECT_FALSE(controlsMarkShown(price, "cFieldErrorIcon"));
    EXPECT_FALSE(controlsMarkShown(price, "cFieldAiIcon"));
}

// A number field's message comes and goes on a key without asking the form that holds the field
// to lay itself out again (in a long form that re-measured every row on every such key), and a
// message longer than its line still shows whole.
TEST_F(CreateControlsWindow, ANumberFieldsMessageComesAndGoesWithoutLayingOutItsHolder) {
    struct LayoutRequests : QObject {
        int count = 0;
        bool eventFilter(QObject *, QEvent *event) override {
            if (event->type() == QEvent::LayoutRequest) ++count;
            return false;
        }
    } requests;
    // In the application's look, whose style sheet gives the message its own font.
    const testing_support::AppLookScope look;
    CFieldOptions options = controlsLabelled("Price");
    options.number = TypedNumberRule{};
    auto *price = add(new CField(options, QStringLiteral("1.50"), {}));
    auto *below = add(new CField(controlsLabelled("Name"), QString(), {}));
    column->addStretch(1);
    showActive();
    QCoreApplication::processEvents();
    const QRect belowAt = below->geometry();
    window.installEventFilter(&requests);

    price->lineEdit()->setFocus();
    price->lineEdit()->setCursorPosition(0);
    for (int round = 0; round < 2; ++round) {
        QTest::keyClick(price->lineEdit(), Qt::Key_Minus);
        QCoreApplication::processEvents();
        EXPECT_FALSE(price->validationText().isEmpty()) << "a minus before the price is refused in words";
        EXPECT_EQ(below->geometry(), belowAt);
        QTest::keyClick(price->lineEdit(), Qt::Key_Backspace);
        QCoreApplication::processEvents();
        EXPECT_TRUE(price->validationText().isEmpty());
        EXPECT_EQ(below->geometry(), belowAt);
    }
    EXPECT_EQ(requests.count, 0);
    window.removeEventFilter(&requests);

    // Narrow, the message takes more lines and the line under the field grows to show them.
    window.resize(80, 400);
    QTest::keyClick(price->lineEdit(), Qt::Key_Minus);
    auto *message = price->findChild<QLabel *>(QStringLiteral("cFieldValidation"));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        QCoreApplication::processEvents();
        return message->width() > 0 && message->height() >= message->heightForWidth(message->width()) &&
               message->height() > message->fontMetrics().lineSpacing();
    })) << message->height() << " px for " << message->heightForWidth(message->width());
    EXPECT_GE(below->y(), price->y() + price->height());
}

TEST_F(CreateControlsWindow, TheValidatorSpeaksOnlyAfterTheSellersEdits) {
    CFieldOptions options;
    options.label = QStringLiteral("Price");
    options.help = QStringLiteral("In dollars");
    options.validator = [](const QString &text) -> std::optional<QString> {
        bool ok = false;
        const double value = text.toDouble(&ok);
        if (!ok || value <= 0) return i18n(QStringLiteral("common.required"));
        return std::nullopt;
    };
    auto *price = add(new CField(options, QString(), {}));
    auto *plain = add(new CField(controlsLabelled("Name"), QString(), {}));
    showActive();
    EXPECT_EQ(price->validationText(), "") << "nothing before the seller has touched it";

    price->lineEdit()->setFocus();
    QTest::keyClicks(price->lineEdit(), QStringLiteral("x"));
    EXPECT_EQ(price->validationText(), i18n(QStringLiteral("common.required")));
    QTest::keyClick(price->lineEdit(), Qt::Key_Backspace);
    QTest::keyClicks(price->lineEdit(), QStringLiteral("3"));
    EXPECT_EQ(price->validationText(), "");

    plain->lineEdit()->setFocus();
    QTest::keyClicks(plain->lineEdit(), QStringLiteral("x"));
    QTest::keyClick(plain->lineEdit(), Qt::Key_Backspace);
    EXPECT_EQ(plain->validationText(), "");
}

TEST_F(CreateControlsWindow, TheTextAreaCutsPastesAndTypingToItsLength) {
    struct Case {
        const char *start;
        int selectFrom, selectTo;  // the selection a paste replaces; -1: the cursor at the end
        const char *pasted;
        const char *result;
    };
    const Case cases[] = {
        {"abc", -1, -1, "0123456789XYZ", "abc0123456"},
        {"abcdefghij", -1, -1, "XYZ", "abcdefghij"},
        {"abcdefghij", 2, 5, "0123456", "ab012fghij"},
        {"", -1, -1, "short", "short"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pasted);
        QString last;
        int changes = 0;
        auto *area = add(new CTextAreaField(QStringLiteral("Description"), QString(), QString::fromUtf8(c.start), 3, 10,
                                            [&](const QString &text) {
                                                ++changes;
                                                last = text;
                                            }));
        showActive();
        area->editor()->setFocus();
        QTextCursor cursor = area->editor()->textCursor();
        if (c.selectFrom < 0) {
            cursor.movePosition(QTextCursor::End);
        } else {
            cursor.setPosition(c.selectFrom);
            cursor.setPosition(c.selectTo, QTextCursor::KeepAnchor);
        }
        area->editor()->setTextCursor(cursor);
        QApplication::clipboard()->setText(QString::fromUtf8(c.pasted));
        area->editor()->paste();
        EXPECT_EQ(area->text(), QString::fromUtf8(c.result));
        EXPECT_EQ(area->counter()->text(), QStringLiteral("%1/10").arg(QString::fromUtf8(c.result).size()));
        if (QString::fromUtf8(c.result) != QString::fromUtf8(c.start)) {
            EXPECT_EQ(last, QString::fromUtf8(c.result));
        }
        // Typing at the limit adds nothing.
        area->editor()->moveCursor(QTextCursor::End);
        QTest::keyClicks(area->editor(), QStringLiteral("qrstuvwxyz"));
        EXPECT_LE(area->text().size(), 10);
        delete area;
    }
}

TEST_F(CreateControlsWindow, TheTextAreaTakesTheWizardsValueOnlyWithoutFocus) {
    int changes = 0;
    auto *area = add(new CTextAreaField(QStringLiteral("Description"), QStringLiteral("Say more"), QString(), 4, 500,
                                        [&](const QString &) { ++changes; }));
    auto *other = add(new CField(controlsLabelled("Name"), QString(), {}));
    showActive();
    area->setValue(QStringLiteral("From the photo"));
    area->setAiSuggested(true);
    EXPECT_EQ(area->text(), "From the photo");
    EXPECT_EQ(area->counter()->text(), "14/500");
    EXPECT_TRUE(controlsMarkShown(area, "cTextAreaAiIcon"));
    EXPECT_EQ(changes, 0);

    area->editor()->setFocus();
    area->editor()->moveCursor(QTextCursor::End);
    QTest::keyClicks(area->editor(), QStringLiteral("!"));
    area->setValue(QStringLiteral("Something else"));
    EXPECT_EQ(area->text(), "From the photo!");
    EXPECT_EQ(changes, 1);
    other->lineEdit()->setFocus();
    area->setValue(QStringLiteral("Something else"));
    EXPECT_EQ(area->text(), "Something else");
}
