#include "feature/coin/presentation/seller_coin_tabs.h"

#include "core/i18n/i18n.h"
#include "core/utils/money_formatter.h"
#include "core/widgets/easy_refresh_controller.h"
#include "core/widgets/easy_refresher.h"
#include "core/widgets/icon_font.h"
#include "core/widgets/permission_guard.h"
#include "shared/coin_icon.h"
#include "shared/coin_label.h"
#include "shared/coin_responsive.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cmath>

namespace coin {

namespace seller_coin_tabs_detail {

const QColor kMuted(0x6B, 0x6B, 0x6B);
const QColor kAmber(0xF5, 0x9E, 0x0B);

QString t(const char *key, const QVariantMap &args = {}) { return i18n(QString::fromLatin1(key), args); }

// "Mar 5" in the interface language, in local time.
QString monthDay(const QDateTime &value) {
    const QDateTime local = value.toLocalTime();
    const QLocale locale(Localization::instance().languageCode() == QLatin1String("km") ? QLocale::Khmer : QLocale::English);
    return locale.monthName(local.date().month(), QLocale::ShortFormat) + QLatin1Char(' ') + QString::number(local.date().day());
}

QLabel *label(const QString &text, int pixelSize, bool bold, const QColor &color, QWidget *parent) {
    auto *l = new QLabel(text, parent);
    QFont f = l->font();
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    l->setFont(f);
    if (color.isValid()) l->setStyleSheet(QStringLiteral("color:%1;background:transparent;").arg(color.name()));
    return l;
}

QPushButton *floatingButton(const QString &text, QChar glyph, const char *name) {
    auto *button = new QPushButton(materialGlyphIcon(glyph, Qt::white, 20), text);
    button->setObjectName(QString::fromLatin1(name));
    button->setMinimumHeight(48);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral(
        "QPushButton{background:#F59E0B;color:white;border:none;border-radius:16px;padding:0 18px;font-weight:600;}"));
    return button;
}

// A centred large icon and text in the muted colour.
QWidget *emptyView(QChar glyph, const QString &text, QWidget *parent) {
    auto *box = new QWidget(parent);
    box->setObjectName(QStringLiteral("coinEmpty"));
    auto *column = new QVBoxLayout(box);
    column->addStretch();
    auto *icon = new QLabel(box);
    icon->setPixmap(materialGlyphIcon(glyph, kMuted, 56).pixmap(56, 56));
    column->addWidget(icon, 0, Qt::AlignHCenter);
    auto *message = label(text, 15, false, kMuted, box);
    message->setAlignment(Qt::AlignCenter);
    message->setWordWrap(true);
    column->addWidget(message);
    column->addStretch();
    return box;
}

constexpr QChar kOfferGlyph{0xE54E};   // local_offer
constexpr QChar kGiftGlyph{0xE8F6};    // card_giftcard
constexpr QChar kAddGlyph{0xE145};     // add
constexpr QChar kBoxGlyph{0xE1DB};     // inventory_2
constexpr QChar kStoreGlyph{0xE8D1};   // store
constexpr QChar kStockGlyph{0xE8D0};   // storage-ish
constexpr QChar kClockGlyph{0xE8B5};   // schedule
constexpr QChar kEditGlyph{0xE3C9};    // edit
constexpr QChar kDeleteGlyph{0xE872};  // delete

} // namespace seller_coin_tabs_detail

namespace sct = seller_coin_tabs_detail;

// ---- frame

SellerCoinTabFrame::SellerCoinTabFrame(int bottomPadding, QWidget *parent) : QWidget(parent), bottom_(bottomPadding) {
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    stack_ = new QStackedWidget(this);
    outer->addWidget(stack_);
    scroll_ = new QScrollArea;
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *holder = new QWidget;
    auto *holderColumn = new QVBoxLayout(holder);
    holderColumn->setContentsMargins(0, 0, 0, 0);
    content_ = new QWidget;
    column_ = new QVBoxLayout(content_);
    column_->setSpacing(12);
    holderColumn->addWidget(CoinResponsive::tabBody(content_, holder));
    holderColumn->addStretch();
    scroll_->setWidget(holder);
    controller_ = new EasyRefreshController(this);
    refresher_ = new EasyRefresher(controller_, scroll_, EasyRefresher::Options{}, stack_);
    stack_->addWidget(refresher_);
}

void SellerCoinTabFrame::setOnRefresh(std::function<void()> action) { refresher_->setOnRefresh(std::move(action)); }

