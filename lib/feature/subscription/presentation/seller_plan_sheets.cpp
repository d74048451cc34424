/*
 * Fills two modal sheets: one picks monthly or yearly billing for an upgrade, the other shows an
 * unpaid invoice with a reference to copy. Both are plain widgets that find the ModalSheet around
 * them when their main button is clicked and close it with a result, the chosen interval or true.
 * Neither makes a payment; acting on the result is left to whoever opened the sheet. The upgrade
 * sheet keeps its choice in interval_, and a click on an option updates that value and then
 * restyles both options from it.
 */
#include "feature/subscription/presentation/seller_plan_sheets.h"

#include "core/i18n/i18n.h"
#include "core/widgets/icon_font.h"
#include "core/widgets/modal_sheet.h"
#include "feature/subscription/presentation/seller_plan_cards.h"
#include "shared/snack.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace subscription {

namespace seller_plan_sheets_detail {

// Adds the "subscription." prefix, so "month" is looked up as "subscription.month".
QString sheetText(const char *key, const QVariantMap &args = {}) {
    return i18n(QStringLiteral("subscription.") + QLatin1String(key), args);
}

// Returns the option without a border and with an empty mark: paintOptions supplies both. It finds
// the mark by the name "radioMark" and builds its selector from the option's object name, so
// `name` must be set and has to work as a style sheet id. The frame does not react to clicks
// itself; SellerUpgradeSheet watches it through an event filter.
QFrame *intervalOption(const QString &name, const QString &price, const QString &note, QWidget *parent) {
    auto *option = new QFrame(parent);
    option->setObjectName(name);
    option->setAttribute(Qt::WA_StyledBackground);
    option->setCursor(Qt::PointingHandCursor);
    auto *layout = new QHBoxLayout(option);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(12);
    auto *mark = new QLabel(option);
    mark->setObjectName(QStringLiteral("radioMark"));
    mark->setFixedSize(22, 22);
    layout->addWidget(mark);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *priceLabel = new QLabel(price, option);
    priceLabel->setObjectName(QStringLiteral("optionPrice"));
    priceLabel->setStyleSheet(QStringLiteral("font-weight: 700; font-size: 15px;"));
    texts->addWidget(priceLabel);
    auto *noteLabel = new QLabel(note, option);
    noteLabel->setWordWrap(true);
    noteLabel->setStyleSheet(QStringLiteral("color: #757575;"));
    texts->addWidget(noteLabel);
    layout->addLayout(texts, 1);
    return option;
}

// Sets no width: the button fills the sheet because the vertical layout it is added to, without an
// alignment, stretches it.
QPushButton *fullWidthButton(const QString &name, const QString &text, const QColor &color, QWidget *parent) {
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumHeight(46);
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 10px;"
                                         " padding: 10px; font-weight: 700; }")
                              .arg(color.name()));
    return button;
}

} // namespace seller_plan_sheets_detail

// The body reads plan_ throughout, since `plan` has been moved from by then.
SellerUpgradeSheet::SellerUpgradeSheet(StorePlanDef plan, QWidget *parent) : QWidget(parent), plan_(std::move(plan)) {
    namespace d = seller_plan_sheets_detail;
    setObjectName(QStringLiteral("SellerUpgradeSheet"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 8, 24, 24);
    layout->setSpacing(12);
    auto *title = new QLabel(d::sheetText("upgrade_to", {{QStringLiteral("tier"), plan_.name}}), this);
    title->setObjectName(QStringLiteral("upgradeTitle"));
    title->setWordWrap(true);
    title->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 800;"));
    layout->addWidget(title);
    month_ = d::intervalOption(QStringLiteral("monthOption"),
                               sellerPlanPrice(plan_.monthlyPrice) + QStringLiteral(" / ") + d::sheetText("month"),
                               d::sheetText("billed_monthly"), this);
    year_ = d::intervalOption(QStringLiteral("yearOption"),
                              sellerPlanPrice(plan_.yearlyPrice) + QStringLiteral(" / ") + d::sheetText("year"),
                              d::sheetText("billed_yearly"), this);
    // QFrame has no clicked signal, so the sheet watches the options' events. Presses on the
    // labels inside count as well, because plain labels ignore mouse events and Qt passes them on
    // to the option.
    month_->installEventFilter(this);
    year_->installEventFilter(this);
    layout->addWidget(month_);
    layout->addWidget(year_);
    continue_ = d::fullWidthButton(QStringLiteral("continuePayment"), d::sheetText("continue_payment"),
                                   sellerTierColor(plan_.tier), this);
    // interval_ is read at the moment of the click, so the sheet closes with the latest choice.
    // Outside a ModalSheet the lookup gives null and the click does nothing.
    connect(continue_, &QPushButton::clicked, this, [this] {
        if (auto *sheet = ModalSheet::of(this)) sheet->closeWith(interval_);
    });
    layout->addSpacing(4);
    layout->addWidget(continue_);
    // Comes after both options exist, as it dereferences them; it gives them their first border
    // and mark.
    paintOptions();
}

// Narrows any input to two values: "year" stays, and everything else, an empty string included,
// becomes "month". The caller of closeWith therefore gets one of these two once a choice was made.
void SellerUpgradeSheet::choose(const QString &interval) {
    interval_ = interval == QLatin1String("year") ? QStringLiteral("year") : QStringLiteral("month");
    paintOptions();
}

// The type is tested before the cast, which is valid just for mouse events. The event is passed on
// afterwards and not swallowed, so the option still gets its normal handling.
bool SellerUpgradeSheet::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        if (watched == month_) choose(QStringLiteral("month"));
        if (watched == year_) choose(QStringLiteral("year"));
    }
    return QWidget::eventFilter(watched, event);
}

