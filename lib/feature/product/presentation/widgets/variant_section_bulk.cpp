// The variant section's selection bar: one price, SKUs from a prefix, and deleting the selected
// rows.

#include "feature/product/presentation/widgets/variant_management_section.h"

#include "core/i18n/i18n.h"
#include "core/widgets/app_message.h"
#include "core/widgets/modal_sheet.h"
#include "feature/product/domain/product_repository.h"
#include "feature/product/presentation/create/create_field_controls.h"
#include "feature/product/presentation/create/create_look.h"
#include "feature/product/presentation/price_input.h"
#include "feature/product/presentation/widgets/variant_section_internal.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>
#include <exception>
#include <optional>
#include <utility>

namespace product {

namespace variant_bulk_detail {

// The one field of the price and SKU dialogs with its cancel and apply buttons.
class BulkEditTextField final : public QWidget {
public:
    // The widget knows nothing of the sheet around it: it reports through the two callbacks, which
    // the connections keep as copies, and closing is left to whoever passed them in.
    BulkEditTextField(QString label, std::optional<QString> prefix, CFieldKeyboard keyboard,
                      std::optional<TypedNumberRule> number, std::function<void()> onCancel,
                      std::function<void(QString)> onSubmit, QWidget *parent)
        : QWidget(parent) {
        setObjectName(QStringLiteral("variantBulkField"));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(16);
        CFieldOptions options;
        options.label = std::move(label);
        options.prefixText = std::move(prefix);
        options.keyboard = keyboard;
        // Set for prices and left empty for SKU prefixes; submit() checks the text as a number
        // only when the field has this rule.
        options.number = number;
        field_ = new CField(std::move(options), QString(), {}, this);
        field_->setObjectName(QStringLiteral("variantBulkInput"));
        column->addWidget(field_);
        // Enter in the field applies like the button.
        connect(field_->lineEdit(), &QLineEdit::returnPressed, this, [this, onSubmit] { submit(onSubmit); });

        auto *buttons = new QHBoxLayout;
        buttons->setSpacing(8);
        buttons->addStretch(1);
        auto *cancel = new QPushButton(i18n(QStringLiteral("common.cancel")), this);
        cancel->setObjectName(QStringLiteral("variant_bulk_cancel"));
        cancel->setProperty("variant", QStringLiteral("text"));
        cancel->setCursor(Qt::PointingHandCursor);
        connect(cancel, &QPushButton::clicked, this, [onCancel] { onCancel(); });
        buttons->addWidget(cancel);
        auto *apply = new QPushButton(i18n(QStringLiteral("common.apply")), this);
        apply->setObjectName(QStringLiteral("variant_bulk_apply"));
        apply->setProperty("variant", QStringLiteral("filled"));
        apply->setCursor(Qt::PointingHandCursor);
        connect(apply, &QPushButton::clicked, this, [this, onSubmit] { submit(onSubmit); });
        buttons->addWidget(apply);
        column->addLayout(buttons);
    }

    QLineEdit *editor() const { return field_->lineEdit(); }

private:
    // A price it cannot take stays with its message and the dialog stays open.
    void submit(const std::function<void(QString)> &onSubmit) {
        // Without a number rule the text goes on exactly as typed, even when it is empty, so the
        // code that asked has to deal with blank input.
        if (field_->number() && !field_->checkNumber()) return;
        onSubmit(field_->text());
    }

