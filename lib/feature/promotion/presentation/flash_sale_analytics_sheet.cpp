/*
 * Loads the figures of one flash sale and shows them as labelled rows with a bar for the share
 * sold. The loader sheet first puts up a loading panel, then a coroutine asks the repository and
 * swaps in either the figures or an empty panel. The figures sheet builds its rows once, in its
 * constructor, from the data it was given. Both sheets compute their height for a given width from
 * their content, so a holder can fit itself to them, and a new height is announced after each swap
 * of panels.
 */
#include "feature/promotion/presentation/flash_sale_analytics_sheet.h"

#include "core/di/service_locator.h"
#include "core/i18n/i18n.h"
#include "core/state/detached.h"
#include "core/theme/app_theme.h"
#include "core/utils/money_formatter.h"
#include "core/widgets/icon_font.h"
#include "core/widgets/list_state_views.h"
#include "core/widgets/modal_sheet.h"
#include "feature/promotion/domain/repositories/promotion_repository.h"
#include "feature/promotion/presentation/widgets/coupon_form_parts.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>

namespace promotion {

namespace flash_sale_analytics_detail {

constexpr const char *kLog = "[FlashSaleAnalyticsLoaderSheet]";
constexpr int kLabelWidth = 150;
constexpr int kPanelHeight = 240;  // the loading and empty panels
inline constexpr QChar kBarChart{0xE26B};

// HexArgb writes #AARRGGBB, which Qt style sheets accept, so a colour's alpha survives; opaque red
// becomes #ffff0000.
QString css(const QColor &color) { return color.name(QColor::HexArgb); }

// The scheme is built on the first call and shared afterwards, so the returned reference stays
// valid until the program exits.
const AppColorScheme &colors() {
    static const AppColorScheme scheme = AppColorScheme::light();
    return scheme;
}

// The switch has no default, which lets a compiler warn when a new status is added without a key.
// A value outside the enum falls through to the empty string.
QString statusKey(FlashSaleStatus status) {
    switch (status) {
    case FlashSaleStatus::scheduled: return QStringLiteral("promotion.flash_sale.status.scheduled");
    case FlashSaleStatus::active: return QStringLiteral("promotion.flash_sale.status.active");
    case FlashSaleStatus::ended: return QStringLiteral("promotion.flash_sale.status.ended");
    case FlashSaleStatus::cancelled: return QStringLiteral("promotion.flash_sale.status.cancelled");
    }
    return {};
}

} // namespace flash_sale_analytics_detail

// --- AnalyticsRow ---

AnalyticsRow::AnalyticsRow(const QString &label, const QString &value, bool bold, QWidget *parent)
    : QWidget(parent), bold_(bold) {
    namespace d = flash_sale_analytics_detail;
    setObjectName(QStringLiteral("flashSaleAnalyticsRow"));
    auto *line = new QHBoxLayout(this);
    line->setContentsMargins(0, 4, 0, 4);
    line->setSpacing(12);
    label_ = new QLabel(label, this);
    label_->setObjectName(QStringLiteral("analyticsRowLabel"));
    // Each row has its own layout, so the fixed width is what lines the values up in one column
    // across rows. Longer labels wrap instead of pushing their value aside.
    label_->setFixedWidth(d::kLabelWidth);
    label_->setWordWrap(true);
    label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label_->setStyleSheet(QStringLiteral("font-size: 14px; color: %1;").arg(d::css(d::colors().onSurfaceVariant)));
    line->addWidget(label_, 0, Qt::AlignTop);
    value_ = new QLabel(value, this);
    value_->setObjectName(QStringLiteral("analyticsRowValue"));
    value_->setWordWrap(true);
    value_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    value_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // For a row that isn't bold the placeholder is filled with nothing, leaving just the font
    // size.
    value_->setStyleSheet(QStringLiteral("font-size: 14px;%1").arg(bold ? QStringLiteral(" font-weight: 700;") : QString()));
    line->addWidget(value_, 1);
}

QString AnalyticsRow::label() const { return label_->text(); }

QString AnalyticsRow::value() const { return value_->text(); }

// --- FlashSaleAnalyticsSheet ---

FlashSaleAnalyticsSheet::FlashSaleAnalyticsSheet(FlashSaleAnalytics analytics, QWidget *parent)
    : QWidget(parent), analytics_(std::move(analytics)) {
    namespace d = flash_sale_analytics_detail;
    setObjectName(QStringLiteral("FlashSaleAnalyticsSheet"));

    // No layout of its own: the sheet's height for a width is its content's, not the scroll area's.
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("flashSaleAnalyticsScroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, so long labels and values wrap. With the
    // horizontal bar switched off, anything wider would be cut off.
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    content_ = new QWidget(scroll_);
    content_->setObjectName(QStringLiteral("flashSaleAnalyticsContent"));
    scroll_->setWidget(content_);
    auto *column = new QVBoxLayout(content_);
    column->setContentsMargins(20, 4, 12, 20);
    column->setSpacing(4);

    auto *header = new QHBoxLayout;
    header->setSpacing(10);
    header->addWidget(couponGlyphLabel(d::kBarChart, d::colors().primary, 24, content_));
    title_ = new QLabel(i18n(QStringLiteral("promotion.flash_sale.analytics.title")), content_);
    title_->setObjectName(QStringLiteral("flashSaleAnalyticsTitle"));
    title_->setWordWrap(true);
    title_->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 700;"));
    header->addWidget(title_, 1);
    close_ = new QToolButton(content_);
    close_->setObjectName(QStringLiteral("flashSaleAnalyticsClose"));
    close_->setToolTip(i18n(QStringLiteral("common.close")));
    close_->setIcon(materialGlyphIcon(coupon_glyph::close, d::colors().onSurfaceVariant, 22));
    close_->setIconSize(QSize(22, 22));
    close_->setAutoRaise(true);
    close_->setCursor(Qt::PointingHandCursor);
    close_->setFixedSize(40, 40);
    header->addWidget(close_);
    column->addLayout(header);
    column->addSpacing(8);
    // The guarded pointer turns null if the sheet is destroyed, and the click handler tests it
    // before looking for the ModalSheet around it. Without such a sheet a click does nothing.
    QPointer<FlashSaleAnalyticsSheet> self(this);
    connect(close_, &QToolButton::clicked, this, [self] {
        if (!self) return;
        if (ModalSheet *sheet = ModalSheet::of(self)) sheet->closeWith();
    });

    // Read from the member, since the constructor's parameter has already been moved from.
    const FlashSaleAnalytics &a = analytics_;
    // QString::number adds no group separators, so 12500 is shown as 12500 in every language.
    const auto count = [](qint64 value) { return QString::number(value); };
    addRow("promotion.flash_sale.analytics.fields.sale_id", a.flashSaleId);
    addRow("promotion.flash_sale.analytics.fields.product_id", a.productName);
    addRow("promotion.flash_sale.analytics.fields.status", i18n(d::statusKey(a.status)));
    addRow("promotion.flash_sale.analytics.fields.period", dateText(a.startAt) + QStringLiteral("\n→ ") + dateText(a.endAt));
    addDivider();
    addRow("promotion.flash_sale.analytics.fields.original_price", MoneyFormatter::formatUsd(a.originalPrice));
    addRow("promotion.flash_sale.analytics.fields.sale_price", MoneyFormatter::formatUsd(a.salePrice));
    addDivider();
    addRow("promotion.flash_sale.analytics.fields.quantity_limit", count(a.quantityLimit));
    addRow("promotion.flash_sale.analytics.fields.quantity_sold", count(a.quantitySold));
    addRow("promotion.flash_sale.analytics.fields.remaining", count(a.remainingQty));
    barValue_ = soldFraction(a.quantitySold, a.quantityLimit);
    bar_ = new QProgressBar(content_);
    bar_->setObjectName(QStringLiteral("flashSaleSoldBar"));
    // A range of 1000 gives the bar steps of a tenth of a percent. With 37 sold of 120 the
    // fraction is 0.3083, which rounds to 308.
    bar_->setRange(0, 1000);
    bar_->setValue(int(std::lround(barValue_ * 1000)));
    bar_->setTextVisible(false);
    bar_->setFixedHeight(6);
    column->addSpacing(6);
    column->addWidget(bar_);
    column->addSpacing(6);
    addDivider();
    addRow("promotion.flash_sale.analytics.fields.revenue_estimate", MoneyFormatter::formatUsd(a.revenueEstimate), true);
    // These two rows exist only when their value is present, so row() returns null for their keys
    // otherwise.
    if (a.boostPriority) addRow("promotion.flash_sale.analytics.fields.boost_priority", count(*a.boostPriority));
    if (a.boostedUntil) addRow("promotion.flash_sale.analytics.fields.boosted_until", dateText(*a.boostedUntil));
    // The stretch takes up spare height, keeping the rows together at the top when the viewport is
    // taller than they are.
    column->addStretch(1);
}

FlashSaleAnalyticsSheet::~FlashSaleAnalyticsSheet() = default;

// A limit of zero or less gives an empty bar and avoids dividing by zero. The clamp keeps the
// result within 0 to 1: 130 sold of 100 gives 1.0, and a negative count gives 0.0.
double FlashSaleAnalyticsSheet::soldFraction(qint64 sold, qint64 limit) {
    if (limit < 1) return 0.0;
    return std::clamp(double(sold) / double(limit), 0.0, 1.0);
}

// The time is converted to the local zone, and month names follow the app's language rather than
// the system's. An invalid date gives an empty string, so the period row then keeps its arrow with
// nothing on that side.
QString FlashSaleAnalyticsSheet::dateText(const QDateTime &value) {
    if (!value.isValid()) return {};
    return QLocale(Localization::instance().languageCode()).toString(value.toLocalTime(), QStringLiteral("MMM d, yyyy HH:mm"));
}

// rowKeys_ and rows_ run in parallel, so the position of a key is also the position of its row. An
// unknown key gives null.
AnalyticsRow *FlashSaleAnalyticsSheet::row(const QString &labelKey) const {
    const qsizetype at = rowKeys_.indexOf(labelKey);
    return at < 0 ? nullptr : rows_.at(at);
}

// Both lists must grow together here, or row() would return the wrong widget. The content's layout
// has to be installed before the first call.
void FlashSaleAnalyticsSheet::addRow(const char *labelKey, const QString &value, bool bold) {
    const QString key = QString::fromLatin1(labelKey);
    auto *row = new AnalyticsRow(i18n(key), value, bold, content_);
    rows_ << row;
    rowKeys_ << key;
    content_->layout()->addWidget(row);
}

void FlashSaleAnalyticsSheet::addDivider() {
    namespace d = flash_sale_analytics_detail;
    auto *line = new QFrame(content_);
    line->setObjectName(QStringLiteral("flashSaleAnalyticsDivider"));
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(d::css(d::colors().outlineVariant)));
    // The cast is needed because addSpacing belongs to box layouts and layout() returns a plain
    // QLayout. It holds as long as the constructor gives content_ a QVBoxLayout.
    auto *column = static_cast<QVBoxLayout *>(content_->layout());
    column->addSpacing(6);
    column->addWidget(line);
    column->addSpacing(6);
}

int FlashSaleAnalyticsSheet::heightForWidth(int width) const {
    // The total includes the layout's margins. It is -1 when nothing in the layout depends on
    // width, and the plain size hint is used instead.
    int wanted = content_->layout()->totalHeightForWidth(width);
    if (wanted < 0) wanted = content_->layout()->totalSizeHint().height();
    return wanted;
}

QSize FlashSaleAnalyticsSheet::sizeHint() const { return {560, heightForWidth(560)}; }

void FlashSaleAnalyticsSheet::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // With no layout on the sheet, nothing else resizes the scroll area, so it is stretched over
    // the whole sheet here.
    scroll_->setGeometry(rect());
}

