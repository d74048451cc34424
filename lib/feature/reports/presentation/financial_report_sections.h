#pragma once

// The parts of the financial report's list (the data-quality banner, the comparison with the
// previous period, the income statement, the net revenue ring and the channel cards) and the small
// pieces the tab builds its own controls from.

#include "feature/reports/domain/entities/financial_report_entities.h"

#include <QColor>
#include <QLayout>
#include <QList>
#include <QString>

#include <algorithm>

class QLabel;
class QWidget;
struct AppColorScheme;

namespace reports::financial_sections {

const AppColorScheme &colors();
// The figures the statement is about; discounts, refunds, net sales, gross profit and tax aside.
bool hasData(const FinancialReport &report);
QLabel *text(const QString &shown, const QString &style, const QString &name, QWidget *parent);
QLabel *glyph(QChar code, const QColor &color, int size, QWidget *parent);

// Items in rows that wrap, `spacing` apart in both directions. With `lastToEnd` the last item,
// when it shares a row with others, sits at the row's end.
class WrapLayout final : public QLayout {
public:
    WrapLayout(QWidget *parent, int spacing, bool lastToEnd = false)
        : QLayout(parent), gap_(spacing), lastToEnd_(lastToEnd) {
        setContentsMargins(0, 0, 0, 0);
    }
    ~WrapLayout() override {
        while (QLayoutItem *item = takeAt(0)) delete item;
    }
    void addItem(QLayoutItem *item) override { items_.append(item); }
    int count() const override { return int(items_.size()); }
    QLayoutItem *itemAt(int index) const override { return items_.value(index); }
    QLayoutItem *takeAt(int index) override {
        return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
    }
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    void setGeometry(const QRect &rect) override {
        QLayout::setGeometry(rect);
        arrange(rect, true);
    }
    QSize sizeHint() const override {
        QSize size;
        for (const auto *item : items_) size.setWidth(size.width() + item->sizeHint().width() + gap_);
        for (const auto *item : items_) size.setHeight(std::max(size.height(), item->sizeHint().height()));
        return size;
    }
    QSize minimumSize() const override {
        QSize size;
        for (const auto *item : items_) size = size.expandedTo(item->minimumSize());
        return size;
    }

private:
    int arrange(const QRect &rect, bool place) const {
        int x = rect.x();
        int y = rect.y();
        int rowHeight = 0;
        for (qsizetype i = 0; i < items_.size(); ++i) {
            auto *item = items_.at(i);
            QSize hint = item->sizeHint();
            hint.setWidth(std::min(hint.width(), std::max(rect.width(), item->minimumSize().width())));
            if (x > rect.x() && x + hint.width() > rect.right() + 1) {
                x = rect.x();
                y += rowHeight + gap_;
                rowHeight = 0;
            }
            int left = x;
            if (lastToEnd_ && i == items_.size() - 1 && x > rect.x()) left = std::max(x, rect.right() + 1 - hint.width());
            if (place) item->setGeometry(QRect(QPoint(left, y), hint));
            x += hint.width() + gap_;
            rowHeight = std::max(rowHeight, hint.height());
        }
        return y + rowHeight - rect.y();
    }

    QList<QLayoutItem *> items_;
    int gap_;
    bool lastToEnd_;
};

QWidget *incomeStatementCard(const FinancialTotals &totals, QWidget *parent);
// One channel's figures under its icon and title, in its ink.
QWidget *channelCard(const QString &name, const char *titleKey, QChar icon, const QColor &ink, const FinancialTotals &totals,
                     QWidget *parent);
QWidget *pieCard(const FinancialReport &report, QWidget *parent);
QWidget *comparisonStrip(const FinancialComparison &comparison, QWidget *parent);
QWidget *dataQualityBanner(int missing, QWidget *parent);

} // namespace reports::financial_sections