    CField *field_ = nullptr;
};

// Shows a centred dialog with a title and the one field; the typed text, or none when it was
// cancelled, dismissed or closed with its screen.
QCoro::Task<std::optional<QString>> askBulkText(QWidget *context, QString objectName, QString title, QString label,
                                                std::optional<QString> prefix, CFieldKeyboard keyboard,
                                                std::optional<TypedNumberRule> number = std::nullopt) {
    auto *content = new QWidget;
    content->setObjectName(objectName);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 24, 24, 20);
    column->setSpacing(16);
    auto *heading = new QLabel(title, content);
    heading->setObjectName(QStringLiteral("title"));
    heading->setWordWrap(true);
    // The label's font is copied, changed and set back, so its family and other traits stay as
    // they were.
    QFont font = heading->font();
    font.setPixelSize(20);
    font.setWeight(QFont::Bold);
    heading->setFont(font);
    column->addWidget(heading);
    // The sheet is set once it exists; the callbacks run only after that.
    auto sheet = std::make_shared<QPointer<ModalSheet>>();
    // The callbacks share a guarded pointer that becomes null when the sheet is destroyed, so a
    // late click does nothing instead of reaching a dead sheet. It has to be shared because this
    // widget is built before the sheet that will hold it, and the assignment below must be visible
    // to both callbacks.
    auto *body = new BulkEditTextField(
        std::move(label), std::move(prefix), keyboard, number,
        [sheet] {
            if (*sheet) (*sheet)->closeWith();
        },
        [sheet](QString text) {
            if (*sheet) (*sheet)->closeWith(text);
        },
        content);
    column->addWidget(body);
    *sheet = ModalSheet::show(context, content, {.kind = ModalSheet::Kind::dialog, .maxWidth = 420});
    // With no sheet there is nothing to wait for, and the caller sees the same result as for a
    // cancelled dialog.
    if (!*sheet) co_return std::nullopt;
    body->editor()->setFocus(Qt::PopupFocusReason);
    auto waiting = (*sheet)->result();
    const QVariant answer = co_await std::move(waiting);
    // Cancelling closes the sheet without a value, so the answer is not a string. Applying an
    // empty field still gives a string, so a caller can receive "" and must not take it for a
    // cancel.
    if (answer.typeId() != QMetaType::QString) co_return std::nullopt;
    co_return answer.toString();
}

QString countText(qsizetype count) { return QString::number(count); }

// What the seller reads when some rows' updates failed: their names and the first failure.
QString failedRowsText(const QString &key, const QStringList &names, const std::exception_ptr &first) {
    // Two rows failing as "size: M" and "size: L" fill the names as "size: M, size: L", while the
    // error is the first one's alone, however many rows failed.
    return i18n(key, {{QStringLiteral("names"), names.join(QStringLiteral(", "))},
                      {QStringLiteral("error"), variant_section_detail::failureText(first)}});
}

} // namespace variant_bulk_detail

// Works in two stages: the price is written to the selected rows and passed on at once, then saved
// to the server row by row. A failed save does not undo the first stage; it adds the row's name to
// the closing message.
QCoro::Task<> VariantManagementSection::bulkEditPrice() {
    // The section can be destroyed while this coroutine waits, so after each wait this pointer is
    // tested before a member is touched.
    QPointer<VariantManagementSection> self(this);
    if (busy_) co_return;  // one bulk save at a time
    if (selected_.isEmpty()) {
        AppMessage::info(this, i18n(QStringLiteral("product.edit.variants.select_one_first")));
        co_return;
    }
    auto asking = variant_bulk_detail::askBulkText(
        this, QStringLiteral("VariantBulkPriceDialog"),
        i18n(QStringLiteral("product.edit.variants.bulk_set_price_title"),
             {{QStringLiteral("count"), variant_bulk_detail::countText(selected_.size())}}),
        i18n(QStringLiteral("product.edit.variants.bulk_new_price_label")), currency_->rule().prefix(),
        CFieldKeyboard::decimal, currency_->rule().numberRule());
    const std::optional<QString> typed = co_await std::move(asking);
    // The busy flag is tested again because another save may have started while the dialog was
    // open.
    if (!self || !typed || busy_) co_return;
    const std::optional<double> amount = currency_->rule().parse(*typed);
    // Zero is a valid price. Text that does not parse, or a negative amount, ends here before a
    // row has changed.
    if (!amount || *amount < 0) co_return;

    for (auto &row : rows_)
        if (selected_.contains(row.localId)) row.price = *amount;
    // The cards keep their field texts through redraws, so changing the row alone would leave the
    // old price on screen; each field has to be rewritten.
    for (const QString &id : selected_) rewriteFields(id, true, false);
    propagate();
    // Without a server to save to, the change ends with the rows and what was passed to the host.
    if (!apiMode() || !inputs_.repository) co_return;

    // The repository, product id and selection are copied into this frame, because the section's
    // own may change during the waits below. The loop therefore finishes the rows it began with,
    // for the product it began with.
    auto repository = inputs_.repository;
    const QString productId = inputs_.productId;
    const QStringList ids = selected_;
    QStringList failedNames;
    std::exception_ptr firstFailure;
    // The whole section waits: a second bulk action would overlap these updates.
    setBusy(true);
    for (const QString &id : ids) {
        // Found again by id each time: rows may have gone while an earlier update ran.
        const int index = indexOf(id);
        // The row was deleted during an earlier request, so there is nothing left to save.
        if (index < 0) continue;
        const QString serverId = variant_section_detail::backendId(rows_[index]);
        // A row the server does not have keeps its new price here and needs no request.
        if (serverId.isEmpty()) continue;
        setRowBusy(id, true);
        // The failure is carried out of the catch so that success and failure take the same path:
        // first the check that the section still exists, then clearing the row's busy mark.
        std::exception_ptr failure;
        try {
            VariantChanges changes;
            changes.price = *amount;
            auto task = repository->updateVariant(productId, serverId, std::move(changes));
            co_await std::move(task);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self) co_return;
        setRowBusy(id, false);
        // The index from before the wait may now point at another row or past the end, so it is
        // looked up again. A failure for a row deleted meanwhile is not reported.
        const int now = indexOf(id);
        if (!failure || now < 0) continue;
        qWarning().noquote() << "[VariantSection] a bulk price was not saved:"
                             << variant_section_detail::failureText(failure);
        failedNames << variant_section_detail::attributeLine(rows_[now]);
        // Each failure is logged, but the first is the one the seller reads.
        if (!firstFailure) firstFailure = failure;
    }
    // Reached after failures too, since they are collected rather than thrown; otherwise the
    // section would stay blocked.
    setBusy(false);
    if (failedNames.isEmpty()) {
        // Counts the rows selected when saving began, including those that needed no request.
        AppMessage::success(this, i18n(QStringLiteral("product.edit.variants.prices_updated"),
                                       {{QStringLiteral("count"), variant_bulk_detail::countText(ids.size())}}));
    } else {
        AppMessage::error(this, variant_bulk_detail::failedRowsText(
                                    QStringLiteral("product.edit.variants.prices_update_failed"), failedNames,
                                    firstFailure));
    }
}

