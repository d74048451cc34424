/*
 * Builds the page that lists one day's sales and runs the details, reprint and refund of a sale.
 * The constructor makes the fixed frame once, then listens to the history holder; each state
 * reported goes through render, which replaces the whole body and rebuilds shownSaleIds_. Loads
 * are started here, but their results come back only as states. The three actions are coroutines
 * started by tile callbacks, each holding its own copy of the sale, because the tile may be gone
 * while they wait. After fetching receipt data they go on only if the screen lives and the sale is
 * still listed.
 */
#include "feature/pos/presentation/history/sale_history_screen.h"

#include "core/di/service_locator.h"
#include "core/routing/navigator.h"
#include "core/state/detached.h"
#include "core/utils/money_formatter.h"
#include "core/widgets/app_message.h"
#include "core/widgets/icon_font.h"
#include "core/widgets/list_state_views.h"
#include "core/widgets/modal_sheet.h"
#include "feature/pos/domain/currency_repository.h"
#include "feature/pos/presentation/printer_settings/printer_cubit.h"
#include "feature/pos/presentation/history/sale_history_cubit.h"
#include "feature/pos/presentation/selling/sale_receipt_mapper.h"
#include "feature/pos/presentation/printer_settings/receipt_print_mode_sheet.h"

#include <nlohmann/json.hpp>

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

namespace pos {

namespace {

// Each message covers two cases, a fetch that gave nothing and a payload that could not be read.
// Only the second leaves a warning in the log from this code, through readOrNone.
const QString kDetailsFailed = QStringLiteral("Failed to load sale details");
const QString kReceiptFailed = QStringLiteral("Failed to load receipt data");

// There is no default label, so a compiler that checks switches over enums can point out a method
// added later without a case. Cash leaves by break and shares the last return.
QChar methodGlyph(PosPaymentMethod method) {
    switch (method) {
    case PosPaymentMethod::card: return QChar(0xE870);   // credit_card
    case PosPaymentMethod::qr: return QChar(0xE3C2);     // crop_free, a QR frame
    case PosPaymentMethod::split: return QChar(0xE0B6);  // call_split
    case PosPaymentMethod::cash: break;
    }
    return QChar(0xE227);  // attach_money
}

// Ordinary characters for when no icon font family is available. The cases must stay in step with
// methodGlyph, since methodBadge picks one of the two for the same method.
QString methodFallback(PosPaymentMethod method) {
    switch (method) {
    case PosPaymentMethod::card: return QStringLiteral("▭");
    case PosPaymentMethod::qr: return QStringLiteral("▦");
    case PosPaymentMethod::split: return QStringLiteral("⑂");
    case PosPaymentMethod::cash: break;
    }
    return QStringLiteral("$");
}

QLabel *methodBadge(PosPaymentMethod method, int size, bool round, QWidget *parent) {
    auto *badge = new QLabel(parent);
    badge->setObjectName(QStringLiteral("saleMethodIcon"));
    badge->setFixedSize(size, size);
    badge->setAlignment(Qt::AlignCenter);
    const QString family = materialIconFontFamily();
    badge->setText(family.isEmpty() ? methodFallback(method) : QString(methodGlyph(method)));
    // Each arg call fills the lowest placeholder left, so radius, font family and font size must
    // stay in this order. A round badge of 44 gets a radius of 22 and a 22px glyph; a square one
    // keeps a radius of 10.
    badge->setStyleSheet(QStringLiteral("QLabel{background:#E3F2FD;color:#1565C0;border-radius:%1px;%2font-size:%3px;}")
                             .arg(round ? size / 2 : 10)
                             .arg(family.isEmpty() ? QString() : QStringLiteral("font-family:'%1';").arg(family))
                             .arg(size / 2));
    return badge;
}

QToolButton *iconButton(QChar glyph, const QString &fallback, const QString &tooltip, const QString &colour,
                        QWidget *parent) {
    auto *button = new QToolButton(parent);
    const QString family = materialIconFontFamily();
    // The glyph is a private code point that only the icon font can draw, so text and font family
    // are chosen by the same test; mixing them would show an empty box.
    button->setText(family.isEmpty() ? fallback : QString(glyph));
    button->setToolTip(tooltip);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QToolButton{color:%1;font-size:22px;%2}")
                              .arg(colour, family.isEmpty() ? QString() : QStringLiteral("font-family:'%1';").arg(family)));
    return button;
}

QProgressBar *smallSpinner(QWidget *parent) {
    auto *spinner = new QProgressBar(parent);
    spinner->setObjectName(QStringLiteral("saleSpinner"));
    // Minimum and maximum both 0 put a QProgressBar in its busy mode, which moves without showing
    // progress.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(28, 6);
    return spinner;
}

QString dollars(double amount) { return QLatin1Char('$') + MoneyFormatter::formatNumber(amount, 2); }

// A sale's card: tapping anywhere on it but its buttons opens the details.
class SaleTileCard final : public QFrame {
public:
    SaleTileCard(std::function<void()> onOpen, QWidget *parent) : QFrame(parent), onOpen_(std::move(onOpen)) {
        setObjectName(QStringLiteral("saleTile"));
        setCursor(Qt::PointingHandCursor);
        setStyleSheet(QStringLiteral("#saleTile{background:white;border:1px solid #E0E0E0;border-radius:12px;}"));
    }

protected:
    // The tool buttons accept their own mouse events, so a click on them does not arrive here,
    // while the labels let theirs through. Testing the release point against the card lets the
    // user cancel by dragging off it before letting go.
    void mouseReleaseEvent(QMouseEvent *event) override {
        QFrame::mouseReleaseEvent(event);
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onOpen_) onOpen_();
    }

private:
    std::function<void()> onOpen_;
};

