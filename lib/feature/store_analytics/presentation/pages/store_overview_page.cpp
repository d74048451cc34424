/*
 * Shows a store's figures as a scrolling set of panels under a collapsing header and a bar that
 * picks the period and the sales channel. One state holder per set of figures loads from a shared
 * repository, and bindSection swaps the matching slot's face whenever its holder's state changes.
 * Changes of period or channel and pulls to refresh run through loadAll, which waits for the
 * access gate's grant. The constructor must create the holders first, then the view, then the
 * gate, since the sections listen to the holders and showRefusal reads both. arrange spreads the
 * same section widgets over one or two columns.
 */
#include "feature/store_analytics/presentation/pages/store_overview_page.h"

#include "core/di/service_locator.h"
#include "core/errors/app_exception.h"
#include "core/i18n/i18n.h"
#include "core/routing/navigator.h"
#include "core/state/detached.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_error_boundary.h"
#include "core/widgets/breakpoints.h"
#include "core/widgets/custom_app_bar.h"
#include "core/widgets/easy_refresh_controller.h"
#include "core/widgets/easy_refresher.h"
#include "core/widgets/icon_font.h"
#include "core/widgets/list_state_views.h"
#include "core/widgets/retranslate.h"
#include "feature/store_analytics/presentation/analytics_access_gate.h"
#include "feature/store_analytics/presentation/pages/breakdown_panel.h"
#include "feature/store_analytics/presentation/pages/customers_panel.h"
#include "feature/store_analytics/presentation/pages/orders_panel.h"
#include "feature/store_analytics/presentation/pages/overview_sections.h"
#include "feature/store_analytics/presentation/pages/pending_actions_panel.h"
#include "feature/store_analytics/presentation/pages/profit_loss_panel.h"
#include "feature/store_analytics/presentation/pages/revenue_panel.h"
#include "feature/store_analytics/presentation/pages/stock_level_panel.h"
#include "feature/store_analytics/presentation/pages/summary_panel.h"
#include "feature/store_analytics/presentation/store_breakdown_cubit.h"
#include "feature/store_analytics/presentation/store_customers_cubit.h"
#include "feature/store_analytics/presentation/store_orders_cubit.h"
#include "feature/store_analytics/presentation/store_profit_loss_cubit.h"
#include "feature/store_analytics/presentation/store_revenue_cubit.h"
#include "feature/store_analytics/presentation/store_stock_level_cubit.h"
#include "feature/store_analytics/presentation/store_summary_cubit.h"

#include <QComboBox>
#include <QEvent>
#include <QGraphicsBlurEffect>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollBar>
#include <QVariantAnimation>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>
#include <variant>

