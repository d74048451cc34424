#pragma once

#include "feature/spin/domain/spin_records.h"

#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

namespace spin {

// The modal editor of one slice. It works on its own clone of `item` and gives back the edited
// copy when the user confirms, or none when the user cancels or dismisses it.
class SpinItemEditorSheet {
public:
    static QCoro::Task<std::optional<SpinItemData>> show(QWidget *parent, bool isNew, SpinItemData item);
};

} // namespace spin
