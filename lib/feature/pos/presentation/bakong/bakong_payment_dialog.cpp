#include "feature/pos/presentation/bakong/bakong_payment_dialog.h"
#include "core/theme/app_theme.h"

#include "core/di/service_locator.h"
#include "core/state/detached.h"
#include "core/utils/money_formatter.h"
#include "core/widgets/modal_sheet.h"
#include "feature/pos/presentation/bakong/bakong_cubit.h"
#include "feature/pos/presentation/selling/cart_cubit.h"
#include "feature/pos/presentation/selling/payment_cubit.h"
#include "shared/qr_code_label.h"

#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

#include <algorithm>

namespace pos {

namespace {

// An action re-renders the dialog, which replaces the actions: it runs from a copy of its own.
void runAction(std::function<void()> action) {
    if (action) action();
}

QLabel *text(const QString &value, const char *name, QWidget *parent, bool bold = false, double scale = 1.0) {
    auto *label = new QLabel(value, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setBold(bold);
    if (scale != 1.0) font = scaledFont(font, scale);
    label->setFont(font);
    return label;
}

// Dashes of 6 px every 10 px across the width.
class DashedLine final : public QWidget {
public:
    explicit DashedLine(QWidget *parent) : QWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        for (int x = 0; x < width(); x += 10) painter.fillRect(x, 0, std::min(6, width() - x), 1, QColor(0xBD, 0xBD, 0xBD));
    }
};

// The QR image with the red badge over its centre.
class QrPanel final : public QrCodeLabel {
public:
    QrPanel(const QString &qr, const QString &amountLine, int side, QWidget *parent) : QrCodeLabel(parent) {
        setObjectName(QStringLiteral("bakongQr"));
        setAccessibleName(QStringLiteral("Bakong QR code for ") + amountLine);
        setDecoration([](QPainter &painter, const QRectF &square) {
            painter.setRenderHint(QPainter::Antialiasing);
            const QRectF badge(square.center() - QPointF(22, 22), QSizeF(44, 44));
            painter.setBrush(QColor(0xD3, 0x2F, 0x2F));
            painter.setPen(QPen(Qt::white, 3));
            painter.drawEllipse(badge);
            painter.setPen(Qt::white);
            QFont font = painter.font();
            font.setBold(true);
            font.setPixelSize(18);
            painter.setFont(font);
            painter.drawText(badge, Qt::AlignCenter, QStringLiteral("▦"));
        });
        setCode(qr, side);
        setFixedSize(side, side);
        setStyleSheet(QStringLiteral("QLabel{background:white;border:1px solid #E0E0E0;border-radius:12px;}"));
    }
};

QWidget *khqrCard(const std::optional<QString> &merchant, const QString &amountLine, QWidget *inner, QWidget *parent) {
    auto *card = new QFrame(parent);
    card->setObjectName(QStringLiteral("khqrCard"));
    card->setStyleSheet(QStringLiteral("#khqrCard{background:white;border:1px solid #E0E0E0;border-radius:16px;}"));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(0, 0, 0, 14);
    auto *header = new QLabel(QStringLiteral("KHQR"), card);
    header->setObjectName(QStringLiteral("khqrHeader"));
    header->setAlignment(Qt::AlignCenter);
    header->setFixedHeight(40);
    header->setStyleSheet(QStringLiteral("QLabel{color:white;font-weight:bold;border-top-left-radius:16px;"
                                         "border-top-right-radius:16px;background:qlineargradient(x1:0,y1:0,x2:1,y2:0,"
                                         "stop:0 #E53935,stop:1 #D32F2F);}"));
    column->addWidget(header);
    if (merchant) {
        auto *name = text(*merchant, "bakongMerchant", card);
        name->setAccessibleName(QStringLiteral("Merchant name ") + *merchant);
        column->addWidget(name);
    }
    auto *amount = text(amountLine, "bakongAmount", card, true, 1.6);
    amount->setAccessibleName(QStringLiteral("Payment amount ") + amountLine);
    column->addWidget(amount);
    column->addWidget(new DashedLine(card));
    inner->setParent(card);
    column->addWidget(inner, 0, Qt::AlignHCenter);
    return card;
}

} // namespace

JsonValue buildBakongSaleQrData(const BakongState &state) {
    Json data = state.paymentData && state.paymentData->get().is_object() ? state.paymentData->get() : Json::object();
    if (state.md5) data["md5"] = state.md5->toStdString();
    if (state.transactionId) data["bakong_transaction_id"] = state.transactionId->toStdString();
    if (state.id && (!data.contains("id") || data["id"].is_null())) data["id"] = state.id->toStdString();
    return JsonValue(std::move(data));
}

QString BakongPaymentDialogContent::amountLine(const BakongState &state) {
    const QString code = state.currency.trimmed().toUpper();
    if (code == QLatin1String("KHR")) return QStringLiteral("៛ ") + MoneyFormatter::formatNumber(state.amount, 0);
    if (code == QLatin1String("USD")) return QStringLiteral("$") + MoneyFormatter::formatNumber(state.amount, 2) + QStringLiteral(" USD");
    return code + QLatin1Char(' ') + MoneyFormatter::formatNumber(state.amount, 2);
}

int BakongPaymentDialogContent::qrSide(int availableWidth) { return std::clamp(availableWidth - 28, 200, 260); }

BakongPaymentDialogContent::BakongPaymentDialogContent(QWidget *parent) : QWidget(parent) {
    setObjectName(QString::fromLatin1(BakongPaymentDialog::kContentName));
    setMaximumWidth(420);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 16, 20, 20);
    column->setSpacing(12);
    auto *header = new QHBoxLayout;
    title_ = new QLabel(QStringLiteral("▦  KHQR Payment"), this);
    QFont bold = title_->font();
    bold.setBold(true);
    bold = scaledFont(bold, 1.2);
    title_->setFont(bold);
    header->addWidget(title_, 1);
    close_ = new QToolButton(this);
    close_->setObjectName(QStringLiteral("bakongClose"));
    close_->setText(QStringLiteral("✕"));
    close_->setToolTip(QStringLiteral("Close"));
    connect(close_, &QToolButton::clicked, this, [this] { runAction(actions_.onCancel); });
    header->addWidget(close_);
    column->addLayout(header);
    body_ = new QVBoxLayout;
    column->addLayout(body_, 1);
}