namespace store_analytics {

using namespace overview_detail;

namespace {

// The key doubles as the segment button's object name and as the period passed to the loads; the
// label is a translation key, not display text.
struct PeriodChoice {
    const char *key;
    const char *label;
};
constexpr PeriodChoice kPeriods[] = {{"today", "seller.period.today"},
                                     {"yesterday", "seller.period.yesterday"},
                                     {"7d", "seller.period.days_7"},
                                     {"30d", "seller.period.days_30"}};

// This order is the order of the entries in the channel box. Each entry also stores its enum value
// as item data, so the code finds a channel by value and not by position.
constexpr SalesQueryType kChannels[] = {SalesQueryType::all, SalesQueryType::online, SalesQueryType::pos};

// The panels the other dashboard cards fill show their skeleton at the height their card will have.
constexpr int kSummaryHeight = 220, kRevenueHeight = 220, kStockHeight = 260, kBreakdownHeight = 220,
              kProfitLossHeight = 220, kOrdersHeight = 300, kCustomersHeight = 280;

// The light scheme is used whatever theme the application shows. It is built on the first call,
// and later calls return the same object.
const AppColorScheme &pageColors() {
    static const AppColorScheme scheme = AppColorScheme::light();
    return scheme;
}

// One panel that follows its holder: skeleton while loading, error card with retry, or `loaded`.
template <class Holder, class Loaded, class Error, class Retry, class Content>
SectionSlot *bindSection(QWidget *parent, const std::shared_ptr<Holder> &holder, int height, Retry retry,
                         Content content) {
    // The slot is also the context of both subscriptions below, which ties them to the widget they
    // redraw.
    auto *slot = new SectionSlot(parent);
    // Builds a new widget, parented to the slot, on each call. The state is tested for the error
    // type first and then for the loaded type; whatever is left, such as a state before the first
    // load, ends at the skeleton.
    const auto face = [slot, height, retry, content](const typename Holder::State &state) -> QWidget * {
        if (const auto *error = std::get_if<Error>(&state)) {
            // A refusal is said once, without a retry that would only be refused again.
            if (!error->retryable) return new SectionError(error->message, {}, slot);
            // The error is copied into the closure because the state it came from belongs to the
            // holder and may have been replaced by the time the user presses retry.
            return new SectionError(error->message, [retry, error = *error] { retry(error); }, slot);
        }
        if (const auto *loaded = std::get_if<Loaded>(&state)) {
            // A content builder may return null; the slot then shows the skeleton instead of an
            // empty face.
            if (QWidget *shown = content(*loaded, slot)) return shown;
        }
        return new SectionSkeleton(height, slot);
    };
    // Draws the state held now, so the slot has a face before the holder reports its first change.
    slot->setFace(face(holder->state()));
    holder->listen(slot, [slot, face](const auto &, const auto &now) { slot->setFace(face(now)); });
    // A panel writes its texts when it is built: a new language builds it again from the state shown.
    onLanguageChange(slot, [slot, face, weak = std::weak_ptr<Holder>(holder)] {
        if (const auto shown = weak.lock()) slot->setFace(face(shown->state()));
    });
    return slot;
}

// The text of a refused load (no right, no store), or none while the holder shows anything else.
template <class Holder>
std::optional<QString> refusalOf(const Holder &holder) {
    // One template serves the state variants of all the holders: the requires test drops, at
    // compile time, the states that have no retryable member. An error that can be retried also
    // gives none, because a repeated load may still succeed.
    return std::visit(
        [](const auto &state) -> std::optional<QString> {
            if constexpr (requires { state.retryable; }) {
                if (!state.retryable) return state.message;
            }
            return std::nullopt;
        },
        holder.state());
}

// The header's decoration: a diagonal primary gradient, six large faint money and chart icons,
// turned and blurred together, and a faint white sheen over all.
class BlurredHeaderBackground final : public QWidget {
public:
    explicit BlurredHeaderBackground(QWidget *parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent *) override {
        const AppColorScheme &colors = pageColors();
        QPainter p(this);
        // The bar itself is primary; the gradient only shades it, so nothing below shows through.
        p.fillRect(rect(), colors.primary);
        QLinearGradient base(rect().topLeft(), rect().bottomRight());
        QColor faded = colors.primary;
        faded.setAlphaF(0.75);
        base.setColorAt(0, colors.primary);
        base.setColorAt(1, faded);
        p.fillRect(rect(), base);
        // size() counts logical pixels and the image device pixels, so the comparison scales
        // first: a header of 400 × 120 at a ratio of 2 needs an image of 800 × 240. Both a new
        // size and a move to a screen with another ratio therefore rebuild the layer, while a
        // plain repaint reuses it.
        if (icons_.size() != size() * devicePixelRatio()) icons_ = blurredIcons();
        p.drawImage(rect(), icons_);
        QLinearGradient sheen(rect().topLeft(), rect().bottomRight());
        // The alphas round to 10 of 255 at the top left (10.2) and 3 of 255 at the bottom right
        // (2.55).
        sheen.setColorAt(0, QColor(255, 255, 255, qRound(255 * 0.04)));
        sheen.setColorAt(1, QColor(255, 255, 255, qRound(255 * 0.01)));
        p.fillRect(rect(), sheen);
    }

private:
    // Drawn once per size: the icons on a transparent layer, then one blur over the layer.
    QImage blurredIcons() const {
        struct Mark {
            QChar glyph;
            int size;
            double degrees;
            double x, y;  // centre as a share of the width and of the expanded height
        };
        static constexpr Mark kMarks[] = {
            {QChar(0xE227), 104, -18, 0.06, 0.30},   // dollar sign
            {QChar(0xE6E1), 108, 10.8, 0.30, 0.85},  // line chart
            {QChar(0xE5D8), 74, 18, 0.48, 0.20},     // up arrow
            {QChar(0xE8B0), 132, -10.8, 0.66, 0.75}, // receipt
            {QChar(0xE850), 94, 25.2, 0.84, 0.15},   // wallet
            {QChar(0xE26B), 84, -14.4, 0.97, 0.80},  // bar chart
        };
        const qreal ratio = devicePixelRatio();
        // The layer is allocated in device pixels; the ratio set on the next line lets the painter
        // below keep working in logical ones.
        QImage layer(size() * ratio, QImage::Format_ARGB32_Premultiplied);
        layer.setDevicePixelRatio(ratio);
        layer.fill(Qt::transparent);
        const QString family = materialIconFontFamily();
        // Without the icon font the glyphs could not be drawn as icons. The layer returned is
        // empty but has the full size, so the size test in paintEvent holds and does not rebuild
        // it at each repaint.
        if (family.isEmpty()) return layer;
        {
            // The braces end this painter before the layer is turned into a pixmap, which must not
            // happen while it is still being painted on.
            QPainter p(&layer);
            p.setRenderHint(QPainter::Antialiasing);
            QColor ink = pageColors().onPrimary;
            ink.setAlphaF(0.16);
            p.setPen(ink);
            for (const Mark &mark : kMarks) {
                QFont font(family);
                font.setPixelSize(mark.size);
                p.setFont(font);
                p.save();
                // Moving before turning makes each glyph rotate about its own centre. The vertical
                // place uses the expanded height, not the current one, so the icons stay where
                // they are while the header shrinks and its lower edge cuts them off. In a header
                // 400 wide, a mark with x 0.30 is centred at 120.
                p.translate(mark.x * width(), mark.y * StoreOverviewPage::kHeaderExpanded);
                p.rotate(mark.degrees);
                // The box is centred on the moved origin and twice the font size each way, so the
                // glyph lands on the mark's point with room around it.
                p.drawText(QRectF(-mark.size, -mark.size, 2 * mark.size, 2 * mark.size), Qt::AlignCenter, QString(mark.glyph));
                p.restore();
            }
        }
        // Sigma 2 in both directions; Qt's blur radius spans about two and a half sigmas.
        QGraphicsScene scene;
        // The scene owns the item and the item owns its effect, so both are freed when the local
        // scene goes out of scope.
        auto *item = scene.addPixmap(QPixmap::fromImage(layer));
        auto *blur = new QGraphicsBlurEffect;
        // The radius grows with the pixel ratio: 5 at a ratio of 1, 10 at a ratio of 2.
        blur->setBlurRadius(2 * 2.5 * ratio);
        blur->setBlurHints(QGraphicsBlurEffect::QualityHint);
        item->setGraphicsEffect(blur);
        const QRectF area(QPointF(0, 0), QSizeF(layer.size()));
        scene.setSceneRect(area);
        QImage blurred(layer.size(), QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels; without the fill they would show through wherever
        // the scene paints nothing.
        blurred.fill(Qt::transparent);
        {
            QPainter p(&blurred);
            scene.render(&p, area, area);
        }
        // Set only after rendering, so that the painter above works in the image's own pixels.
        blurred.setDevicePixelRatio(ratio);
        return blurred;
    }

    // Starts as a null image of size 0 × 0, which differs from the size of a visible header, so
    // the first paint fills it.
    mutable QImage icons_;
};

// The page's view: the header and the period bar float over the top of the scrolling panels; the
// header gives up the first scrolled pixels until it is collapsed, and the bar stays under it.
class PinnedHeaderView final : public QWidget {
public:
    explicit PinnedHeaderView(QWidget *parent) : QWidget(parent) {}
    // buildView sets these after construction. place() takes a set body to mean that the other
    // three are set as well, so they must all be filled in before control returns to the event
    // loop.
    QWidget *header = nullptr, *bar = nullptr, *body = nullptr;
    QScrollBar *scroll = nullptr;

