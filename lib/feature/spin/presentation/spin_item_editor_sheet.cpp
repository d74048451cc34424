#include "feature/spin/presentation/spin_item_editor_sheet.h"

#include "core/widgets/modal_sheet.h"
#include "feature/spin/presentation/spin_item_editor_form.h"
#include "shared/coin_responsive.h"

#include <QPointer>

#include <memory>

namespace spin {

QCoro::Task<std::optional<SpinItemData>> SpinItemEditorSheet::show(QWidget *parent, bool isNew, SpinItemData item) {
    const int window = CoinResponsive::windowWidth(parent);
    const bool dialog = CoinResponsive::useDialogSurface(window);
    ModalSheet::Options options;
    if (dialog) {
        options.kind = ModalSheet::Kind::dialog;
        options.maxWidth = CoinResponsive::widthClass(window) == CoinWidthClass::desktop ? 640 : 600;
    } else {
        options.scrollControlled = true;
        options.sheetCornerRadius = 20;
    }
    // The form hands its answer over here before it closes the sheet.
    auto answer = std::make_shared<std::optional<SpinItemData>>();
    auto *form = new SpinItemEditorForm(isNew, item.clone(), !dialog, [answer](std::optional<SpinItemData> edited) {
        *answer = std::move(edited);
    });
    if (parent && parent->window()) {
        // The form scrolls inside: it takes most of the window, never more than the dialog's share.
        const int height = parent->window()->height();
        form->setMaximumHeight(int(height * (dialog ? 0.9 : 1.0)));
        form->setMinimumHeight(int(height * (dialog ? 0.8 : 0.85)));
    }
    QPointer<ModalSheet> sheet = ModalSheet::show(parent, form, options);
    co_await sheet->result();
    co_return *answer;
}

} // namespace spin
