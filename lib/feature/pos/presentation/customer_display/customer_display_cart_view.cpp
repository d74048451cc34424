#include "feature/pos/presentation/customer_display/customer_display_cart_view.h"

#include "core/i18n/i18n.h"
#include "core/utils/money_formatter.h"
#include "core/widgets/app_network_image.h"
#include "feature/pos/presentation/customer_display/customer_display_format.h"
#include "feature/pos/presentation/customer_display/customer_display_widgets.h"
#include "feature/pos/presentation/customer_display/customer_display_controller.h"

#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace pos::customer_display {

namespace {

constexpr int kRowHeight = 84;
constexpr int kCellMargin = 6;
constexpr int kRowMargin = 12;
// Below this the item column holds too little of a name beside its picture.
constexpr int kItemColumnMinimum = 160;
constexpr int kTotalColumn = kColumns - 1;
constexpr int kStretchSum = kColumnStretch[0] + kColumnStretch[1] + kColumnStretch[2] + kColumnStretch[3] + kColumnStretch[4];

int textWidth(const QLabel *label) {
    if (label->isHidden() || label->text().isEmpty()) return 0;
    return label->fontMetrics().horizontalAdvance(label->text()) + 1;
}

QWidget *divider(QWidget *parent) {
    auto *line = new Surface(tone::line, 0, parent);
    line->setFixedHeight(1);
    return line;
}

// The grey box with a symbol that stands for a picture (loading, missing or failed).
QWidget *pictureStandIn(QChar symbol) {
    auto *box = new Surface(QColor(0xF1, 0xF5, 0xF9), 10);
    box->setFixedSize(48, 48);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(makeIcon(symbol, 24, tone::muted, box), 0, Qt::AlignCenter);
    return box;
}

void roundCorners(QWidget *widget, int radius) {
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, widget->width(), widget->height()), radius, radius);
    widget->setMask(QRegion(path.toFillPolygon().toPolygon()));
}

} // namespace

QString cartRowKey(const PosCartItemEntity &item, int position) {
    if (item.productId.isEmpty() && !item.variantId) return QStringLiteral("#%1").arg(position);
    return item.productId + QLatin1Char('|') + item.variantId.value_or(QString());
}

ColumnPlan ColumnPlan::fit(int available, const std::array<int, kColumns> &needed) {
    const auto share = [available](int column, int of) { return available * kColumnStretch[column] / of; };
    ColumnPlan plan;
    int used = 0;
    for (int column = 1; column < kColumns; ++column) {
        plan.widths[column] = std::max(share(column, kStretchSum), needed[column]);
        used += plan.widths[column];
    }
    if (available - used >= kItemColumnMinimum) return plan;
    plan = ColumnPlan{.compact = true};
    plan.widths[kTotalColumn] = std::max(share(kTotalColumn, kColumnStretch[0] + kColumnStretch[kTotalColumn]),
                                         needed[kTotalColumn]);
    return plan;
}

int TableRow::neededWidth(int column) const {
    int widest = 0;
    for (const QLabel *label : columnTexts(column)) widest = std::max(widest, textWidth(label));
    return widest + 2 * kCellMargin;
}

void TableRow::applyPlan(const ColumnPlan &plan) {
    for (int column = 1; column < kColumns; ++column) {
        QWidget *box = cells_[column];
        const bool shown = !plan.compact || column == kTotalColumn;
        box->setVisible(shown);
        if (shown) box->setFixedWidth(plan.widths[column]);
    }
}

// A table cell; the item's takes the width left by the others.
void TableRow::addCell(int column, QWidget *content, Qt::Alignment alignment) {
    auto *box = new QWidget(this);
    box->setSizePolicy(column == 0 ? QSizePolicy::Ignored : QSizePolicy::Fixed, QSizePolicy::Preferred);
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(kCellMargin, 0, kCellMargin, 0);
    layout->addWidget(content, 1, alignment | Qt::AlignVCenter);
    static_cast<QHBoxLayout *>(this->layout())->addWidget(box, column == 0 ? 1 : 0);
    cells_[column] = box;
}

