/*
 * Builds and runs a two-step form that creates a flash sale, or edits one when a sale is passed
 * in. Step one collects product, price, discount and quantity; step two sets start and end and
 * shows a summary. The static functions hold the rules for defaults, validation and the request
 * body without touching the page, while the members keep the widgets and the current choices.
 * Control passes from goForward through stepOneProblem to showStep, then on to submit, which hands
 * the body to the cubit. The outcome returns through onState, which closes the page on success or
 * leaves it open on an error.
 */
#include "feature/promotion/presentation/flash_sale_wizard_page.h"

#include "core/i18n/i18n.h"
#include "core/routing/navigator.h"
#include "core/state/detached.h"
#include "core/theme/app_theme.h"
#include "core/utils/date_helpers.h"
#include "core/utils/json_value.h"
#include "core/utils/money_formatter.h"
#include "core/widgets/app_message.h"
#include "core/widgets/breakpoints.h"
#include "core/widgets/custom_app_bar.h"
#include "core/widgets/custom_buttons.h"
#include "core/widgets/custom_text_field.h"
#include "feature/inventory/presentation/product_picker.h"
#include "feature/product/domain/product.h"
#include "feature/promotion/presentation/flash_sale_cubit.h"
#include "feature/promotion/presentation/money_filter.h"
#include "feature/promotion/presentation/widgets/coupon_form_parts.h"
#include "shared/date_picker.h"

#include <nlohmann/json.hpp>

#include <QBoxLayout>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace promotion {

