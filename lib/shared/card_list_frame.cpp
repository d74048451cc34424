#include "shared/card_list_frame.h"

#include "core/i18n/i18n.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_search_text_field.h"
#include "core/widgets/breakpoints.h"
#include "core/widgets/custom_app_bar.h"
#include "core/widgets/easy_refresh_controller.h"
#include "core/widgets/holder_scope.h"
#include "core/widgets/icon_font.h"
#include "core/widgets/list_state_views.h"
#include "core/widgets/permission_checker.h"
#include "core/widgets/permission_guard.h"
#include "shared/centred_panel.h"

#include <QEvent>
#include <QGridLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr QChar kTuneGlyph{0xE429};
constexpr QChar kAddGlyph{0xE145};
constexpr int kCellGap = 14;
constexpr int kFooterRoom = 72;  // under the last row, clear of the add button

QFont glyphFont(int pixels) {
    QFont font(materialIconFontFamily());
    font.setPixelSize(pixels);
    return font;
}

QString key(const char *name) { return QString::fromLatin1(name); }

} // namespace

CardListFrame::CardListFrame(Options options, QWidget *parent) : QWidget(parent), options_(std::move(options)) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QPointer<CardListFrame> self(this);
    // The hooks are the view's: none runs once the view has begun to go.
    const auto live = [self] { return self && !self->closing_; };

    filter_ = new QToolButton;
    filter_->setObjectName(objectNamed("FilterButton"));
    filter_->setAutoRaise(true);
    filter_->setCursor(Qt::PointingHandCursor);
    filter_->setFixedSize(40, 40);
    filter_->setFont(glyphFont(22));
    filter_->setText(QString(kTuneGlyph));
    filter_->setToolTip(i18n(key(options_.keys.filterTip)));
    filter_->setStyleSheet(QStringLiteral("QToolButton { color: white; border: none; } QToolButton::menu-indicator { image: none; }"));
    column->addWidget(new CustomAppBar(i18n(key(options_.keys.title)), {filter_}, nullptr, this));

    AppSearchTextFieldOptions searchOptions;
    searchOptions.hint = i18n(key(options_.keys.searchHint));
    searchOptions.debounce = std::chrono::milliseconds(500);
    searchOptions.onChanged = [self, live](const QString &text) {
        if (live()) self->searchChanged(text);
    };
    search_ = new AppSearchTextField(std::move(searchOptions), this);
    search_->setObjectName(objectNamed("Search"));
    column->addWidget(search_);

    stage_ = new QWidget(this);
    stage_->setObjectName(objectNamed("Stage"));
    auto *stageColumn = new QVBoxLayout(stage_);
    stageColumn->setContentsMargins(0, 0, 0, 0);
    body_ = new QStackedWidget(stage_);
    stageColumn->addWidget(body_);
    column->addWidget(stage_, 1);

    loading_ = centredPanel(new LoadingWidget(options_.keys.loading ? std::optional<QString>(i18n(key(options_.keys.loading))) : std::nullopt, 80),
                       objectNamed("Loading"));
    body_->addWidget(loading_);
    if (options_.keys.empty) {
        empty_ = centredPanel(new EmptyView(i18n(key(options_.keys.empty)), 120), objectNamed("Empty"));
        body_->addWidget(empty_);
    }

    scroll_ = new QScrollArea;
    scroll_->setObjectName(objectNamed("Scroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid_ = new QWidget;
    grid_->setObjectName(objectNamed("Grid"));
    gridLayout_ = new QGridLayout(grid_);
    scroll_->setWidget(grid_);
    // The viewport narrows when the scroll bar comes: the cells follow its width.
    scroll_->viewport()->installEventFilter(this);
    controller_ = options_.controller;
    if (!controller_) {
        controller_ = new EasyRefreshController(this);
        ownController_ = true;
    }
    refresher_ = new EasyRefresher(controller_, scroll_, options_.paging, nullptr, std::move(options_.clock));
    refresher_->setObjectName(objectNamed("Refresher"));
    refresher_->setOnRefresh([self, live] {
        if (live()) self->refreshPulled();
    });
    refresher_->setOnLoad([self, live] {
        if (live()) self->loadMoreAsked();
    });
    body_->addWidget(refresher_);

    add_ = new QPushButton;
    add_->setObjectName(objectNamed("AddButton"));
    add_->setProperty("variant", QStringLiteral("fab"));
    add_->setCursor(Qt::PointingHandCursor);
    add_->setFixedSize(56, 56);
    add_->setFont(glyphFont(26));
    add_->setText(QString(kAddGlyph));
    add_->setToolTip(i18n(key(options_.keys.addTip)));
    add_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 16px; }")
                            .arg(AppColorScheme::light().primary.name()));
    connect(add_, &QPushButton::clicked, this, [self, live] {
        if (live()) self->addClicked();
    });
    addGuard_ = new PermissionGuard(add_, options_.name, QStringLiteral("manage"), PermissionGuardMode::hide, stage_);
}

CardListFrame::~CardListFrame() {
    closing_ = true;
    if (ownController_) controller_->dispose();
}

QString CardListFrame::objectNamed(const char *suffix) const { return options_.name + QLatin1String(suffix); }