struct SaleTileFlags {
    // Set for all tiles alike while the state is actioning; takes away both buttons.
    bool busy = false;
    // Set only for the sale whose receipt data is being fetched; replaces the print button and
    // leaves refund in place.
    bool printing = false;
};

QWidget *saleTile(const PosSaleEntity &sale, SaleTileFlags flags, std::function<void()> onOpen,
                  std::function<void()> onPrint, std::function<void()> onRefund, QWidget *parent) {
    auto *card = new SaleTileCard(std::move(onOpen), parent);
    // All tiles share one object name, so the id is kept as a property to tell them apart.
    card->setProperty("saleId", sale.saleId);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(12, 10, 8, 10);
    row->setSpacing(12);
    row->addWidget(methodBadge(sale.paymentMethod, 44, false, card));
    auto *text = new QVBoxLayout;
    text->setSpacing(2);
    auto *number = new QLabel(sale.receiptNumber, card);
    number->setObjectName(QStringLiteral("saleReceiptNumber"));
    number->setStyleSheet(QStringLiteral("font-weight:600;font-size:15px;"));
    auto *subtitle = new QLabel(sale.paymentListSubtitle(sale.createdAt.toString(QStringLiteral("HH:mm"))), card);
    subtitle->setObjectName(QStringLiteral("saleSubtitle"));
    subtitle->setWordWrap(true);
    // Caps the wrapped subtitle at about two lines with 2 pixels to spare: a line spacing of 15
    // gives 32. Longer text is cut off, which keeps the tiles close in height.
    subtitle->setMaximumHeight(subtitle->fontMetrics().lineSpacing() * 2 + 2);
    subtitle->setStyleSheet(QStringLiteral("color:#616161;font-size:12px;"));
    text->addWidget(number);
    text->addWidget(subtitle);
    row->addLayout(text, 1);
    auto *total = new QLabel(dollars(sale.total), card);
    total->setObjectName(QStringLiteral("saleTotal"));
    total->setStyleSheet(QStringLiteral("font-weight:bold;font-size:16px;color:#1565C0;"));
    row->addWidget(total);
    // Returning here leaves onPrint and onRefund unconnected, so no second print or refund can be
    // started from the list while one action runs. Tapping the card still opens the details.
    if (flags.busy) {
        row->addWidget(smallSpinner(card));
        return card;
    }
    if (flags.printing) {
        row->addWidget(smallSpinner(card));
    } else {
        auto *print = iconButton(QChar(0xE8AD), QStringLiteral("⎙"), QStringLiteral("Print"), QStringLiteral("#424242"), card);
        print->setObjectName(QStringLiteral("salePrint"));
        // The card is the context object, so the connection and the callback stored in it end with
        // the card.
        QObject::connect(print, &QToolButton::clicked, card, std::move(onPrint));
        row->addWidget(print);
    }
    auto *refund = iconButton(QChar(0xE166), QStringLiteral("↺"), QStringLiteral("Refund"), QStringLiteral("#D32F2F"), card);
    refund->setObjectName(QStringLiteral("saleRefund"));
    QObject::connect(refund, &QToolButton::clicked, card, std::move(onRefund));
    row->addWidget(refund);
    return card;
}