void SellerUpgradeSheet::paintOptions() {
    const QColor primary = sellerPrimaryColor();
    for (QFrame *option : {month_, year_}) {
        // Compares two yes/no answers: is this the year option, and is the year chosen. With
        // "month" the month option gives false == false and is selected, while the year option
        // gives true == false and is not. Exactly one option is selected whatever interval_ holds.
        const bool selected = (option == year_) == (interval_ == QLatin1String("year"));
        // Exposes the state to code outside; the style below is built from the local flag, not
        // from this property.
        option->setProperty("selected", selected);
        // The selector names the option, so the border stays off the labels inside it.
        option->setStyleSheet(QStringLiteral("#%1 { border: %2px solid %3; border-radius: 12px; background: white; }")
                                  .arg(option->objectName())
                                  .arg(selected ? 2 : 1)
                                  .arg(selected ? primary.name() : QStringLiteral("#BDBDBD")));
        // Relies on intervalOption having created this label; the result is used without a null
        // test.
        auto *mark = option->findChild<QLabel *>(QStringLiteral("radioMark"));
        mark->setPixmap(materialGlyphIcon(selected ? QChar(0xE837) : QChar(0xE836), selected ? primary : QColor(0x9E, 0x9E, 0x9E), 22)
                            .pixmap(22, 22));
    }
}

// The invoice is used up while building: the labels take their texts from it and the copy button
// keeps the reference, so the sheet does not follow later changes to the invoice.
SellerInvoiceSheet::SellerInvoiceSheet(PlanInvoice invoice, QWidget *parent) : QWidget(parent) {
    namespace d = seller_plan_sheets_detail;
    setObjectName(QStringLiteral("SellerInvoiceSheet"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 8, 24, 24);
    layout->setSpacing(12);
    auto *head = new QHBoxLayout;
    head->setSpacing(10);
    auto *icon = new QLabel(this);
    icon->setPixmap(materialGlyphIcon(QChar(0xEF6E), QColor(0xFF, 0x8F, 0x00), 28).pixmap(28, 28));
    head->addWidget(icon);
    auto *title = new QLabel(d::sheetText("invoice_title"), this);
    title->setObjectName(QStringLiteral("invoiceTitle"));
    title->setWordWrap(true);
    title->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 800;"));
    head->addWidget(title, 1);
    layout->addLayout(head);
    auto *body = new QLabel(d::sheetText("invoice_body", {{QStringLiteral("amount"), sellerPlanPrice(invoice.amount)},
                                                         {QStringLiteral("tier"), invoice.tier.toUpper()}}),
                            this);
    body->setObjectName(QStringLiteral("invoiceBody"));
    body->setWordWrap(true);
    layout->addWidget(body);

    auto *box = new QFrame(this);
    box->setObjectName(QStringLiteral("referenceBox"));
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(QStringLiteral("#referenceBox { background: #F5F5F5; border-radius: 10px; }"));
    auto *boxLayout = new QHBoxLayout(box);
    boxLayout->setContentsMargins(14, 10, 8, 10);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *caption = new QLabel(d::sheetText("reference_label"), box);
    caption->setStyleSheet(QStringLiteral("color: #757575; font-size: 12px;"));
    texts->addWidget(caption);
    reference_ = new QLabel(invoice.reference, box);
    reference_->setObjectName(QStringLiteral("invoiceReference"));
    // Lets the user select the reference by hand, besides using the copy button.
    reference_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // By default QLabel guesses whether a text is rich text. Plain text makes the reference appear
    // character for character, the same as what the button copies.
    reference_->setTextFormat(Qt::PlainText);
    reference_->setStyleSheet(QStringLiteral("font-family: monospace; font-size: 16px; font-weight: 700;"));
    texts->addWidget(reference_);
    boxLayout->addLayout(texts, 1);
    copy_ = new QPushButton(box);
    copy_->setObjectName(QStringLiteral("copyReference"));
    copy_->setIcon(materialGlyphIcon(QChar(0xE14D), QColor(0x42, 0x42, 0x42), 20));
    copy_->setToolTip(d::sheetText("copy_reference"));
    // The button has an icon and no caption, so a screen reader needs this name.
    copy_->setAccessibleName(d::sheetText("copy_reference"));
    copy_->setFlat(true);
    copy_->setFixedSize(40, 40);
    copy_->setCursor(Qt::PointingHandCursor);
    // The click comes after the constructor has returned and `invoice` is gone, so the lambda
    // captures a copy.
    const QString reference = invoice.reference;
    connect(copy_, &QPushButton::clicked, this, [this, reference] {
        if (auto *clipboard = QGuiApplication::clipboard()) clipboard->setText(reference);
        showSnack(this, seller_plan_sheets_detail::sheetText("reference_copied"), std::chrono::milliseconds(1500));
    });
    boxLayout->addWidget(copy_);
    layout->addWidget(box);

    auto *footnote = new QLabel(d::sheetText("invoice_footnote"), this);
    footnote->setWordWrap(true);
    footnote->setStyleSheet(QStringLiteral("color: #757575; font-size: 12px;"));
    layout->addWidget(footnote);
    gotIt_ = d::fullWidthButton(QStringLiteral("gotIt"), d::sheetText("got_it"), sellerPrimaryColor(), this);
    // Closes with true as a mere acknowledgement; the invoice is not changed by it.
    connect(gotIt_, &QPushButton::clicked, this, [this] {
        if (auto *sheet = ModalSheet::of(this)) sheet->closeWith(true);
    });
    layout->addWidget(gotIt_);
}

} // namespace subscription

#include "moc_seller_plan_sheets.cpp"
