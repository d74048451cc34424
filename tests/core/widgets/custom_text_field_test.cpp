/*
 * Checks that a text field with a validator shows its error without shifting what lies beneath it,
 * and that a shown error follows the typing until the text is valid. The tests build a small form
 * in a real window, make the first check with validate() where one is wanted, then type and click
 * through QTest. They read back the visible error label and which field took the input.
 */
#include "core/widgets/custom_text_field.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A name field that wants two characters, with the SKU field a person clicks next below it.
struct TwoFieldForm {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    CustomTextField *name = nullptr;
    QLineEdit *sku = nullptr;

    TwoFieldForm() {
        auto *column = new QVBoxLayout(window.get());
        CustomTextFieldOptions options;
        options.label = QStringLiteral("Name");
        options.validator = [](const QString &text) -> std::optional<QString> {
            if (text.isEmpty()) return QStringLiteral("Required");
            if (text.size() < 2) return QStringLiteral("Min 2 characters");
            return std::nullopt;
        };
        name = new CustomTextField(options);
        sku = new QLineEdit;
        column->addWidget(name);
        column->addWidget(sku);
        // The stretch takes the spare height, so a name field that grew would push the SKU field
        // down.
        column->addStretch(1);
        window->resize(360, 300);
        window->show();
        // EXPECT, because ASSERT returns from the function and cannot be used in a constructor.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    void activate(bool active) {
        if (active) {
            window->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        } else {
            // Kept in others afterwards: destroying this window here could hand the activation
            // back.
            auto other = std::make_unique<QWidget>();
            other->show();
            other->activateWindow();
            EXPECT_TRUE(QTest::qWaitFor([&] { return !window->isActiveWindow(); }));
            others.push_back(std::move(other));
        }
    }

    // Visibility is tested as well as the role, so a hidden label that still holds text counts as
    // no message.
    QString shownError() const {
        QString out;
        for (auto *label : name->findChildren<QLabel *>())
            if (label->property("textRole").toString() == QLatin1String("fieldError") && label->isVisible())
                out = label->text();
        return out;
    }

    std::vector<std::unique_ptr<QWidget>> others;
};

TEST(CustomTextField, AMessageMovesNothingSoAClickWhereTheNextFieldStoodStillReachesIt) {
    TwoFieldForm f;
    // Near its top edge: a message pushed in above moves the field away from here.
    const QPoint aimed = f.sku->mapTo(f.window.get(), QPoint(f.sku->width() / 2, 2));
    ASSERT_FALSE(f.name->validate());
    // Delivers pending layout work now, so any shift has happened before the click.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    EXPECT_EQ(f.shownError(), QStringLiteral("Required"));
    // Sent to the window, not to the SKU field, so Qt decides which widget lies at the old
    // position.
    QTest::mouseClick(f.window->windowHandle(), Qt::LeftButton, {}, aimed);
    EXPECT_EQ(f.window->focusWidget(), f.sku);
    QTest::keyClicks(f.window->focusWidget(), QStringLiteral("SKU-1"));
    EXPECT_EQ(f.sku->text(), QStringLiteral("SKU-1"));
    EXPECT_EQ(f.name->text(), QString());
}

TEST(CustomTextField, AShownMessageGoesAsSoonAsWhatIsTypedIsValid) {
    for (const bool active : {true, false}) {
        SCOPED_TRACE(active ? "window active" : "window not active");
        TwoFieldForm f;
        f.activate(active);
        ASSERT_FALSE(f.name->validate());
        QTest::keyClicks(f.name->lineEdit(), QStringLiteral("T"));
        EXPECT_EQ(f.shownError(), QStringLiteral("Min 2 characters"));
        QTest::keyClicks(f.name->lineEdit(), QStringLiteral("ea"));
        EXPECT_EQ(f.shownError(), QString());
        EXPECT_FALSE(f.name->errorText());
        // "Tea" shrinks to "T", invalid again, yet the message stays away until the next
        // validate().
        QTest::keyClick(f.name->lineEdit(), Qt::Key_Backspace);
        QTest::keyClick(f.name->lineEdit(), Qt::Key_Backspace);
        EXPECT_EQ(f.shownError(), QString());
        EXPECT_FALSE(f.name->validate());
        EXPECT_EQ(f.shownError(), QStringLiteral("Min 2 characters"));
    }
}

TEST(CustomTextField, NoMessageShowsBeforeTheFirstCheck) {
    TwoFieldForm f;
    QTest::keyClicks(f.name->lineEdit(), QStringLiteral("T"));
    EXPECT_EQ(f.shownError(), QString());
}

} // namespace
