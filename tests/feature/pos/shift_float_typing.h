#pragma once

// A cashier in the shift set-up sheet: picks a terminal and types the opening float key by key
// while the window is resized, as a person does, then opens the shift.

#include "core/widgets/modal_sheet.h"
#include "feature/pos/presentation/selling/currency_amount_field.h"
#include "feature/pos/presentation/shift/shift_setup_sheet.h"
#include "store/document_store.h"
#include "support/async.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <optional>

namespace pos_testing {

struct FloatTyping {
    int width;  // the window's new width
    const char *typed;
};

// Picks the sheet's first terminal with a click and gives its float field once it is typed in
// riel and holds the keys; null when it never comes.
inline QLineEdit *pickFirstTerminal(pos::ShiftSetupContent *content) {
    using testing_support::waitUntil;
    if (!waitUntil([&] { return !content->isLoading() && !content->rows().isEmpty(); })) return nullptr;
    QTest::mouseClick(content->findChildren<QPushButton *>(QStringLiteral("terminalTile")).first(), Qt::LeftButton);
    if (!waitUntil([&] { return content->amountField() != nullptr; })) return nullptr;
    pos::CurrencyAmountField *field = content->amountField();
    if (!waitUntil([&] { return field->inputCurrency() == pos::SupportedCurrency::khr && field->lineEdit()->hasFocus(); }))
        return nullptr;
    return field->lineEdit();
}

// Types `first`, then for each step resizes the window through `resize` and types on into what
// holds the focus: the sheet stays open with its text and keeps the keys throughout.
inline void typeWhileResizing(const QPointer<ModalSheet> &sheet, QLineEdit *edit, const char *first,
                              std::initializer_list<FloatTyping> steps, const std::function<void(int)> &resize) {
    QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(first));
    for (const FloatTyping &step : steps) {
        SCOPED_TRACE(step.width);
        const QString before = edit->text();
        resize(step.width);
        QCoreApplication::processEvents();
        ASSERT_TRUE(sheet && !sheet->isClosing());
        EXPECT_EQ(edit->text(), before);
        ASSERT_EQ(QApplication::focusWidget(), edit);
        QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(step.typed));
    }
}

// The float of the open shift the stand-in stored for `cashierId`.
inline std::optional<Json> storedOpeningFloat(const standin::DocumentStore &documents, const QString &cashierId) {
    for (const Json &shift : documents.all(QStringLiteral("pos_shifts")))
        if (shift.value("cashier_id", "") == cashierId.toStdString() && shift.value("status", "") == "open")
            return shift.value("opening_float", Json());
    return std::nullopt;
}

} // namespace pos_testing