QWidget *totalRow(const QString &label, const QString &value, const QString &colour, bool strong, QWidget *parent) {
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 2, 0, 2);
    // Either part may be empty: a colour without strong gives just the colour rule, strong without
    // a colour gives just the bold 17px rule, and neither gives an empty style that keeps the
    // inherited look.
    const QString style = QStringLiteral("%1%2").arg(colour.isEmpty() ? QString() : QStringLiteral("color:%1;").arg(colour),
                                                      strong ? QStringLiteral("font-weight:bold;font-size:17px;") : QString());
    auto *name = new QLabel(label, row);
    auto *amount = new QLabel(value, row);
    amount->setObjectName(QStringLiteral("totalRowValue"));
    name->setStyleSheet(style);
    amount->setStyleSheet(style);
    layout->addWidget(name);
    layout->addStretch(1);
    layout->addWidget(amount);
    return row;
}

QWidget *paymentCard(const QList<QPair<QString, QString>> &rows, QWidget *parent) {
    auto *card = new QFrame(parent);
    card->setObjectName(QStringLiteral("salePaymentCard"));
    card->setStyleSheet(QStringLiteral("#salePaymentCard{background:#F5F5F5;border-radius:12px;}"));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 12, 16, 12);
    auto *title = new QLabel(QStringLiteral("Payment"), card);
    title->setStyleSheet(QStringLiteral("font-weight:600;"));
    column->addWidget(title);
    // Rows appear in the order given. The caller leaves the card out when there are none, so the
    // title does not stand alone.
    for (const auto &[label, value] : rows) column->addWidget(totalRow(label, value, {}, false, card));
    return card;
}