    void place() {
        if (!body) return;
        // The header loses one pixel for each pixel scrolled. At scroll value 0 it has
        // kHeaderExpanded; from a value of kHeaderExpanded - kHeaderCollapsed onward it stays at
        // kHeaderCollapsed. The bar's top edge is this same height, which keeps the two joined.
        const int shown = std::clamp(StoreOverviewPage::kHeaderExpanded - scroll->value(),
                                     StoreOverviewPage::kHeaderCollapsed, StoreOverviewPage::kHeaderExpanded);
        // The body fills the whole view and does not shrink with the header. The room for header
        // and bar is the top margin that arrange puts inside the scrolled content.
        body->setGeometry(rect());
        header->setGeometry(0, 0, width(), shown);
        bar->setGeometry(0, shown, width(), StoreOverviewPage::kPeriodBarHeight);
        // Header and bar overlap the body, their sibling, so they have to be above it in the
        // stacking order.
        header->raise();
        bar->raise();
    }

protected:
    void resizeEvent(QResizeEvent *) override { place(); }
};

// Lets the parent's decoration show through a widget that fills itself.
class SkipOwnPaint final : public QObject {
public:
    using QObject::QObject;
    // Returning true swallows the event, so the widget never draws its own background. Its
    // children receive paint events of their own and still appear. The filter works only on the
    // widget that is its parent, so it must be created with the widget it is installed on.
    bool eventFilter(QObject *watched, QEvent *event) override {
        return event->type() == QEvent::Paint && watched == parent();
    }
};

// How far a period segment shows as selected: 0 plain, 1 filled with a bold light label.
constexpr char kSelectedness[] = "selectedness";

// Moves each channel, alpha included, in a straight line: t 0 gives from, t 1 gives to, and a red
// of 0.4 going to 1.0 is 0.7 at t 0.5.
QColor blend(const QColor &from, const QColor &to, double t) {
    return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * t),
                            float(from.greenF() + (to.greenF() - from.greenF()) * t),
                            float(from.blueF() + (to.blueF() - from.blueF()) * t),
                            float(from.alphaF() + (to.alphaF() - from.alphaF()) * t));
}

// Draws one step of the change and records t on the button, which is how redrawPeriodBar later
// knows the face now showing, even halfway through an animation. The font weight cannot blend and
// jumps to bold at 0.5.
void paintSegment(QPushButton *segment, double t) {
    segment->setProperty(kSelectedness, t);
    QColor fill = pageColors().primary;
    // The fill fades through its alpha, so an unselected segment lets the white field behind it
    // show. That is why the style sheet needs the HexArgb form: the plain colour name would drop
    // the alpha.
    fill.setAlphaF(float(t));
    const QColor label = blend(QColor(0x66, 0x70, 0x85), pageColors().onPrimary, t);
    // Its own padding: the application's button padding leaves no room for the label in the 36 px
    // the selector gives a segment, and cuts its descenders.
    segment->setStyleSheet(QStringLiteral("background: %1; color: %2; font-weight: %3; border-radius: 10px; "
                                          "font-size: 12px; padding: 4px 6px; min-height: 0px; min-width: 0px;")
                               .arg(fill.name(QColor::HexArgb), label.name(), t >= 0.5 ? QStringLiteral("bold")
                                                                                        : QStringLiteral("500")));
}

// Adding the panel to the layout moves it into the box, whatever parent it was made with. Hiding
// or placing the returned box therefore acts on title and panel together.
QWidget *titled(const char *titleKey, QWidget *panel, QWidget *parent) {
    auto *box = new QWidget(parent);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    auto *header = sectionHeader(i18n(QLatin1String(titleKey)), box);
    // The label is found by its object name, so this relies on sectionHeader naming it
    // sectionTitle. Registering the key here lets the title follow a change of language without
    // rebuilding the box.
    setTranslatedText(header->findChild<QLabel *>(QStringLiteral("sectionTitle")), QLatin1String(titleKey));
    layout->addWidget(header);
    layout->addWidget(panel);
    return box;
}

} // namespace

