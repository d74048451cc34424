/*
 * Lets the user tick permissions grouped by resource in a modal sheet and hands back the chosen
 * ids. The selection lives in the cubit: taps call the cubit, its new state comes back through
 * render, and the boxes are set from there. buildSections makes the widgets for a catalogue and
 * resets the counters, while updateMarks compares with marked_, the selection last drawn, to touch
 * as few boxes as it can. The counters tickedRows_ and tickedIds_ follow marked_, so group marks
 * and the select-all face need no recount.
 */
#include "shared/assign_permissions_sheet.h"

#include "core/di/service_locator.h"
#include "core/i18n/i18n.h"
#include "core/state/detached.h"
#include "core/widgets/modal_sheet.h"
#include "shared/role_widgets.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace {

// Everything counts as selected when every permission of every group is, assignable or not.
bool everythingSelected(const PermissionCatalogLoaded &s) {
    // Stays false for a catalogue without permissions, which therefore does not count as fully
    // selected.
    bool any = false;
    for (const auto &group : s.resourceGroups)
        for (const auto &p : group.permissions) {
            any = true;
            if (!s.selectedIds.contains(p.id)) return false;
        }
    return any;
}

// Zero is tested first, so a group without rows is unticked although 0 equals 0. With 5 rows, 0
// ticked gives unchecked, 3 partially checked and 5 checked.
Qt::CheckState markFor(qsizetype ticked, qsizetype rows) {
    if (ticked == 0) return Qt::Unchecked;
    return ticked == rows ? Qt::Checked : Qt::PartiallyChecked;
}

Qt::CheckState groupMark(const PermissionResourceGroup &group, const SelectedIds &ids) {
    qsizetype ticked = 0;
    for (const auto &p : group.permissions) ticked += ids.contains(p.id) ? 1 : 0;
    return markFor(ticked, group.permissions.size());
}

// The ids ticked or unticked between two selections, or none when they cannot be told cheaply.
// A tick appends its id and an untick removes one, so the ids both hold keep their order: one
// walk pairs them off and what is left over changed. The check after it catches selections
// made otherwise (a reset in a new order), which get a full pass.
std::optional<QStringList> changedIds(const SelectedIds &before, const SelectedIds &now) {
    const QStringList &a = before.ids();
    const QStringList &b = now.ids();
    QStringList changed;
    qsizetype i = 0;
    qsizetype j = 0;
    // From [a, b, c] to [a, c]: a pairs off, b differs from c and is noted, c pairs off, so the
    // answer is [b]. From [a] to [a, d] the last loop adds d.
    while (i < a.size() && j < b.size()) {
        if (a.at(i) == b.at(j)) {
            ++i;
            ++j;
        } else {
            changed << a.at(i++);
        }
    }
    for (; i < a.size(); ++i) changed << a.at(i);
    for (; j < b.size(); ++j) changed << b.at(j);
    // An id that truly changed is in exactly one selection. From [a, b] to [b, a] the walk notes a
    // twice, both selections hold it, and the caller gets none instead of a false change.
    for (const auto &id : changed)
        if (before.contains(id) == now.contains(id)) return std::nullopt;
    return changed;
}

// A tap anywhere on the widget runs the action.
class TapArea final : public QWidget {
public:
    using QWidget::QWidget;
    std::function<void()> onTap;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override {
        // Labels inside pass the release up to this widget, while a check box or tool button keeps
        // its own click, so one tap does not run two actions.
        if (event->button() == Qt::LeftButton && onTap && isEnabled()) onTap();
    }
};

} // namespace

// One resource group as drawn. The widgets belong to the Qt parent tree and are only pointed at;
// `index` is the group's place in both sections_ and tickedRows_, which run in parallel.
struct AssignPermissionsSheet::Section {
    PermissionResourceGroup group;
    size_t index = 0;
    QCheckBox *check = nullptr;
    QWidget *rows = nullptr;
    QToolButton *chevron = nullptr;
};