namespace flash_sale_wizard_page_detail {

constexpr const char *kLog = "[FlashSaleWizardPage]";
constexpr int kSummaryLabelWidth = 100;
// Both defaults count from now, not from each other: at 10:00 a new sale starts at 10:30 and ends
// at 12:30 (9000 s is two and a half hours), so it lasts two hours.
constexpr qint64 kStartAfterSecs = 30 * 60;
constexpr qint64 kEndAfterSecs = 9000;
// Length given to a sale whose start is moved past its end; see endForStart.
constexpr qint64 kMovedEndSecs = 2 * 3600;
// Stands in the summary for a field left empty.
const QString kNone = QStringLiteral("—");

inline constexpr QChar kMoneyGlyph{0xE227};
inline constexpr QChar kEditGlyph{0xE3C9};
inline constexpr QChar kStoreGlyph{0xE8D1};
inline constexpr QChar kScheduleGlyph{0xE8B5};
inline constexpr QChar kTimerGlyph{0xE425};
inline constexpr QChar kSummaryGlyph{0xE85D};

// HexArgb writes #AARRGGBB, a form Qt style sheets accept, so a translucent theme colour keeps its
// alpha.
QString css(const QColor &color) { return color.name(QColor::HexArgb); }

// Built on the first call rather than at load time, then shared by the helpers here. It is the
// light scheme whatever theme the application shows.
const AppColorScheme &colors() {
    static const AppColorScheme scheme = AppColorScheme::light();
    return scheme;
}

// Two numbered circles joined by a line: a step behind shows a check and a full line after it,
// the current one its number emphasised, a later one its number dimmed.
class StepIndicator final : public QWidget {
public:
    explicit StepIndicator(QWidget *parent) : QWidget(parent) {
        setObjectName(QStringLiteral("flashSaleStepIndicator"));
        setFixedHeight(64);
    }
    // `step` counts from 0, while the circles are labelled from 1. The widget repaints on the next
    // pass of the event loop.
    void setStep(int step) {
        step_ = step;
        update();
    }

protected:
    // The drawing is laid out from the middle outwards: each circle's centre lies 48 + 16 = 64
    // from the widget's centre, so the 96 long line runs exactly from rim to rim and never under a
    // circle.
    void paintEvent(QPaintEvent *) override {
        constexpr int kRadius = 16;
        constexpr int kLine = 96;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPointF centre = rect().center();
        const QPointF first(centre.x() - kLine / 2.0 - kRadius, centre.y());
        const QPointF second(centre.x() + kLine / 2.0 + kRadius, centre.y());
        painter.setPen(QPen(step_ > 0 ? colors().primary : colors().outlineVariant, 2));
        painter.drawLine(QPointF(first.x() + kRadius, centre.y()), QPointF(second.x() - kRadius, centre.y()));
        const QPointF circles[] = {first, second};
        for (int index = 0; index < 2; ++index) {
            // With step_ at 1, circle 0 is done and circle 1 is current; with step_ at 0, circle 0
            // is current and circle 1 is neither, which gives it an outline and a surface fill.
            const bool done = index < step_;
            const bool current = index == step_;
            painter.setPen(current || done ? Qt::NoPen : QPen(colors().outline, 1.5));
            painter.setBrush(current || done ? colors().primary : colors().surface);
            painter.drawEllipse(circles[index], kRadius, kRadius);
            const QRectF box(circles[index].x() - kRadius, circles[index].y() - kRadius, 2 * kRadius, 2 * kRadius);
            if (done) {
                // The box is 32 by 32, so the tick runs from (9, 16) down to (14, 21) and up to
                // (24, 11) inside it.
                QPainterPath check;
                check.moveTo(box.left() + 9, box.center().y());
                check.lineTo(box.left() + 14, box.center().y() + 5);
                check.lineTo(box.right() - 8, box.center().y() - 5);
                painter.setPen(QPen(colors().onPrimary, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                painter.setBrush(Qt::NoBrush);
                painter.drawPath(check);
                // A finished step shows the tick in place of its number, so the text drawing below
                // is skipped.
                continue;
            }
            QFont font = painter.font();
            font.setPixelSize(15);
            font.setBold(current);
            painter.setFont(font);
            painter.setPen(current ? colors().onPrimary : colors().onSurfaceVariant);
            painter.drawText(box, Qt::AlignCenter, QString::number(index + 1));
        }
    }

private:
    int step_ = 0;
};

QLabel *markLabel(const QString &text, QWidget *parent) {
    auto *mark = new QLabel(text, parent);
    mark->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;").arg(css(colors().onSurfaceVariant)));
    return mark;
}

// A tappable chip with a short text.
QPushButton *quickChip(const QString &text, QWidget *parent) {
    auto *chip = new QPushButton(text, parent);
    chip->setCursor(Qt::PointingHandCursor);
    // The 17px corner radius in the style is half of this height, which gives the chip fully round
    // ends; change the two together.
    chip->setMinimumHeight(34);
    chip->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 17px;"
                                       " padding: 0 16px; font-weight: 600; }"
                                       "QPushButton:hover { border-color: %2; }")
                            .arg(css(colors().surface), css(colors().primary), css(colors().outlineVariant)));
    return chip;
}

// A label 100 wide beside a bold value; the value label is handed back.
QLabel *summaryRow(const QString &label, const QString &name, QVBoxLayout *into, QWidget *parent) {
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    auto *key = new QLabel(label, parent);
    key->setFixedWidth(kSummaryLabelWidth);
    key->setWordWrap(true);
    key->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    key->setStyleSheet(QStringLiteral("color: %1;").arg(css(colors().onSurfaceVariant)));
    // Starts out empty; showSummary writes the text each time the second step is shown or its
    // moments change.
    auto *value = new QLabel(parent);
    value->setObjectName(name);
    value->setWordWrap(true);
    value->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    value->setStyleSheet(QStringLiteral("font-weight: 700;"));
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(key, 0, Qt::AlignTop);
    row->addWidget(value, 1);
    into->addLayout(row);
    return value;
}

// One step's column under its section header.
QWidget *stepPage(const QString &name, QChar glyph, const QString &titleKey, QWidget *parent, QVBoxLayout **column) {
    // Returns the step and hands its layout back through `column`, so the caller can go on adding
    // cards below the header.
    auto *step = new QWidget(parent);
    step->setObjectName(name);
    auto *box = new QVBoxLayout(step);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(16);
    box->addWidget(couponSectionHeader(glyph, i18n(titleKey), nullptr, step));
    *column = box;
    return step;
}

// Reuses the effect a widget already carries, because setting a new one deletes the old. The
// widget owns the effect, and the end of the fade removes it, so the next fade creates a fresh
// one.
void fade(QWidget *widget, double opacity) {
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(widget->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(widget);
        widget->setGraphicsEffect(effect);
    }
    effect->setOpacity(opacity);
}

} // namespace flash_sale_wizard_page_detail

// --- the pure rules ---

FlashSaleWizardValues FlashSaleWizardPage::initialValues(const std::optional<FlashSale> &sale, const QDateTime &now) {
    namespace d = flash_sale_wizard_page_detail;
    // The numbers are turned into text because the values mirror what the input fields hold. An
    // edited sale keeps its stored start and end even when they lie in the past; `now` matters
    // only for a new sale.
    FlashSaleWizardValues values;
    if (!sale) {
        values.start = now.addSecs(d::kStartAfterSecs);
        values.end = now.addSecs(d::kEndAfterSecs);
        return values;
    }
    values.productId = sale->productId;
    values.salePrice = couponDecimalText(sale->salePrice);
    values.discountPercentage = percentText(sale->discountPercentage);
    values.quantityLimit = QString::number(sale->quantityLimit);
    values.start = sale->startAt;
    values.end = sale->endAt;
    return values;
}