CartTableHeader::CartTableHeader(QWidget *parent) : TableRow(parent) {
    setObjectName(QStringLiteral("CustomerDisplayTableHeader"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(kRowMargin, 8, kRowMargin, 8);
    row->setSpacing(0);
    const char *keys[kColumns] = {"pos.customer_display.table.item", "pos.customer_display.table.qty",
                                  "pos.customer_display.table.unit", "pos.customer_display.table.disc",
                                  "pos.customer_display.table.total"};
    const Qt::Alignment alignments[kColumns] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight, Qt::AlignRight,
                                                Qt::AlignRight};
    for (int i = 0; i < kColumns; ++i) {
        auto *text = makeText(i18n(QString::fromLatin1(keys[i])).toUpper(), 13, 700, tone::muted);
        text->setObjectName(QStringLiteral("CustomerDisplayHeaderText"));
        text->setAlignment(alignments[i] | Qt::AlignVCenter);
        addCell(i, text, alignments[i]);
        texts_[i] = text;
    }
}

QList<const QLabel *> CartTableHeader::columnTexts(int column) const { return {texts_[column]}; }

DisplayItemRow::DisplayItemRow(const PosCartItemEntity &item, const CurrencySettingsEntity &settings, QWidget *parent)
    : TableRow(parent) {
    setObjectName(QStringLiteral("CustomerDisplayCartRow"));
    setFixedHeight(kRowHeight);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(kRowMargin, 8, kRowMargin, 8);
    row->setSpacing(0);

    // Item: picture, name, variant.
    auto *itemBox = new QWidget(this);
    auto *itemRow = new QHBoxLayout(itemBox);
    itemRow->setContentsMargins(0, 0, 0, 0);
    itemRow->setSpacing(12);
    pictureBox_ = new QWidget(itemBox);
    pictureBox_->setFixedSize(48, 48);
    new QVBoxLayout(pictureBox_);
    pictureBox_->layout()->setContentsMargins(0, 0, 0, 0);
    itemRow->addWidget(pictureBox_, 0, Qt::AlignVCenter);
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    name_ = new ElidedLabel(QString(), 2, itemBox);
    name_->setObjectName(QStringLiteral("CustomerDisplayItemName"));
    QFont bold = name_->font();
    bold.setPixelSize(16);
    bold.setWeight(QFont::DemiBold);
    name_->setFont(bold);
    variant_ = new ElidedLabel(QString(), 1, itemBox);
    variant_->setObjectName(QStringLiteral("CustomerDisplayItemVariant"));
    QFont small = variant_->font();
    small.setPixelSize(13);
    variant_->setFont(small);
    variant_->setColor(tone::muted);
    detail_ = makeText({}, 13, 500, tone::muted, itemBox);
    detail_->setObjectName(QStringLiteral("CustomerDisplayItemDetail"));
    detail_->hide();
    names->addStretch(1);
    names->addWidget(name_);
    names->addWidget(variant_);
    names->addWidget(detail_);
    names->addStretch(1);
    itemRow->addLayout(names, 1);
    addCell(0, itemBox, Qt::AlignLeft);

    qty_ = makeText({}, 17, 600, tone::ink);
    qty_->setAlignment(Qt::AlignCenter);
    addCell(1, qty_, Qt::AlignHCenter);
    unit_ = makeText({}, 16, 400, tone::ink);
    unit_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    addCell(2, unit_, Qt::AlignRight);
    discount_ = makeText({}, 16, 600, tone::muted);
    discount_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    addCell(3, discount_, Qt::AlignRight);

    auto *totalBox = new QWidget(this);
    auto *totals = new QVBoxLayout(totalBox);
    totals->setContentsMargins(0, 0, 0, 0);
    totals->setSpacing(1);
    gross_ = makeText({}, 13, 400, tone::muted, totalBox);
    QFont struck = gross_->font();
    struck.setStrikeOut(true);
    gross_->setFont(struck);
    lineTotal_ = makeText({}, 17, 700, tone::ink, totalBox);
    riel_ = makeText({}, 12, 400, tone::muted, totalBox);
    for (QLabel *label : {gross_, lineTotal_, riel_}) {
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        totals->addWidget(label, 0, Qt::AlignRight);
    }
    addCell(kTotalColumn, totalBox, Qt::AlignRight);

    setItem(item, settings);
}

QList<const QLabel *> DisplayItemRow::columnTexts(int column) const {
    switch (column) {
    case 1: return {qty_};
    case 2: return {unit_};
    case 3: return {discount_};
    case kTotalColumn: return {gross_, lineTotal_, riel_};
    }
    return {};
}

void DisplayItemRow::applyPlan(const ColumnPlan &plan) {
    TableRow::applyPlan(plan);
    pictureBox_->setVisible(!plan.compact);
    name_->setMaxLines(plan.compact ? 1 : 2);
    detail_->setVisible(plan.compact);
}

void DisplayItemRow::setPicture(const std::optional<QString> &url) {
    const QString address = url.value_or(QString()).trimmed();
    if (picture_ && address == pictureUrl_) return;
    pictureUrl_ = address;
    delete picture_;
    if (address.isEmpty()) {
        picture_ = pictureStandIn(glyph::product);
    } else {
        AppNetworkImage::Options options;
        options.width = 48;
        options.height = 48;
        options.fit = ImageFit::cover;
        options.placeholder = pictureStandIn(glyph::product);
        options.errorWidget = pictureStandIn(glyph::brokenImage);
        auto *image = new AppNetworkImage(address, options);
        image->setFixedSize(48, 48);
        roundCorners(image, 10);
        picture_ = image;
    }
    picture_->setParent(pictureBox_);
    pictureBox_->layout()->addWidget(picture_);
    picture_->show();
}

void DisplayItemRow::setItem(const PosCartItemEntity &item, const CurrencySettingsEntity &settings) {
    item_ = item;
    hasItem_ = true;
    setPicture(item.imageUrl);
    name_->setText(item.name);
    variant_->setText(item.variantName.value_or(QString()));
    variant_->setVisible(item.variantName && !item.variantName->isEmpty());
    qty_->setText(QString::number(item.qty));
    unit_->setText(dollarText(item.unitPrice));

    const bool discounted = item.discountPct > 0;
    discount_->setText(discounted ? MoneyFormatter::formatNumber(item.discountPct, 0) + QLatin1Char('%')
                                  : QStringLiteral("-"));
    styleText(discount_, 16, 600, discounted ? tone::green : tone::muted);

    const double gross = MoneyFormatter::roundToCents(double(item.qty) * item.unitPrice);
    const bool showGross = gross - item.lineTotal > 0;
    gross_->setText(showGross ? dollarText(gross) : QString());
    gross_->setVisible(showGross);
    lineTotal_->setText(dollarText(item.lineTotal));
    styleText(lineTotal_, 17, 700, discounted ? tone::green : tone::ink);
    const bool dual = settings.showsRiel() && settings.showDualCurrency;
    riel_->setText(dual ? customer_display::rielText(item.lineTotal, settings) : QString());
    riel_->setVisible(dual);
    QString detail = QString::number(item.qty) + QStringLiteral(" × ") + unit_->text();
    if (discounted) detail += QStringLiteral(" · ") + discount_->text();
    detail_->setText(detail);
}

QString DisplayItemRow::detailText() const { return detail_->text(); }

QString DisplayItemRow::nameText() const { return name_->text(); }
QString DisplayItemRow::qtyText() const { return qty_->text(); }
QString DisplayItemRow::unitText() const { return unit_->text(); }
QString DisplayItemRow::discountText() const { return discount_->text(); }
QString DisplayItemRow::grossText() const { return gross_->text(); }
QString DisplayItemRow::lineTotalText() const { return lineTotal_->text(); }
QString DisplayItemRow::rielText() const { return riel_->text(); }

AnimatedCartItem::AnimatedCartItem(DisplayItemRow *row, int position, QWidget *parent)
    : QWidget(parent), row_(row), entrance_(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("CustomerDisplayAnimatedRow"));
    row_->setParent(this);
    setFixedHeight(row_->height());
    entrance_->setDuration(320);
    entrance_->setStartValue(0.0);
    entrance_->setEndValue(1.0);
    entrance_->setEasingCurve(QEasingCurve::OutCubic);
    connect(entrance_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        progress_ = value.toDouble();
        apply();
    });
    connect(entrance_, &QVariantAnimation::finished, this, [this] { finish(); });
    apply();
    // Later rows wait their turn: 50 ms per position.
    QTimer::singleShot(50 * position, entrance_, [this] {
        if (progress_ < 1.0 && entrance_->state() == QAbstractAnimation::Stopped) entrance_->start();
    });
}