// --- FlashSaleAnalyticsLoaderSheet ---

FlashSaleAnalyticsLoaderSheet::FlashSaleAnalyticsLoaderSheet(QString flashSaleId, QWidget *parent)
    : QWidget(parent), flashSaleId_(std::move(flashSaleId)) {
    namespace d = flash_sale_analytics_detail;
    setObjectName(QStringLiteral("FlashSaleAnalyticsLoaderSheet"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *loading = new LoadingWidget(std::nullopt, 80, this);
    loading->setMinimumHeight(d::kPanelHeight);
    // The loading panel must be in place before load() starts. A QCoro task runs at once up to its
    // first suspension, so without a repository load() reaches the empty panel while this
    // constructor is still running.
    present(Content::loading, loading);
    detached(load(), d::kLog);
}

FlashSaleAnalyticsLoaderSheet::~FlashSaleAnalyticsLoaderSheet() = default;

// The cast is sound because present() sets content_ and shown_ together; in the loading and empty
// states the result is null.
FlashSaleAnalyticsSheet *FlashSaleAnalyticsLoaderSheet::analyticsSheet() const {
    return content_ == Content::analytics ? static_cast<FlashSaleAnalyticsSheet *>(shown_) : nullptr;
}

QCoro::Task<> FlashSaleAnalyticsLoaderSheet::load() {
    namespace d = flash_sale_analytics_detail;
    // The sheet can be destroyed while the request is pending. The guarded pointer, the copied id
    // and the shared repository live in the coroutine's frame, so they remain usable after it
    // resumes.
    QPointer<FlashSaleAnalyticsLoaderSheet> self(this);
    const QString id = flashSaleId_;
    std::shared_ptr<PromotionRepository> repository = sl.maybeGet<PromotionRepository>();
    std::optional<FlashSaleAnalytics> figures;
    if (repository) {
        try {
            figures = co_await repository->getFlashSaleAnalytics(id);
        } catch (const std::exception &e) {
            // A failed request is only logged. It leaves the figures unset, so the user sees the
            // same empty panel as when there is no repository.
            qWarning().noquote() << d::kLog << "figures not loaded:" << e.what();
        }
    } else {
        qWarning().noquote() << d::kLog << "no promotion repository";
    }
    // This test must come before any use of the sheet after the wait; if the sheet is gone, the
    // result is dropped.
    if (!self) co_return;
    if (figures) {
        self->present(Content::analytics, new FlashSaleAnalyticsSheet(std::move(*figures), self));
    } else {
        auto *empty = new EmptyView(std::nullopt, 120, self);
        empty->setMinimumHeight(d::kPanelHeight);
        self->present(Content::empty, empty);
    }
}

void FlashSaleAnalyticsLoaderSheet::present(Content content, QWidget *panel) {
    if (shown_) {
        // The old panel leaves the layout at once, so it no longer takes up space, but it is
        // deleted later from the event loop. Nothing reaches it through shown_ after this, as the
        // new panel replaces it there.
        layout()->removeWidget(shown_);
        shown_->deleteLater();
    }
    content_ = content;
    shown_ = panel;
    layout()->addWidget(panel);
    updateGeometry();
    // The holding sheet takes the new height on a layout request of its content.
    QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
}

int FlashSaleAnalyticsLoaderSheet::heightForWidth(int width) const {
    if (!shown_) return 0;
    // A panel that doesn't tie its height to its width is measured by its size hint. The minimum
    // height then applies: a loading panel whose hint is 80 still gets 240.
    int wanted = shown_->hasHeightForWidth() ? shown_->heightForWidth(width) : -1;
    if (wanted < 0) wanted = shown_->sizeHint().height();
    return std::max(wanted, shown_->minimumHeight());
}

QSize FlashSaleAnalyticsLoaderSheet::sizeHint() const { return {560, heightForWidth(560)}; }

void FlashSaleAnalyticsLoaderSheet::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // The sheet holding the figures is white on a light theme.
    ModalSheet *sheet = ModalSheet::of(this);
    if (!sheet) return;
    QPalette palette = sheet->panel()->palette();
    // A dark panel, with lightness below 128, keeps its colour, and one already white needs no
    // change. A light grey of lightness 250 goes on to be turned white.
    if (palette.color(QPalette::Window).lightness() < 128 || palette.color(QPalette::Window) == Qt::white) return;
    palette.setColor(QPalette::Window, Qt::white);
    // The palette above is a copy, so the new colour takes effect only once it is set back on the
    // panel.
    sheet->panel()->setPalette(palette);
    sheet->update();
}

} // namespace promotion

#include "moc_flash_sale_analytics_sheet.cpp"
