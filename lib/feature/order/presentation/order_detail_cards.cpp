/*
 * Builds the detail cards of one order as Qt widgets, together with a viewer for its shipping
 * photographs. A card reads the order once, in its constructor: it hands title and icon to the
 * shared base card and then appends label/value rows through addRow() or addCopyableRow(), so a
 * changed order needs new cards. The text helpers at the top turn statuses, sources and payment
 * methods into display text for those rows. A click on a thumbnail opens the viewer over the whole
 * window, where wheel and keys end in showPage() and setZoom().
 */
#include "feature/order/presentation/order_detail_cards.h"

#include "core/i18n/i18n.h"
#include "core/utils/money_formatter.h"
#include "core/widgets/app_message.h"
#include "core/widgets/app_network_image.h"
#include "core/widgets/icon_font.h"

#include <QApplication>
#include <QClipboard>
#include <QGraphicsDropShadowEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace order {

// Only first letters change, the rest keeps its case: "WEB_shop" gives "WEB Shop". Empty pieces
// from doubled or leading separators are kept, so their blanks survive the join, and they must be
// skipped in the loop because they have no first character.
QString formatOrderSource(const QString &text) {
    QString spaced = text;
    spaced.replace(QLatin1Char('_'), QLatin1Char(' '));
    QStringList pieces = spaced.split(QLatin1Char(' '));
    for (auto &piece : pieces)
        if (!piece.isEmpty()) piece[0] = piece[0].toUpper();
    return pieces.join(QLatin1Char(' '));
}

QString paymentStatusLabel(PaymentStatus status) {
    switch (status) {
    case PaymentStatus::pending: return i18n(QStringLiteral("order.detail.payment_pending"));
    case PaymentStatus::paid: return i18n(QStringLiteral("order.detail.payment_paid"));
    case PaymentStatus::failed: return i18n(QStringLiteral("order.detail.payment_failed"));
    case PaymentStatus::refunded: return i18n(QStringLiteral("order.detail.payment_refunded"));
    }
    // Reached only by a value outside the enum. The switch has no default, so a compiler can warn
    // when a new status lacks a label.
    return {};
}

// The comparison ignores case, so "ABA" and "aba" give the same name. An unknown method goes on in
// its own spelling: "credit_card" becomes "Credit Card". An empty result tells the payment card to
// leave out the method row.
QString paymentMethodLabel(const std::optional<QString> &method) {
    if (!method || method->isEmpty()) return {};
    const QString lower = method->toLower();
    if (lower == QLatin1String("bakong_khqr")) return QStringLiteral("Bakong KHQR");
    if (lower == QLatin1String("cod")) return i18n(QStringLiteral("order.detail.cod"));
    if (lower == QLatin1String("aba")) return QStringLiteral("ABA Pay");
    if (lower == QLatin1String("wing")) return QStringLiteral("Wing");
    return formatOrderSource(*method);
}

namespace {

QColor paymentLabelColor(PaymentStatus status) {
    switch (status) {
    case PaymentStatus::pending: return QColor(0xE65100);
    case PaymentStatus::paid: return QColor(0x2E7D32);
    case PaymentStatus::failed: return QColor(0xC62828);
    case PaymentStatus::refunded: return QColor(0x607D8B);
    }
    return {};
}

// Absent, empty and whitespace-only texts all count as blank, so callers may dereference the
// optional once this has returned false.
bool blank(const std::optional<QString> &text) { return !text || text->trimmed().isEmpty(); }

} // namespace

DetailSectionCard::DetailSectionCard(const QString &title, QChar icon, QWidget *parent) : QFrame(parent) {
    // The property is set before the style sheet so that the selector matches from the start. It
    // also keeps the white background to the card itself: QLabel derives from QFrame, so a plain
    // QFrame selector would style the labels inside as well.
    setProperty("sectionCard", true);
    setStyleSheet(QStringLiteral("QFrame[sectionCard=\"true\"]{background:white;border-radius:12px;}"));
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(10);
    shadow->setOffset(0, 1);
    shadow->setColor(QColor(0, 0, 0, 24));
    setGraphicsEffect(shadow);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 8);
    column->setSpacing(12);
    auto *header = new QHBoxLayout;
    auto *mark = new QLabel(icon, this);
    mark->setStyleSheet(QStringLiteral("font-family:'%1';font-size:20px;color:#1565C0;").arg(materialIconFontFamily()));
    auto *heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("card_title"));
    heading->setStyleSheet(QStringLiteral("font-size:14px;font-weight:700;"));
    header->addWidget(mark);
    header->addWidget(heading, 1);
    column->addLayout(header);
    // Rows get a layout of their own below the header. Whatever a subclass adds through layout()
    // instead comes after all rows.
    rows_ = new QVBoxLayout;
    rows_->setSpacing(8);
    column->addLayout(rows_);
}

