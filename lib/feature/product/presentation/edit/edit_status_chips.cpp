/*
 * Shows one chip per selectable status, with the current one marked by a check icon, bold text and
 * its own colour. A click and setStatus both store the status and redraw through refresh, but only
 * a click reports to the callback. The chips are matched to their statuses by position in
 * choices(), which the constructor, chip() and refresh all rely on.
 */
#include "feature/product/presentation/edit/edit_status_chips.h"

#include "core/i18n/i18n.h"
#include "feature/product/presentation/create/create_look.h"
#include "feature/product/presentation/detail/product_detail_controls.h"

#include <QEvent>
#include <QIcon>
#include <QPointer>
#include <QPushButton>

namespace product {

namespace look = create_look;

// The order here is the order on screen and the index into `chips_`, so it must give the same list
// on every call.
QList<ProductStatus> StatusChipSelector::choices() {
    return {ProductStatus::active, ProductStatus::inactive, ProductStatus::draft, ProductStatus::archived};
}

QColor StatusChipSelector::colorOf(ProductStatus status) {
    switch (status) {
    case ProductStatus::active: return QColor(0xFF2E7D32);
    case ProductStatus::inactive: return QColor(0xFF616161);
    case ProductStatus::draft: return QColor(0xFFE65100);
    case ProductStatus::archived: return QColor(0xFF4527A0);
    // A status that has no chip gets the neutral outline colour.
    default: return look::colors().outline;
    }
}

StatusChipSelector::StatusChipSelector(ProductStatus status, OnChanged onChanged, QWidget *parent)
    : QWidget(parent), status_(status), onChanged_(std::move(onChanged)) {
    setObjectName(QStringLiteral("StatusChipSelector"));
    auto *wrap = new WrapLayout(8, 8, this);
    wrap->setContentsMargins(0, 0, 0, 0);
    QPointer<StatusChipSelector> self(this);
    for (const ProductStatus choice : choices()) {
        auto *chip = new QPushButton(this);
        chip->setObjectName(QStringLiteral("edit_basic_status_") + wireValue(choice));
        chip->setCursor(Qt::PointingHandCursor);
        chip->setProperty("status", wireValue(choice));
        connect(chip, &QPushButton::clicked, this, [self, choice] {
            if (!self) return;
            // The new status is stored before the callback runs, so a setStatus with the same
            // value from inside it returns at once. Clicking the chip already selected still calls
            // the callback.
            self->status_ = choice;
            self->refresh();
            // The callback may rebuild the step holding the chips.
            auto onChanged = self->onChanged_;
            // The local copy keeps the function alive even if the call destroys this selector, and
            // nothing of `self` is used afterwards.
            if (onChanged) onChanged(choice);
        });
        wrap->addWidget(chip);
        chips_ << chip;
    }
    refresh();
}

// Meant for changes coming from outside: it does not call the callback, so setting the status
// cannot loop back as an edit.
void StatusChipSelector::setStatus(ProductStatus status) {
    if (status == status_) return;
    status_ = status;
    refresh();
}

QPushButton *StatusChipSelector::chip(ProductStatus status) const {
    const int index = int(choices().indexOf(status));
    // A status outside choices() has index -1 and gives null.
    return index < 0 ? nullptr : chips_.at(index);
}

void StatusChipSelector::refresh() {
    const QList<ProductStatus> all = choices();
    for (int i = 0; i < all.size(); ++i) {
        QPushButton *chip = chips_.at(i);
        const ProductStatus choice = all.at(i);
        // If `status_` is none of the choices, no chip is selected.
        const bool selected = choice == status_;
        const QColor color = colorOf(choice);
        const QString label = i18n(QStringLiteral("product.status.") + codeName(choice));
        chip->setText(label);
        chip->setIcon(selected ? materialGlyphIcon(look::glyph::check, color, 16) : QIcon());
        chip->setIconSize(QSize(16, 16));
        chip->setProperty("selected", selected);
        chip->setStyleSheet(
            QStringLiteral("QPushButton { padding: 6px 14px; border-radius: 16px; font-size: 13px; font-weight: %1;"
                           " color: %2; background: %3; border: 1px solid %4; }")
                .arg(selected ? QStringLiteral("700") : QStringLiteral("400"),
                     look::css(selected ? color : look::colors().onSurface),
                     look::css(selected ? look::tint(color, 0.15) : QColor(Qt::transparent)),
                     look::css(selected ? color : look::colors().outlineVariant)));
    }
}

void StatusChipSelector::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    // refresh looks the labels up again, which puts the chips into the new language without
    // rebuilding them.
    if (event->type() == QEvent::LanguageChange) refresh();
}

} // namespace product

#include "moc_edit_status_chips.cpp"
