/*
 * Edits a copy of a category list query in a small form and hands the result back to whoever
 * opened it. The status, sort field and sort order controls write into working_ and then call
 * sync(), which redraws the controls from working_, so the query is the one source of what is
 * shown. open() puts the form in a ModalSheet and suspends until that sheet answers. Apply and
 * Reset both answer by closing the enclosing sheet with the query wrapped in a QVariant, which
 * open() unwraps again.
 */
#include "feature/category/presentation/widgets/category_filter_sheet.h"

#include "core/i18n/i18n.h"
#include "core/widgets/breakpoints.h"
#include "core/widgets/modal_sheet.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

namespace category {

namespace {

// A field's position here is also its item index in the combo box; sync() selects by that
// position, so the box must be filled from this same list.
const QStringList &sortFields() {
    static const QStringList fields{QStringLiteral("created_at"), QStringLiteral("name"), QStringLiteral("sort_order")};
    return fields;
}

QString sortFieldKey(const QString &field) {
    if (field == QLatin1String("name")) return QStringLiteral("category.filter.name");
    if (field == QLatin1String("sort_order")) return QStringLiteral("category.filter.sort_order_field");
    return QStringLiteral("category.filter.created_at");
}

QLabel *sectionLabel(const QString &key, QWidget *parent) {
    auto *label = new QLabel(i18n(key), parent);
    QFont font = label->font();
    font.setPixelSize(13);
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    return label;
}

QPushButton *sheetChip(const QString &key, const QString &name, QWidget *parent) {
    auto *chip = new QPushButton(i18n(key), parent);
    chip->setObjectName(name);
    chip->setProperty("variant", "chip");
    // Qt flips a checkable button before it emits clicked, so the click handlers end in sync() to
    // bring the marks back in line with working_.
    chip->setCheckable(true);
    chip->setCursor(Qt::PointingHandCursor);
    return chip;
}

} // namespace

QCoro::Task<std::optional<CategoryListQuery>> CategoryFilterSheet::open(QWidget *context, CategoryListQuery query) {
    auto *content = new CategoryFilterSheet(std::move(query));
    ModalSheet::Options options;
    // The width of the whole window decides, not that of `context`, and it is read once, before
    // the sheet is shown.
    if (windowClassFor(context->window()->width()) == WindowClass::desktop) {
        options.kind = ModalSheet::Kind::dialog;
        options.maxWidth = 520;
        options.cornerRadius = 20;
    } else {
        options.showDragHandle = true;
        options.scrollControlled = true;
    }
    ModalSheet *sheet = ModalSheet::show(context, content, options);
    auto waiting = sheet->result();
    const QVariant answer = co_await std::move(waiting);
    // An invalid variant cannot convert, so a sheet closed without a query ends in nullopt rather
    // than in a default query.
    if (!answer.canConvert<CategoryListQuery>()) co_return std::nullopt;
    co_return answer.value<CategoryListQuery>();
}

CategoryFilterSheet::CategoryFilterSheet(CategoryListQuery query, QWidget *parent)
    : QWidget(parent), working_(std::move(query)) {
    setObjectName(QStringLiteral("CategoryFilterSheet"));
    working_.categoryType = CategoryType::store;

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 16, 24, 20);
    column->setSpacing(10);

    auto *title = new QLabel(i18n(QStringLiteral("category.filter.title")), this);
    QFont titleFont = title->font();
    titleFont.setPixelSize(18);
    titleFont.setBold(true);
    title->setFont(titleFont);
    column->addWidget(title);
    column->addSpacing(6);

    column->addWidget(sectionLabel(QStringLiteral("category.filter.status_label"), this));
    auto *statuses = new QHBoxLayout;
    statuses->setSpacing(8);
    for (const Status status : {Status::active, Status::inactive, Status::pending}) {
        auto *chip = sheetChip(QStringLiteral("common.status.") + wireValue(status),
                               QStringLiteral("categoryFilterStatus-") + wireValue(status), this);
        connect(chip, &QPushButton::clicked, this, [this, status] {
            // The chosen status again means every status.
            if (working_.status == status) working_.status.reset();
            else working_.status = status;
            // Checks one chip at most: with active chosen, a press on pending leaves pending alone
            // checked, and a second press on it leaves none.
            sync();
        });
        statuses->addWidget(chip);
        statusChips_[status] = chip;
    }
    statuses->addStretch(1);
    column->addLayout(statuses);