// Returns the translation key of the first rule broken, in the order product, price, quantity,
// discount, or nullopt when step one may be left. Both prices are rounded to cents before they are
// compared, so a sale price equal to the product's passes, and without a known product price that
// comparison is skipped.
std::optional<QString> FlashSaleWizardPage::stepOneProblem(const FlashSaleWizardValues &values, std::optional<double> productPrice) {
    if (values.productId.trimmed().isEmpty()) return QStringLiteral("promotion.flash_sale.wizard.validation.product_id_required");
    const auto price = readDecimal(values.salePrice);
    // Zero is accepted; text that cannot be read as a number and negative values are not.
    if (!price || *price < 0) return QStringLiteral("promotion.flash_sale.wizard.validation.sale_price_invalid");
    // The server refuses a sale price above the product's own.
    if (productPrice && MoneyFormatter::roundToCents(*price) > MoneyFormatter::roundToCents(*productPrice))
        return QStringLiteral("promotion.flash_sale.wizard.validation.sale_price_above_product");
    const auto limit = readWholeNumber(values.quantityLimit);
    // The lower bound of 1 is also what goForward puts into the message as `min`.
    if (!limit || *limit < 1) return QStringLiteral("promotion.flash_sale.wizard.validation.quantity_limit_min");
    // An empty discount is sent as 0; text that is no percentage to one decimal is refused.
    const auto percent = readPercent(values.discountPercentage);
    // The two tests cover different cases: the first catches malformed text, the second a
    // well-formed number above the range. 100 itself passes.
    if (percentTextError(values.discountPercentage) || (percent && *percent > 100))
        return QStringLiteral("promotion.flash_sale.wizard.validation.discount_range");
    return std::nullopt;
}

// Gives at most one decimal and no grouping commas, so the text can go back into the input field:
// 25.0 becomes "25" and 12.5 stays "12.5".
QString FlashSaleWizardPage::percentText(double percent) {
    QString text = MoneyFormatter::formatNumber(percent, 1).remove(QLatin1Char(','));
    if (text.endsWith(QStringLiteral(".0"))) text.chop(2);
    return text;
}

// Expects values that stepOneProblem has accepted. The fallbacks keep the body well formed, but of
// the three only the discount's is an ordinary case, since that field may be left empty.
JsonValue FlashSaleWizardPage::requestBody(const FlashSaleWizardValues &values) {
    Json body = Json::object();
    body["product_id"] = json::str(values.productId.trimmed());
    body["sale_price"] = readDecimal(values.salePrice).value_or(0.0);
    body["discount_percentage"] = readPercent(values.discountPercentage).value_or(0.0);
    // The moments are held as picked on the page and converted to UTC text only here.
    body["start_at"] = json::str(toApiUtcString(values.start));
    body["end_at"] = json::str(toApiUtcString(values.end));
    body["quantity_limit"] = readWholeNumber(values.quantityLimit).value_or(1);
    return body;
}

// Keeps the end unless the new start has passed it. With the start moved to 15:00, an end of 14:00
// becomes 17:00 and one of 15:30 stays. An end equal to the start also stays, and goForward
// refuses it later.
QDateTime FlashSaleWizardPage::endForStart(const QDateTime &start, const QDateTime &end) {
    return end < start ? start.addSecs(flash_sale_wizard_page_detail::kMovedEndSecs) : end;
}

// Hours are widened before the multiplication, so the seconds are computed in 64 bits. A start of
// 10:30 with 4 hours gives 14:30.
QDateTime FlashSaleWizardPage::quickEnd(const QDateTime &start, int hours) { return start.addSecs(qint64(hours) * 3600); }

// The language decides the month name, while the order of the parts and the 24-hour clock are
// fixed by the pattern.
QString FlashSaleWizardPage::momentText(const QDateTime &moment) {
    return QLocale(Localization::instance().languageCode()).toString(moment.toLocalTime(), QStringLiteral("MMM d, yyyy  HH:mm"));
}

// --- the page ---