// Like the price action, this changes the rows first and then saves them one by one. An empty
// selection ends it without a message.
QCoro::Task<> VariantManagementSection::bulkEditSku() {
    QPointer<VariantManagementSection> self(this);
    if (busy_ || selected_.isEmpty()) co_return;
    auto asking = variant_bulk_detail::askBulkText(
        this, QStringLiteral("VariantBulkSkuDialog"),
        i18n(QStringLiteral("product.edit.variants.bulk_set_sku_title"),
             {{QStringLiteral("count"), variant_bulk_detail::countText(selected_.size())}}),
        i18n(QStringLiteral("product.edit.variants.bulk_sku_prefix_label")), std::nullopt, CFieldKeyboard::text);
    const std::optional<QString> typed = co_await std::move(asking);
    if (!self || !typed) co_return;
    // Typing " tee " gives the prefix "TEE"; a text of spaces alone becomes empty and changes
    // nothing.
    const QString prefix = typed->trimmed().toUpper();
    if (prefix.isEmpty()) co_return;

    // Numbered in list order, whatever order the rows were picked in; a lone row takes the prefix.
    const QStringList ids = selected_;
    int counter = 1;
    for (auto &row : rows_) {
        if (!ids.contains(row.localId)) continue;
        // With the prefix TEE and the second and fourth rows selected, the second gets TEE-1 and
        // the fourth TEE-2, even if the fourth was picked first. If just one row is selected it
        // gets TEE, without a number.
        row.sku = ids.size() == 1 ? prefix : prefix + QLatin1Char('-') + QString::number(counter++);
        // The SKU now comes from the seller, so the row must no longer count as having a generated
        // one.
        row.skuGenerated = false;
    }
    // The SKU has no input field on the card, so a redraw is enough here, unlike the price, whose
    // field must be rewritten.
    refreshCards();
    propagate();
    if (!apiMode() || !inputs_.repository) co_return;

    // What to send is copied out before the first request, so the loop holds no reference into the
    // row list, which can change during a wait. Each request carries the SKU assigned above, even
    // if the row is edited meanwhile.
    struct Pending {
        QString localId;
        QString serverId;
        QString sku;
    };
    QList<Pending> pending;
    for (const auto &row : rows_) {
        const QString serverId = variant_section_detail::backendId(row);
        // Rows without a server id are left out; their new SKU stays in the row list.
        if (ids.contains(row.localId) && !serverId.isEmpty())
            pending.append({row.localId, serverId, row.sku.value_or(QString())});
    }
    auto repository = inputs_.repository;
    const QString productId = inputs_.productId;
    setBusy(true);
    QStringList failedNames;
    std::exception_ptr firstFailure;
    for (const Pending &item : pending) {
        if (indexOf(item.localId) < 0) continue;  // deleted while an earlier update ran
        std::exception_ptr failure;
        try {
            VariantChanges changes;
            changes.sku = item.sku;
            auto task = repository->updateVariant(productId, item.serverId, std::move(changes));
            co_await std::move(task);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self) co_return;
        // The request needed no index, but the message does: the row is looked up to name it, and
        // a row that has gone is passed over.
        const int now = indexOf(item.localId);
        if (!failure || now < 0) continue;
        qWarning().noquote() << "[VariantSection] a bulk SKU was not saved:"
                             << variant_section_detail::failureText(failure);
        failedNames << variant_section_detail::attributeLine(rows_[now]);
        if (!firstFailure) firstFailure = failure;
    }
    setBusy(false);
    if (failedNames.isEmpty()) {
        AppMessage::success(this, i18n(QStringLiteral("product.edit.variants.skus_updated"),
                                       {{QStringLiteral("count"), variant_bulk_detail::countText(ids.size())}}));
    } else {
        AppMessage::error(this, variant_bulk_detail::failedRowsText(
                                    QStringLiteral("product.edit.variants.skus_update_failed"), failedNames,
                                    firstFailure));
    }
}