void BakongPaymentDialogContent::render(const BakongState &state, Actions actions) {
    actions_ = std::move(actions);
    close_->setVisible(bool(actions_.onCancel));
    if (shown_) {
        shown_->hide();
        shown_->deleteLater();
    }
    auto *page = new QWidget(this);
    shown_ = page;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    const QString amount = amountLine(state);
    switch (state.status) {
    case BakongStatus::generating: {
        auto *inner = text(QStringLiteral("⏳ Generating QR code…"), "bakongGenerating", page);
        column->addWidget(khqrCard(std::nullopt, amount, inner, page));
        break;
    }
    case BakongStatus::paid: {
        auto *mark = text(QStringLiteral("✔"), "bakongPaidMark", page, true, 2.0);
        mark->setStyleSheet(QStringLiteral("QLabel{background:#2E7D32;color:white;border-radius:32px;}"));
        mark->setFixedSize(64, 64);
        column->addWidget(mark, 0, Qt::AlignHCenter);
        column->addWidget(text(QStringLiteral("Payment Confirmed"), "bakongPaidTitle", page, true, 1.3));
        column->addWidget(text(amount, "bakongAmount", page, true, 1.4));
        if (state.transactionId) {
            auto *row = new QHBoxLayout;
            row->addWidget(new QLabel(QStringLiteral("Reference"), page));
            auto *value = new QLabel(*state.transactionId, page);
            value->setObjectName(QStringLiteral("bakongReference"));
            value->setAlignment(Qt::AlignRight);
            row->addWidget(value, 1);
            column->addLayout(row);
        }
        break;
    }
    case BakongStatus::failed:
    case BakongStatus::expired: {
        auto *mark = text(QStringLiteral("⚠"), "bakongErrorMark", page, true, 2.0);
        mark->setStyleSheet(QStringLiteral("QLabel{background:#B3261E;color:white;border-radius:32px;}"));
        mark->setFixedSize(64, 64);
        column->addWidget(mark, 0, Qt::AlignHCenter);
        column->addWidget(text(state.status == BakongStatus::expired ? QStringLiteral("QR Code Expired")
                                                                     : QStringLiteral("Payment Failed"),
                               "bakongErrorTitle", page, true, 1.3));
        if (state.errorMessage) column->addWidget(text(*state.errorMessage, "bakongErrorText", page));
        auto *regenerate = new QPushButton(QStringLiteral("⟳ Regenerate QR"), page);
        regenerate->setObjectName(QStringLiteral("bakongRegenerate"));
        connect(regenerate, &QPushButton::clicked, this, [this] { runAction(actions_.onRetry); });
        column->addWidget(regenerate, 0, Qt::AlignHCenter);
        break;
    }
    default: {
        if (!state.qrString) {
            column->addWidget(text(QStringLiteral("Preparing…"), "bakongPreparing", page));
            break;
        }
        auto *inner = new QWidget;
        auto *innerColumn = new QVBoxLayout(inner);
        innerColumn->setContentsMargins(14, 10, 14, 0);
        const int available = std::min(maximumWidth(), std::max(width(), 0)) - 40;
        innerColumn->addWidget(new QrPanel(*state.qrString, amount, qrSide(available), inner), 0, Qt::AlignHCenter);
        if (state.status == BakongStatus::polling) {
            auto *polling = text(QStringLiteral("📶 Waiting for payment…"), "bakongPolling", inner);
            auto *fade = new QGraphicsOpacityEffect(polling);
            polling->setGraphicsEffect(fade);
            auto *pulse = new QPropertyAnimation(fade, "opacity", polling);
            pulse->setDuration(1600);
            pulse->setKeyValueAt(0, 0.4);
            pulse->setKeyValueAt(0.5, 1.0);
            pulse->setKeyValueAt(1, 0.4);
            pulse->setLoopCount(-1);
            pulse->start();
            innerColumn->addWidget(polling);
        }
        column->addWidget(khqrCard(state.merchantName, amount, inner, page));
        break;
    }
    }
    if (actions_.onDone) {
        auto *done = new QPushButton(QStringLiteral("New Sale"), page);
        done->setObjectName(QStringLiteral("bakongNewSale"));
        done->setMinimumHeight(44);
        connect(done, &QPushButton::clicked, this, [this] { runAction(actions_.onDone); });
        column->addWidget(done);
    } else if (actions_.onRetry) {
        auto *retry = new QPushButton(QStringLiteral("⟳ Try Again"), page);
        retry->setObjectName(QStringLiteral("bakongTryAgain"));
        retry->setMinimumHeight(44);
        connect(retry, &QPushButton::clicked, this, [this] { runAction(actions_.onRetry); });
        column->addWidget(retry);
        auto *cancel = new QPushButton(QStringLiteral("Cancel"), page);
        cancel->setObjectName(QStringLiteral("bakongCancel"));
        cancel->setFlat(true);
        connect(cancel, &QPushButton::clicked, this, [this] { runAction(actions_.onCancel); });
        column->addWidget(cancel);
    }
    body_->addWidget(page);
}