void AnimatedCartItem::finish() {
    entrance_->stop();
    progress_ = 1.0;
    apply();
}

void AnimatedCartItem::setItem(const PosCartItemEntity &item, const CurrencySettingsEntity &settings) {
    row_->setItem(item, settings);
    if (progress_ < 1.0) apply();  // a row still entering takes a new picture
}

void AnimatedCartItem::apply() {
    if (picture_.taking()) return;
    // While it enters, the row waits just below the item, out of sight but shown, so its picture
    // takes the light path of a visible widget.
    const bool entering = progress_ < 1.0;
    const QRect place = entering ? rect().translated(0, height()) : rect();
    if (row_->geometry() != place) row_->setGeometry(place);
    if (entering && isVisible()) {
        picture_.take(row_);
    } else {
        picture_.clear();
    }
    update();
}

void AnimatedCartItem::paintEvent(QPaintEvent *) {
    if (picture_.isNull()) return;
    QPainter p(this);
    p.setOpacity(progress_);
    p.drawPixmap(0, int(std::lround((1.0 - progress_) * 0.12 * height())), picture_.pixmap());
}

void AnimatedCartItem::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    apply();
}

void AnimatedCartItem::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    apply();
}

TotalRow::TotalRow(const QString &label, int pixelSize, QWidget *parent) : QWidget(parent) {
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 2, 0, 2);
    row->addWidget(makeText(label, pixelSize, 500, tone::muted, this));
    row->addStretch(1);
    amount_ = makeText({}, pixelSize, 600, tone::ink, this);
    amount_->setObjectName(QStringLiteral("CustomerDisplayTotalAmount"));
    row->addWidget(amount_);
}