FlashSaleWizardPage::FlashSaleWizardPage(std::shared_ptr<FlashSaleCubit> cubit, std::optional<FlashSale> sale, QWidget *parent)
    : QWidget(parent), cubit_(std::move(cubit)), sale_(std::move(sale)), now_([] { return QDateTime::currentDateTime(); }) {
    namespace d = flash_sale_wizard_page_detail;
    setObjectName(QStringLiteral("FlashSaleWizardPage"));
    // The moments are set before any widget exists; the tiles get their text from showMoments once
    // both steps are built.
    const FlashSaleWizardValues initial = initialValues(sale_, now_());
    productId_ = initial.productId;
    start_ = initial.start;
    end_ = initial.end;

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new CustomAppBar(i18n(isEdit() ? QStringLiteral("promotion.flash_sale.wizard.title_edit")
                                                     : QStringLiteral("promotion.flash_sale.wizard.title_create")),
                                       {}, nullptr, this));
    auto *indicator = new d::StepIndicator(this);
    indicator_ = indicator;
    column->addWidget(indicator_);

    column->addWidget(couponCentredScroll(QStringLiteral("flashSaleWizardScroll"), QStringLiteral("flashSaleWizardBody"),
                                          QMargins(16, 8, 16, 24), this, &frame_),
                      1);

    // frame_ is filled in by couponCentredScroll above, so this layout and both steps, which take
    // it as parent, have to come after that call.
    auto *body = new QVBoxLayout(frame_);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    steps_[0] = buildStepOne();
    steps_[1] = buildStepTwo();
    // Both steps share one column and showStep hides one of them, so switching never rebuilds a
    // step and what was typed is kept.
    for (QWidget *step : steps_) body->addWidget(step);
    body->addStretch(1);
    // Added to the outer column, not to the scrolled body, so the buttons stay in view while a
    // step scrolls.
    column->addWidget(buildBottomBar());

    fade_ = new QVariantAnimation(this);
    fade_->setDuration(kFadeMs);
    fade_->setStartValue(0.0);
    fade_->setEndValue(1.0);
    // One animation from 0 to 1 drives both sides: at 0.3 the arriving step has opacity 0.3 and
    // the picture of the leaving one 0.7. step_ already names the arriving step here.
    connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        const double shown = value.toDouble();
        d::fade(steps_[step_], shown);
        if (leaving_) d::fade(leaving_, 1.0 - shown);
    });
    connect(fade_, &QVariantAnimation::finished, this, [this] {
        // Dropping the effect lets the step paint directly again instead of through an offscreen
        // image.
        steps_[step_]->setGraphicsEffect(nullptr);
        if (leaving_) leaving_->hide();
    });

    // Only an edit fills the fields; a new sale leaves them empty so that their hints show. This
    // runs before the handlers below are connected, so lastTyped_ is not touched and the stored
    // price and discount stay as saved.
    if (sale_) {
        salePrice_->setText(initial.salePrice);
        discount_->setText(initial.discountPercentage);
        quantityLimit_->setText(initial.quantityLimit);
    }
    // What the seller types into the sale price clears the message; a price set from the
    // discount does not. Only what is typed leads: the field set from it follows without leading.
    QPointer<FlashSaleWizardPage> self(this);
    // textEdited fires for user input but not for setText, so when followTyped writes the other
    // field, that field does not answer back and the two cannot chase each other.
    connect(salePrice_->lineEdit(), &QLineEdit::textEdited, this, [self] {
        if (!self) return;
        self->setError(std::nullopt);
        self->lastTyped_ = Typed::price;
        self->followTyped();
    });
    connect(discount_->lineEdit(), &QLineEdit::textEdited, this, [self] {
        if (!self) return;
        self->lastTyped_ = Typed::discount;
        self->followTyped();
    });

    // Gives the primary button its first label and hides step two. It must follow the building of
    // both steps and the bar, whose widgets it uses.
    showStep(0);
    showMoments();
    applyWidth();
    if (cubit_) {
        cubit_->listen(this, [this](const FlashSaleState &, const FlashSaleState &now) { onState(now); });
        // Applies the state the cubit is already in, so a save under way at this moment shows as
        // loading. An earlier success or error is ignored, since awaitingSave_ guards the rest of
        // onState.
        onState(cubit_->state());
    }
}

FlashSaleWizardPage::~FlashSaleWizardPage() = default;

QWidget *FlashSaleWizardPage::buildStepOne() {
    namespace d = flash_sale_wizard_page_detail;
    QVBoxLayout *column = nullptr;
    QWidget *step = d::stepPage(QStringLiteral("flashSaleStepOne"), d::kStoreGlyph,
                                QStringLiteral("promotion.flash_sale.wizard.sections.product_price"), frame_, &column);
    banner_ = new CouponErrorBanner(step);
    column->addWidget(banner_);
    QVBoxLayout *fields = nullptr;
    QFrame *card = couponFormCard(nullptr, step, &fields);
    column->addWidget(card);

    QPointer<FlashSaleWizardPage> self(this);
    // An edit starts the picker on the sale's product id. Until the picker reports a product,
    // product_ is empty and productPrice falls back on the sale's own original price.
    picker_ = new inventory::ProductPickerWidget(
        sale_ ? std::optional<QString>(sale_->productId) : std::nullopt, false,
        [self](const std::optional<product::Product> &product) {
            if (self) self->onProductChanged(product);
        },
        std::nullopt, card);
    picker_->setObjectName(QStringLiteral("flashSaleProductPicker"));
    const auto label = [card](const char *key) { return new CouponFieldLabel(i18n(QString::fromLatin1(key)), card); };
    fields->addWidget(couponLabelledField(label("promotion.flash_sale.wizard.fields.product_id.label"), picker_, card));

    salePrice_ = couponTextField(QStringLiteral("0.00"), QStringLiteral("flashSalePrice"), {}, card,
                                 couponGlyphLabel(d::kMoneyGlyph, d::colors().onSurfaceVariant, 20, card));
    useMoneyInput(salePrice_->lineEdit());
    fields->addWidget(couponLabelledField(label("promotion.flash_sale.wizard.fields.sale_price.label"), salePrice_, card));

    discount_ = couponTextField(QStringLiteral("0–100"), QStringLiteral("flashSaleDiscount"), {}, card,
                                d::markLabel(QStringLiteral("%"), card));
    quantityLimit_ = couponTextField(i18n(QStringLiteral("promotion.flash_sale.wizard.fields.quantity_limit.hint")),
                                     QStringLiteral("flashSaleQuantityLimit"), {}, card);
    // These input rules limit what can be typed; stepOneProblem still checks the final text,
    // because a field can be empty or out of range.
    usePercentInput(discount_->lineEdit());
    useCountInput(quantityLimit_->lineEdit());
    fields->addWidget(couponLabelledField(label("promotion.flash_sale.wizard.fields.discount_percentage.label"), discount_, card));
    fields->addWidget(couponLabelledField(label("promotion.flash_sale.wizard.fields.quantity_limit.label"), quantityLimit_, card));
    column->addStretch(1);
    return step;
}

