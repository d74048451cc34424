/*
 * Puts the stock-in form for one product into a modal dialog and reports whether stock was
 * recorded. The caller awaits the coroutine, which wraps the shell in a sheet and waits for that
 * sheet to close. The answer comes from a flag shared with the form's callback and not from the
 * sheet's own result, so closing by the button leaves it false.
 */
#include "feature/pos/presentation/selling/stock_in_dialog.h"

#include "core/di/service_locator.h"
#include "core/i18n/i18n.h"
#include "core/services/stock_in_form_builder.h"
#include "core/widgets/app_message.h"
#include "core/widgets/icon_font.h"
#include "core/widgets/modal_sheet.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace pos {

StockInDialogShell::StockInDialogShell(QString productId, QString productName, std::function<void()> onRecorded,
                                       QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("StockInDialog"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(20, 16, 8, 12);
    header->setSpacing(12);
    auto *icon = new QLabel(QString(icon_glyph::inbox), this);
    icon->setFont(QFont(materialIconFontFamily(), 24));
    header->addWidget(icon);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto *title = new QLabel(i18n(QStringLiteral("stock_move.stock_in.title")), this);
    title->setProperty("textRole", QStringLiteral("titleLarge"));
    titles->addWidget(title);
    auto *name = new QLabel(this);
    name->setObjectName(QStringLiteral("stockInDialogProduct"));
    name->setProperty("textRole", QStringLiteral("bodyMedium"));
    name->setText(productName);
    name->setMinimumWidth(0);
    // The name gives no width hint, so a long one is cut at the width left over instead of
    // widening the dialog; the tooltip still holds it whole.
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    name->setToolTip(productName);
    titles->addWidget(name);
    header->addLayout(titles, 1);
    close_ = new QToolButton(this);
    close_->setObjectName(QStringLiteral("stockInDialogClose"));
    close_->setAutoRaise(true);
    close_->setFont(QFont(materialIconFontFamily(), 20));
    close_->setText(QString(icon_glyph::clear));
    connect(close_, &QToolButton::clicked, this, [this] {
        // The sheet is looked up at the click because the shell is built before the sheet that
        // will hold it.
        if (auto *sheet = ModalSheet::of(this)) sheet->closeWith();
    });
    header->addWidget(close_);
    column->addLayout(header);

    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    column->addWidget(divider);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *body = new QWidget(scroll);
    auto *bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(20, 16, 20, 20);
    bodyColumn->addWidget(sl.get<StockInFormBuilder>()->build(std::move(productId), std::move(onRecorded), this));
    scroll->setWidget(body);
    column->addWidget(scroll, 1);
}

QCoro::Task<bool> showStockInDialog(QWidget *context, PosProductEntity product) {
    QPointer<QWidget> caller(context);
    auto recorded = std::make_shared<bool>(false);
    // The callback needs the sheet, but the sheet can only be made from the finished shell, so an
    // empty pointer is shared now and filled after the show call. Until then the callback returns
    // early.
    auto sheet = std::make_shared<QPointer<ModalSheet>>();
    auto *shell = new StockInDialogShell(product.id, product.name, [recorded, caller, sheet] {
        // A closed dialog takes no late answer: the form goes with it.
        if (!*sheet || (*sheet)->isClosing()) return;
        *recorded = true;
        (*sheet)->closeWith(true);
        // The caller's widget may be gone by the time stock is recorded; the message is then
        // dropped, but the result is still true.
        if (caller) AppMessage::success(caller, i18n(QStringLiteral("pos.stock_in_dialog.recorded")));
    });
    auto *shown = ModalSheet::show(context, shell, {.kind = ModalSheet::Kind::dialog, .maxWidth = 600, .cornerRadius = 16});
    *sheet = shown;
    auto closed = shown->result();
    co_await std::move(closed);
    co_return *recorded;
}

} // namespace pos

#include "moc_stock_in_dialog.cpp"
