/*
 * A form field that holds one chosen warehouse, and the sheet that changes it. Both listen to the
 * same list holder, which the field creates, asks for one page and closes when it is destroyed.
 * When the list arrives the field may pick a warehouse by itself, but only while none is selected.
 * A tap on a row travels back through a guarded callback that closes the sheet, updates the field
 * and then tells the form. Automatic and manual picks are reported through separate callbacks.
 */
#include "feature/inventory/presentation/warehouse_picker.h"

#include "core/di/service_locator.h"
#include "core/theme/app_theme.h"
#include "core/widgets/list_state_views.h"
#include "core/widgets/modal_sheet.h"
#include "feature/inventory/presentation/picker_parts.h"
#include "feature/warehouse/presentation/warehouse_list_bloc.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <utility>

namespace inventory {

using warehouse::Warehouse;
using warehouse::WarehouseListStatus;
using picker_parts::centredText;

namespace {

// The sheet's body follows the list holder; a row tap reports the warehouse.
class WarehouseSheet final : public QWidget {
public:
    // The selected id is fixed for the sheet's life; openSheet builds a new sheet each time with
    // the id of that moment.
    WarehouseSheet(std::shared_ptr<warehouse::WarehouseListBloc> list, std::optional<QString> selectedId,
                   std::function<void(const Warehouse &)> onTap, QWidget *parent = nullptr)
        : QWidget(parent), list_(std::move(list)), selectedId_(std::move(selectedId)), onTap_(std::move(onTap)) {
        setObjectName(QStringLiteral("warehouseSheet"));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 8, 0, 8);
        auto *title = new QLabel(QStringLiteral("Select Warehouse"), this);
        title->setProperty("textRole", QStringLiteral("titleMedium"));
        title->setAlignment(Qt::AlignCenter);
        column->addWidget(title);
        auto *divider = new QFrame(this);
        divider->setFrameShape(QFrame::HLine);
        column->addWidget(divider);
        // A layout of its own, so that render can empty it without touching the title and the
        // divider.
        body_ = new QVBoxLayout;
        column->addLayout(body_, 1);
        list_->listen(this, [this](const auto &, const auto &) { render(); });
        // Draws the state the holder already has, so a list loaded before the sheet opened shows
        // without waiting for another change.
        render();
        setMinimumHeight(320);
    }

private:
    // Rebuilds the whole body on each change, so the old widgets must be cleared first or the new
    // ones would pile up beneath them. Loading and failure are tested before the list, so
    // warehouses still held from earlier are not shown in those two states.
    void render() {
        picker_parts::clear(body_);
        const auto &state = list_->state();
        if (state.status == WarehouseListStatus::loading) {
            body_->addWidget(new LoadingWidget(std::nullopt, 40, this), 0, Qt::AlignCenter);
            return;
        }
        if (state.status == WarehouseListStatus::failure) {
            // An absent message and an empty one both fall back to the fixed text, so a failure
            // does not leave a blank sheet.
            const QString text = state.errorMessage && !state.errorMessage->isEmpty() ? *state.errorMessage
                                                                                      : QStringLiteral("Failed to load warehouses");
            body_->addWidget(centredText(text, this));
            return;
        }
        if (state.warehouses.isEmpty()) {
            body_->addWidget(centredText(QStringLiteral("No warehouses available"), this));
            return;
        }
        auto *scroll = new QScrollArea(this);
        // Without this the rows would keep their own size instead of stretching to the width of
        // the scroll area.
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto *rows = new QWidget(scroll);
        auto *rowsColumn = new QVBoxLayout(rows);
        rowsColumn->setContentsMargins(0, 0, 0, 0);
        rowsColumn->setSpacing(0);
        const auto colors = AppColorScheme::light();
        for (int i = 0; i < state.warehouses.size(); ++i) {
            const Warehouse warehouse = state.warehouses.at(i);
            // A line goes above each row but the first: three warehouses get two lines.
            if (i > 0) {
                auto *line = new QFrame(rows);
                line->setFrameShape(QFrame::HLine);
                line->setFixedHeight(1);
                rowsColumn->addWidget(line);
            }
            // With no selected id no row is marked. The marked row gets the primary colour, a
            // heavier name and a second glyph at its end.
            const bool chosen = selectedId_ && *selectedId_ == warehouse.id;
            auto *row = new QPushButton(rows);
            row->setObjectName(QStringLiteral("warehouseRow"));
            row->setFlat(true);
            row->setMinimumHeight(56);
            auto *line = new QHBoxLayout(row);
            line->addWidget(picker_parts::glyph(QChar(0xE1BD), chosen ? colors.primary : colors.onSurfaceVariant, 22, row));
            auto *texts = new QVBoxLayout;
            auto *name = new QLabel(warehouse.name, row);
            name->setObjectName(QStringLiteral("warehouseName"));
            // Mouse events over the text go to the button beneath it, so the whole row reacts as
            // one target.
            name->setAttribute(Qt::WA_TransparentForMouseEvents);
            if (chosen)
                name->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;").arg(colors.primary.name()));
            auto *code = new QLabel(warehouse.code, row);
            code->setAttribute(Qt::WA_TransparentForMouseEvents);
            texts->addWidget(name);
            texts->addWidget(code);
            line->addLayout(texts, 1);
            if (chosen) line->addWidget(picker_parts::glyph(QChar(0xE86C), colors.primary, 22, row));
            // The lambda keeps its own copy of the warehouse, because the loop's variable is gone
            // and the holder's list may have been replaced by the time of the tap.
            connect(row, &QPushButton::clicked, this, [this, warehouse] { onTap_(warehouse); });
            rowsColumn->addWidget(row);
        }
        // Takes up the spare height, so a short list stays at the top instead of spreading over
        // the sheet.
        rowsColumn->addStretch(1);
        scroll->setWidget(rows);
        body_->addWidget(scroll);
    }

