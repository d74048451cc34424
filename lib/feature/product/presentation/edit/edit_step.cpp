/*
 * Carries a step's edits out of the wizard and builds the scroll body and info note the steps are
 * laid out in. An edit goes as one key and value through the callbacks in the step's context.
 * Variant rows go through their own callback when it is set and otherwise fall back to the plain
 * field path.
 */
#include "feature/product/presentation/edit/edit_step.h"

#include "feature/product/presentation/create/create_look.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

namespace product {

namespace look = create_look;

void EditStep::update(const QString &key, const Json &value) const {
    // The plain Json is wrapped in a JsonValue here, so callers with either type end at the same
    // callback. Without a callback the change is dropped.
    if (context_.onFieldUpdated) context_.onFieldUpdated(key, JsonValue(value));
}

void EditStep::updateVariantRows(QList<JsonValue> rows) const {
    if (context_.onVariantRowsUpdated) {
        context_.onVariantRowsUpdated(std::move(rows));
        return;
    }
    // Fallback for a context without a row callback: the shared rows are copied into one array, in
    // their order, and sent under a single key.
    Json list = Json::array();
    for (const JsonValue &row : rows) list.push_back(*row);
    update(QStringLiteral("variants"), JsonValue(std::move(list)));
}

EditStepScroll::EditStepScroll(QWidget *parent) : QScrollArea(parent) {
    setObjectName(QStringLiteral("editStepScroll"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("editStepBody"));
    column_ = new QVBoxLayout(body);
    column_->setContentsMargins(20, 20, 20, 24);
    column_->setSpacing(12);
    column_->setAlignment(Qt::AlignTop);
    // This stretch has to stay the last item: add() inserts at count() - 1, so the first widget
    // lands at index 0 and the next at 1.
    column_->addStretch(1);
    setWidget(body);
}

void EditStepScroll::add(QWidget *widget) {
    // Before the closing stretch, so the column stays at the top.
    column_->insertWidget(column_->count() - 1, widget);
}

EditInfoBanner::EditInfoBanner(const QString &text, QWidget *parent) : QFrame(parent) {
    setObjectName(QStringLiteral("editInfoBanner"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QFrame#editInfoBanner { background: %1; border-radius: 12px; }")
                      .arg(look::css(look::colors().secondaryContainer)));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);
    row->addWidget(look::glyphLabel(QChar(0xE88E), 18, look::colors().onSecondaryContainer, this), 0, Qt::AlignTop);
    text_ = new QLabel(text, this);
    text_->setObjectName(QStringLiteral("editInfoBannerText"));
    text_->setWordWrap(true);
    text_->setStyleSheet(QStringLiteral("color: %1; background: transparent;")
                             .arg(look::css(look::colors().onSecondaryContainer)));
    row->addWidget(text_, 1);
}

QString EditInfoBanner::text() const { return text_->text(); }

} // namespace product

#include "moc_edit_step.cpp"