QWidget *detailLine(const SaleDetailsLine &line, QWidget *parent) {
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("saleDetailLine"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    // A quantity of 2 reads as 2x. The fixed width of the box keeps the names of all lines
    // starting at the same place.
    auto *quantity = new QLabel(QString::number(line.quantity) + QLatin1Char('x'), row);
    quantity->setAlignment(Qt::AlignCenter);
    quantity->setFixedSize(40, 32);
    quantity->setStyleSheet(QStringLiteral("background:#EEEEEE;border-radius:8px;font-weight:600;"));
    layout->addWidget(quantity);
    auto *text = new QVBoxLayout;
    text->setSpacing(0);
    text->addWidget(new QLabel(line.name, row));
    // A line without options gets no second label at all, so it takes no extra height.
    if (line.options) {
        auto *options = new QLabel(*line.options, row);
        options->setStyleSheet(QStringLiteral("color:#757575;font-size:12px;"));
        text->addWidget(options);
    }
    layout->addLayout(text, 1);
    layout->addWidget(new QLabel(dollars(line.amount), row));
    return row;
}

// The content is made without a parent because the sheet that will hold it does not exist yet. The
// head and the totals sit outside the scroll area, so they stay in view however many lines the
// sale has.
QWidget *detailsSheetContent(const PosSaleEntity &sale, const SaleDetailsContent &details, int height) {
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("SaleDetailsSheet"));
    content->setMinimumHeight(height);
    auto *outer = new QVBoxLayout(content);
    outer->setContentsMargins(20, 4, 20, 16);
    auto *head = new QHBoxLayout;
    head->addWidget(methodBadge(sale.paymentMethod, 44, true, content));
    auto *titles = new QVBoxLayout;
    auto *number = new QLabel(sale.receiptNumber, content);
    number->setObjectName(QStringLiteral("saleDetailsNumber"));
    number->setStyleSheet(QStringLiteral("font-size:20px;font-weight:bold;"));
    auto *time = new QLabel(sale.createdAt.toString(QStringLiteral("dd MMM yyyy, HH:mm")), content);
    time->setObjectName(QStringLiteral("saleDetailsTime"));
    titles->addWidget(number);
    titles->addWidget(time);
    head->addLayout(titles, 1);
    auto *close = new QToolButton(content);
    close->setObjectName(QStringLiteral("saleDetailsClose"));
    close->setText(QStringLiteral("✕"));
    close->setAutoRaise(true);
    QObject::connect(close, &QToolButton::clicked, content, [content] {
        // The sheet is looked up at the click, not when the button is made, since the content is
        // built before ModalSheet::show wraps it.
        if (auto *sheet = ModalSheet::of(content)) sheet->closeWith();
    });
    head->addWidget(close, 0, Qt::AlignTop);
    outer->addLayout(head);

    auto *scroll = new QScrollArea(content);
    // Lets the inner widget follow the width of the viewport; without it the widget would keep its
    // own size and the amounts would not line up at the right edge.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *inner = new QWidget(scroll);
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 12, 0, 12);
    column->setSpacing(16);
    if (!details.paymentRows.isEmpty()) column->addWidget(paymentCard(details.paymentRows, inner));
    for (const auto &line : details.lines) column->addWidget(detailLine(line, inner));
    // Takes up the spare height, so that a short sale keeps its lines at the top instead of
    // spreading them out.
    column->addStretch(1);
    scroll->setWidget(inner);
    outer->addWidget(scroll, 1);

    outer->addWidget(totalRow(QStringLiteral("Subtotal"), dollars(details.subtotal), {}, false, content));
    // The minus is written before the dollar sign by hand, which dollars() cannot do: a discount
    // of 5 reads -$5.00.
    outer->addWidget(totalRow(QStringLiteral("Discount"), QStringLiteral("-$") + MoneyFormatter::formatNumber(details.discount, 2),
                              QStringLiteral("#D32F2F"), false, content));
    auto *divider = new QFrame(content);
    divider->setFrameShape(QFrame::HLine);
    outer->addWidget(divider);
    // The total is taken from the sale itself, as on its tile, and not worked out from the
    // subtotal and discount above, which come from the payload.
    outer->addWidget(totalRow(QStringLiteral("Total"), dollars(sale.total), {}, true, content));
    return content;
}

// What `read` gives from a receipt payload, or none when the payload holds a field it cannot read.
template <class Read>
auto readOrNone(const QString &saleId, Read read) -> std::optional<decltype(read())> {
    try {
        return read();
    } catch (const std::exception &e) {
        qWarning().noquote() << QStringLiteral("[SaleHistoryScreen] Unreadable sale %1: %2").arg(saleId, QString::fromUtf8(e.what()));
    }
    return std::nullopt;
}

// Tells the tests that one tile action has run its course, however it ended.
struct ActionEnd {
    QPointer<SaleHistoryScreen> screen;
    QString saleId;
    // Being a destructor, this runs on every way out of the coroutine: an early co_return, the
    // normal end or an exception. The QPointer is empty once the screen is destroyed, and then
    // nothing is emitted.
    ~ActionEnd() {
        if (screen) Q_EMIT screen->saleActionFinished(saleId);
    }
};

} // namespace

// Passes empty Options on, so the other constructor fills in the system clock.
SaleHistoryScreen::SaleHistoryScreen(std::shared_ptr<SaleHistoryCubit> history, std::shared_ptr<PrinterCubit> printer,
                                     QWidget *parent)
    : SaleHistoryScreen(std::move(history), std::move(printer), Options{}, parent) {}

