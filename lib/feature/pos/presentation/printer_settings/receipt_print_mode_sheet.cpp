/*
 * Asks in a bottom sheet how a receipt is to be put out and hands the answer back to the awaiting
 * caller. Each choice becomes a row whose click closes the sheet with its enum value as an int;
 * the coroutine waits for that result and casts it back. A missing context, a sheet that could not
 * be shown and a dismissal all come back as nullopt, so the caller cannot tell them apart.
 */
#include "feature/pos/presentation/printer_settings/receipt_print_mode_sheet.h"

#include "core/i18n/i18n.h"
#include "core/theme/app_theme.h"
#include "core/widgets/modal_sheet.h"
#include "feature/pos/presentation/printer_settings/detail_widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace pos {

QCoro::Task<std::optional<ReceiptPrintAction>> ReceiptPrintModeSheet::show(QWidget *context) {
    using namespace detail_ui;
    namespace glyph = detail_ui::glyph;
    if (!context) co_return std::nullopt;
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("ReceiptPrintModeSheet"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 8, 16, 16);
    column->setSpacing(4);

    const QColor primary = AppColorScheme::light().primary;
    auto *heading = new QHBoxLayout;
    heading->setSpacing(8);
    heading->addWidget(glyphLabel(glyph::print, QStringLiteral("⎙"), 24, content, primary));
    auto *title = new QLabel(i18n(QStringLiteral("printer_detail.print_mode.title")), content);
    title->setObjectName(QStringLiteral("receiptModeTitle"));
    title->setProperty("textRole", QStringLiteral("titleMedium"));
    title->setStyleSheet(QStringLiteral("QLabel{font-size:16px;font-weight:700;}"));
    heading->addWidget(title, 1);
    column->addLayout(heading);
    column->addSpacing(8);

    // One row per choice: the action returned, the object name, the icon and the part of the
    // translation key to which "_title" and "_subtitle" are added.
    const struct {
        ReceiptPrintAction action;
        const char *name;
        QChar icon;
        const char *key;
    } choices[] = {{ReceiptPrintAction::thermal, "receiptModeThermal", glyph::receipt, "thermal"},
                   {ReceiptPrintAction::pdfPrint, "receiptModePdfPrint", glyph::pdf, "pdf_print"},
                   {ReceiptPrintAction::pdfShare, "receiptModePdfShare", glyph::share, "pdf_share"}};
    for (const auto &choice : choices) {
        const QString key = QStringLiteral("printer_detail.print_mode.") + QLatin1String(choice.key);
        auto *tile = new ChoiceRow(choice.icon, primary, i18n(key + QStringLiteral("_title")),
                                   i18n(key + QStringLiteral("_subtitle")), content);
        tile->setObjectName(QString::fromLatin1(choice.name));
        tile->setTrailing(glyph::chevronRight);
        const int value = static_cast<int>(choice.action);
        // The content is the connection's context object, so the handler goes away with it, and
        // the sheet is looked up at click time because it does not exist yet here.
        QObject::connect(tile, &QPushButton::clicked, content, [content, value] {
            if (auto *sheet = ModalSheet::of(content)) sheet->closeWith(value);
        });
        column->addWidget(tile);
    }
    column->addSpacing(8);

    QPointer<ModalSheet> sheet = ModalSheet::show(context, content, {.showDragHandle = true});
    if (!sheet) co_return std::nullopt;
    auto closing = sheet->result();
    const QVariant chosen = co_await std::move(closing);
    // This check has to come before toInt(): an invalid QVariant converts to 0, which is also the
    // value of thermal, so a dismissal would otherwise print.
    if (!chosen.isValid()) co_return std::nullopt;
    co_return static_cast<ReceiptPrintAction>(chosen.toInt());
}

} // namespace pos