QCoro::Task<> BakongPaymentDialog::show(QWidget *context, std::shared_ptr<CartCubit> cart,
                                        std::shared_ptr<PaymentCubit> payment, QString shiftId, QString terminalId) {
    if (!context) co_return;
    auto bakong = sl.get<BakongCubit>();
    auto *content = new BakongPaymentDialogContent;
    QPointer<ModalSheet> sheet =
        ModalSheet::show(context, content, {.kind = ModalSheet::Kind::dialog, .dismissible = false, .maxWidth = 420});
    if (!sheet) {
        bakong->close();
        co_return;
    }
    auto close = [sheet] {
        if (sheet) sheet->closeWith();
    };
    auto actionsFor = [bakong, cart, close](const BakongState &state) {
        BakongPaymentDialogContent::Actions actions;
        if (state.status != BakongStatus::paid)
            actions.onCancel = [bakong, close] {
                bakong->reset();
                close();
            };
        if (state.status == BakongStatus::failed || state.status == BakongStatus::expired)
            actions.onRetry = [bakong, cart] { detached(bakong->generateQr(cart->state().total), "[BakongPaymentDialog]"); };
        if (state.status == BakongStatus::paid)
            actions.onDone = [bakong, cart, close] {
                cart->clearCart();
                bakong->reset();
                close();
            };
        return actions;
    };
    bakong->listen(content, [content, bakong, cart, payment, shiftId, terminalId, actionsFor](
                                const BakongState &before, const BakongState &now) {
        content->render(now, actionsFor(now));
        if (before.status != now.status && now.status == BakongStatus::paid)
            detached(payment->charge(cart->state(), shiftId, terminalId, buildBakongSaleQrData(now)),
                     "[BakongPaymentDialog]");
    });
    // The selling screen resets the payment inside its own success listener, so this one may be
    // told of the success only as the state it left.
    payment->listen(content, [close](const PaymentState &before, const PaymentState &now) {
        if (before.status != now.status && (now.status == PaymentStatus::success || before.status == PaymentStatus::success))
            close();
    });
    content->render(bakong->state(), actionsFor(bakong->state()));
    detached(bakong->generateQr(cart->state().total), "[BakongPaymentDialog]");
    auto closing = sheet->result();
    co_await std::move(closing);
    bakong->close();
}

} // namespace pos

#include "moc_bakong_payment_dialog.cpp"