// Saved variants that hold stock say how much goes with them: the stock is written off.
QString VariantManagementSection::bulkDeleteMessage() const {
    // Each row's stock is cut to whole units before adding: saved rows with 2.7 and 5 give 2 + 5 =
    // 7. Unsaved rows and stock that is negative, infinite or not a number add nothing, so one bad
    // value cannot spoil the sum.
    double held = 0;
    for (const auto &row : rows_)
        if (selected_.contains(row.localId) && !variant_section_detail::backendId(row).isEmpty() && std::isfinite(row.stock) &&
            row.stock > 0)
            held += std::trunc(row.stock);
    const QString count = variant_bulk_detail::countText(selected_.size());
    // The count covers the whole selection, unsaved rows included, while the stock comes from
    // saved rows alone. A saved row with 0.4 in stock adds 0, so by itself it gets this plain
    // message.
    if (held <= 0) return i18n(QStringLiteral("product.edit.variants.delete_variants_message"), {{QStringLiteral("count"), count}});
    // Converted to an integer first, because a double of 1234567 would by default be written as
    // 1.23457e+06.
    return i18n(QStringLiteral("product.edit.variants.delete_variants_stock_message"),
                {{QStringLiteral("count"), count}, {QStringLiteral("stock"), QString::number(qint64(held))}});
}

// Rows the server does not have leave the list right after the confirmation. A saved row leaves
// only once the server has deleted it, so a failed deletion keeps its row on screen.
QCoro::Task<> VariantManagementSection::bulkDeleteSelected() {
    QPointer<VariantManagementSection> self(this);
    if (selected_.isEmpty()) co_return;
    auto asking = variant_section_detail::askToDelete(
        this, {.dialogName = QStringLiteral("VariantBulkDeleteDialog"),
               .title = i18n(QStringLiteral("product.edit.variants.delete_variants_title")),
               .message = bulkDeleteMessage(),
               .confirmText = i18n(QStringLiteral("product.edit.variants.delete_all")),
               .cancelName = QStringLiteral("variant_bulk_delete_cancel"),
               .confirmName = QStringLiteral("variant_bulk_delete_confirm")});
    const bool confirmed = co_await std::move(asking);
    if (!self || !confirmed) co_return;

    // Rows the server has go one request at a time; the others at once. Without a product there
    // is no server to ask, as for a single deletion.
    const bool useServer = apiMode() && inputs_.repository;
    // The selection is sorted into two lists before a row is removed, so it is not walked while
    // removals are under way. The server id is stored beside the local id because it can no longer
    // be read from a row that has gone.
    QList<QPair<QString, QString>> onServer;
    QStringList local;
    for (const QString &id : selected_) {
        const int index = indexOf(id);
        // A selected id with no row gets an empty server id and so joins the local list, which
        // sends no request.
        const QString serverId = index < 0 ? QString() : variant_section_detail::backendId(rows_[index]);
        if (useServer && !serverId.isEmpty()) onServer.append({id, serverId});
        else local << id;
    }
    removeRows(local);
    propagate();
    if (onServer.isEmpty()) co_return;

    auto repository = inputs_.repository;
    const QString productId = inputs_.productId;
    setBusy(true);
    for (const auto &[localId, serverId] : onServer) {
        if (indexOf(localId) < 0) continue;  // deleted another way meanwhile
        std::exception_ptr failure;
        try {
            auto task = repository->deleteVariant(productId, serverId);
            co_await std::move(task);
        } catch (...) {
            failure = std::current_exception();
        }
        // Nothing may be touched once the section has gone, not even to clear the busy flag; the
        // remaining rows are then not requested.
        if (!self) co_return;
        if (failure) {
            AppMessage::error(this, i18n(QStringLiteral("product.edit.variants.delete_failed_generic"),
                                         {{QStringLiteral("error"), variant_section_detail::failureText(failure)}}));
            // One failure does not stop the rest. Each failed row gets its own message here,
            // whereas the price and SKU actions gather theirs into one at the end.
            continue;
        }
        removeRows({localId});
    }
    // The server's deletions are passed on once, after the last request, rather than row by row.
    propagate();
    setBusy(false);
}

} // namespace product
