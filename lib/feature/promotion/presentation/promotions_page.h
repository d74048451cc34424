#pragma once

#include "feature/promotion/domain/entities/coupon.h"
#include "feature/promotion/domain/entities/flash_sale.h"
#include "feature/promotion/domain/entities/promotion_counts.h"
#include "core/state/request_generation.h"

#include <QDateTime>
#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class CustomAppBar;
class PermissionGuard;
class QAbstractScrollArea;
class QGraphicsOpacityEffect;
class QLabel;
class QPushButton;
class QStackedWidget;
class QVariantAnimation;

namespace promotion {

class CouponCubit;
class PromotionRepository;
class CouponTab;
class FlashSaleCubit;
class FlashSaleTab;

// The pill with the two sections: the selected segment filled and its label bold; a segment
// narrower than 120 shows its icon alone.
class SectionSelector final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kIconOnlyBelow = 120;

    explicit SectionSelector(QWidget *parent = nullptr);

    int selected() const { return selected_; }
    void setSelected(int index);
    QRect segmentRect(int index) const;
    bool showsLabels() const;
    static QString labelKey(int index);

Q_SIGNALS:
    void tapped(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QRect pillRect() const;

    int selected_ = 0;
    double position_ = 0;  // where the filled segment stands, 0..1
    QVariantAnimation *slide_ = nullptr;
};

// The expanded background of the header: the page icon, title and subtitle, the statistics row,
// and the toolbar with the title that shows once the body is scrolled under it.
class PromotionsHeader final : public QWidget {
    Q_OBJECT
public:
    explicit PromotionsHeader(QWidget *parent = nullptr);

    // Lays the header out at its current `extent` of `expanded`, for a window of `windowWidth`.
    void place(int extent, int expanded, int windowWidth);
    // The four figures; until they are set, or once a reading failed, each badge shows a dash.
    void setCounts(const PromotionTotals &totals);
    // Says in words, in the language on show, why the figures are not known.
    void showCountsNotRead(std::exception_ptr failure);
    QLabel *countsError() const { return countsError_; }
    void showCollapsedTitle(bool shown);

    CustomAppBar *toolbar() const { return toolbar_; }
    QLabel *collapsedTitle() const { return collapsedTitle_; }
    QLabel *titleLabel() const { return title_; }
    QLabel *subtitleLabel() const { return subtitle_; }
    QWidget *textBlock() const { return text_; }
    QWidget *statsRow() const { return stats_; }
    double textOpacity() const;
    double statsOpacity() const;
    // The subtitle's line limit at the last layout.
    int subtitleLines() const { return subtitleLines_; }
    // The collapsed title's progress, 0 (away) to 1 (in place).
    double collapsedTitleProgress() const { return titleProgress_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void placeCollapsedTitle();

    CustomAppBar *toolbar_ = nullptr;
    QLabel *collapsedTitle_ = nullptr;
    QGraphicsOpacityEffect *collapsedFade_ = nullptr;
    QVariantAnimation *titleSlide_ = nullptr;
    double titleProgress_ = 0;
    QWidget *text_ = nullptr;
    QLabel *title_ = nullptr;
    QLabel *subtitle_ = nullptr;
    QGraphicsOpacityEffect *textFade_ = nullptr;
    QWidget *stats_ = nullptr;
    QGraphicsOpacityEffect *statsFade_ = nullptr;
    QList<QLabel *> counts_;  // coupons active, upcoming, flash sales active, upcoming
    QLabel *countsError_ = nullptr;
    std::exception_ptr countsFailure_;
    int expanded_ = 0;
    int subtitleLines_ = 2;
};

// The seller's promotions: a collapsing header with live counts, the coupons and flash sales
// sections under a pill selector, and an add button for users who may manage the selected one.
// The page owns the one coupon holder and the one flash-sale holder of the screen, starts both
// at once and closes them when it goes.
class PromotionsPage final : public QWidget {
    Q_OBJECT
public:
    enum Section { coupons = 0, flashSales = 1 };

