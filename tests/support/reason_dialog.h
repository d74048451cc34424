#pragma once

// A reason dialog used as a person does: a blank reason pressed with the mouse and with Return
// is said under the field and keeps the focus there, then a reason typed key by key goes with
// Return, one line as typed.

#include "async.h"

#include "core/i18n/i18n.h"
#include "core/widgets/modal_sheet.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace testing_support {

// Drives `sheet` (open, its box named `editName`, its default button `confirmName`) up to sending
// `reason` with Return; false when a step failed.
inline bool sendReasonWithReturn(ModalSheet *sheet, const QString &editName, const QString &confirmName, const QString &reason) {
    if (!sheet) return false;
    sheet->finishAnimationForTesting();
    QApplication::setActiveWindow(sheet->window());
    auto *field = sheet->content()->findChild<QPlainTextEdit *>(editName);
    auto *confirm = sheet->content()->findChild<QPushButton *>(confirmName);
    auto *message = sheet->content()->findChild<QLabel *>(QStringLiteral("reasonMessage"));
    EXPECT_TRUE(field && confirm && message);
    if (!field || !confirm || !message) return false;
    // Three lines show: a reason that wraps is read whole.
    EXPECT_GE(field->viewport()->height(), 3 * field->fontMetrics().lineSpacing());
    const QString required = i18n(QStringLiteral("common.reason_required"));
    QTest::keyClicks(field, QStringLiteral("  "));
    QTest::mouseClick(confirm, Qt::LeftButton);
    EXPECT_EQ(message->text(), required);
    EXPECT_TRUE(waitUntil([&] { return field->hasFocus(); })) << "the focus goes back to the field";
    message->clear();
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(message->text(), required);
    EXPECT_FALSE(sheet->isClosing());
    EXPECT_EQ(field->toPlainText(), QStringLiteral("  ")) << "Return adds no line";
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, reason);
    EXPECT_TRUE(message->text().isEmpty()) << "typing clears the message";
    const QPointer<ModalSheet> open(sheet);
    QTest::keyClick(field, Qt::Key_Return);
    return waitUntil([&] { return !open || open->isClosing(); });
}

} // namespace testing_support
