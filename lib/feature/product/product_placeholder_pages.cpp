#include "feature/product/product_placeholder_pages.h"

#include "feature/product/presentation/product_detail_state.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

namespace product {

namespace {

// The fields the stand-in wizard offers, and whether each holds a number.
const std::pair<const char *, bool> kWizardFields[] = {
    {"name", false}, {"product_type", false}, {"selling_price", true}, {"wholesale_price", true}};

QString entryText(const Json &value) {
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
    if (value.is_number()) return QString::number(value.get<double>());
    return {};
}

} // namespace

EditProductWizard::EditProductWizard(const ProductDetailState &state, Actions actions, QWidget *parent)
    : QWidget(parent), actions_(std::move(actions)) {
    setObjectName(QStringLiteral("EditProductWizard"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    auto *title = new QLabel(QStringLiteral("EditProductWizard"), this);
    title->setStyleSheet(QStringLiteral("font-size:18px;font-weight:700;"));
    column->addWidget(title);
    stepLabel_ = new QLabel(this);
    stepLabel_->setObjectName(QStringLiteral("wizard_step"));
    column->addWidget(stepLabel_);
    for (const auto &[key, numeric] : kWizardFields) {
        const QString name = QString::fromLatin1(key);
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QStringLiteral("wizard_field_") + name);
        edit->setPlaceholderText(name);
        edit->setText(entryText(state.editData->value(key, Json())));
        const bool isNumber = numeric;
        connect(edit, &QLineEdit::editingFinished, this, [this, edit, name, isNumber] {
            const QString text = edit->text().trimmed();
            bool ok = false;
            const double number = text.toDouble(&ok);
            Json value = isNumber ? (ok ? Json(number) : Json(nullptr)) : Json(edit->text().toStdString());
            if (actions_.fieldChanged) actions_.fieldChanged(name, JsonValue(std::move(value)));
        });
        fields_.insert(name, edit);
        column->addWidget(edit);
    }
    column->addStretch();
    auto *buttons = new QHBoxLayout;
    back_ = new QPushButton(this);
    back_->setObjectName(QStringLiteral("wizard_back"));
    next_ = new QPushButton(i18n(QStringLiteral("product.edit.next")), this);
    next_->setObjectName(QStringLiteral("wizard_next"));
    save_ = new QPushButton(i18n(QStringLiteral("common.save")), this);
    save_->setObjectName(QStringLiteral("wizard_save"));
    buttons->addWidget(back_);
    buttons->addStretch();
    buttons->addWidget(next_);
    buttons->addWidget(save_);
    column->addLayout(buttons);
    connect(back_, &QPushButton::clicked, this, [this] {
        if (step_ == 0) {
            if (actions_.close) actions_.close();
        } else if (actions_.stepChanged) {
            actions_.stepChanged(step_ - 1);
        }
    });
    connect(next_, &QPushButton::clicked, this, [this] {
        if (actions_.stepChanged) actions_.stepChanged(step_ + 1);
    });
    connect(save_, &QPushButton::clicked, this, [this] {
        if (actions_.save) actions_.save();
    });
    setState(state);
}

void EditProductWizard::setState(const ProductDetailState &state) {
    step_ = state.currentEditStep;
    stepLabel_->setText(i18n(QStringLiteral("product.edit.step"),
                             {{QStringLiteral("step"), step_ + 1}, {QStringLiteral("total"), state.totalEditSteps}}));
    back_->setText(i18n(step_ == 0 ? QStringLiteral("common.close") : QStringLiteral("common.back")));
    const Json &data = *state.editData;
    const Json *uploading = data.contains("edit_uploading_paths") ? &data["edit_uploading_paths"] : nullptr;
    const bool uploads = (uploading && uploading->is_array() && !uploading->empty()) ||
                         data.value("edit_video_uploading", Json(false)) == Json(true);
    save_->setEnabled(!uploads && state.status != ProductDetailStatus::saving);
    next_->setEnabled(step_ + 1 < state.totalEditSteps);
}

} // namespace product

#include "moc_product_placeholder_pages.cpp"