AssignPermissionsSheet::AssignPermissionsSheet(std::shared_ptr<PermissionCatalogCubit> cubit, QStringList initialSelected,
                                               QWidget *parent)
    : QWidget(parent), cubit_(std::move(cubit)), initialSelected_(std::move(initialSelected)) {
    setObjectName(QStringLiteral("AssignPermissionsSheet"));
    const auto &c = role_widgets::roleColors();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 4, 12, 12);

    auto *header = new QHBoxLayout;
    auto *close = new QToolButton(this);
    close->setObjectName(QStringLiteral("closeSheet"));
    close->setText(QStringLiteral("✕"));
    close->setFixedSize(48, 48);
    connect(close, &QToolButton::clicked, this, [this] {
        if (auto *sheet = ModalSheet::of(this)) sheet->closeWith();
    });
    auto *title = new QLabel(i18n(QStringLiteral("roles.detail.assign_permissions.title")), this);
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("QLabel { font-size: 17px; font-weight: 700; }"));
    selectAll_ = new QToolButton(this);
    selectAll_->setObjectName(QStringLiteral("selectAll"));
    selectAll_->setFixedSize(48, 48);
    connect(selectAll_, &QToolButton::clicked, this, [this] {
        // Decides from the cubit's present state, not from the face of the button: a full
        // selection is cleared, anything less asks for all.
        const auto *loaded = std::get_if<PermissionCatalogLoaded>(&cubit_->state());
        if (!loaded) return;
        if (everythingSelected(*loaded)) cubit_->clearAll();
        else cubit_->selectAll();
    });
    header->addWidget(close);
    header->addWidget(title, 1);
    header->addWidget(selectAll_);
    column->addLayout(header);
    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    column->addWidget(divider);

    auto *bodyHost = new QWidget(this);
    // render picks a page by index, so the order of the additions is fixed: busy, error, empty,
    // list.
    body_ = new QStackedLayout(bodyHost);
    auto *busy = new QProgressBar(bodyHost);
    busy->setRange(0, 0);
    busy->setMaximumWidth(160);
    auto *busyHost = new QWidget(bodyHost);
    (new QVBoxLayout(busyHost))->addWidget(busy, 0, Qt::AlignCenter);
    body_->addWidget(busyHost);  // 0

    auto *errorHost = new QWidget(bodyHost);
    auto *errorColumn = new QVBoxLayout(errorHost);
    errorColumn->addStretch();
    auto *errorIcon = new QLabel(QStringLiteral("⚠"), errorHost);
    errorIcon->setAlignment(Qt::AlignCenter);
    errorIcon->setStyleSheet(QStringLiteral("QLabel { font-size: 36px; color: %1; }").arg(role_widgets::css(c.error)));
    errorText_ = new QLabel(errorHost);
    errorText_->setObjectName(QStringLiteral("catalogError"));
    errorText_->setAlignment(Qt::AlignCenter);
    errorText_->setWordWrap(true);
    auto *retry = new QPushButton(i18n(QStringLiteral("common.retry")), errorHost);
    retry->setObjectName(QStringLiteral("retry"));
    connect(retry, &QPushButton::clicked, this, [this] { detached(cubit_->load(), "[AssignPermissionsSheet]"); });
    errorColumn->addWidget(errorIcon);
    errorColumn->addWidget(errorText_);
    errorColumn->addWidget(retry, 0, Qt::AlignCenter);
    errorColumn->addStretch();
    body_->addWidget(errorHost);  // 1

    auto *empty = new QLabel(i18n(QStringLiteral("roles.detail.assign_permissions.empty")), bodyHost);
    empty->setObjectName(QStringLiteral("catalogEmpty"));
    empty->setAlignment(Qt::AlignCenter);
    body_->addWidget(empty);  // 2

    auto *scroll = new QScrollArea(bodyHost);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    list_ = new QWidget(scroll);
    listLayout_ = new QVBoxLayout(list_);
    listLayout_->setContentsMargins(0, 0, 0, 120);
    listLayout_->addStretch();
    scroll->setWidget(list_);
    body_->addWidget(scroll);  // 3
    column->addWidget(bodyHost, 1);

    save_ = new QPushButton(i18n(QStringLiteral("roles.detail.assign_permissions.save")), this);
    save_->setObjectName(QStringLiteral("savePermissions"));
    save_->setMinimumHeight(46);
    save_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border-radius: 10px; font-weight: 600; }"
                                        "QPushButton:disabled { background: %3; color: %4; }")
                             .arg(role_widgets::css(c.primary), role_widgets::css(c.onPrimary), role_widgets::css(c.surfaceContainerHigh), role_widgets::css(c.onSurfaceVariant)));
    connect(save_, &QPushButton::clicked, this, [this] {
        // The answer is the whole selection the cubit holds at the click, not just the ids that
        // changed.
        const auto *loaded = std::get_if<PermissionCatalogLoaded>(&cubit_->state());
        if (!loaded) return;
        if (auto *sheet = ModalSheet::of(this)) sheet->closeWith(loaded->selectedIds.ids());
    });
    column->addWidget(save_);

    cubit_->listen(this, [this](const auto &previous, const auto &now) { render(previous, now); });
    render(cubit_->state(), cubit_->state());
}