    // Shared with the field, so the holder object exists for as long as the sheet reads it.
    std::shared_ptr<warehouse::WarehouseListBloc> list_;
    std::optional<QString> selectedId_;
    std::function<void(const Warehouse &)> onTap_;
    QVBoxLayout *body_ = nullptr;
};

} // namespace

std::optional<Warehouse> automaticWarehouse(const QList<Warehouse> &warehouses,
                                            const std::optional<QString> &initialWarehouseId, bool autoSelectFirst) {
    // With warehouses W1 and W2, the id W2 gives W2. The unknown id W9 gives W1 when the first may
    // be taken and nothing when it may not.
    if (warehouses.isEmpty()) return std::nullopt;
    if (initialWarehouseId)
        for (const auto &warehouse : warehouses)
            if (warehouse.id == *initialWarehouseId) return warehouse;
    if (autoSelectFirst) return warehouses.first();
    return std::nullopt;
}

WarehousePickerWidget::WarehousePickerWidget(Callback onPicked, Callback onAutoPicked,
                                             std::optional<QString> initialWarehouseId, QString label,
                                             bool autoSelectFirst, QWidget *parent)
    : QWidget(parent), onPicked_(std::move(onPicked)), onAutoPicked_(std::move(onAutoPicked)),
      initialWarehouseId_(std::move(initialWarehouseId)), autoSelectFirst_(autoSelectFirst),
      list_(std::make_shared<warehouse::WarehouseListBloc>(sl.get<warehouse::WarehouseRepository>())) {
    Q_UNUSED(label);  // every caller's label is the field's own
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto *caption = new QLabel(QStringLiteral("Warehouse *"), this);
    caption->setProperty("textRole", QStringLiteral("labelMedium"));
    column->addWidget(caption);
    field_ = new QPushButton(this);
    field_->setObjectName(QStringLiteral("warehouseField"));
    field_->setMinimumHeight(48);
    auto *line = new QHBoxLayout(field_);
    value_ = new QLabel(field_);
    value_->setAttribute(Qt::WA_TransparentForMouseEvents);
    line->addWidget(value_, 1);
    line->addWidget(picker_parts::glyph(QChar(0xE5C5), AppColorScheme::light().onSurfaceVariant, 22, field_));
    column->addWidget(field_);
    connect(field_, &QPushButton::clicked, this, &WarehousePickerWidget::openSheet);
    // Puts the placeholder in the field, which has no selection until the list arrives or a row is
    // tapped.
    showSelection();
    // Listening starts before the fetch is added, so no change that the fetch causes can be
    // missed.
    list_->listen(this, [this](const auto &, const auto &) { onListChanged(); });
    // The field asks for this one page only. An initial id outside it is not found, and the pick
    // then depends on autoSelectFirst.
    list_->add(warehouse::FetchWarehouses{.page = 1, .limit = 20});
}

// An open sheet may share the holder, so letting go of the field's own share would not be sure to
// end it; it is closed outright.
WarehousePickerWidget::~WarehousePickerWidget() { list_->close(); }

void WarehousePickerWidget::onListChanged() {
    const auto &state = list_->state();
    // The test of `selected_` keeps a later list from replacing a choice, whether the user's or an
    // earlier automatic one. If no candidate is found, the next successful list tries again.
    if (state.status != WarehouseListStatus::success || selected_) return;
    if (!initialWarehouseId_ && !autoSelectFirst_) return;
    const auto candidate = automaticWarehouse(state.warehouses, initialWarehouseId_, autoSelectFirst_);
    if (!candidate) return;
    // The callback runs before the selection is stored, so selected() is still empty inside it.
    // After a tap in the sheet the order is the other way round.
    if (onAutoPicked_) onAutoPicked_(*candidate);
    select(*candidate);
}

// `selected_` is set here only, together with the text that shows it. Telling the form is left to
// the callers, since each has a different callback.
void WarehousePickerWidget::select(const Warehouse &warehouse) {
    selected_ = warehouse;
    showSelection();
}

void WarehousePickerWidget::showSelection() {
    if (selected_) {
        value_->setText(selected_->name);
        // An empty style sheet takes away the muted colour of the placeholder.
        value_->setStyleSheet({});
    } else {
        value_->setText(QStringLiteral("Select warehouse"));
        value_->setStyleSheet(QStringLiteral("color: %1;").arg(AppColorScheme::light().onSurfaceVariant.name()));
    }
}

void WarehousePickerWidget::openSheet() {
    // One sheet at a time. The pointer turns null by itself when the sheet's content is destroyed,
    // and the field can then open a new one.
    if (sheet_) return;
    // The callback belongs to the sheet, so it checks through this pointer that the field still
    // exists before using it.
    QPointer<WarehousePickerWidget> guard(this);
    auto *content = new WarehouseSheet(list_, selected_ ? std::optional(selected_->id) : std::nullopt,
                                       [guard](const Warehouse &warehouse) {
                                           if (!guard) return;
                                           if (auto *sheet = ModalSheet::of(guard->sheet_)) sheet->closeWith({});
                                           // The choice is stored before onPicked_ is called, so
                                           // the form already finds it through selected().
                                           guard->select(warehouse);
                                           if (guard->onPicked_) guard->onPicked_(warehouse);
                                       });
    sheet_ = content;
    ModalSheet::show(this, content, {.showDragHandle = true, .scrollControlled = true});
}

} // namespace inventory

#include "moc_warehouse_picker.cpp"