StoreOverviewPage::StoreOverviewPage(QWidget *parent, std::shared_ptr<StoreAnalyticsRepository> repository)
    : QWidget(parent), repository_(std::move(repository)) {
    setObjectName(QStringLiteral("StoreOverviewPage"));
    // A repository passed in wins over the registered one. With neither, the page still shows its
    // header and period bar, but builds no panels and starts no loads.
    if (!repository_ && sl.isRegistered<StoreAnalyticsRepository>()) repository_ = sl.get<StoreAnalyticsRepository>();
    // The holders are created even without a repository, because the destructor closes each of
    // them without a null check.
    summary_ = std::make_shared<StoreSummaryCubit>(repository_);
    revenue_ = std::make_shared<StoreRevenueCubit>(repository_);
    breakdown_ = std::make_shared<StoreBreakdownCubit>(repository_);
    profitLoss_ = std::make_shared<StoreProfitLossCubit>(repository_);
    orders_ = std::make_shared<StoreOrdersCubit>(repository_);
    customers_ = std::make_shared<StoreCustomersCubit>(repository_);
    stock_ = std::make_shared<StoreStockLevelCubit>(repository_);

    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xF7, 0xF8, 0xFA));
    setPalette(pal);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The first closure builds the view and the second the page shown when that throws. The second
    // captures the repository rather than the page, as all it needs is what a new page is made
    // from.
    auto *boundary = new AppErrorBoundary(
        [this](QWidget *host) { return buildView(host); },
        [repository = repository_](QWidget *host, const std::exception_ptr &error, QString) {
            return fallbackPage(host, error, repository);
        },
        this);
    layout->addWidget(boundary);
    if (boundary->failed()) {
        // The boundary dropped what the view had built; nothing of it may be touched again.
        segments_.clear();
        channel_ = nullptr;
        refreshController_ = nullptr;
        refresher_ = nullptr;
        scroll_ = nullptr;
        sections_ = nullptr;
        summarySection_ = nullptr;
        refusedNotice_ = nullptr;
        // Leaving here keeps gate_ empty, so loadAll does nothing. The pointers cleared above stop
        // arrange, showRefusal and redrawPeriodBar at their first check, which matters because
        // resize and show events still reach this page.
        return;
    }
    // Nothing is asked, nor refreshed, that the user's rights cannot give: the first loads wait for
    // the permissions, and a refusal is said at once in place of the panels.
    gate_ = std::make_shared<AnalyticsAccessGate>(this);
    gate_->onChange(this, [this] { showRefusal(); });
    // The gate's refusal is stored as translated text, so a new language has to set it again. The
    // notice exists only if buildSections ran, that is, with a repository.
    if (refusedNotice_) onLanguageChange(refusedNotice_, [this] { showRefusal(); });
    if (repository_) {
        gate_->whenGranted([this] {
            detached(summary_->load(), "[StoreOverviewPage]");
            detached(revenue_->load(), "[StoreOverviewPage]");
            detached(breakdown_->load(), "[StoreOverviewPage]");
            detached(profitLoss_->load(), "[StoreOverviewPage]");
            detached(orders_->load(), "[StoreOverviewPage]");
            // Started inside the grant, so that without the rights no repeated requests begin
            // either.
            orders_->startAutoRefresh();
            detached(customers_->load(), "[StoreOverviewPage]");
            detached(stock_->load(), "[StoreOverviewPage]");
        });
    }
    // Called once directly, because the gate may already refuse before it reports any change.
    showRefusal();
}

// Runs inside the error boundary, so an exception thrown here leads to fallbackPage. The view's
// four pointers must be set before the first place(), which reads them all.
QWidget *StoreOverviewPage::buildView(QWidget *host) {
    auto *view = new PinnedHeaderView(host);
    scroll_ = new QScrollArea(view);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    sections_ = new QWidget(scroll_);
    sections_->setObjectName(QStringLiteral("overviewSections"));
    scroll_->setWidget(sections_);
    refreshController_ = new EasyRefreshController(view);
    refresher_ = new EasyRefresher(refreshController_, scroll_, EasyRefresher::Options{}, view);
    // Without a grant refreshAll returns without loading, and the indicator still retracts.
    refresher_->setOnRefresh([this] {
        refreshAll();
        // The panels show their own progress: the indicator retracts at once.
        refreshController_->refreshCompleted();
    });
    // The body is the refresher, which wraps the scroll area, and not the scroll area itself; the
    // scroll bar is handed over separately below.
    view->body = refresher_;
    view->header = buildHeader(view);
    view->bar = buildPeriodBar(view);
    view->scroll = scroll_->verticalScrollBar();
    // The view is the connection's context as well as its target, so the connection ends when the
    // view is destroyed.
    connect(view->scroll, &QScrollBar::valueChanged, view, [view] { view->place(); });
    // Without a repository there is neither a summary section nor a refusal notice; the null
    // checks in arrange and showRefusal cover that case.
    if (repository_) buildSections();
    view->place();
    return view;
}