QWidget *FlashSaleWizardPage::buildStepTwo() {
    namespace d = flash_sale_wizard_page_detail;
    QVBoxLayout *column = nullptr;
    QWidget *step = d::stepPage(QStringLiteral("flashSaleStepTwo"), d::kScheduleGlyph,
                                QStringLiteral("promotion.flash_sale.wizard.sections.schedule"), frame_, &column);

    QPointer<FlashSaleWizardPage> self(this);
    QVBoxLayout *fields = nullptr;
    QFrame *moments = couponFormCard(nullptr, step, &fields);
    const auto tile = [&](const char *key, bool start, const QString &name) {
        // The click handler copies `self` and `start` because it outlives this function, whereas
        // the surrounding lambda may capture by reference as it is used only here.
        auto *field = new CouponDateField(
            i18n(QString::fromLatin1(key)),
            [self, start] {
                if (self) detached(self->pickMoment(start), flash_sale_wizard_page_detail::kLog);
            },
            {}, moments);
        field->setObjectName(name);
        field->addTrailingMark(d::kEditGlyph);
        return field;
    };
    startTile_ = tile("promotion.flash_sale.wizard.fields.start_datetime.label", true, QStringLiteral("flashSaleStart"));
    endTile_ = tile("promotion.flash_sale.wizard.fields.end_datetime.label", false, QStringLiteral("flashSaleEnd"));
    // A plain QBoxLayout, because applyWidth changes its direction at run time. It is looked up by
    // this object name, so the name must stay the same in both places.
    auto *pair = new QBoxLayout(QBoxLayout::LeftToRight);
    pair->setObjectName(QStringLiteral("flashSaleMomentRow"));
    pair->setSpacing(12);
    pair->addWidget(startTile_, 1);
    pair->addWidget(endTile_, 1);
    fields->addLayout(pair);
    column->addWidget(moments);

    // `fields` is pointed at the new card's layout from here on, so anything meant for the moments
    // card has to be added above.
    QFrame *quick = couponFormCard(nullptr, step, &fields);
    auto *chips = new QHBoxLayout;
    chips->setSpacing(8);
    for (const int hours : kQuickHours) {
        QPushButton *chip = d::quickChip(QStringLiteral("%1h").arg(hours), quick);
        chip->setObjectName(QStringLiteral("flashSaleQuick%1h").arg(hours));
        connect(chip, &QPushButton::clicked, this, [self, hours] {
            if (self) self->applyQuickDuration(hours);
        });
        chips->addWidget(chip);
        // Appended in the order of kQuickHours; quickChip relies on the matching index.
        chips_ << chip;
    }
    chips->addStretch(1);
    auto *chipBox = new QWidget(quick);
    chipBox->setLayout(chips);
    chips->setContentsMargins(0, 0, 0, 0);
    fields->addWidget(couponLabelledField(
        new CouponFieldLabel(i18n(QStringLiteral("promotion.flash_sale.wizard.fields.quick_duration.label")), quick), chipBox, quick));
    column->addWidget(quick);

    QFrame *summary = couponFormCard(
        couponSectionHeader(d::kSummaryGlyph, i18n(QStringLiteral("promotion.flash_sale.wizard.summary.title")), nullptr, step), step,
        &fields);
    // The order is a contract with showSummary, which fills the values by index 0 to 4. A row
    // added or moved here needs the same change there.
    const struct {
        const char *key;
        const char *name;
    } rows[] = {
        {"promotion.flash_sale.wizard.summary.product_id", "flashSaleSummaryProduct"},
        {"promotion.flash_sale.wizard.summary.sale_price", "flashSaleSummaryPrice"},
        {"promotion.flash_sale.wizard.summary.discount", "flashSaleSummaryDiscount"},
        {"promotion.flash_sale.wizard.summary.qty_limit", "flashSaleSummaryQuantity"},
        {"promotion.flash_sale.wizard.summary.duration", "flashSaleSummaryDuration"},
    };
    for (const auto &r : rows)
        summary_ << d::summaryRow(i18n(QString::fromLatin1(r.key)), QString::fromLatin1(r.name), fields, summary);
    column->addWidget(summary);
    column->addStretch(1);
    return step;
}

