/*
 * Builds both controls from checkable push buttons and keeps the chosen value or values apart from
 * the buttons' own checked state. Qt flips a checkable button on a press before clicked arrives,
 * so a press is followed by a pass that sets the buttons again from what is kept. The two differ
 * in who decides: the row restores its old choice and asks its owner, who answers through
 * setValue(), while the chip group changes its selection first and then reports. In both, the
 * button list runs parallel to the value list, so one index serves for both.
 */
#include "feature/platform_notification/presentation/compose_send_widgets.h"

#include "core/theme/app_theme.h"
#include "core/widgets/icon_font.h"
#include "shared/wrap_layout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

namespace platform_notification::compose_send_widgets {

ChoiceRow::ChoiceRow(QList<Segment> segments, std::function<void(const QString &)> onPicked, QWidget *parent)
    : QWidget(parent), segments_(std::move(segments)), onPicked_(std::move(onPicked)) {
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    const QColor iconColor = palette().color(QPalette::Text);
    const AppColorScheme scheme = AppColorScheme::light();
    for (qsizetype i = 0; i < segments_.size(); ++i) {
        const Segment &segment = segments_[i];
        auto *button = new QPushButton(segment.label, this);
        button->setObjectName(QStringLiteral("choice_") + segment.value);
        if (!segment.glyph.isNull()) button->setIcon(materialGlyphIcon(segment.glyph, iconColor, 18));
        button->setCheckable(true);
        button->setMinimumHeight(40);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        button->setCursor(Qt::PointingHandCursor);
        const bool first = i == 0;
        const bool last = i == segments_.size() - 1;
        // Only the outer ends of the row are round. With three segments the left and right radii
        // come out as 20/0, 0/0 and 0/20, and a lone segment gets 20/20.
        button->setStyleSheet(
            QStringLiteral("QPushButton { border: 1px solid palette(mid); padding: 0 10px; background: palette(base);"
                           " color: palette(text); border-top-left-radius: %1px; border-bottom-left-radius: %1px;"
                           " border-top-right-radius: %2px; border-bottom-right-radius: %2px; }"
                           " QPushButton:checked { background: %3; color: %4; font-weight: bold; }")
                .arg(first ? 20 : 0)
                .arg(last ? 20 : 0)
                // The tonal pair: white on the amber highlight is too faint to read.
                .arg(scheme.primaryContainer.name(), scheme.onPrimaryContainer.name()));
        const QString value = segment.value;
        connect(button, &QPushButton::clicked, this, [this, value] {
            const QString before = value_;
            setValue(before);  // the row shows what its owner holds until the owner says otherwise
            // The callback runs last, after the old choice is back, so a setValue() made inside it
            // is what stays on screen. A press on the chosen segment ends here unreported, but
            // still needed the reset because Qt had just unchecked it.
            if (value != before && onPicked_) onPicked_(value);
        });
        row->addWidget(button);
        buttons_ << button;
    }
}

// A value that matches no segment is still stored and leaves the whole row unchecked. setChecked()
// does not emit clicked, so this cannot re-enter the press handler.
void ChoiceRow::setValue(const QString &value) {
    value_ = value;
    for (qsizetype i = 0; i < buttons_.size(); ++i) buttons_[i]->setChecked(segments_[i].value == value);
}

QPushButton *ChoiceRow::button(const QString &value) const {
    for (qsizetype i = 0; i < segments_.size(); ++i)
        if (segments_[i].value == value) return buttons_[i];
    return nullptr;
}

ChipGroup::ChipGroup(const QString &heading, const QStringList &values, bool single, std::function<void()> onToggled,
                     QWidget *parent)
    : QWidget(parent), values_(values), single_(single), onToggled_(std::move(onToggled)) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    if (!heading.isEmpty()) {
        auto *title = new QLabel(heading, this);
        QFont bold = title->font();
        bold.setBold(true);
        bold.setPixelSize(13);
        title->setFont(bold);
        column->addWidget(title);
    }
    auto *chipArea = new QWidget(this);
    auto *wrap = new WrapLayout(6, 6, chipArea);
    for (const QString &value : values_) {
        auto *chip = new QPushButton(value, chipArea);
        chip->setObjectName(QStringLiteral("chip_") + value);
        chip->setCheckable(true);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setStyleSheet(QStringLiteral(
            "QPushButton { border: 1px solid palette(mid); border-radius: 14px; padding: 4px 12px;"
            " background: palette(base); color: palette(text); }"
            " QPushButton:checked { background: palette(highlight); color: palette(highlighted-text); }"));
        connect(chip, &QPushButton::clicked, this, [this, value] { toggle(value); });
        wrap->addWidget(chip);
        chips_ << chip;
    }
    column->addWidget(chipArea);
}

QPushButton *ChipGroup::chip(const QString &value) const {
    // Chips are appended in the order of values_, so the index found there is the chip's index
    // too; an unknown value gives null.
    const auto index = values_.indexOf(value);
    return index < 0 ? nullptr : chips_[index];
}

void ChipGroup::toggle(const QString &value) {
    // An unknown value changes nothing and is not reported.
    if (!values_.contains(value)) return;
    // Pressing a selected chip clears it even in single mode, so the selection can become empty.
    // With single set and A selected, toggling B gives {B}, and toggling B again gives {}.
    if (selected_.contains(value))
        selected_.removeAll(value);
    else if (single_)
        selected_ = {value};
    else
        selected_ << value;
    // The chips are brought in line before the callback, so a listener reading selected() or the
    // buttons sees the same selection.
    sync();
    if (onToggled_) onToggled_();
}

void ChipGroup::sync() {
    for (qsizetype i = 0; i < values_.size(); ++i) chips_[i]->setChecked(selected_.contains(values_[i]));
}

} // namespace platform_notification::compose_send_widgets