// Also closes a cubit that the caller passed to show, so a cubit serves one sheet only.
AssignPermissionsSheet::~AssignPermissionsSheet() { cubit_->close(); }

QCoro::Task<std::optional<QStringList>> AssignPermissionsSheet::show(QWidget *context, QStringList initialSelected) {
    return show(context, std::move(initialSelected),
                std::make_shared<PermissionCatalogCubit>(sl.get<PermissionCatalogRepository>()));
}

QCoro::Task<std::optional<QStringList>> AssignPermissionsSheet::show(QWidget *context, QStringList initialSelected,
                                                                     std::shared_ptr<PermissionCatalogCubit> cubit) {
    auto *content = new AssignPermissionsSheet(cubit, std::move(initialSelected));
    if (auto *window = context->window()) content->setFixedHeight(int(window->height() * 0.92));
    auto *sheet = ModalSheet::show(context, content, {.showDragHandle = true, .scrollControlled = true});
    // Started once the sheet is listening: render has to see the step out of the loading state,
    // because that is when it lays on the initial ids.
    detached(cubit->load(), "[AssignPermissionsSheet]");
    auto waiting = sheet->result();
    const QVariant answer = co_await std::move(waiting);
    // Closing without a saved list gives nullopt, while saving with nothing ticked gives an empty
    // list, so a caller can tell a cancel from taking every permission away.
    if (!answer.isValid()) co_return std::nullopt;
    co_return answer.toStringList();
}

// An id may be drawn in several groups; the first box stands for all of them, as they are kept
// alike. Null for an id without a row.
QCheckBox *AssignPermissionsSheet::rowCheck(const QString &permissionId) const {
    const auto rows = rowsById_.value(permissionId);
    return rows.isEmpty() ? nullptr : rows.first();
}

QCheckBox *AssignPermissionsSheet::groupCheck(int index) const {
    return index >= 0 && index < int(sections_.size()) ? sections_.at(size_t(index))->check : nullptr;
}

// Brings the sheet in line with the cubit's state. `previous` decides two things: whether the rows
// can be kept, and whether a load has just ended.
void AssignPermissionsSheet::render(const PermissionCatalogState &previous, const PermissionCatalogState &state) {
    const auto *loaded = std::get_if<PermissionCatalogLoaded>(&state);
    save_->setEnabled(loaded != nullptr);
    selectAll_->setVisible(loaded != nullptr);
    if (const auto *error = std::get_if<PermissionCatalogError>(&state)) {
        errorText_->setText(error->message);
        body_->setCurrentIndex(1);
        return;
    }
    if (!loaded) {
        body_->setCurrentIndex(0);
        return;
    }
    // Compares where the lists begin, not what they hold. Copies of a Qt list share storage until
    // one is changed, so a state copied with only its ticks changed keeps the rows. The test on
    // sections_ covers the constructor's render, where both arguments are the same state.
    const auto *before = std::get_if<PermissionCatalogLoaded>(&previous);
    if (!before || sections_.empty() || !(before->resourceGroups.constBegin() == loaded->resourceGroups.constBegin()))
        buildSections(*loaded);
    body_->setCurrentIndex(loaded->groups.isEmpty() ? 2 : 3);
    // Every load starts with nothing ticked; the caller's grants are laid over it.
    if (std::holds_alternative<PermissionCatalogLoading>(previous) && !initialSelected_.isEmpty()) {
        // Reached only on the step from loading to loaded, so a reload gets the ids again but
        // later ticks by the user are not overwritten. The marks are skipped here because this
        // selection is being replaced.
        cubit_->setInitialSelected(initialSelected_);
        return;
    }
    updateMarks(*loaded);
}

