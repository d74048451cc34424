/*
 * Lets the user pick a status and returns the list's query with that status in it. open() wraps
 * the form in a modal sheet and suspends until the sheet has a result. Meanwhile the combo box
 * writes each choice to chosen_, and the apply button closes the sheet with a changed copy of the
 * query, which open() unpacks from the variant.
 */
#include "feature/brand/presentation/widgets/brand_filter_sheet.h"

#include "core/i18n/i18n.h"
#include "core/widgets/breakpoints.h"
#include "core/widgets/modal_sheet.h"
#include "feature/brand/presentation/widgets/brand_card.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace brand {

QCoro::Task<std::optional<BrandListQuery>> BrandFilterSheet::open(QWidget *context, BrandListQuery query) {
    auto *content = new BrandFilterSheet(std::move(query));
    const bool desktop = windowClassFor(context->window()->width()) == WindowClass::desktop;
    ModalSheet::Options options{.showDragHandle = !desktop, .scrollControlled = !desktop};
    // The options are replaced as a whole, so the drag handle and scroll settings above do not
    // carry over to the dialog.
    if (desktop) options = {.kind = ModalSheet::Kind::dialog, .maxWidth = 480, .cornerRadius = 20};
    ModalSheet *sheet = ModalSheet::show(context, content, options);
    auto waiting = sheet->result();
    const QVariant answer = co_await std::move(waiting);
    // An answer without a query means nothing was applied. That differs from an applied query with
    // no status, which asks for all brands.
    if (!answer.canConvert<BrandListQuery>()) co_return std::nullopt;
    co_return answer.value<BrandListQuery>();
}

BrandFilterSheet::BrandFilterSheet(BrandListQuery query, QWidget *parent)
    : QWidget(parent), query_(std::move(query)), chosen_(query_.status) {
    setObjectName(QStringLiteral("BrandFilterSheet"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 16, 24, 20);
    column->setSpacing(12);

    auto *title = new QLabel(i18n(QStringLiteral("brand.filter.title")), this);
    QFont titleFont = title->font();
    titleFont.setPointSize(18);
    titleFont.setBold(true);
    title->setFont(titleFont);
    column->addWidget(title);

    column->addWidget(new QLabel(i18n(QStringLiteral("brand.filter.status")), this));
    statusBox_ = new QComboBox(this);
    statusBox_->setObjectName(QStringLiteral("brandFilterStatus"));
    statusBox_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    statusBox_->setMinimumHeight(44);
    statusBox_->addItem(i18n(QStringLiteral("common.status.all")), QString());
    for (const Status status : {Status::active, Status::inactive, Status::pending})
        statusBox_->addItem(i18n(BrandCard::statusKey(status)), wireValue(status));
    // Set before the signal is connected, so the opening position does not count as a choice.
    // Inactive selects index 2; a value that is not found gives -1, raised to 0, the entry for
    // all.
    statusBox_->setCurrentIndex(std::max(0, statusBox_->findData(chosen_ ? wireValue(*chosen_) : QString())));
    connect(statusBox_, &QComboBox::currentIndexChanged, this, [this](int index) {
        chosen_ = fromWireValue<Status>(statusBox_->itemData(index).toString());
    });
    column->addWidget(statusBox_);

    column->addSpacing(8);
    apply_ = new QPushButton(i18n(QStringLiteral("brand.filter.apply")), this);
    apply_->setObjectName(QStringLiteral("brandFilterApply"));
    apply_->setProperty("variant", QStringLiteral("filled"));
    apply_->setMinimumHeight(48);
    apply_->setCursor(Qt::PointingHandCursor);
    connect(apply_, &QPushButton::clicked, this, [this] {
        // Only the status changes; the rest of the query goes back as it came.
        BrandListQuery applied = query_;
        applied.status = chosen_;
        if (ModalSheet *sheet = ModalSheet::of(this)) sheet->closeWith(QVariant::fromValue(applied));
    });
    column->addWidget(apply_);
}

} // namespace brand

#include "moc_brand_filter_sheet.cpp"