// Returns the row widget so that addCopyableRow() can extend it. Label and value are also stored
// as properties on the row, which lets a row be looked up by its text without going through its
// child labels.
QWidget *DetailSectionCard::addRow(const QString &label, const QString &value, bool emphasis, bool multiLine,
                                   std::optional<QColor> color) {
    auto *row = new QWidget(this);
    row->setObjectName(QStringLiteral("detail_row"));
    row->setProperty("label", label);
    row->setProperty("value", value);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    auto *name = new QLabel(label, row);
    name->setFixedWidth(118);
    name->setStyleSheet(QStringLiteral("color:#757575;font-size:12px;"));
    auto *text = new QLabel(value, row);
    // addCopyableRow() finds the value label by this name and uses the result without a null
    // check, so both places must change together.
    text->setObjectName(QStringLiteral("detail_value"));
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Without a given colour the text is near-black. Emphasis raises the weight from 600 to 800,
    // and the last placeholder stays empty for single-line rows.
    text->setStyleSheet(QStringLiteral("color:%1;font-weight:%2;font-size:13px;%3")
                            .arg(color.value_or(QColor(0x1A1A1A)).name())
                            .arg(emphasis ? 800 : 600)
                            .arg(multiLine ? QStringLiteral("line-height:140%;") : QString()));
    const Qt::Alignment align = multiLine ? Qt::AlignTop : Qt::AlignVCenter;
    line->addWidget(name, 0, align);
    line->addWidget(text, 1, align);
    rows_->addWidget(row);
    return row;
}

QWidget *DetailSectionCard::addCopyableRow(const QString &label, const QString &value) {
    auto *row = addRow(label, value);
    auto *text = row->findChild<QLabel *>(QStringLiteral("detail_value"));
    // Replaces the whole style sheet that addRow() set, which is why colour and weight are
    // repeated here.
    text->setStyleSheet(QStringLiteral("font-family:monospace;font-size:12px;font-weight:600;color:#1A1A1A;"));
    auto *copy = new QToolButton(row);
    copy->setObjectName(QStringLiteral("detail_copy"));
    copy->setAutoRaise(true);
    copy->setText(QChar(0xE14D));
    copy->setStyleSheet(QStringLiteral("font-family:'%1';font-size:16px;color:#9E9E9E;").arg(materialIconFontFamily()));
    // Goes to the end of the row. The value label holds the only stretch, so the button sits at
    // the right edge.
    row->layout()->addWidget(copy);
    // The row is the context object, so the connection ends with it. The value is captured as a
    // copy, because the caller's reference need not outlive this call.
    connect(copy, &QToolButton::clicked, row, [row, value] {
        QApplication::clipboard()->setText(value);
        AppMessage::success(row, i18n(QStringLiteral("order.detail.copied")));
    });
    return row;
}

// The name row is added for every order, with a fallback text for a blank name, so this card
// always has content and never hides itself.
OrderDetailCustomerCard::OrderDetailCustomerCard(const SaleOrderEntity &order, QWidget *parent)
    : DetailSectionCard(i18n(QStringLiteral("order.detail.customer_info")), QChar(0xE7FD), parent) {
    setObjectName(QStringLiteral("OrderDetailCustomerCard"));
    addRow(i18n(QStringLiteral("order.detail.customer")),
           blank(order.customerName) ? i18n(QStringLiteral("order.list.unknown_customer")) : *order.customerName);
    if (!blank(order.customerPhone)) addRow(i18n(QStringLiteral("order.detail.phone")), *order.customerPhone);
    // Month names stay English whatever the app language is: "Mar 05, 2024 14:07". The payment
    // card formats its date in the app language instead.
    if (order.createdAt)
        addRow(i18n(QStringLiteral("order.detail.date")),
               QLocale(QLocale::English).toString(*order.createdAt, QStringLiteral("MMM dd, yyyy HH:mm")));
    if (!blank(order.orderSource)) addRow(i18n(QStringLiteral("order.detail.source")), formatOrderSource(*order.orderSource));
    if (order.isCod) addRow(i18n(QStringLiteral("order.detail.payment_type")), i18n(QStringLiteral("order.detail.cod")), false,
                            false, QColor(0xE65100));
}