QWidget *StoreOverviewPage::fallbackPage(QWidget *parent, const std::exception_ptr &error,
                                         std::shared_ptr<StoreAnalyticsRepository> repository) {
    QString message;
    try {
        // Rethrowing is the only way to look inside an exception_ptr, and the pointer must not be
        // null. AppException is tried first for its own message; an exception of neither type
        // leaves the message empty.
        std::rethrow_exception(error);
    } catch (const AppException &e) {
        message = e.message;
    } catch (const std::exception &e) {
        message = QString::fromUtf8(e.what());
    } catch (...) {
    }
    auto *page = new QWidget(parent);
    page->setObjectName(QStringLiteral("overviewFallback"));
    page->setAutoFillBackground(true);
    QPalette pal = page->palette();
    pal.setColor(QPalette::Window, pageColors().surface);
    page->setPalette(pal);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    // The retry closure may run after the page is gone, so it holds the page through a QPointer
    // and does nothing once that is null or no navigator is found.
    const QPointer<QWidget> guard(page);
    layout->addWidget(new ErrorView(
        message,
        [guard, repository] {
            Navigator *navigator = guard ? Navigator::of(guard) : nullptr;
            if (!navigator) return;
            // Retry replaces the current route with one that has the same settings and builds a
            // new StoreOverviewPage, so the whole construction runs again with its own error
            // boundary.
            navigator->pushReplacement(PageRoute{navigator->currentSettings(), [repository](QWidget *host) {
                                                     return new StoreOverviewPage(host, repository);
                                                 }});
        },
        page));
    return page;
}

// The holders are closed explicitly because the retry closures in the panels share ownership of
// them, and those child widgets are still alive here: dropping the page's own pointers would not
// end the holders. The constructor must have created all seven.
StoreOverviewPage::~StoreOverviewPage() {
    summary_->close();
    revenue_->close();
    breakdown_->close();
    profitLoss_->close();
    orders_->close();
    customers_->close();
    stock_->close();
}

QWidget *StoreOverviewPage::buildHeader(QWidget *view) {
    auto *header = new BlurredHeaderBackground(view);
    header->setObjectName(QStringLiteral("overviewHeader"));
    auto *column = new QVBoxLayout(header);
    column->setContentsMargins(0, 0, 0, 0);
    // The stretch keeps the app bar at the header's lower edge, so collapsing takes away the empty
    // space above the title and not the title.
    column->addStretch();
    // The shared bar: its back button returns to the previous route and hides on the first.
    auto *bar = new CustomAppBar(i18n(QStringLiteral("seller.overview.title")), {}, nullptr, header);
    // The app bar would otherwise paint its own background over the icons. The filter is the bar's
    // child and lives exactly as long as it.
    bar->installEventFilter(new SkipOwnPaint(bar));
    onLanguageChange(bar, [bar] { bar->setTitle(i18n(QStringLiteral("seller.overview.title"))); });
    bar->titleLabel()->setStyleSheet(
        QStringLiteral("color: %1; font-size: 18pt; font-weight: bold;").arg(pageColors().onPrimary.name()));
    column->addWidget(bar);
    return header;
}

QWidget *StoreOverviewPage::buildPeriodBar(QWidget *view) {
    auto *bar = new QWidget(view);
    bar->setAutoFillBackground(true);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(10);
    auto *field = new QWidget(bar);
    field->setObjectName(QStringLiteral("periodSelector"));
    // A height of 44 less the margins of 4 above and below leaves the 36 px that paintSegment's
    // padding is made for.
    field->setFixedHeight(44);
    // The rule names the field by its id, so the white background and the rounding do not pass
    // down to the buttons inside it.
    field->setStyleSheet(QStringLiteral("#periodSelector { background: white; border-radius: 12px; }"));
    auto *segments = new QHBoxLayout(field);
    segments->setContentsMargins(4, 4, 4, 4);
    segments->setSpacing(4);
    for (const auto &choice : kPeriods) {
        auto *segment = new QPushButton(field);
        setTranslatedText(segment, QLatin1String(choice.label));
        segment->setFlat(true);
        // redrawPeriodBar finds the selected segment by comparing this name with period_, so it
        // must stay equal to the key given to changePeriod.
        segment->setObjectName(QLatin1String(choice.key));
        const QString key = QLatin1String(choice.key);
        connect(segment, &QPushButton::clicked, this, [this, key] { changePeriod(key); });
        segments->addWidget(segment, 1);
        segments_.append(segment);
    }
    channel_ = new QComboBox(bar);
    channel_->setFixedHeight(44);
    channel_->setAccessibleName(i18n(QStringLiteral("seller.overview.query_type.title")));
    // The channel's wire value completes the translation key, so each channel listed in kChannels
    // needs a text under that name.
    for (const auto type : kChannels)
        channel_->addItem(i18n(QStringLiteral("seller.overview.query_type.") + salesQueryTypeWireValue(type)), int(type));
    // The texts are replaced in place, with the channel read back from the item data. The entries
    // are not rebuilt, so the current choice survives a change of language.
    onLanguageChange(channel_, [channel = channel_] {
        channel->setAccessibleName(i18n(QStringLiteral("seller.overview.query_type.title")));
        for (int i = 0; i < channel->count(); ++i)
            channel->setItemText(i, i18n(QStringLiteral("seller.overview.query_type.") +
                                         salesQueryTypeWireValue(SalesQueryType(channel->itemData(i).toInt()))));
    });
    // activated reports only a choice made by the user. The setCurrentIndex call in
    // redrawPeriodBar does not raise it, so redrawing the bar cannot start a load.
    connect(channel_, &QComboBox::activated, this, [this](int index) {
        if (index >= 0) changeQueryType(SalesQueryType(channel_->itemData(index).toInt()));
    });
    row->addWidget(field, 1);
    row->addWidget(channel_);
    // Gives the segments their first face. It has to come last, as it needs the filled segment
    // list and the channel box.
    redrawPeriodBar();
    return bar;
}