void TotalRow::setAmount(const QString &text, const QColor &color) {
    amount_->setText(text);
    styleText(amount_, amount_->font().pixelSize(), 600, color);
}

QString TotalRow::amountText() const { return amount_->text(); }

void fitPixelSize(QLabel *label, int largest, int smallest, int width) {
    QFont font = label->font();
    int size = largest;
    for (; size > smallest; --size) {
        font.setPixelSize(size);
        if (QFontMetrics(font).horizontalAdvance(label->text()) < width) break;
    }
    font.setPixelSize(size);
    if (font != label->font()) label->setFont(font);
}

CustomerRow::CustomerRow(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("CustomerDisplayCustomerRow"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(8);
    row->addWidget(makeIcon(glyph::person, 20, tone::accent, this));
    name_ = makeText({}, 16, 600, tone::ink, this);
    row->addWidget(name_);
    row->addStretch(1);
    star_ = makeIcon(glyph::star, 18, QColor(0xF5, 0x9E, 0x0B), this);
    row->addWidget(star_);
    points_ = makeText({}, 15, 600, tone::ink, this);
    row->addWidget(points_);
}

void CustomerRow::setCustomer(const PosCustomerEntity &customer) {
    name_->setText(customer.name);
    const bool points = customer.loyaltyPoints > 0;
    points_->setText(points ? i18n(QStringLiteral("pos.customer_display.points"),
                                   {{QStringLiteral("points"), QString::number(customer.loyaltyPoints)}})
                            : QString());
    points_->setVisible(points);
    star_->setVisible(points);
}

QString CustomerRow::nameText() const { return name_->text(); }
QString CustomerRow::pointsText() const { return points_->text(); }

TotalsPanel::TotalsPanel(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("CustomerDisplayTotalsPanel"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 12, 20, 16);
    column->setSpacing(4);
    subtotal_ = new TotalRow(i18n(QStringLiteral("pos.summary.subtotal")), 17, this);
    discount_ = new TotalRow(i18n(QStringLiteral("pos.summary.discount")), 17, this);
    tax_ = new TotalRow(i18n(QStringLiteral("pos.summary.tax")), 17, this);
    column->addWidget(subtotal_);
    column->addWidget(discount_);
    column->addWidget(tax_);
    column->addSpacing(4);
    column->addWidget(divider(this));
    column->addSpacing(6);

    // Dollars and riels side by side.
    dualBox_ = new Surface(QColor(0xF8, 0xFA, 0xFC), 14, this, tone::line);
    dualBox_->setObjectName(QStringLiteral("CustomerDisplayDualTotal"));
    auto *halves = new QHBoxLayout(dualBox_);
    halves->setContentsMargins(16, 12, 16, 12);
    const auto half = [this](const QString &key, PopLabel *&amount) {
        auto *box = new QWidget(dualBox_);
        box->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        auto *stack = new QVBoxLayout(box);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(2);
        auto *label = makeText(i18n(key), 14, 600, tone::muted, box);
        label->setAlignment(Qt::AlignCenter);
        stack->addWidget(label);
        amount = new PopLabel(250, box);
        styleText(amount, 34, 800, tone::ink);
        amount->setAlignment(Qt::AlignCenter);
        stack->addWidget(amount);
        return box;
    };
    halves->addWidget(half(QStringLiteral("pos.customer_display.total_dollar"), dollarTotal_), 1);
    auto *rule = new Surface(tone::line, 0, dualBox_);
    rule->setFixedWidth(1);
    halves->addWidget(rule);
    halves->addWidget(half(QStringLiteral("pos.customer_display.total_riels"), rielTotal_), 1);
    dollarTotal_->setObjectName(QStringLiteral("CustomerDisplayDollarTotal"));
    rielTotal_->setObjectName(QStringLiteral("CustomerDisplayRielTotal"));
    column->addWidget(dualBox_);

    singleRow_ = new QWidget(this);
    auto *single = new QHBoxLayout(singleRow_);
    single->setContentsMargins(0, 0, 0, 0);
    singleLabel_ = makeText(i18n(QStringLiteral("pos.cart.total")), 22, 700, tone::ink, singleRow_);
    single->addWidget(singleLabel_);
    single->addStretch(1);
    singleTotal_ = new PopLabel(250, singleRow_);
    singleTotal_->setObjectName(QStringLiteral("CustomerDisplaySingleTotal"));
    styleText(singleTotal_, 34, 800, tone::ink);
    single->addWidget(singleTotal_);
    column->addWidget(singleRow_);

    customer_ = new CustomerRow(this);
    column->addWidget(customer_);
}

void TotalsPanel::setData(const CustomerDisplayController &controller) {
    const CurrencySettingsEntity &settings = controller.currencySettings();
    subtotal_->setAmount(dollarText(controller.subtotal()), tone::ink);
    discount_->setVisible(controller.discountAmount() > 0);
    discount_->setAmount(QStringLiteral("-") + dollarText(controller.discountAmount()), tone::green);
    tax_->setVisible(controller.taxAmount() > 0);
    tax_->setAmount(dollarText(controller.taxAmount()), tone::ink);

    const QString dollars = dollarText(controller.total());
    dualBox_->setVisible(settings.showsRiel());
    singleRow_->setVisible(!settings.showsRiel());
    if (settings.showsRiel()) {
        const QString riels = customer_display::rielText(controller.total(), settings);
        // The riel total pops only when its whole-riel value changes.
        const double whole = std::trunc(settings.rielForUsd(controller.total()));
        dollarTotal_->setPoppingText(dollars);
        rielTotal_->setPoppingText(riels, QString::number(whole, 'f', 0));
        dollarTotal_->setAccessibleName(
            i18n(QStringLiteral("pos.customer_display.total_dollar_semantics"), {{QStringLiteral("amount"), dollars}}));
        rielTotal_->setAccessibleName(
            i18n(QStringLiteral("pos.customer_display.total_riels_semantics"), {{QStringLiteral("amount"), riels}}));
    } else {
        singleTotal_->setPoppingText(dollars);
    }

    customer_->setVisible(controller.customer().has_value());
    if (controller.customer()) customer_->setCustomer(*controller.customer());
    fitTotals();
}

void TotalsPanel::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    fitTotals();
}

