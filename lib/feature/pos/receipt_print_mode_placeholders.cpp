/*
 * Builds a sheet with three buttons and turns the pressed one into a ReceiptPrintAction. Each
 * button closes the sheet with its action's number. The coroutine in show() waits for the sheet's
 * result and casts that number back, and a sheet closed without a value comes out as nullopt.
 */
#include "feature/pos/receipt_print_mode_placeholders.h"

#include "core/widgets/modal_sheet.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace pos {

QCoro::Task<std::optional<ReceiptPrintAction>> ReceiptPrintModeSheet::show(QWidget *context) {
    if (!context) co_return std::nullopt;
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("ReceiptPrintModeSheet"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 8, 24, 24);
    column->setSpacing(8);
    auto *title = new QLabel(QStringLiteral("Print receipt"), content);
    title->setStyleSheet(QStringLiteral("font-size:18px;font-weight:600;"));
    column->addWidget(title);
    const struct {
        ReceiptPrintAction action;
        const char *name;
        const char *text;
    } choices[] = {{ReceiptPrintAction::thermal, "receiptModeThermal", "Thermal printer"},
                   {ReceiptPrintAction::pdfPrint, "receiptModePdfPrint", "Print as PDF"},
                   {ReceiptPrintAction::pdfShare, "receiptModePdfShare", "Save or share PDF"}};
    for (const auto &choice : choices) {
        auto *button = new QPushButton(QString::fromLatin1(choice.text), content);
        button->setObjectName(QString::fromLatin1(choice.name));
        button->setMinimumHeight(44);
        // The action crosses the sheet as an int, so this cast and the one after the wait belong
        // together. thermal is 0, which is why dismissal is tested with isValid() and not by the
        // number.
        const int value = static_cast<int>(choice.action);
        // With content as the context object the connection ends when content is destroyed, so the
        // captured pointer is not used after that.
        QObject::connect(button, &QPushButton::clicked, content, [content, value] {
            if (auto *sheet = ModalSheet::of(content)) sheet->closeWith(value);
        });
        column->addWidget(button);
    }
    QPointer<ModalSheet> sheet = ModalSheet::show(context, content, {.showDragHandle = true});
    if (!sheet) co_return std::nullopt;
    // Taken before the wait, so nothing touches the sheet afterwards, when it may be gone.
    auto closing = sheet->result();
    const QVariant chosen = co_await std::move(closing);
    if (!chosen.isValid()) co_return std::nullopt;
    co_return static_cast<ReceiptPrintAction>(chosen.toInt());
}

} // namespace pos