SaleHistoryScreen::SaleHistoryScreen(std::shared_ptr<SaleHistoryCubit> history, std::shared_ptr<PrinterCubit> printer,
                                     Options options, QWidget *parent)
    : QWidget(parent), history_(std::move(history)), printer_(std::move(printer)), options_(std::move(options)) {
    setObjectName(QStringLiteral("SaleHistoryScreen"));
    // Must come before initTabs, which calls now() to choose the month; calling an empty
    // std::function throws. The refund check uses the same clock, so tabs and refunds agree on
    // what today is.
    if (!options_.now) options_.now = [] { return QDateTime::currentDateTime(); };
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    appBar_ = new QWidget(this);
    appBar_->setObjectName(QStringLiteral("saleHistoryAppBar"));
    appBar_->setAttribute(Qt::WA_StyledBackground);
    appBar_->setStyleSheet(QStringLiteral("#saleHistoryAppBar{background:#1565C0;} #saleHistoryAppBar QLabel,"
                                          "#saleHistoryAppBar QToolButton{color:white;}"));
    auto *bar = new QHBoxLayout(appBar_);
    bar->setContentsMargins(8, 0, 8, 0);
    auto *back = new QToolButton(appBar_);
    back->setObjectName(QStringLiteral("saleHistoryBack"));
    back->setText(QStringLiteral("←"));
    back->setAutoRaise(true);
    connect(back, &QToolButton::clicked, this, [this] {
        // Without a navigator above the screen the button does nothing.
        if (Navigator *navigator = Navigator::of(this)) navigator->pop();
    });
    auto *title = new QLabel(QStringLiteral("Sale History"), appBar_);
    title->setObjectName(QStringLiteral("saleHistoryTitle"));
    title->setAlignment(Qt::AlignCenter);
    auto *refresh = iconButton(QChar(0xE5D5), QStringLiteral("⟳"), QStringLiteral("Refresh"), QStringLiteral("white"), appBar_);
    refresh->setObjectName(QStringLiteral("saleHistoryRefresh"));
    connect(refresh, &QToolButton::clicked, this, [this] { detached(history_->loadSales(), "[SaleHistoryScreen]"); });
    bar->addWidget(back);
    bar->addWidget(title, 1);
    bar->addWidget(refresh);
    root->addWidget(appBar_);

    initTabs();
    root->addWidget(tabs_);
    body_ = new QWidget(this);
    bodyLayout_ = new QVBoxLayout(body_);
    bodyLayout_->setContentsMargins(0, 0, 0, 0);
    root->addWidget(body_, 1);
    // Sets the bar's first height before any resize event. It looks up the title and the refresh
    // button inside appBar_, so both must exist by now.
    applyWidth();

    history_->listen(this, [this](const SaleHistoryState &, const SaleHistoryState &now) { render(now); });
    // Draws the state the holder already has, so the body is filled before the first load reports
    // anything.
    render(history_->state());
    // Comes after the listener is set, so that the states of this first load reach render. No day
    // is passed, which leaves the choice to the holder: its selected day, else today.
    detached(history_->loadSales(), "[SaleHistoryScreen]");
}

SaleHistoryScreen::~SaleHistoryScreen() = default;

// Makes one tab for each day of the current month, with daysInMonth_ in the same order, so a tab's
// index is also the index of its date. The month is chosen once, when the screen is built.
void SaleHistoryScreen::initTabs() {
    const QDate today = options_.now().date();
    const QDate first(today.year(), today.month(), 1);
    // One month on and one day back gives the month's last day, leap years included: 1 February
    // 2024 becomes 1 March, then 29 February, so 29.
    const int last = first.addMonths(1).addDays(-1).day();
    for (int day = 1; day <= last; ++day) daysInMonth_ << QDate(today.year(), today.month(), day);
    tabs_ = new QTabBar(this);
    tabs_->setObjectName(QStringLiteral("saleHistoryDays"));
    // Up to 31 tabs do not fit most widths, so they keep their natural size and scroll instead of
    // being squeezed.
    tabs_->setExpanding(false);
    tabs_->setUsesScrollButtons(true);
    tabs_->setDrawBase(true);
    for (const QDate &date : daysInMonth_) tabs_->addTab(date.toString(QStringLiteral("d MMM")));
    // Indexes start at 0, so the 15th is tab 14. This runs before the signal is connected;
    // otherwise choosing today would start a load of its own besides the constructor's.
    tabs_->setCurrentIndex(today.day() - 1);
    // A settled change of tab loads that day once.
    connect(tabs_, &QTabBar::currentChanged, this, [this](int index) {
        // QTabBar reports -1 when no tab is current, and that must not reach at().
        if (index < 0 || index >= daysInMonth_.size()) return;
        // Local midnight stands for the whole day; the holder works out the time zone to ask in
        // from this date.
        detached(history_->loadSales(QDateTime(daysInMonth_.at(index), QTime(0, 0))), "[SaleHistoryScreen]");
    });
}

void SaleHistoryScreen::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    applyWidth();
}