void TotalsPanel::fitTotals() {
    constexpr int kLargest = 34;
    constexpr int kSmallest = 14;
    // Each half of the box is half of what its margins and the rule between them leave, whatever
    // its text.
    const QMargins margins = dualBox_->layout()->contentsMargins();
    const int half =
        (dualBox_->width() - margins.left() - margins.right() - 1 - 2 * dualBox_->layout()->spacing()) / 2;
    fitPixelSize(dollarTotal_, kLargest, kSmallest, half);
    fitPixelSize(rielTotal_, kLargest, kSmallest, half);
    const int besideLabel = singleRow_->contentsRect().width() - singleLabel_->sizeHint().width() -
                            singleRow_->layout()->spacing();
    fitPixelSize(singleTotal_, kLargest, kSmallest, besideLabel);
}

CartView::CartView(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("CustomerDisplayCartView"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Header band.
    auto *band = new QWidget(this);
    band_ = band;
    band->setObjectName(QStringLiteral("CustomerDisplayCartHeader"));
    auto *header = new QHBoxLayout(band);
    header->setContentsMargins(20, 16, 20, 12);
    header->setSpacing(10);
    auto *icon = makeIcon(glyph::receipt, 26, tone::accent, band);
    icon->setAccessibleName(i18n(QStringLiteral("pos.customer_display.order_receipt_semantics")));
    header->addWidget(icon);
    titleIcon_ = icon;
    title_ = makeText(i18n(QStringLiteral("pos.customer_display.your_order")), 24, 700, tone::ink, band);
    header->addWidget(title_);
    header->addStretch(1);
    auto *badge = new Surface(tone::accentSoft, 14, band);
    badge_ = badge;
    auto *badgeLayout = new QHBoxLayout(badge);
    badgeLayout->setContentsMargins(12, 4, 12, 4);
    count_ = new PopLabel(200, badge);
    count_->setObjectName(QStringLiteral("CustomerDisplayItemCount"));
    styleText(count_, 14, 700, tone::accent);
    count_->setAlignment(Qt::AlignCenter);
    badgeLayout->addWidget(count_);
    header->addWidget(badge);
    column->addWidget(band);

    // Table: header row and the scrolling list of lines.
    header_ = new CartTableHeader(this);
    column->addWidget(header_);
    column->addWidget(divider(this));
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("CustomerDisplayCartList"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    list_ = new QVBoxLayout(content);
    list_->setContentsMargins(0, 0, 0, 0);
    list_->setSpacing(0);
    list_->addStretch(1);
    scroll_->setWidget(content);
    // A scroll bar that comes or goes changes the rows' width.
    connect(scroll_->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { fitColumns(); });
    // The list lies on the view's own white, not on the window colour.
    scroll_->setAutoFillBackground(false);
    scroll_->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    column->addWidget(scroll_, 1);

    column->addWidget(divider(this));
    totals_ = new TotalsPanel(this);
    column->addWidget(totals_);
}

void CartView::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), tone::card);
}