void AssignPermissionsSheet::buildSections(const PermissionCatalogLoaded &loaded) {
    const auto &c = role_widgets::roleColors();
    // Must run while sections_ still leads to the old widgets. The check's grandparent is the box
    // around a whole section; deleting it takes its children and their connections along.
    for (auto &section : sections_) delete section->check->parentWidget()->parentWidget();
    sections_.clear();
    rowsById_.clear();
    sectionsById_.clear();
    // Counters, maps and marked_ all restart at nothing ticked, like the new boxes. updateMarks
    // then sees every selected id as a change from the empty selection.
    tickedRows_.assign(size_t(loaded.resourceGroups.size()), 0);
    tickedIds_ = 0;
    marked_ = {};  // the new boxes start unticked
    for (const auto &group : loaded.resourceGroups) {
        auto section = std::make_unique<Section>();
        section->group = group;
        section->index = sections_.size();
        auto *box = new QWidget(list_);
        auto *boxColumn = new QVBoxLayout(box);
        boxColumn->setContentsMargins(0, 0, 0, 0);
        boxColumn->setSpacing(0);
        auto *head = new TapArea(box);
        auto *headRow = new QHBoxLayout(head);
        section->check = new QCheckBox(head);
        section->check->setObjectName(QStringLiteral("groupCheck"));
        section->check->setTristate(true);
        auto *texts = new QVBoxLayout;
        auto *name = new QLabel(role_widgets::capitalize(group.resource), head);
        name->setStyleSheet(QStringLiteral("QLabel { font-weight: 700; font-size: 14px; }"));
        auto *modules = new QLabel(group.modules.join(QStringLiteral(" • ")), head);
        modules->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: 11px; }").arg(role_widgets::css(c.onSurfaceVariant)));
        texts->addWidget(name);
        texts->addWidget(modules);
        section->chevron = new QToolButton(head);
        section->chevron->setText(QStringLiteral("▾"));
        headRow->addWidget(section->check);
        headRow->addLayout(texts, 1);
        headRow->addWidget(role_widgets::pill(QString::number(group.permissions.size()), c.surfaceContainerHigh, c.onSurface, 11, head));
        headRow->addWidget(section->chevron);
        boxColumn->addWidget(head);

        section->rows = new QWidget(box);
        auto *rowsColumn = new QVBoxLayout(section->rows);
        rowsColumn->setContentsMargins(24, 0, 0, 0);
        // With a single module the heading already names it, so the rows repeat it only when there
        // are several.
        const bool showModule = group.modules.size() > 1;
        for (const auto &p : group.permissions) {
            const bool assignable = PermissionCatalogCubit::isAssignableId(p.id);
            auto *row = new TapArea(section->rows);
            row->setObjectName(QStringLiteral("permissionRow"));
            // Disabling the row disables its check box as well, so neither way of ticking works
            // for such a permission.
            row->setEnabled(assignable);
            auto *line = new QHBoxLayout(row);
            line->setContentsMargins(0, 2, 0, 2);
            auto *tick = new QCheckBox(row);
            tick->setObjectName(QStringLiteral("permissionCheck"));
            tick->setProperty("permissionId", p.id);
            auto *words = new QVBoxLayout;
            words->setSpacing(0);
            auto *key = new QLabel(p.permission, row);
            key->setStyleSheet(QStringLiteral("QLabel { font-family: monospace; font-weight: 600; color: %1; }")
                                   .arg(role_widgets::css(assignable ? c.onSurface : c.onSurfaceVariant)));
            words->addWidget(key);
            QStringList small;
            if (showModule) small << p.module;
            if (p.description && !p.description->isEmpty()) small << *p.description;
            if (!assignable) small << QStringLiteral("Not assignable yet");
            for (const auto &text : small) {
                auto *label = new QLabel(text, row);
                label->setStyleSheet(QStringLiteral("QLabel { font-size: 11px; color: %1; }").arg(role_widgets::css(c.onSurfaceVariant)));
                words->addWidget(label);
            }
            line->addWidget(tick);
            line->addLayout(words, 1);
            line->addWidget(role_widgets::actionChip(p.action, 10, row));
            const QString id = p.id;
            // Shared by a tap on the row and a click on the box. Qt has already flipped a clicked
            // box, so restoreRow sets it to what marked_ says in case the cubit did not take the
            // change.
            auto toggle = [this, id] {
                cubit_->togglePermission(id);
                restoreRow(id);
            };
            row->onTap = toggle;
            // clicked, unlike toggled, is not sent by setChecked, so marking boxes from code does
            // not call the cubit again.
            connect(tick, &QCheckBox::clicked, this, toggle);
            rowsColumn->addWidget(row);
            // One entry per row in both maps: an id shown in groups 0 and 2 gets two boxes and the
            // sections [0, 2], so each group counts it.
            rowsById_[p.id].append(tick);
            sectionsById_[p.id].append(section->index);
        }
        auto *divider = new QFrame(section->rows);
        divider->setFrameShape(QFrame::HLine);
        rowsColumn->addWidget(divider);
        boxColumn->addWidget(section->rows);

        // Stays valid after the move into sections_, because only the unique_ptr moves. The
        // handlers holding it go with the box, which is deleted before sections_ is cleared.
        Section *raw = section.get();
        auto toggleExpanded = [raw] {
            raw->rows->setVisible(!raw->rows->isVisible());
            raw->chevron->setText(raw->rows->isVisible() ? QStringLiteral("▾") : QStringLiteral("▸"));
        };
        head->onTap = toggleExpanded;
        connect(section->chevron, &QToolButton::clicked, this, toggleExpanded);
        connect(section->check, &QCheckBox::clicked, this, [this, raw] {
            const auto *now = std::get_if<PermissionCatalogLoaded>(&cubit_->state());
            if (!now) return;
            // A full group is cleared; an unticked or partly ticked one is filled. showGroupMark
            // then corrects the step that Qt's three-state box made on its own.
            if (groupMark(raw->group, now->selectedIds) == Qt::Checked) cubit_->clearAllInResourceGroup(raw->group);
            else cubit_->selectAllInResourceGroup(raw->group);
            showGroupMark(raw->index);
        });
        // In front of the stretch, which has to stay last to keep a short list at the top: the
        // first box goes to 0, the next to 1.
        listLayout_->insertWidget(listLayout_->count() - 1, box);
        sections_.push_back(std::move(section));
    }
}