void SellerCoinTabFrame::refreshDone() { controller_->refreshCompleted(); }

void SellerCoinTabFrame::setFloating(QWidget *floating) {
    floating_ = floating;
    floating_->setParent(this);
    floating_->raise();
    placeFloating();
}

int SellerCoinTabFrame::windowWidth() const { return CoinResponsive::windowWidth(this); }

double SellerCoinTabFrame::innerWidth() const {
    // The frame's own width: the scroll viewport may not have followed a resize yet.
    const int viewport = width();
    const auto bound = CoinResponsive::maxContentWidth(windowWidth());
    const QMargins margins = CoinResponsive::listPadding(windowWidth(), bottom_);
    return (bound ? std::min(*bound, viewport) : viewport) - margins.left() - margins.right();
}

void SellerCoinTabFrame::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    column_->setContentsMargins(CoinResponsive::listPadding(windowWidth(), bottom_));
    relayout();
    placeFloating();
}

void SellerCoinTabFrame::placeFloating() {
    if (!floating_) return;
    const QSize size = floating_->sizeHint();
    floating_->setGeometry(width() - size.width() - 16, height() - size.height() - 16, size.width(), size.height());
    floating_->raise();
}

// ---- balance

SellerCoinBalanceTab::SellerCoinBalanceTab(QWidget *parent) : SellerCoinTabFrame(16, parent) {
    setObjectName(QStringLiteral("coinBalanceTab"));
    auto *card = new QFrame(content());
    card->setObjectName(QStringLiteral("coinBalanceCard"));
    card->setStyleSheet(QStringLiteral("QFrame#coinBalanceCard{border-radius:20px;background:qlineargradient(x1:0,y1:0,x2:1,y2:1,"
                                       "stop:0 #FFB300,stop:1 #F57C00);}"));
    auto *inner = new QVBoxLayout(card);
    inner->setContentsMargins(24, 20, 24, 20);
    inner->setSpacing(8);
    inner->addWidget(sct::label(sct::t("coin.seller.balance.store_balance"), 15, false, Qt::white, card));
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(new CoinIcon(60, card), 0, Qt::AlignBottom);
    available_ = sct::label(QStringLiteral("0"), 42, true, Qt::white, card);
    available_->setObjectName(QStringLiteral("coinAvailable"));
    row->addWidget(available_, 1, Qt::AlignBottom);
    inner->addLayout(row);
    usd_ = sct::label(QString(), 14, false, Qt::white, card);
    usd_->setObjectName(QStringLiteral("coinUsd"));
    inner->addWidget(usd_);
    column_->addWidget(card);

    auto *gridBox = new QWidget(content());
    grid_ = new QGridLayout(gridBox);
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setSpacing(12);
    for (const char *key : {"coin.seller.balance.reserved", "coin.seller.balance.lifetime_earned",
                            "coin.seller.balance.lifetime_spent", "coin.seller.balance.rate_label"}) {
        auto *stat = new QFrame(gridBox);
        stat->setObjectName(QStringLiteral("coinStatCard"));
        stat->setStyleSheet(QStringLiteral("QFrame#coinStatCard{background:#FFF4DD;border-radius:14px;}"));
        auto *statColumn = new QVBoxLayout(stat);
        statColumn->setContentsMargins(14, 10, 14, 10);
        auto *caption = sct::label(sct::t(key), 12, false, sct::kMuted, stat);
        caption->setWordWrap(true);
        statColumn->addWidget(caption);
        auto *value = sct::label(QString(), 20, true, QColor(), stat);
        statColumn->addWidget(value);
        statColumn->addStretch();
        statCards_ << stat;
        statValues_ << value;
    }
    column_->addWidget(gridBox);
    setBalance(std::nullopt);
}

double SellerCoinBalanceTab::statCellRatio(double cellWidth) {
    if (cellWidth >= 200) return 2.1;
    if (cellWidth >= 150) return 1.85;
    return 1.5;
}

void SellerCoinBalanceTab::setBalance(const std::optional<CoinBalance> &balance) {
    const CoinBalance shown = balance.value_or(CoinBalance{});
    available_->setText(MoneyFormatter::formatNumber(double(shown.available), 0));
    usd_->setText(sct::t("coin.seller.balance.usd_approx", {{QStringLiteral("amount"), MoneyFormatter::formatNumber(shown.coinValueUsd, 2)}}));
    statValues_[0]->setText(QString::number(shown.reserved));
    statValues_[1]->setText(MoneyFormatter::formatNumber(double(shown.lifetimeEarned), 0));
    statValues_[2]->setText(MoneyFormatter::formatNumber(double(shown.lifetimeSpent), 0));
    statValues_[3]->setText(sct::t("coin.seller.balance.rate", {{QStringLiteral("rate"), QString::number(shown.redeemRate)}}));
}