void CartView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    fitColumns();
    fitTitle();
}

void CartView::fitTitle() {
    const auto *line = static_cast<const QHBoxLayout *>(band_->layout());
    const QMargins margins = line->contentsMargins();
    const int beside =
        margins.left() + margins.right() + titleIcon_->width() + badge_->sizeHint().width() + 3 * line->spacing();
    fitPixelSize(title_, 24, 14, width() - beside);
}

void CartView::fitColumns() {
    // The header keeps clear of the rows' scroll bar, so both have the same room for columns.
    QScrollBar *bar = scroll_->verticalScrollBar();
    const int barWidth = bar->maximum() > bar->minimum() ? bar->sizeHint().width() : 0;
    header_->layout()->setContentsMargins(kRowMargin, 8, kRowMargin + barWidth, 8);
    const int available = width() - 2 * kRowMargin - barWidth;
    if (available <= 0) return;
    std::array<int, kColumns> needed{};
    for (int column = 1; column < kColumns; ++column) {
        needed[column] = header_->neededWidth(column);
        for (const AnimatedCartItem *row : std::as_const(rows_))
            needed[column] = std::max(needed[column], row->row()->neededWidth(column));
    }
    plan_ = ColumnPlan::fit(available, needed);
    header_->applyPlan(plan_);
    for (AnimatedCartItem *row : std::as_const(rows_)) row->row()->applyPlan(plan_);
}