void AssignPermissionsSheet::restoreRow(const QString &id) {
    const bool ticked = marked_.contains(id);
    for (QCheckBox *tick : rowsById_.value(id))
        if (tick->isChecked() != ticked) tick->setChecked(ticked);
}

void AssignPermissionsSheet::showGroupMark(size_t section) {
    if (section >= sections_.size()) return;
    const auto mark = markFor(tickedRows_[section], sections_[section]->group.permissions.size());
    if (sections_[section]->check->checkState() != mark) sections_[section]->check->setCheckState(mark);
}

// Call it only for a real change: each call moves the counters by one, so a repeat would put them
// off. Ticking an id shown in groups 0 and 2 adds one to tickedIds_ and one to each of the two
// tickedRows_ entries.
void AssignPermissionsSheet::markOne(const QString &id, bool ticked) {
    const auto rows = rowsById_.constFind(id);
    if (rows == rowsById_.cend()) return;  // granted, but not in this catalogue
    for (QCheckBox *tick : rows.value())
        if (tick->isChecked() != ticked) tick->setChecked(ticked);
    tickedIds_ += ticked ? 1 : -1;
    const QList<size_t> sections = sectionsById_.value(id);
    for (const size_t section : sections) tickedRows_[section] += ticked ? 1 : -1;
    // A second pass, so a group that lists the id twice is marked from its final count.
    for (const size_t section : sections) showGroupMark(section);
}

// Visits only the changed ids when changedIds can name them; otherwise it checks every box and
// rebuilds both counters from zero.
void AssignPermissionsSheet::updateMarks(const PermissionCatalogLoaded &loaded) {
    if (const auto changed = changedIds(marked_, loaded.selectedIds)) {
        for (const auto &id : *changed) markOne(id, loaded.selectedIds.contains(id));
    } else {
        tickedIds_ = 0;
        std::fill(tickedRows_.begin(), tickedRows_.end(), 0);
        for (auto it = rowsById_.cbegin(); it != rowsById_.cend(); ++it) {
            const bool ticked = loaded.selectedIds.contains(it.key());
            for (QCheckBox *tick : it.value())
                if (tick->isChecked() != ticked) tick->setChecked(ticked);
            if (!ticked) continue;
            ++tickedIds_;
            // Once per row: tickedRows_ counts rows, while tickedIds_ counts an id once however
            // many rows it has.
            for (const size_t section : sectionsById_.value(it.key())) ++tickedRows_[section];
        }
        for (size_t section = 0; section < sections_.size(); ++section) showGroupMark(section);
    }
    marked_ = loaded.selectedIds;
    // Both sides count distinct ids of the catalogue, so a granted id without a row does not
    // disturb the comparison.
    const bool all = !rowsById_.isEmpty() && tickedIds_ == rowsById_.size();
    // The face shows what a tap will do: an empty box clears, a ticked one selects all.
    const QString face = all ? QStringLiteral("☐") : QStringLiteral("☑");
    // Face and tooltip are set together, so an unchanged face means the tooltip fits too.
    if (selectAll_->text() == face) return;
    selectAll_->setText(face);
    selectAll_->setToolTip(i18n(all ? QStringLiteral("roles.detail.assign_permissions.clear_all")
                                    : QStringLiteral("roles.detail.assign_permissions.select_all")));
}

#include "moc_assign_permissions_sheet.cpp"
