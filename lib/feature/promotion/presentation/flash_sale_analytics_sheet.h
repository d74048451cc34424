#pragma once

#include "feature/promotion/domain/entities/flash_sale.h"

#include <QList>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

class QLabel;
class QProgressBar;
class QScrollArea;
class QToolButton;

namespace promotion {

class FlashSaleAnalyticsSheet;

// One line of the analytics sheet: the label in a fixed column, then the value.
class AnalyticsRow final : public QWidget {
    Q_OBJECT
public:
    AnalyticsRow(const QString &label, const QString &value, bool bold, QWidget *parent = nullptr);

    QString label() const;
    QString value() const;
    bool isBold() const { return bold_; }

private:
    QLabel *label_ = nullptr;
    QLabel *value_ = nullptr;
    bool bold_ = false;
};

// The figures of one flash sale: a pure view of `analytics`; its close button closes the sheet
// that holds it.
class FlashSaleAnalyticsSheet final : public QWidget {
    Q_OBJECT
public:
    explicit FlashSaleAnalyticsSheet(FlashSaleAnalytics analytics, QWidget *parent = nullptr);
    ~FlashSaleAnalyticsSheet() override;

    // sold / limit clamped to 0..1; 0 when the limit is below 1.
    static double soldFraction(qint64 sold, qint64 limit);
    // "MMM d, yyyy HH:mm" on the local clock, month names in the interface language.
    static QString dateText(const QDateTime &value);

    const FlashSaleAnalytics &analytics() const { return analytics_; }
    QList<AnalyticsRow *> rows() const { return rows_; }
    // The row of `labelKey`, or null when the sheet has none.
    AnalyticsRow *row(const QString &labelKey) const;
    QProgressBar *soldBar() const { return bar_; }
    double soldBarValue() const { return barValue_; }
    QToolButton *closeButton() const { return close_; }
    QLabel *titleLabel() const { return title_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void addRow(const char *labelKey, const QString &value, bool bold = false);
    void addDivider();

    FlashSaleAnalytics analytics_;
    double barValue_ = 0;
    QScrollArea *scroll_ = nullptr;
    QWidget *content_ = nullptr;
    QLabel *title_ = nullptr;
    QToolButton *close_ = nullptr;
    QProgressBar *bar_ = nullptr;
    QList<AnalyticsRow *> rows_;
    QStringList rowKeys_;
};

// Asks the locator's PromotionRepository for the figures of `flashSaleId` as soon as it is built:
// a loading panel while the request runs, then the figures, or an empty panel when it failed.
class FlashSaleAnalyticsLoaderSheet final : public QWidget {
    Q_OBJECT
public:
    enum class Content { loading, analytics, empty };

    explicit FlashSaleAnalyticsLoaderSheet(QString flashSaleId, QWidget *parent = nullptr);
    ~FlashSaleAnalyticsLoaderSheet() override;

    const QString &flashSaleId() const { return flashSaleId_; }
    Content content() const { return content_; }
    // The panel shown now: a LoadingWidget, the FlashSaleAnalyticsSheet or an EmptyView.
    QWidget *shown() const { return shown_; }
    // Null unless the figures arrived.
    FlashSaleAnalyticsSheet *analyticsSheet() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<> load();
    void present(Content content, QWidget *panel);

    QString flashSaleId_;
    Content content_ = Content::loading;
    QWidget *shown_ = nullptr;
};

} // namespace promotion