void CartView::setData(const CustomerDisplayController &controller) {
    const int lines = int(controller.items().size());
    count_->setPoppingText(i18n(QStringLiteral("pos.customer_display.item_count"),
                                {{QStringLiteral("count"), QString::number(lines)},
                                 {QStringLiteral("plural"), lines == 1 ? QString() : QStringLiteral("s")}}));
    setLines(controller.items(), controller.currencySettings());
    fitColumns();
    fitTitle();
    totals_->setData(controller);
}

void CartView::setLines(const QList<PosCartItemEntity> &items, const CurrencySettingsEntity &settings) {
    QHash<QString, AnimatedCartItem *> previous;
    for (int i = 0; i < rows_.size(); ++i) previous.insert(rowKeys_[i], rows_[i]);

    QList<AnimatedCartItem *> rows;
    QList<QString> keys;
    QHash<QString, int> seen;
    for (int i = 0; i < items.size(); ++i) {
        QString key = cartRowKey(items[i], i);
        const int repeat = seen[key]++;
        if (repeat > 0) key += QStringLiteral("#%1").arg(repeat);
        AnimatedCartItem *row = previous.take(key);
        if (row) {
            row->setItem(items[i], settings);
        } else {
            row = new AnimatedCartItem(new DisplayItemRow(items[i], settings), i);
        }
        rows << row;
        keys << key;
    }
    for (AnimatedCartItem *gone : std::as_const(previous)) delete gone;
    qDeleteAll(dividers_);
    dividers_.clear();

    // Re-lay the list in cart order; the trailing stretch keeps rows at the top.
    while (list_->count() > 0) delete list_->takeAt(0);
    QWidget *content = scroll_->widget();
    for (int i = 0; i < rows.size(); ++i) {
        if (i > 0) {
            QWidget *line = divider(content);
            dividers_ << line;
            list_->addWidget(line);
        }
        rows[i]->setParent(content);
        list_->addWidget(rows[i]);
        rows[i]->show();
    }
    list_->addStretch(1);
    rows_ = rows;
    rowKeys_ = keys;
}

void CartView::finishAnimations() {
    for (AnimatedCartItem *row : std::as_const(rows_)) row->finish();
}

} // namespace pos::customer_display

#include "moc_customer_display_cart_view.cpp"