// The order's own method wins whenever it is set, even to an empty text; the proof's method counts
// only when the order has none. A payment status alone is not enough to show the card, while a
// proof is enough even without a method name. The constructor picks the method in the same way, so
// both must stay in step.
bool OrderDetailPaymentCard::hasContent(const SaleOrderEntity &order) {
    const auto method = order.paymentMethodType ? order.paymentMethodType
                                                : (order.paymentProof ? order.paymentProof->paymentMethod : std::nullopt);
    return !paymentMethodLabel(method).isEmpty() || order.paymentProof.has_value();
}

OrderDetailPaymentCard::OrderDetailPaymentCard(const SaleOrderEntity &order, QWidget *parent)
    : DetailSectionCard(i18n(QStringLiteral("order.detail.payment_info")), QChar(0xE850), parent) {
    setObjectName(QStringLiteral("OrderDetailPaymentCard"));
    if (!hasContent(order)) {
        // An explicitly hidden child stays hidden when its parent is shown, and a box layout gives
        // it no space. The caller can therefore add the card without testing for content first.
        setVisible(false);
        return;
    }
    const auto method = order.paymentMethodType ? order.paymentMethodType
                                                : (order.paymentProof ? order.paymentProof->paymentMethod : std::nullopt);
    const QString label = paymentMethodLabel(method);
    addRow(i18n(QStringLiteral("order.detail.payment_status")), paymentStatusLabel(order.paymentStatus), false, false,
           paymentLabelColor(order.paymentStatus));
    if (!label.isEmpty()) addRow(i18n(QStringLiteral("order.detail.payment_method")), label);
    if (const auto &proof = order.paymentProof) {
        // Zero counts as "no amount given", so the row appears only for a positive amount.
        if (proof->paidAmount > 0)
            addRow(i18n(QStringLiteral("order.detail.paid_amount")),
                   MoneyFormatter::formatUsd(proof->paidAmount) + QLatin1Char(' ') + proof->currency, true);
        if (proof->paidAt)
            addRow(i18n(QStringLiteral("order.detail.paid_at")),
                   QLocale(Localization::instance().languageCode()).toString(*proof->paidAt, QStringLiteral("dd MMM yyyy, HH:mm")));
        if (proof->transactionId && !proof->transactionId->isEmpty())
            addCopyableRow(i18n(QStringLiteral("order.detail.transaction_id")), *proof->transactionId);
    }
}

OrderDetailAddressCard::OrderDetailAddressCard(const SaleOrderEntity &order, QWidget *parent)
    : DetailSectionCard(i18n(QStringLiteral("order.detail.shipping_address")), QChar(0xE0C8), parent) {
    setObjectName(QStringLiteral("OrderDetailAddressCard"));
    // Only a missing or empty address hides the card. Once it is shown, recipient and phone get
    // their rows even if one of them is blank.
    if (!order.shippingAddress || order.shippingAddress->isEmpty()) {
        setVisible(false);
        return;
    }
    const auto &address = *order.shippingAddress;
    addRow(i18n(QStringLiteral("order.detail.recipient")), address.recipientName);
    addRow(i18n(QStringLiteral("order.detail.phone")), address.phone);
    addRow(i18n(QStringLiteral("order.detail.address")), address.displayLine(), false, true);
}

OrderDetailShippingImagesCard::OrderDetailShippingImagesCard(const SaleOrderEntity &order, QWidget *parent)
    : DetailSectionCard(i18n(QStringLiteral("order.detail.shipping_photos")), QChar(0xE558), parent),
      images_(order.shippingImages) {
    setObjectName(QStringLiteral("OrderDetailShippingImagesCard"));
    if (images_.isEmpty()) {
        setVisible(false);
        return;
    }
    auto *wrap = new QWidget(this);
    auto *grid = new QGridLayout(wrap);
    grid->setContentsMargins(0, 0, 0, 8);
    grid->setSpacing(10);
    // Five thumbnails to a row: image 7 lands in row 1, column 2. The index is captured by value,
    // so each button opens its own picture.
    for (int i = 0; i < images_.size(); ++i) {
        auto *thumb = new QPushButton(wrap);
        thumb->setObjectName(QStringLiteral("shipping_thumb"));
        thumb->setFixedSize(kThumb, kThumb);
        thumb->setFlat(true);
        auto *image = new AppNetworkImage(images_[i], {.width = kThumb, .height = kThumb, .fit = ImageFit::cover}, thumb);
        // The image covers the whole button, so it has to let mouse events through or the button
        // would never be clicked.
        image->setAttribute(Qt::WA_TransparentForMouseEvents);
        image->setGeometry(0, 0, kThumb, kThumb);
        grid->addWidget(thumb, i / 5, i % 5);
        connect(thumb, &QPushButton::clicked, this, [this, i] { openViewer(i); });
    }
    // The unused sixth column takes the spare width, which keeps the thumbnails packed to the
    // left.
    grid->setColumnStretch(5, 1);
    layout()->addWidget(wrap);
}