void SaleHistoryScreen::applyWidth() {
    const QWidget *top = window();
    // The width of the whole window decides, not that of this page, and the limit itself is
    // narrow: 600 gives a bar of 64 and a 20pt title, 601 gives 80 and 24pt.
    const bool wide = (top ? top->width() : width()) > 600;
    appBar_->setFixedHeight(wide ? 80 : 64);
    if (auto *title = appBar_->findChild<QLabel *>(QStringLiteral("saleHistoryTitle")))
        title->setStyleSheet(QStringLiteral("font-size:%1pt;font-weight:600;").arg(wide ? 24 : 20));
    if (auto *refresh = appBar_->findChild<QToolButton *>(QStringLiteral("saleHistoryRefresh"))) {
        QFont font = refresh->font();
        font.setPixelSize(wide ? 28 : 24);
        refresh->setFont(font);
    }
}

// Tells whether the sale is in the list as last drawn. It is false while loading and after an
// error, so an action whose fetch ends then stops without a message.
bool SaleHistoryScreen::tileShown(const QString &saleId) const { return shownSaleIds_.contains(saleId); }

// Draws a state from scratch, so nothing of the old body carries over, not even the scroll
// position. The statuses initial, loaded and actioning share the last branch and differ only in
// the tiles' busy flag.
void SaleHistoryScreen::render(const SaleHistoryState &state) {
    if (content_) {
        // This can run from a click on a widget inside the old body, such as Dismiss, so deleting
        // it at once could destroy the sender during its own signal. Hiding it takes it off the
        // page until the event loop deletes it.
        content_->hide();
        content_->deleteLater();
    }
    // Cleared before the branches, so loading and error leave no sale marked as shown.
    shownSaleIds_.clear();
    if (state.status == SaleHistoryStatus::loading) {
        content_ = new LoadingWidget(std::nullopt, 80, body_);
    } else if (state.status == SaleHistoryStatus::error) {
        content_ = new ErrorView(state.errorMessage.value_or(QStringLiteral("Failed to load sales")),
                                 [this] { detached(history_->loadSales(), "[SaleHistoryScreen]"); }, body_);
    } else {
        content_ = new QWidget(body_);
        auto *column = new QVBoxLayout(content_);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        // A failed action is reported above the list, which stays usable; a failed load replaces
        // the list through the error branch.
        if (state.actionError) {
            auto *banner = new QFrame(content_);
            banner->setObjectName(QStringLiteral("saleHistoryBanner"));
            banner->setStyleSheet(QStringLiteral("#saleHistoryBanner{background:#FDECEA;} #saleHistoryBanner QLabel{color:#B3261E;}"));
            auto *row = new QHBoxLayout(banner);
            row->setContentsMargins(16, 8, 8, 8);
            auto *text = new QLabel(*state.actionError, banner);
            text->setObjectName(QStringLiteral("saleHistoryBannerText"));
            text->setWordWrap(true);
            row->addWidget(text, 1);
            auto *dismiss = new QPushButton(QStringLiteral("Dismiss"), banner);
            dismiss->setObjectName(QStringLiteral("saleHistoryDismiss"));
            dismiss->setFlat(true);
            // The banner is not removed here. Dismiss loads the day again, and the banner goes
            // once a state without actionError is drawn.
            connect(dismiss, &QPushButton::clicked, this, [this] { detached(history_->loadSales(), "[SaleHistoryScreen]"); });
            row->addWidget(dismiss);
            column->addWidget(banner);
        }
        if (state.sales.isEmpty()) {
            column->addWidget(new EmptyView(QStringLiteral("No sales recorded for this date"), 120, content_), 1);
        } else {
            auto *scroll = new QScrollArea(content_);
            scroll->setWidgetResizable(true);
            scroll->setFrameShape(QFrame::NoFrame);
            auto *list = new QWidget(scroll);
            list->setObjectName(QStringLiteral("saleHistoryList"));
            auto *rows = new QVBoxLayout(list);
            rows->setContentsMargins(16, 16, 16, 16);
            rows->setSpacing(8);
            const bool busy = state.status == SaleHistoryStatus::actioning;
            for (const PosSaleEntity &sale : state.sales) {
                shownSaleIds_ << sale.saleId;
                // An empty printingId compares unequal to any id, so no tile shows the print
                // spinner when nothing is being fetched.
                const SaleTileFlags flags{busy, state.printingId == sale.saleId};
                // The callbacks copy the sale, because they run long after this call, when the
                // state passed by reference may have been replaced.
                rows->addWidget(saleTile(
                    sale, flags, [this, sale] { detached(showSaleDetails(sale), "[SaleHistoryScreen]"); },
                    [this, sale] { detached(handlePrint(sale), "[SaleHistoryScreen]"); },
                    [this, sale] { detached(showRefundDialog(sale), "[SaleHistoryScreen]"); }, list));
            }
            rows->addStretch(1);
            scroll->setWidget(list);
            column->addWidget(scroll, 1);
        }
    }
    bodyLayout_->addWidget(content_);
    // A child made under a parent that is already visible starts out hidden, so it is shown by
    // hand to appear at once.
    content_->show();
}

