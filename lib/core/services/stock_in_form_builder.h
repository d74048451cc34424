#pragma once

#include <QString>

#include <functional>

class QWidget;

// The stock-in form for one product, for a dialog of another feature (the counter's product
// grid): inventory builds it, so the dialog needs none of inventory's screens. The widget carries
// the form's own holder and closes it when it goes.
class StockInFormBuilder {
public:
    virtual ~StockInFormBuilder() = default;

    // The form with `productId` fixed and the first warehouse chosen by itself; `onRecorded` runs
    // once per recorded stock-in.
    virtual QWidget *build(QString productId, std::function<void()> onRecorded, QWidget *parent) const = 0;
};