// The viewer is a child of the window, so its geometry is in window coordinates and it must be
// raised above its siblings. It needs the focus to receive the arrow and Escape keys. No pointer
// is kept, since it deletes itself on closing.
void OrderDetailShippingImagesCard::openViewer(int index) {
    auto *viewer = new ShippingImageViewer(images_, index, window());
    viewer->setGeometry(window()->rect());
    viewer->show();
    viewer->raise();
    viewer->setFocus();
}

ShippingImageViewer::ShippingImageViewer(QStringList images, int index, QWidget *parent)
    : QFrame(parent), images_(std::move(images)) {
    setObjectName(QStringLiteral("ShippingImageViewer"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::StrongFocus);
    setStyleSheet(QStringLiteral("#ShippingImageViewer{background:black;}"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QHBoxLayout;
    auto *back = new QToolButton(this);
    back->setObjectName(QStringLiteral("viewer_back"));
    back->setText(QStringLiteral("\u2190"));
    back->setStyleSheet(QStringLiteral("color:white;font-size:22px;border:none;padding:8px;"));
    bar->addWidget(back);
    bar->addStretch();
    column->addLayout(bar);
    pages_ = new QStackedWidget(this);
    // Pages are added in list order, so a page index is also an image index.
    for (const auto &url : images_) pages_->addWidget(new AppNetworkImage(url, {.fit = ImageFit::contain}, pages_));
    column->addWidget(pages_, 1);
    connect(back, &QToolButton::clicked, this, &QWidget::close);
    // Comes after the pages are filled, because showPage() checks the index against their count.
    // With an index out of range the first page stays current.
    showPage(index);
}

int ShippingImageViewer::currentIndex() const { return pages_->currentIndex(); }

// An index beyond either end is ignored, so stepping past the last image neither wraps round nor
// resets the zoom. The page is switched first so that the zoom reset applies to the new one.
void ShippingImageViewer::showPage(int index) {
    if (index < 0 || index >= pages_->count()) return;
    pages_->setCurrentIndex(index);
    setZoom(1.0);
}

void ShippingImageViewer::setZoom(double zoom) {
    // Keeps the factor within its range: 3.5 times 1.25 is 4.375 and becomes 4.0.
    zoom_ = std::clamp(zoom, 1.0, 4.0);
    // There is no current page when the image list is empty.
    if (auto *page = pages_->currentWidget()) {
        const QSize base = pages_->size();
        page->setMinimumSize(zoom_ > 1.0 ? base * zoom_ : QSize());
    }
}

void ShippingImageViewer::wheelEvent(QWheelEvent *event) {
    // With Ctrl held, or without any sideways movement, the wheel zooms; otherwise it turns the
    // page. The factors 1.25 and 0.8 cancel each other, so one step in and one step out return to
    // the same zoom unless a limit was hit.
    if (event->modifiers() & Qt::ControlModifier || event->angleDelta().x() == 0) {
        setZoom(zoom_ * (event->angleDelta().y() > 0 ? 1.25 : 0.8));
    } else {
        showPage(currentIndex() + (event->angleDelta().x() < 0 ? 1 : -1));
    }
    // Stops the event here, so the page under the viewer does not scroll.
    event->accept();
}

void ShippingImageViewer::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Right) showPage(currentIndex() + 1);
    else if (event->key() == Qt::Key_Left) showPage(currentIndex() - 1);
    else if (event->key() == Qt::Key_Escape) close();
    else QFrame::keyPressEvent(event);
}

} // namespace order

#include "moc_order_detail_cards.cpp"