QCoro::Task<> SaleHistoryScreen::showSaleDetails(PosSaleEntity sale) {
    QPointer<SaleHistoryScreen> self(this);
    ActionEnd end{self, sale.saleId};
    // A copy of the shared pointer in the coroutine keeps the holder alive through the wait, even
    // if the screen and its own pointer are gone.
    auto history = history_;
    auto fetch = history->fetchReceiptData(sale.saleId);
    const std::optional<Json> payload = co_await std::move(fetch);
    // The order matters: tileShown reads a member, so it may be called only once self proves that
    // the screen still exists. If the user has moved to another day, the late answer is dropped in
    // silence.
    if (!self || !tileShown(sale.saleId)) co_return;
    const auto details = payload ? readOrNone(sale.saleId, [&] { return saleDetailsFromPayload(*payload, sale); })
                                 : std::nullopt;
    if (!details) {
        AppMessage::error(this, kDetailsFailed);
        co_return;
    }
    // Seven tenths of the window, multiplied first so that integer division loses little: a height
    // of 800 gives 560.
    const int height = window() ? window()->height() * 7 / 10 : 480;
    QPointer<ModalSheet> sheet = ModalSheet::show(
        this, detailsSheetContent(sale, *details, height), {.showDragHandle = true, .scrollControlled = true});
    if (!sheet) co_return;
    auto closing = sheet->result();
    // Waits until the sheet closes, so that saleActionFinished comes after the details have been
    // seen and not when they open.
    co_await std::move(closing);
}

QCoro::Task<> SaleHistoryScreen::handlePrint(PosSaleEntity sale) {
    QPointer<SaleHistoryScreen> self(this);
    ActionEnd end{self, sale.saleId};
    auto history = history_;
    auto fetch = history->fetchReceiptData(sale.saleId);
    const std::optional<Json> payload = co_await std::move(fetch);
    if (!self || !tileShown(sale.saleId)) co_return;
    if (!payload) {
        AppMessage::error(this, kReceiptFailed);
        co_return;
    }
    // The settings are read only after the payload has arrived, so a failed fetch costs no second
    // request. This is another wait, so the same check of screen and tile follows it.
    auto settingsRead = sl.get<CurrencyRepository>()->getSettings();
    const CurrencySettingsEntity settings = co_await std::move(settingsRead);
    if (!self || !tileShown(sale.saleId)) co_return;
    const auto receipt = readOrNone(sale.saleId, [&] { return receiptFromSalePayload(*payload, sale, settings); });
    if (!receipt) {
        AppMessage::error(this, kReceiptFailed);
        co_return;
    }
    // From here on only locals are used once the sheet has answered: the printer, the receipt and
    // the action. That is why no check of self follows the next wait, and a chosen print goes
    // ahead even if the list has changed.
    auto printer = printer_;
    auto choosing = ReceiptPrintModeSheet::show(this);
    const std::optional<ReceiptPrintAction> action = co_await std::move(choosing);
    // No action means that the sheet was closed without a choice; nothing is printed and no
    // message is shown.
    if (!action) co_return;
    switch (*action) {
    case ReceiptPrintAction::thermal: {
        auto printing = printer->printReceiptWithMode(*receipt, ReceiptOutputMode::thermalCommand);
        co_await std::move(printing);
        break;
    }
    case ReceiptPrintAction::pdfPrint: {
        auto printing = printer->printReceiptWithMode(*receipt, ReceiptOutputMode::pdf);
        co_await std::move(printing);
        break;
    }
    case ReceiptPrintAction::pdfShare: {
        auto sharing = printer->shareReceiptPdf(*receipt);
        co_await std::move(sharing);
        break;
    }
    }
}