QWidget *FlashSaleWizardPage::buildBottomBar() {
    namespace d = flash_sale_wizard_page_detail;
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("flashSaleBottomBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QStringLiteral("QWidget#flashSaleBottomBar { background: %1; border-top: 1px solid %2; }")
                           .arg(d::css(d::colors().surface), d::css(d::colors().outlineVariant)));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 12, 16, 12);
    barFrame_ = new QWidget(bar);
    barFrame_->setMaximumWidth(kMaxBodyWidth);
    barFrame_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    row->addStretch(1);
    // The stretch of 1000 against 1 on either side gives the frame nearly the whole width until it
    // reaches its maximum; from then on the two outer stretches share the rest and keep it
    // centred.
    row->addWidget(barFrame_, 1000);
    row->addStretch(1);
    auto *buttons = new QHBoxLayout(barFrame_);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(12);
    QPointer<FlashSaleWizardPage> self(this);
    back_ = new QPushButton(i18n(QStringLiteral("common.back")), barFrame_);
    back_->setObjectName(QStringLiteral("flashSaleBack"));
    back_->setCursor(Qt::PointingHandCursor);
    back_->setMinimumHeight(50);
    back_->setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid %2; border-radius: 10px;"
                                        " padding: 0 20px; font-weight: 600; }"
                                        "QPushButton:disabled { color: %3; border-color: %3; }")
                             .arg(d::css(d::colors().primary), d::css(d::colors().outline), d::css(d::colors().outlineVariant)));
    connect(back_, &QPushButton::clicked, this, [self] {
        if (self) self->goBack();
    });
    buttons->addWidget(back_);
    // Created without a label, as showStep sets the text for the current step.
    primary_ = CustomButtons::primaryElevatedButton(
        QString(),
        [self] {
            if (self) self->goForward();
        },
        false, 0, barFrame_);
    primary_->setObjectName(QStringLiteral("flashSalePrimary"));
    primary_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    buttons->addWidget(primary_, 1);
    return bar;
}

// Also recomputes the default moments from the new clock, but not for an edit or once a moment was
// picked, so a choice of the user is never overwritten. The function must be callable, since it is
// invoked right here for a new sale and again by pickMoment.
void FlashSaleWizardPage::setClock(std::function<QDateTime()> now) {
    now_ = std::move(now);
    if (isEdit() || momentPicked_) return;
    const FlashSaleWizardValues fresh = initialValues(std::nullopt, now_());
    start_ = fresh.start;
    end_ = fresh.end;
    showMoments();
}

// Field texts are returned raw; the rules and requestBody do the parsing. The braces fill the
// struct by position, so this order must match its declaration.
FlashSaleWizardValues FlashSaleWizardPage::values() const {
    return {productId_, salePrice_->text(), discount_->text(), quantityLimit_->text(), start_, end_};
}

// Returns null for a number of hours that has no chip.
QPushButton *FlashSaleWizardPage::quickChip(int hours) const {
    for (int i = 0; i < int(std::size(kQuickHours)); ++i)
        if (kQuickHours[i] == hours) return chips_.value(i);
    return nullptr;
}

QStringList FlashSaleWizardPage::summaryValues() const {
    QStringList out;
    for (const QLabel *value : summary_) out << value->text();
    return out;
}

bool FlashSaleWizardPage::isFading() const { return fade_->state() == QAbstractAnimation::Running; }

void FlashSaleWizardPage::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    applyWidth();
}