CardListFrame::Layout CardListFrame::layoutFor(WindowClass windowClass) const {
    switch (windowClass) {
    case WindowClass::desktop: return options_.layouts.desktop;
    case WindowClass::tablet: return options_.layouts.tablet;
    case WindowClass::mobile: break;
    }
    return options_.layouts.mobile;
}

QString CardListFrame::modeFor(bool loading, bool failed, bool none) const {
    if (loading && none) return QStringLiteral("loading");
    if (failed && none) return QStringLiteral("error");
    if (none) return QStringLiteral("empty");
    return columns_ > 1 ? QStringLiteral("grid") : QStringLiteral("list");
}

void CardListFrame::showBody(const QString &mode) {
    bodyMode_ = mode;
    if (mode == QLatin1String("loading")) body_->setCurrentWidget(loading_);
    else if (mode == QLatin1String("error") && error_) body_->setCurrentWidget(error_);
    else if (mode == QLatin1String("empty") && empty_) body_->setCurrentWidget(empty_);
    else body_->setCurrentWidget(refresher_);
}

void CardListFrame::setErrorPanel(QWidget *panel) {
    if (error_) {
        body_->removeWidget(error_);
        error_->deleteLater();
    }
    error_ = centredPanel(panel, objectNamed("Error"));
    body_->addWidget(error_);
}

void CardListFrame::setCards(const QList<QWidget *> &cards, QWidget *notice) {
    const int scrolled = scroll_->verticalScrollBar()->value();
    for (const auto &card : cards_) delete card.data();
    cards_.clear();
    delete notice_.data();
    while (QLayoutItem *item = gridLayout_->takeAt(0)) delete item;
    const int columns = std::max(1, columns_);
    const Layouts &layouts = options_.layouts;
    const int most = std::max({layouts.desktop.columns, layouts.tablet.columns, layouts.mobile.columns});
    for (int c = 0; c < most; ++c) gridLayout_->setColumnStretch(c, c < columns ? 1 : 0);
    if (stretchedRow_ >= 0) gridLayout_->setRowStretch(stretchedRow_, 0);
    gridLayout_->setContentsMargins(padding_, cardsTop(), padding_, padding_ + kFooterRoom);
    gridLayout_->setHorizontalSpacing(kCellGap);
    gridLayout_->setVerticalSpacing(columns > 1 ? kCellGap : options_.listGap);
    if (cards.isEmpty() && notice) {
        notice_ = notice;
        gridLayout_->addWidget(notice, 0, 0, 1, columns, Qt::AlignCenter);
        stretchedRow_ = 0;
    } else {
        for (qsizetype i = 0; i < cards.size(); ++i) {
            gridLayout_->addWidget(cards.at(i), int(i / columns), int(i % columns));
            cards_ << cards.at(i);
        }
        stretchedRow_ = int((cards.size() + columns - 1) / columns);
    }
    gridLayout_->setRowStretch(stretchedRow_, 1);
    sizeCards();
    scroll_->verticalScrollBar()->setValue(scrolled);
}

void CardListFrame::sizeCards() {
    if (closing_) return;
    const int columns = std::max(1, columns_);
    const int available = std::max(1, scroll_->viewport()->width() - 2 * padding_);
    const int cellWidth = std::max(1, (available - kCellGap * (columns - 1)) / columns);
    for (const auto &card : cards_) {
        if (!card) continue;
        // Grid cells keep their shape; list rows are as high as their content.
        if (columns > 1) {
            card->setFixedHeight(std::max(card->minimumSizeHint().height(), int(cellWidth / cellAspect(columns))));
        } else {
            card->setMinimumHeight(0);
            card->setMaximumHeight(QWIDGETSIZE_MAX);
        }
    }
    // New heights only reach the rows once the grid lays out again.
    gridLayout_->invalidate();
    grid_->updateGeometry();
}

bool CardListFrame::mayManage() const {
    const auto checker = HolderScope::find<PermissionChecker>(this);
    return !checker || checker->hasPermission(QStringLiteral("manage"), options_.name);
}

void CardListFrame::applyWidth() {
    if (closing_) return;
    const Layout layout = layoutFor(windowClassFor(window() ? window()->width() : width()));
    const bool changed = layout.columns != columns_ || layout.margin != padding_;
    columns_ = layout.columns;
    padding_ = layout.margin;
    search_->layout()->setContentsMargins(padding_, 8, padding_, 14);
    if (changed) relayout();
    else sizeCards();
}

void CardListFrame::placeAddButton() {
    const int inset = options_.addInset.value_or(padding_);
    const QSize size = addGuard_->sizeHint();
    addGuard_->setGeometry(stage_->width() - size.width() - inset, stage_->height() - size.height() - inset, size.width(),
                           size.height());
    addGuard_->raise();
}

void CardListFrame::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    applyWidth();
    placeAddButton();
}

void CardListFrame::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    applyWidth();
    placeAddButton();
}

bool CardListFrame::eventFilter(QObject *watched, QEvent *event) {
    if (watched == scroll_->viewport() && event->type() == QEvent::Resize) sizeCards();
    return QWidget::eventFilter(watched, event);
}

#include "moc_card_list_frame.cpp"
