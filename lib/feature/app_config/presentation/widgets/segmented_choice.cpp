/*
 * Builds one checkable button per segment and keeps the choice in value_, from which setValue()
 * derives the checked state of the buttons. A click on another segment stores its value first and
 * then reports it through onPicked_; a direct call of setValue() reports nothing. buttons_ is
 * filled in the order of segments_ and neither changes after construction, so one index serves
 * both lists.
 */
#include "feature/app_config/presentation/widgets/segmented_choice.h"

#include "core/theme/app_theme.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace app_config {

SegmentedChoice::SegmentedChoice(QList<Segment> segments, std::function<void(const QString &)> onPicked, QWidget *parent)
    : QWidget(parent), segments_(std::move(segments)), onPicked_(std::move(onPicked)) {
    setObjectName(QStringLiteral("segmentedChoice"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (int i = 0; i < segments_.size(); ++i) {
        const auto &segment = segments_[i];
        auto *button = new QPushButton(segment.icon, segment.label, this);
        button->setObjectName(QStringLiteral("segment_") + segment.value);
        button->setCheckable(true);
        button->setMinimumHeight(40);
        button->setCursor(Qt::PointingHandCursor);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Only the outer corners are rounded, so the row reads as one pill; 20 is half of the
        // minimum height of 40.
        const QString radius = i == 0 ? QStringLiteral("border-top-left-radius: 20px; border-bottom-left-radius: 20px;")
                               : i == segments_.size() - 1
                                   ? QStringLiteral("border-top-right-radius: 20px; border-bottom-right-radius: 20px;")
                                   : QString();
        button->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid palette(mid); padding: 0 12px; %1"
                                             " background: palette(base); color: palette(text); }"
                                             " QPushButton:checked { background: %2;"
                                             " color: %3; font-weight: bold; }"
                                             " QPushButton:disabled { color: palette(mid); }")
                                  // The tonal pair: white on the amber highlight is too faint to read.
                                  .arg(radius, AppColorScheme::light().primaryContainer.name(),
                                       AppColorScheme::light().onPrimaryContainer.name()));
        const QString value = segment.value;
        connect(button, &QPushButton::clicked, this, [this, value] {
            // A checkable button has already toggled itself when clicked arrives, so a press on
            // the chosen segment has just unchecked it; setValue() checks it again.
            if (value == value_) {
                setValue(value_);  // a press on the chosen one changes nothing
                return;
            }
            setValue(value);
            if (onPicked_) onPicked_(value);
        });
        row->addWidget(button);
        buttons_ << button;
    }
}

// setChecked() does not emit clicked, so this cannot re-enter the click handler. A value that
// matches no segment unchecks them all.
void SegmentedChoice::setValue(const QString &value) {
    value_ = value;
    for (int i = 0; i < buttons_.size(); ++i) buttons_[i]->setChecked(segments_[i].value == value);
}

// Gives null for a value that no segment has, so callers must check.
QPushButton *SegmentedChoice::button(const QString &value) const {
    for (int i = 0; i < segments_.size(); ++i)
        if (segments_[i].value == value) return buttons_[i];
    return nullptr;
}

} // namespace app_config
