/*
 * Runs a print job for a receipt and shows a bar only when the job answers with a reason for
 * failing. The first print and the reprint button both go through print(), which lets one job run
 * at a time. render() draws the text and the buttons from receipt_, reason_ and printing_, so
 * these are set before it is called; a language change calls it again with the same state.
 */
#include "feature/pos/presentation/selling/receipt_notice.h"

#include "core/i18n/i18n.h"
#include "core/state/detached.h"
#include "core/widgets/retranslate.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

namespace pos {

ReceiptNotice::ReceiptNotice(PrintJob job, QWidget *parent) : QFrame(parent), print_(std::move(job)) {
    setObjectName(QStringLiteral("receiptNotice"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#receiptNotice{background:#FFF3E0;border-bottom:1px solid #FFB74D;}"
                                 "#receiptNotice QLabel{color:#8A4B00;font-weight:600;}"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 12, 8);
    row->setSpacing(8);
    text_ = new QLabel(this);
    text_->setObjectName(QStringLiteral("receiptNoticeText"));
    text_->setWordWrap(true);
    row->addWidget(text_, 1);
    reprint_ = new QPushButton(this);
    reprint_->setObjectName(QStringLiteral("receiptNoticeReprint"));
    setTranslatedText(reprint_, QStringLiteral("pos.receipt_notice.reprint"));
    row->addWidget(reprint_);
    dismiss_ = new QPushButton(this);
    dismiss_->setObjectName(QStringLiteral("receiptNoticeDismiss"));
    dismiss_->setFlat(true);
    setTranslatedText(dismiss_, QStringLiteral("pos.receipt_notice.dismiss"));
    row->addWidget(dismiss_);
    // print takes the receipt by value, so receipt_ is copied before print moves the argument back
    // into it.
    connect(reprint_, &QPushButton::clicked, this, [this] { detached(print(receipt_), "[ReceiptNotice]"); });
    connect(dismiss_, &QPushButton::clicked, this, [this] {
        if (!printing_) hide();
    });
    onLanguageChange(this, [this] { render(); });
    hide();
}

QString ReceiptNotice::text() const { return text_->text(); }

QCoro::Task<> ReceiptNotice::print(ReceiptData receipt) {
    if (printing_) co_return;
    // The notice may be destroyed while the job is awaited. The pointer then reads null, and no
    // member may be touched after that.
    QPointer<ReceiptNotice> self(this);
    receipt_ = std::move(receipt);
    printing_ = true;
    // A first print runs unseen; only a notice already on screen switches to the printing text and
    // disables its buttons.
    if (isVisible()) render();
    auto printing = print_(receipt_);
    std::optional<after_sale::Reason> failure = co_await std::move(printing);
    if (!self) co_return;
    printing_ = false;
    if (!failure) {
        hide();
        co_return;
    }
    reason_ = std::move(*failure);
    render();
    show();
}

void ReceiptNotice::render() {
    const QString number = receipt_.receiptNumber;
    // The reason is called at each render, not stored as text, so it is worded anew after a
    // language change. It is empty until a job has failed.
    text_->setText(printing_ ? i18n(QStringLiteral("pos.receipt_notice.printing"), {{QStringLiteral("number"), number}})
                             : i18n(QStringLiteral("pos.receipt_notice.not_printed"),
                                    {{QStringLiteral("number"), number}, {QStringLiteral("reason"), reason_ ? reason_() : QString()}}));
    reprint_->setEnabled(!printing_);
    dismiss_->setEnabled(!printing_);
}

} // namespace pos

#include "moc_receipt_notice.cpp"