    column->addWidget(sectionLabel(QStringLiteral("category.filter.sort_by"), this));
    sortField_ = new QComboBox(this);
    sortField_->setObjectName(QStringLiteral("categoryFilterSortField"));
    // The visible text is translated, while the item's data keeps the raw field name that goes
    // into the query.
    for (const QString &field : sortFields()) sortField_->addItem(i18n(sortFieldKey(field)), field);
    // activated is emitted for the user's choice only, so the index set by sync() does not come
    // back through this handler.
    connect(sortField_, &QComboBox::activated, this, [this](int index) {
        const QString field = sortField_->itemData(index).toString();
        if (field.isEmpty()) return;
        working_.sortBy = field;
        sync();
    });
    column->addWidget(sortField_);

    column->addWidget(sectionLabel(QStringLiteral("category.filter.sort_order"), this));
    auto *orders = new QHBoxLayout;
    orders->setSpacing(8);
    ascending_ = sheetChip(QStringLiteral("common.sort.ascending"), QStringLiteral("categoryFilterAscending"), this);
    descending_ = sheetChip(QStringLiteral("common.sort.descending"), QStringLiteral("categoryFilterDescending"), this);
    // Choice chips: pressing the chosen one again leaves the order as it is.
    connect(ascending_, &QPushButton::clicked, this, [this] {
        working_.sortOrder = QStringLiteral("asc");
        // A press on the checked chip has just unchecked it; since sortOrder is still "asc", this
        // checks it again.
        sync();
    });
    connect(descending_, &QPushButton::clicked, this, [this] {
        working_.sortOrder = QStringLiteral("desc");
        sync();
    });
    orders->addWidget(ascending_);
    orders->addWidget(descending_);
    orders->addStretch(1);
    column->addLayout(orders);

    column->addSpacing(12);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    reset_ = new QPushButton(i18n(QStringLiteral("common.reset")), this);
    reset_->setObjectName(QStringLiteral("categoryFilterReset"));
    reset_->setProperty("variant", QStringLiteral("outlined"));
    reset_->setMinimumHeight(44);
    connect(reset_, &QPushButton::clicked, this, [this] {
        // Applies at once: the list goes back to its default query.
        working_ = CategoryListQuery{};
        sync();
        // The type wrapped here has to be the one open() tests for. Outside a ModalSheet nothing
        // closes, and the form simply shows the default values.
        if (ModalSheet *sheet = ModalSheet::of(this)) sheet->closeWith(QVariant::fromValue(working_));
    });
    apply_ = new QPushButton(i18n(QStringLiteral("common.apply")), this);
    apply_->setObjectName(QStringLiteral("categoryFilterApply"));
    apply_->setProperty("variant", QStringLiteral("filled"));
    apply_->setMinimumHeight(44);
    connect(apply_, &QPushButton::clicked, this, [this] {
        if (ModalSheet *sheet = ModalSheet::of(this)) sheet->closeWith(QVariant::fromValue(working_));
    });
    buttons->addWidget(reset_, 1);
    buttons->addWidget(apply_, 1);
    column->addLayout(buttons);
    // Comes last because sync() uses the combo box and both order chips without a null check.
    sync();
}

void CategoryFilterSheet::sync() {
    for (auto it = statusChips_.cbegin(); it != statusChips_.cend(); ++it)
        it.value()->setChecked(working_.status == it.key());
    {
        const QSignalBlocker quiet(sortField_);
        // indexOf() gives 1 for "name" and -1 for an unknown field; max() turns the -1 into 0, so
        // the box shows created_at while working_.sortBy keeps its value.
        sortField_->setCurrentIndex(std::max(0, int(sortFields().indexOf(working_.sortBy))));
    }
    ascending_->setChecked(working_.sortOrder == QLatin1String("asc"));
    descending_->setChecked(working_.sortOrder == QLatin1String("desc"));
}

} // namespace category

#include "moc_category_filter_sheet.cpp"