// Brings the segments and the channel box in line with period_ and queryType_. Calling it again
// with nothing changed has no effect.
void StoreOverviewPage::redrawPeriodBar() {
    if (!channel_) return;
    for (auto *segment : segments_) {
        const double target = segment->objectName() == period_ ? 1 : 0;
        // The animation is a child of its segment, and its absence marks a segment that has not
        // been painted yet.
        auto *animation = segment->findChild<QVariantAnimation *>();
        if (!animation) {
            // The first face is drawn at once; later changes blend fill and label over 180 ms.
            animation = new QVariantAnimation(segment);
            animation->setDuration(180);
            connect(animation, &QVariantAnimation::valueChanged, segment,
                    [segment](const QVariant &value) { paintSegment(segment, value.toDouble()); });
            paintSegment(segment, target);
            continue;
        }
        const double shown = segment->property(kSelectedness).toDouble();
        // A running animation is restarted even if the value shown equals the target, since it may
        // be heading the other way. Starting from the value shown avoids a jump: a segment at 0.3
        // on its way to 1 that loses the selection goes from 0.3 back to 0.
        if (animation->state() != QAbstractAnimation::Running && shown == target) continue;
        animation->stop();
        animation->setStartValue(shown);
        animation->setEndValue(target);
        animation->start();
    }
    const int index = channel_->findData(int(queryType_));
    if (index != channel_->currentIndex()) channel_->setCurrentIndex(index);
}