// Goes by the page's own width, not the window's. It runs once from the constructor and again on
// each resize, so the cap and the direction of the moment row change together.
void FlashSaleWizardPage::applyWidth() {
    const WindowClass kind = windowClassFor(width());
    frame_->setMaximumWidth(kind == WindowClass::desktop  ? kMaxBodyWidth
                            : kind == WindowClass::tablet ? kTabletBodyWidth
                                                          : QWIDGETSIZE_MAX);
    // Phone-sized, the two moments stack.
    if (auto *pair = frame_->findChild<QBoxLayout *>(QStringLiteral("flashSaleMomentRow")))
        pair->setDirection(kind == WindowClass::mobile ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
}

// Switches to step 0 or 1 and refreshes what depends on it: indicator, button label and summary.
// The state changes at once and only the look is animated, so a click during the fade already acts
// on the new step.
void FlashSaleWizardPage::showStep(int step) {
    namespace d = flash_sale_wizard_page_detail;
    const int from = step_;
    step_ = step;
    // The cast relies on the constructor having put a StepIndicator into indicator_.
    static_cast<d::StepIndicator *>(indicator_)->setStep(step);
    primary_->setLabel(i18n(step == 0 ? QStringLiteral("promotion.common.next")
                            : isEdit() ? QStringLiteral("promotion.flash_sale.wizard.submit.update")
                                       : QStringLiteral("promotion.flash_sale.wizard.submit.create")));
    // Typing in step one does not update the summary, so it is rebuilt on arrival at step two.
    if (step == 1) showSummary();
    // The old step is not visible while the page is being constructed, so the first call switches
    // without a fade.
    const bool animate = from != step && steps_[from]->isVisible();
    if (animate) {
        // The step that goes fades out as a picture over the one that comes.
        if (!leaving_) {
            leaving_ = new QLabel(frame_);
            leaving_->setObjectName(QStringLiteral("flashSaleLeavingStep"));
            leaving_->setAttribute(Qt::WA_TransparentForMouseEvents);
        }
        // The picture and its geometry have to be taken before the step is hidden below, while it
        // still has its place in the layout.
        leaving_->setPixmap(steps_[from]->grab());
        leaving_->setGeometry(steps_[from]->geometry());
    }
    // `1 - step` names the other step only because there are exactly two.
    steps_[1 - step]->hide();
    steps_[step]->show();
    if (!animate) return;
    // A fade still running is cut off first. Stopping it midway does not emit finished, so the
    // picture is not hidden by the old run after it has been set up for this one.
    fade_->stop();
    d::fade(steps_[step], 0.0);
    d::fade(leaving_, 1.0);
    leaving_->show();
    // Puts the picture above the arriving step, which now occupies the same part of the frame.
    leaving_->raise();
    fade_->start();
}

// To be called after every change of start_ or end_, since the tiles and the summary do not follow
// them on their own.
void FlashSaleWizardPage::showMoments() {
    startTile_->setText(momentText(start_));
    endTile_->setText(momentText(end_));
    if (step_ == 1) showSummary();
}

void FlashSaleWizardPage::showSummary() {
    namespace d = flash_sale_wizard_page_detail;
    // Tests the bare text but returns the decorated one, so an empty price shows the dash and not
    // a lone "$".
    const auto orNone = [](const QString &text, const QString &shown) { return text.isEmpty() ? d::kNone : shown; };
    const FlashSaleWizardValues now = values();
    // A loaded product shows its name with the SKU on a second line. During an edit, before the
    // picker has reported one, the bare product id stands in.
    summary_[0]->setText(product_ ? product_->name + QLatin1Char('\n') + product_->sku : orNone(now.productId, now.productId));
    summary_[1]->setText(orNone(now.salePrice, QStringLiteral("$") + now.salePrice));
    summary_[2]->setText(orNone(now.discountPercentage, now.discountPercentage + QStringLiteral("%")));
    summary_[3]->setText(orNone(now.quantityLimit, now.quantityLimit));
    // This row gives both moments, start and end on separate lines, not a computed length.
    summary_[4]->setText(momentText(now.start) + QStringLiteral("\n→ ") + momentText(now.end));
}

void FlashSaleWizardPage::setError(std::optional<QString> message) {
    error_ = std::move(message);
    banner_->setMessage(error_);
}

void FlashSaleWizardPage::onProductChanged(const std::optional<product::Product> &product) {
    // Keeps its own copy, as the reference is only good for the duration of the callback. product_
    // and productId_ are both set before followTyped, which reads the new price through them.
    product_ = product ? std::make_shared<const product::Product>(*product) : nullptr;
    productId_ = product ? product->id : QString();
    setError(std::nullopt);
    followTyped();
}

// Prefers the picked product's current price. The price stored with the sale serves only while the
// product is still the sale's own, and a stored 0 counts as unknown. Without a price, the two
// fields do not follow each other and the upper limit on the sale price is not checked.
std::optional<double> FlashSaleWizardPage::productPrice() const {
    if (product_) return product_->sellingPrice;
    if (sale_ && !productId_.isEmpty() && productId_ == sale_->productId && sale_->originalPrice > 0) return sale_->originalPrice;
    return std::nullopt;
}

// Recomputes the field that was not typed last. After a change of product this means that a typed
// price keeps its value and the discount adapts, or the reverse. If neither was typed, as in an
// edit just opened, both stay.
void FlashSaleWizardPage::followTyped() {
    const auto original = productPrice();
    if (!original || lastTyped_ == Typed::none) return;
    if (lastTyped_ == Typed::price) {
        const auto price = readDecimal(salePrice_->text());
        const auto percent = price ? flashSaleDiscountFor(*original, *price) : std::nullopt;
        // With no percentage to show, the discount field keeps its previous text.
        if (percent) discount_->setText(percentText(*percent));
        return;
    }
    const auto percent = readPercent(discount_->text());
    // An unreadable or too large percentage leaves the price as it is, so half-typed input does
    // not wipe it.
    if (!percent || *percent > 100) return;
    // Grouping commas are removed so the field holds a plain number: 1,234.50 goes in as 1234.50.
    salePrice_->setText(MoneyFormatter::formatNumber(flashSalePriceFor(*original, *percent), 2).remove(QLatin1Char(',')));
}

void FlashSaleWizardPage::goForward() {
    // Blocks a second submit while a save is running and any click after the page has finished;
    // goBack has the same guard.
    if (done_ || primary_->isLoading()) return;
    if (step_ == 0) {
        const auto price = productPrice();
        if (const auto problem = stepOneProblem(values(), price)) {
            // Both placeholders are passed for any message. The fallback of 0.0 never shows in the
            // price message, because stepOneProblem reports that problem only when a product price
            // is known.
            setError(i18n(*problem, {{QStringLiteral("min"), QStringLiteral("1")},
                                     {QStringLiteral("price"), MoneyFormatter::formatUsd(price.value_or(0.0))}}));
            return;
        }
        showStep(1);
        return;
    }
    // Equal moments are refused too: a sale from 15:00 to 15:00 does not go out. The message
    // leaves the user on step two with the choices intact.
    if (end_ <= start_) {
        AppMessage::error(this, i18n(QStringLiteral("promotion.flash_sale.wizard.validation.end_after_start")));
        return;
    }
    submit();
}

void FlashSaleWizardPage::goBack() {
    if (done_ || primary_->isLoading()) return;
    if (step_ == 1) showStep(0);
    else closePage();
}

// Asks for a day and then a time. The page may be destroyed while a picker is open, so after each
// co_await members are reached through `self` and only once it has been checked.
QCoro::Task<> FlashSaleWizardPage::pickMoment(bool start) {
    QPointer<FlashSaleWizardPage> self(this);
    const QDateTime current = (start ? start_ : end_).toLocalTime();
    const QDate first = now_().toLocalTime().date();
    const QDate last(2100, 1, 1);
    // A sale that began before today opens on the first day offered.
    const QDate initial = std::clamp(current.date(), first, last);
    auto askingDay = showDatePicker(this, first, last, initial);
    const std::optional<QDate> day = co_await std::move(askingDay);
    // Cancelling either picker changes nothing; a day chosen without a time is dropped.
    if (!self || !day) co_return;
    auto askingTime = showTimePicker(self.data(), current.time());
    const std::optional<QTime> time = co_await std::move(askingTime);
    if (!self || !time) co_return;
    // Only hour and minute are taken, so the seconds of a picked moment are zero.
    const QDateTime chosen(*day, QTime(time->hour(), time->minute()), Qt::LocalTime);
    if (start) {
        self->start_ = chosen;
        // Moving the start may push the end along, but picking an end never moves the start. An
        // end set before the start therefore stays as picked until goForward refuses it.
        self->end_ = endForStart(chosen, self->end_);
    } else {
        self->end_ = chosen;
    }
    // From now on setClock leaves the moments alone.
    self->momentPicked_ = true;
    self->showMoments();
}

void FlashSaleWizardPage::applyQuickDuration(int hours) {
    // Measured from the start as it stands now; a start changed later does not keep the chosen
    // length.
    end_ = quickEnd(start_, hours);
    momentPicked_ = true;
    showMoments();
}

void FlashSaleWizardPage::submit() {
    if (!cubit_) return;
    const JsonValue body = requestBody(values());
    // Set before the call, since the cubit may report a state before the call returns, and onState
    // ignores results while this flag is down.
    awaitingSave_ = true;
    // The holder outlives the page if the page goes while the save runs.
    if (isEdit()) detached(cubit_->updateFlashSale(sale_->id, body), flash_sale_wizard_page_detail::kLog);
    else detached(cubit_->createFlashSale(body), flash_sale_wizard_page_detail::kLog);
}

// Handles the states of the cubit for this page. Loading and the back button follow every state,
// while success and error count only when this page has asked for a save and is not yet done.
void FlashSaleWizardPage::onState(const FlashSaleState &state) {
    const bool submitting = state.is<flash_sale_state::Submitting>();
    primary_->setLoading(submitting);
    back_->setEnabled(!submitting);
    if (!awaitingSave_ || done_) return;
    if (state.is<flash_sale_state::Success>()) {
        awaitingSave_ = false;
        // Makes both buttons inert from here on, so a late click cannot submit again while the
        // page is going away.
        done_ = true;
        // The message is attached to the parent because this page is about to close; without a
        // parent the page itself has to serve.
        QWidget *stays = parentWidget() ? parentWidget() : this;
        AppMessage::success(stays, i18n(isEdit() ? QStringLiteral("promotion.flash_sale.wizard.snackbar.updated")
                                                 : QStringLiteral("promotion.flash_sale.wizard.snackbar.created")));
        closePage();
    } else if (const auto *failure = std::get_if<flash_sale_state::Error>(&state.kind)) {
        // The page stays open with its input, and lowering the flag lets the next submit start
        // afresh.
        awaitingSave_ = false;
        AppMessage::error(this, failure->message);
    }
}

void FlashSaleWizardPage::closePage() {
    // Closes the widget directly when there is no navigator around it or the navigator did not
    // remove the page.
    if (Navigator *navigator = Navigator::of(this); navigator && navigator->removePage(this)) return;
    close();
}

} // namespace promotion

#include "moc_flash_sale_wizard_page.cpp"
