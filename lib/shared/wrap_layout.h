#pragma once

#include <QLayout>
#include <QList>

// Items side by side that wrap onto further lines, each line's items sitting on its bottom edge.
class WrapLayout final : public QLayout {
public:
    WrapLayout(int spacing, int lineSpacing, QWidget *parent = nullptr);
    ~WrapLayout() override;

    void addItem(QLayoutItem *item) override;
    int count() const override { return int(items_.size()); }
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;

private:
    int arrange(const QRect &rect, bool apply) const;

    QList<QLayoutItem *> items_;
    int spacing_;
    int lineSpacing_;
};