void StoreOverviewPage::buildSections() {
    // A panel's retry repeats its failed load, forced, with the error's period and the holder's channel.
    const auto pairRetry = [](auto holder) {
        // The holder is captured by value, so it stays alive as long as the retry does. The
        // generic parameter lets the same helper accept each holder's own error type.
        return [holder](const auto &error) { detached(holder->load(true, error.period, holder->queryType()), "[StoreOverviewPage]"); };
    };
    auto *summary = bindSection<StoreSummaryCubit, StoreSummaryLoaded, StoreSummaryError>(
        sections_, summary_, kSummaryHeight, pairRetry(summary_), [this](const StoreSummaryLoaded &loaded, QWidget *slot) {
            // Each loaded state builds a new panel, so the pointer is set again here to keep
            // summaryPanel() on the latest one.
            summaryPanel_ = new SummaryPanel(loaded, slot);
            return static_cast<QWidget *>(summaryPanel_);
        });
    // arrange also reads this pointer as the sign that the sections exist.
    summarySection_ = summary;
    // Nothing, not even its gap, until the orders are loaded with some waiting.
    pendingSection_ = new PendingActionsPanel(orders_, sections_);
    // Each loaded state builds a new panel; its line moves from the points the last one showed.
    auto shownRevenue = std::make_shared<std::optional<QList<RevenuePoint>>>();
    revenueSection_ = titled("seller.overview.revenue_title",
                             bindSection<StoreRevenueCubit, StoreRevenueLoaded, StoreRevenueError>(
                                 sections_, revenue_, kRevenueHeight, pairRetry(revenue_),
                                 [shownRevenue](const StoreRevenueLoaded &loaded, QWidget *slot) -> QWidget * {
                                     // The panel has to be built before the next line overwrites
                                     // the kept points, as it takes the previous ones; the first
                                     // panel gets none. The points sit behind a shared pointer
                                     // because bindSection copies this closure into several
                                     // handlers, and all the copies must see the same value.
                                     auto *panel = new RevenuePanel(loaded, *shownRevenue, slot);
                                     *shownRevenue = loaded.points;
                                     return panel;
                                 }),
                             sections_);
    breakdownSection_ = titled("seller.overview.breakdown_title",
                               bindSection<StoreBreakdownCubit, StoreBreakdownLoaded, StoreBreakdownError>(
                                   sections_, breakdown_, kBreakdownHeight, pairRetry(breakdown_),
                                   [](const StoreBreakdownLoaded &loaded, QWidget *slot) -> QWidget * {
                                       // New figures keep the dimension and touched section of the card shown.
                                       auto *card = new BreakdownPanel(loaded.breakdown, slot);
                                       // The slot still holds the old card here, because setFace
                                       // runs only after this function returns. If a skeleton or
                                       // an error card is showing, the cast gives null and the new
                                       // card starts with its defaults, so a view state is not
                                       // carried across such a face.
                                       if (auto *shown = qobject_cast<BreakdownPanel *>(static_cast<SectionSlot *>(slot)->face()))
                                           card->adoptViewState(*shown);
                                       return card;
                                   }),
                               sections_);
    profitLossSection_ = titled("seller.overview.pnl_title",
                                bindSection<StoreProfitLossCubit, StoreProfitLossLoaded, StoreProfitLossError>(
                                    sections_, profitLoss_, kProfitLossHeight, pairRetry(profitLoss_),
                                    [](const StoreProfitLossLoaded &loaded, QWidget *slot) -> QWidget * {
                                        auto *card = new ProfitLossPanel(loaded.profitAndLoss, loaded.isRefreshing, slot);
                                        if (auto *shown = qobject_cast<ProfitLossPanel *>(static_cast<SectionSlot *>(slot)->face()))
                                            card->adoptViewState(*shown);
                                        return card;
                                    }),
                                sections_);
    ordersSection_ = titled("seller.overview.order_stats_title",
                            bindSection<StoreOrdersCubit, StoreOrdersLoaded, StoreOrdersError>(
                                sections_, orders_, kOrdersHeight, pairRetry(orders_),
                                [](const StoreOrdersLoaded &loaded, QWidget *slot) -> QWidget * {
                                    return new OrdersPanel(loaded, slot);
                                }),
                            sections_);
    // A local copy lets the retry capture the holder itself and not the page.
    auto customers = customers_;
    customersSection_ = titled("seller.overview.customers_title",
                               bindSection<StoreCustomersCubit, StoreCustomersLoaded, StoreCustomersError>(
                                   sections_, customers_, kCustomersHeight,
                                   [customers](const StoreCustomersError &error) {
                                       // Customers are loaded by period alone, so unlike pairRetry
                                       // this passes no channel.
                                       detached(customers->load(true, error.period), "[StoreOverviewPage]");
                                   },
                                   [](const StoreCustomersLoaded &loaded, QWidget *slot) -> QWidget * {
                                       return new CustomersPanel(loaded, slot);
                                   }),
                               sections_);
    // Stock depends on neither period nor channel, so its retry ignores the error and only forces
    // the load.
    auto stock = stock_;
    stockSection_ = titled("seller.overview.stock_level_title",
                           bindSection<StoreStockLevelCubit, StoreStockLevelLoaded, StoreStockLevelError>(
                               sections_, stock_, kStockHeight,
                               [stock](const StoreStockLevelError &) { detached(stock->load(true), "[StoreOverviewPage]"); },
                               [](const StoreStockLevelLoaded &loaded, QWidget *slot) -> QWidget * {
                                   return new StockLevelPanel(loaded.level, slot);
                               }),
                           sections_);
    // When every panel is refused, one notice says why in place of seven identical cards.
    refusedNotice_ = new SectionError(QString(), {}, sections_);
    refusedNotice_->setObjectName(QStringLiteral("overviewRefused"));
    refusedNotice_->hide();
    // Each state change of any holder checks the refusal again, because a single holder leaving
    // the refused state is enough to bring the panels back.
    const auto follow = [this](auto &holder) { holder->listen(this, [this](const auto &, const auto &) { showRefusal(); }); };
    follow(summary_);
    follow(revenue_);
    follow(breakdown_);
    follow(profitLoss_);
    follow(orders_);
    follow(customers_);
    follow(stock_);
    // Has to follow the creation of all the sections and of the notice, since it adds every one of
    // them to the layout.
    arrange();
}

// Decides between the panels and the single notice. Either the gate's refusal or a refusal from
// all the holders hides the panels; while the gate does not exist yet, only the holders count.
void StoreOverviewPage::showRefusal() {
    if (!refusedNotice_) return;
    const QString refusedKey = gate_ ? AnalyticsAccessGate::refusalKey(gate_->access()) : QString();
    const std::optional<QString> refusals[] = {refusalOf(*summary_),    refusalOf(*revenue_), refusalOf(*breakdown_),
                                               refusalOf(*profitLoss_), refusalOf(*orders_),  refusalOf(*customers_),
                                               refusalOf(*stock_)};
    // With six holders refused and one still loading, the panels stay and the six show their own
    // error cards.
    const bool allRefused = !refusedKey.isEmpty() ||
                            std::all_of(std::begin(refusals), std::end(refusals), [](const auto &r) { return r.has_value(); });
    // The gate's reason wins over the holders' messages. Otherwise the first holder's message
    // stands for all; it can be read without a check because allRefused with an empty key means
    // that every entry has a value.
    if (!refusedKey.isEmpty()) refusedNotice_->setMessage(i18n(refusedKey));
    else if (allRefused) refusedNotice_->setMessage(*refusals[0]);
    refusedNotice_->setVisible(allRefused);
    for (QWidget *section : {summarySection_, pendingSection_, stockSection_, customersSection_, revenueSection_,
                             breakdownSection_, profitLossSection_, ordersSection_})
        section->setVisible(!allRefused);
}

// Measures the top-level window, which may be wider than this page. Both the margin and the number
// of columns follow it.
int StoreOverviewPage::windowWidth() const { return window() ? window()->width() : width(); }

