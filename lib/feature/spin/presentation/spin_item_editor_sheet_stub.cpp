#include "feature/spin/presentation/spin_item_editor_sheet.h"

#include "core/i18n/i18n.h"
#include "core/widgets/app_message.h"

#include <QPointer>
#include <QWidget>

// Stands in until the slice editor lands: says so and changes nothing.
namespace spin {

QCoro::Task<std::optional<SpinItemData>> SpinItemEditorSheet::show(QWidget *parent, bool isNew, SpinItemData item) {
    Q_UNUSED(isNew);
    Q_UNUSED(item);
    if (parent) AppMessage::info(parent, i18n(QStringLiteral("spin_admin.item_editor_later")));
    co_return std::nullopt;
}

} // namespace spin