void SellerCoinBalanceTab::relayout() {
    const int width = windowWidth();
    QFont big = available_->font();
    big.setPixelSize(CoinResponsive::widthClass(width) == CoinWidthClass::desktop  ? 42
                     : CoinResponsive::widthClass(width) == CoinWidthClass::tablet ? 38
                                                                                   : 34);
    available_->setFont(big);
    const int columns = CoinResponsive::statGridColumns(width);
    for (int i = 0; i < statCards_.size(); ++i) {
        grid_->removeWidget(statCards_[i]);
        grid_->addWidget(statCards_[i], i / columns, i % columns);
    }
    const double cell = (innerWidth() - (columns - 1) * 12.0) / columns;
    const int height = std::max(int(std::lround(cell / statCellRatio(cell))), statCards_[0]->minimumSizeHint().height());
    for (auto *stat : statCards_) stat->setFixedHeight(height);
}

// ---- promotion card

SellerCoinPromotionCard::SellerCoinPromotionCard(const CoinPromotion &promotion, Actions actions, QWidget *parent)
    : QFrame(parent), promotion_(promotion) {
    setObjectName(QStringLiteral("coinPromotionCard"));
    setStyleSheet(QStringLiteral("QFrame#coinPromotionCard{border:1px solid #E3DCCF;border-radius:16px;background:white;}"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 10);
    column->setSpacing(8);

    auto *top = new QHBoxLayout;
    typeChip_ = sct::label(i18n(coinPromotionLabelKey(promotion.type)), 12, true, QColor(0xE6, 0x51, 0x00), this);
    typeChip_->setStyleSheet(QStringLiteral("color:#E65100;background:#FFF3D6;border-radius:10px;padding:3px 10px;"));
    top->addWidget(typeChip_);
    top->addStretch();
    switch_ = new QCheckBox(this);
    switch_->setObjectName(QStringLiteral("coinPromotionSwitch"));
    switch_->setChecked(promotion.isActive);
    // The switch shows the server's state: a move asks for the change and is put back until the
    // reload brings the new state.
    connect(switch_, &QCheckBox::clicked, this, [this, toggle = actions.toggle](bool) {
        switch_->setChecked(promotion_.isActive);
        if (toggle) toggle();
    });
    top->addWidget(new PermissionGuard(switch_, QStringLiteral("coin"), QStringLiteral("manage"), PermissionGuardMode::hide, this));
    column->addLayout(top);

    if (!promotion.titleEn.isEmpty()) {
        auto *title = sct::label(promotion.titleEn, 16, true, QColor(), this);
        title->setWordWrap(true);
        headline_ = title;
    } else {
        QFont f = font();
        f.setPixelSize(16);
        f.setBold(true);
        headline_ = new CoinLabel(sct::t("coin.seller.promotions.coins_headline", {{QStringLiteral("count"), promotion.coinAmount()}}),
                                  18, f, QColor(), Qt::AlignVCenter, this);
    }
    headline_->setObjectName(QStringLiteral("coinPromotionHeadline"));
    column->addWidget(headline_);
    if (!promotion.titleKm.isEmpty()) {
        khmer_ = sct::label(promotion.titleKm, 14, false, sct::kMuted, this);
        khmer_->setWordWrap(true);
        column->addWidget(khmer_);
    }

    auto *facts = new QGridLayout;
    facts->setHorizontalSpacing(14);
    facts->setVerticalSpacing(4);
    int n = 0;
    const auto addFact = [&](QWidget *icon, const QString &text) {
        auto *cell = new QHBoxLayout;
        cell->setSpacing(4);
        cell->addWidget(icon);
        auto *fact = sct::label(text, 12, false, sct::kMuted, this);
        facts_ << fact;
        cell->addWidget(fact);
        cell->addStretch();
        facts->addLayout(cell, n / 2, n % 2);
        ++n;
    };
    const auto glyph = [this](QChar g) {
        auto *icon = new QLabel(this);
        icon->setPixmap(materialGlyphIcon(g, sct::kMuted, 14).pixmap(14, 14));
        return icon;
    };
    addFact(new CoinIcon(14, this), sct::t("coin.seller.promotions.coins_meta", {{QStringLiteral("count"), promotion.coinAmount()}}));
    if (promotion.productId) addFact(glyph(sct::kBoxGlyph), sct::t("coin.seller.promotions.product"));
    else addFact(glyph(sct::kStoreGlyph), sct::t("coin.seller.promotions.store_wide"));
    if (promotion.stockLimit)
        addFact(glyph(sct::kStockGlyph), QStringLiteral("%1/%2").arg(promotion.stockUsed).arg(*promotion.stockLimit));
    if (promotion.endsAt)
        addFact(glyph(sct::kClockGlyph), sct::t("coin.seller.promotions.ends", {{QStringLiteral("date"), sct::monthDay(*promotion.endsAt)}}));
    column->addLayout(facts);
    column->addStretch();

    auto *actionsRow = new QWidget(this);
    auto *row = new QHBoxLayout(actionsRow);
    row->setContentsMargins(0, 0, 0, 0);
    edit_ = new QPushButton(materialGlyphIcon(sct::kEditGlyph, sct::kAmber, 16), i18n(QStringLiteral("common.edit")), actionsRow);
    edit_->setObjectName(QStringLiteral("coinPromotionEdit"));
    delete_ = new QPushButton(materialGlyphIcon(sct::kDeleteGlyph, QColor(0xD3, 0x2F, 0x2F), 16), i18n(QStringLiteral("common.delete")), actionsRow);
    delete_->setObjectName(QStringLiteral("coinPromotionDelete"));
    edit_->setStyleSheet(QStringLiteral("QPushButton{border:none;background:transparent;color:#B26A00;font-weight:600;}"));
    delete_->setStyleSheet(QStringLiteral("QPushButton{border:none;background:transparent;color:#D32F2F;font-weight:600;}"));
    connect(edit_, &QPushButton::clicked, this, [edit = actions.edit] { if (edit) edit(); });
    connect(delete_, &QPushButton::clicked, this, [remove = actions.remove] { if (remove) remove(); });
    row->addWidget(edit_);
    row->addStretch();
    row->addWidget(delete_);
    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color:#EEE7DA;"));
    column->addWidget(divider);
    column->addWidget(new PermissionGuard(actionsRow, QStringLiteral("coin"), QStringLiteral("manage"), PermissionGuardMode::hide, this));
}

QStringList SellerCoinPromotionCard::factTexts() const {
    QStringList texts;
    for (auto *fact : facts_) texts << fact->text();
    return texts;
}

// ---- promotions

SellerCoinPromotionsTab::SellerCoinPromotionsTab(Actions actions, QWidget *parent)
    : SellerCoinTabFrame(88, parent), actions_(std::move(actions)) {
    setObjectName(QStringLiteral("coinPromotionsTab"));
    empty_ = sct::emptyView(sct::kOfferGlyph, sct::t("coin.seller.promotions.empty"), stack_);
    stack_->addWidget(empty_);
    auto *gridBox = new QWidget(content());
    grid_ = new QGridLayout(gridBox);
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setSpacing(12);
    column_->addWidget(gridBox);
    new_ = sct::floatingButton(sct::t("coin.seller.promotions.new"), sct::kAddGlyph, "coinPromotionNew");
    connect(new_, &QPushButton::clicked, this, [this] { if (actions_.create) actions_.create(); });
    setFloating(new PermissionGuard(new_, QStringLiteral("coin"), QStringLiteral("manage"), PermissionGuardMode::hide, this));
}

bool SellerCoinPromotionsTab::showsEmpty() const { return stack_->currentWidget() == empty_; }

void SellerCoinPromotionsTab::setPromotions(const QList<CoinPromotion> &promotions) {
    if (promotions == promotions_ && (!cards_.isEmpty() || promotions.isEmpty())) {
        stack_->setCurrentWidget(promotions.isEmpty() ? empty_ : static_cast<QWidget *>(refresher()));
        return;
    }
    promotions_ = promotions;
    for (auto *card : cards_) card->deleteLater();
    cards_.clear();
    for (const auto &p : promotions) {
        SellerCoinPromotionCard::Actions cardActions{[this, p] { if (actions_.edit) actions_.edit(p); },
                                                     [this, p] { if (actions_.remove) actions_.remove(p); },
                                                     [this, p] { if (actions_.toggle) actions_.toggle(p); }};
        cards_ << new SellerCoinPromotionCard(p, cardActions, grid_->parentWidget());
    }
    columns_ = 0;
    stack_->setCurrentWidget(promotions.isEmpty() ? empty_ : static_cast<QWidget *>(refresher()));
    relayout();
}

void SellerCoinPromotionsTab::relayout() {
    const int width = windowWidth();
    const int columns = CoinResponsive::listGridColumns(width);
    if (columns != columns_) {
        columns_ = columns;
        for (int c = 0; c < 3; ++c) grid_->setColumnStretch(c, c < columns ? 1 : 0);
        for (int i = 0; i < cards_.size(); ++i) {
            grid_->removeWidget(cards_[i]);
            grid_->addWidget(cards_[i], i / columns, i % columns);
        }
    }
    if (cards_.isEmpty()) return;
    const double cell = (innerWidth() - (columns - 1) * 12.0) / columns;
    const double ratio = CoinResponsive::widthClass(width) == CoinWidthClass::desktop ? 0.72 : 0.78;
    for (auto *card : cards_) {
        const int natural = card->sizeHint().height();
        card->setMinimumHeight(columns == 1 ? natural : std::max(natural, int(std::lround(cell / ratio))));
    }
}

// ---- rewards

SellerCoinRewardsTab::SellerCoinRewardsTab(std::function<void()> give, QWidget *parent) : SellerCoinTabFrame(88, parent) {
    setObjectName(QStringLiteral("coinRewardsTab"));
    empty_ = sct::emptyView(sct::kGiftGlyph, sct::t("coin.seller.rewards.empty"), stack_);
    stack_->addWidget(empty_);
    auto *list = new QWidget(content());
    rows_ = new QVBoxLayout(list);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(0);
    column_->addWidget(list);
    give_ = sct::floatingButton(sct::t("coin.seller.rewards.give"), sct::kGiftGlyph, "coinRewardGive");
    connect(give_, &QPushButton::clicked, this, [give = std::move(give)] { if (give) give(); });
    setFloating(new PermissionGuard(give_, QStringLiteral("coin"), QStringLiteral("manage"), PermissionGuardMode::hide, this));
}

bool SellerCoinRewardsTab::showsEmpty() const { return stack_->currentWidget() == empty_; }

QStringList SellerCoinRewardsTab::rowTitles() const {
    QStringList texts;
    for (auto *title : titles_) texts << title->text();
    return texts;
}

void SellerCoinRewardsTab::setRewards(const QList<CoinReward> &rewards) {
    stack_->setCurrentWidget(rewards.isEmpty() ? empty_ : static_cast<QWidget *>(refresher()));
    if (rewards == rewards_ && (!titles_.isEmpty() || rewards.isEmpty())) return;
    rewards_ = rewards;
    titles_.clear();
    while (auto *item = rows_->takeAt(0)) {
        if (item->widget()) item->widget()->deleteLater();
        delete item;
    }
    QWidget *list = rows_->parentWidget();
    for (int i = 0; i < rewards.size(); ++i) {
        const auto &reward = rewards.at(i);
        if (i > 0) {
            auto *divider = new QFrame(list);
            divider->setFrameShape(QFrame::HLine);
            divider->setStyleSheet(QStringLiteral("color:#EEE7DA;"));
            rows_->addWidget(divider);
        }
        auto *row = new QWidget(list);
        row->setObjectName(QStringLiteral("coinRewardRow"));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(4, 10, 4, 10);
        line->setSpacing(12);
        auto *badge = new QFrame(row);
        badge->setFixedSize(40, 40);
        badge->setStyleSheet(QStringLiteral("background:#FFF3D6;border-radius:20px;"));
        auto *badgeLayout = new QHBoxLayout(badge);
        badgeLayout->setContentsMargins(9, 9, 9, 9);
        badgeLayout->addWidget(new CoinIcon(22, badge));
        line->addWidget(badge);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        QFont f = font();
        f.setPixelSize(16);
        f.setWeight(QFont::Medium);
        auto *title = new CoinLabel(sct::t("coin.seller.rewards.coins_awarded", {{QStringLiteral("count"), reward.coins}}), 16, f,
                                    QColor(), Qt::AlignVCenter, row);
        titles_ << title;
        texts->addWidget(title);
        auto *reason = sct::label(reward.reason, 13, false, sct::kMuted, row);
        reason->setWordWrap(true);
        texts->addWidget(reason);
        line->addLayout(texts, 1);
        if (reward.createdAt) line->addWidget(sct::label(sct::monthDay(*reward.createdAt), 12, false, sct::kMuted, row), 0, Qt::AlignTop);
        rows_->addWidget(row);
    }
}

} // namespace coin