int StoreOverviewPage::sideMargin() const {
    switch (windowClassFor(windowWidth())) {
    case WindowClass::desktop: return 32;
    case WindowClass::tablet: return 24;
    case WindowClass::mobile: break;
    }
    return 16;
}

// Runs at every resize and show, so it returns early unless the number of columns or the margin
// changes. Only the layouts are rebuilt; the section widgets, and with them their state, are kept.
void StoreOverviewPage::arrange() {
    if (!summarySection_) return;
    const int columns = windowWidth() >= kTwoColumnWidth ? 2 : 1;
    const int margin = sideMargin();
    if (columns == columns_ && margin == margin_) return;
    columns_ = columns;
    margin_ = margin;
    // A widget accepts one layout only, so the old one must go before the new one is installed.
    // Deleting it frees the nested layouts and spacings but leaves the panels alive as children of
    // sections_.
    delete sections_->layout();
    auto *frame = new QVBoxLayout(sections_);
    // The panels start below the expanded header and the period bar that float over them.
    frame->setContentsMargins(margin, kHeaderExpanded + kPeriodBarHeight + 16, margin, 32);
    frame->setSpacing(0);
    // The notice stands above the columns and takes no room while it is hidden.
    frame->addWidget(refusedNotice_);
    auto *outer = new QHBoxLayout();
    outer->setSpacing(16);
    frame->addLayout(outer, 1);
    const auto stack = [this](QVBoxLayout *column, const QList<QWidget *> &panels) {
        for (int i = 0; i < panels.size(); ++i) {
            // Looks at the panel before this one, or at the first panel itself when i is 0. In the
            // single column the summary and the pending strip get no spacing, stock gets 16
            // because the pending strip precedes it, and revenue gets 20 because stock does.
            const bool tight = panels[i - (i ? 1 : 0)] == summarySection_ || panels[i - (i ? 1 : 0)] == pendingSection_;
            // The pending strip carries its own gap, so an empty strip leaves none.
            if (i && panels[i] != pendingSection_) column->addSpacing(tight ? 16 : 20);
            // Each panel keeps its own height; the taller column does not stretch the other's.
            column->addWidget(panels[i], 0, Qt::AlignTop);
        }
        column->addStretch();
    };
    if (columns == 2) {
        auto *left = new QVBoxLayout();
        auto *right = new QVBoxLayout();
        left->setSpacing(0);
        right->setSpacing(0);
        stack(left, {summarySection_, pendingSection_, stockSection_, customersSection_});
        stack(right, {revenueSection_, breakdownSection_, profitLossSection_, ordersSection_});
        outer->addLayout(left, 1);
        outer->addLayout(right, 1);
    } else {
        // The single column is not the left column followed by the right: customers move from
        // below stock to the very end.
        auto *single = new QVBoxLayout();
        single->setSpacing(0);
        stack(single, {summarySection_, pendingSection_, stockSection_, revenueSection_, breakdownSection_,
                       profitLossSection_, ordersSection_, customersSection_});
        outer->addLayout(single, 1);
    }
}

void StoreOverviewPage::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    arrange();
}

// The page may have been sized before it sat in its final window, so the window's width is checked
// again when it is shown.
void StoreOverviewPage::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    arrange();
}

// Without force the holders are asked for the chosen period and channel, as after a change in the
// bar; with force, as after a pull, they are told to refresh. Nothing happens without a repository
// or before the gate's grant.
void StoreOverviewPage::loadAll(bool forceRefresh) {
    if (!repository_ || !gate_ || !gate_->isGranted()) return;
    detached(summary_->load(forceRefresh, period_, queryType_), "[StoreOverviewPage]");
    detached(revenue_->load(forceRefresh, period_, queryType_), "[StoreOverviewPage]");
    detached(breakdown_->load(forceRefresh, period_, queryType_), "[StoreOverviewPage]");
    detached(profitLoss_->load(forceRefresh, period_, queryType_), "[StoreOverviewPage]");
    detached(orders_->load(forceRefresh, period_, queryType_), "[StoreOverviewPage]");
    detached(customers_->load(forceRefresh, period_), "[StoreOverviewPage]");
    // Stock takes no period or channel, so a change of either leaves it alone and only a forced
    // refresh loads it again.
    if (forceRefresh) detached(stock_->load(true), "[StoreOverviewPage]");
}

// The bar is redrawn before the loads start, so the choice shows at once and does not wait for the
// figures.
void StoreOverviewPage::changePeriod(const QString &period) {
    if (period == period_) return;
    period_ = period;
    redrawPeriodBar();
    loadAll(false);
}

void StoreOverviewPage::changeQueryType(SalesQueryType queryType) {
    // The box reports a choice even when the user picks the entry already selected; this check
    // keeps that from loading everything again.
    if (queryType == queryType_) return;
    queryType_ = queryType;
    redrawPeriodBar();
    loadAll(false);
}

void StoreOverviewPage::refreshAll() { loadAll(true); }

} // namespace store_analytics

namespace store_analytics {

// Null until a loaded summary has built its panel.
overview_detail::SummaryPanel *StoreOverviewPage::summaryPanel() const {
    return qobject_cast<overview_detail::SummaryPanel *>(summaryPanel_.data());
}

} // namespace store_analytics

#include "moc_store_overview_page.cpp"