QCoro::Task<> SaleHistoryScreen::showRefundDialog(PosSaleEntity sale) {
    QPointer<SaleHistoryScreen> self(this);
    ActionEnd end{self, sale.saleId};
    // Calendar dates are compared, not hours passed: a sale made at 23:50 is refused ten minutes
    // later, once the date has changed. The check comes first, so no dialog opens for such a sale.
    if (sale.createdAt.date() != options_.now().date()) {
        AppMessage::error(this, QStringLiteral("Refunds are only allowed for sales made today."));
        co_return;
    }
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("RefundSaleDialog"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(12);
    auto *title = new QLabel(QStringLiteral("Refund Sale"), content);
    title->setStyleSheet(QStringLiteral("font-size:20px;font-weight:600;"));
    column->addWidget(title);
    auto *question = new QLabel(QStringLiteral("Refund receipt ") + sale.receiptNumber + QStringLiteral(" of $") +
                                    MoneyFormatter::formatNumber(sale.total, 2) + QLatin1Char('?'),
                                content);
    question->setObjectName(QStringLiteral("refundQuestion"));
    question->setWordWrap(true);
    column->addWidget(question);
    column->addWidget(new QLabel(QStringLiteral("Reason for refund *"), content));
    auto *reason = new QPlainTextEdit(content);
    reason->setObjectName(QStringLiteral("refundReason"));
    reason->setPlaceholderText(QStringLiteral("Must be at least 3 characters"));
    const int line = reason->fontMetrics().lineSpacing();
    // The box is between two and three lines high plus 12 pixels for its frame and margins: with a
    // line spacing of 16 that is 44 to 60.
    reason->setMinimumHeight(line * 2 + 12);
    reason->setMaximumHeight(line * 3 + 12);
    column->addWidget(reason);
    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), content);
    cancel->setObjectName(QStringLiteral("refundCancel"));
    cancel->setFlat(true);
    auto *confirm = new QPushButton(QStringLiteral("Confirm Refund"), content);
    confirm->setObjectName(QStringLiteral("refundConfirm"));
    confirm->setStyleSheet(QStringLiteral("QPushButton{background:#D32F2F;color:white;border-radius:18px;padding:8px 18px;}"));
    actions->addWidget(cancel);
    actions->addWidget(confirm);
    column->addLayout(actions);
    connect(cancel, &QPushButton::clicked, content, [content] {
        if (auto *sheet = ModalSheet::of(content)) sheet->closeWith();
    });
    auto history = history_;
    // The handler captures the holder and the sale by value and leaves out this, so it does not
    // depend on the screen. With content as context, it is disconnected when the dialog's content
    // is destroyed.
    connect(confirm, &QPushButton::clicked, content, [content, reason, history, sale] {
        const QString text = reason->toPlainText().trimmed();
        // Spaces at both ends do not count: " ab " is trimmed to 2 characters and refused. The
        // dialog then stays open with the text kept.
        if (text.size() < 3) {
            AppMessage::error(content, QStringLiteral("Please provide a valid reason (min 3 chars)."));
            return;
        }
        // The refund is started but not awaited, so the dialog closes at once. Its outcome arrives
        // as a new state, which render shows as a changed list or as the banner.
        detached(history->refundSale(sale.id, {}, toWire(sale.paymentMethod), text), "[SaleHistoryScreen]");
        if (auto *sheet = ModalSheet::of(content)) sheet->closeWith(true);
    });
    QPointer<ModalSheet> sheet = ModalSheet::show(this, content, {.kind = ModalSheet::Kind::dialog});
    if (!sheet) co_return;
    auto closing = sheet->result();
    // The value given to closeWith is not read, since the confirm handler has already started the
    // refund. The wait only holds back saleActionFinished until the dialog closes.
    co_await std::move(closing);
}

} // namespace pos

#include "moc_sale_history_screen.cpp"