    static constexpr int kToolbarHeight = 56;
    static constexpr int kSelectorHeight = 56;

    explicit PromotionsPage(QWidget *parent = nullptr);
    ~PromotionsPage() override;

    // What "now" is for the flash-sale cards and wizards; the system clock until set.
    void setClock(std::function<QDateTime()> now);

    const std::shared_ptr<CouponCubit> &couponCubit() const { return couponCubit_; }
    const std::shared_ptr<FlashSaleCubit> &flashSaleCubit() const { return flashSaleCubit_; }
    CouponTab *couponTab() const { return couponTab_; }
    FlashSaleTab *flashSaleTab() const { return flashSaleTab_; }
    QStackedWidget *body() const { return body_; }
    SectionSelector *sectionSelector() const { return selector_; }
    PromotionsHeader *header() const { return header_; }
    QPushButton *addButton() const { return add_; }
    PermissionGuard *addGuard() const { return guard_; }

    int selectedSection() const { return section_; }
    // What a tap on a segment does: stores the section and shows its body; loads nothing.
    void selectSection(int section);

    // The counts are the server's, over every coupon and flash sale of the store: read when the
    // page opens and after each change a holder records, never for a page joining a list; the
    // latest reading wins. None while unknown (not read yet, or the reading failed).
    std::optional<PromotionTotals> counts() const { return counts_; }
    PromotionCounts couponCounts() const { return counts_ ? counts_->coupons : PromotionCounts{}; }
    PromotionCounts flashSaleCounts() const { return counts_ ? counts_->flashSales : PromotionCounts{}; }

    // The header's current height, its fully expanded height and how far it is expanded (0..1).
    int headerExtent() const { return extent_; }
    int expandedHeight() const { return expanded_; }
    double expansionFraction() const;
    bool isCollapsedTitleShown() const { return titleShown_; }
    // The scroll area the header follows: the visible section's list, or null.
    QAbstractScrollArea *followedScrollArea() const { return area_; }

    // The header's geometry rules.
    static int expandedHeightFor(int width, int height);
    static double expansionFractionAt(int extent, int expanded, int topInset = 0);
    static double titleOpacity(double fraction);
    static double statsOpacity(double fraction);
    // How far the title block (and, with `stats`, the statistics row) has drifted down.
    static double driftAt(double fraction, bool desktop, bool stats);

    // The add button: the wizard of the selected section.
    void handleFabPressed();
    // Each pushes its wizard in create mode and, once its route has closed with the page still
    // there, reloads that section from page 1.
    QCoro::Task<> openCouponWizard();
    QCoro::Task<> openFlashSaleWizard();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildAddButton();
    void relayout();
    void follow(QAbstractScrollArea *area);
    void onScrolled(int value);
    void setExtent(int extent);
    void updateCollapsedTitle();
    QCoro::Task<> readCounts();

    std::shared_ptr<PromotionRepository> repository_;
    std::shared_ptr<CouponCubit> couponCubit_;
    std::shared_ptr<FlashSaleCubit> flashSaleCubit_;
    RequestGeneration countReads_;
    std::function<QDateTime()> now_;
    PromotionsHeader *header_ = nullptr;
    SectionSelector *selector_ = nullptr;
    QStackedWidget *body_ = nullptr;
    CouponTab *couponTab_ = nullptr;
    FlashSaleTab *flashSaleTab_ = nullptr;
    QPushButton *add_ = nullptr;
    PermissionGuard *guard_ = nullptr;
    int section_ = coupons;
    std::optional<PromotionTotals> counts_;
    QPointer<QAbstractScrollArea> area_;
    QPointer<QWidget> areaViewport_;
    QPointer<QWidget> lastContent_;
    QMetaObject::Connection areaScroll_;
    int lastOffset_ = 0;
    bool adjusting_ = false;
    int expanded_ = 260;
    int extent_ = 260;
    bool titleShown_ = false;
};

} // namespace promotion
