/*
 * Shows a product's variants as a list of cards whose prices and stock are edited in place, with a
 * selection for bulk actions and deletion after a question. The section's own row list is what
 * counts: edits go into it first, then to the host through a callback, and a finished price also
 * to the server when the row and the product exist there. Cards are kept parallel to the rows by
 * index, so a change to the set of rows has to be followed by a card sync before indexes are used
 * again. Work that waits finds its row again by local id and first checks that the section still
 * exists.
 */
#include "feature/product/presentation/widgets/variant_management_section.h"

#include "shared/coin_icon.h"

#include "core/di/service_locator.h"
#include "core/errors/error_message.h"
#include "core/i18n/i18n.h"
#include "core/state/detached.h"
#include "core/utils/money_formatter.h"
#include "core/widgets/app_message.h"
#include "core/widgets/app_network_image.h"
#include "core/widgets/busy_spinner.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/glyph_button.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/number_input.h"
#include "feature/pos/domain/currency_repository.h"
#include "feature/product/domain/product_repository.h"
#include "feature/product/presentation/create/create_field_controls.h"
#include "feature/product/presentation/create/create_look.h"
#include "feature/product/presentation/detail/product_detail_controls.h"
#include "feature/product/presentation/detail/product_detail_format.h"
#include "feature/product/presentation/price_input.h"
#include "feature/product/presentation/widgets/edit_variant_sheet.h"
#include "feature/product/presentation/widgets/variant_row_card.h"
#include "feature/product/presentation/widgets/variant_section_internal.h"

#include <QApplication>
#include <QCheckBox>
#include <QDebug>
#include <QEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <exception>
#include <tuple>

namespace product {

namespace variant_section_detail {

namespace look = create_look;

// Empty means the row is not on the server: a missing id and a blank one are treated alike, and
// callers skip the request for both.
QString backendId(const VariantEditModel &row) { return row.id.value_or(QString()).trimmed(); }

// Takes out the first such prefix wherever it stands in the text, so "Exception: no network" is
// shown as "no network".
QString failureText(const std::exception_ptr &failure) {
    QString text = errorMessage(failure);
    const QString prefix = QStringLiteral("Exception: ");
    if (const auto at = text.indexOf(prefix); at >= 0) text.remove(at, prefix.size());
    return text;
}

// An amount the rule writes as nothing still needs a visible text, so a zero shows in the form of
// the current input currency.
QString priceText(const PriceInputRule &rule, double usd) {
    const QString text = rule.format(usd);
    if (!text.isEmpty()) return text;
    return rule.inRiel() ? QStringLiteral("0") : QStringLiteral("0.00");
}

// Cuts toward zero instead of rounding: 12.9 shows as 12. Infinite and undefined values show as 0.
QString stockText(double stock) {
    return std::isfinite(stock) ? QString::number(std::trunc(stock), 'f', 0) : QStringLiteral("0");
}

QCoro::Task<bool> askToDelete(QWidget *context, DeleteQuestion question) {
    // Returns a builder, not a label, because the parent is only known once the dialog calls it.
    // Text and flag are captured by value, so the builder does not depend on this call's locals.
    const auto label = [](QString text, bool title) {
        return [text, title](QWidget *parent) {
            auto *l = new QLabel(text, parent);
            l->setWordWrap(true);
            if (title) l->setStyleSheet(QStringLiteral("font-size:18px;font-weight:600;"));
            return l;
        };
    };
    QPointer<ModalSheet> sheet = showConfirmDialog(context, {.objectName = question.dialogName,
                                                             .title = label(question.title, true),
                                                             .message = label(question.message, false),
                                                             .cancelText = i18n(QStringLiteral("common.cancel")),
                                                             .confirmText = question.confirmText,
                                                             .cancelName = question.cancelName,
                                                             .confirmName = question.confirmName,
                                                             .confirmColor = look::colors().error,
                                                             .onConfirmColor = look::colors().onError});
    // A question that could not be shown counts as a no, so nothing is deleted without an answer.
    if (!sheet) co_return false;
    auto waiting = sheet->result();
    const QVariant answer = co_await std::move(waiting);
    // Only a boolean true confirms. Any other result, such as an empty one, is a refusal.
    co_return answer.typeId() == QMetaType::Bool && answer.toBool();
}

} // namespace variant_section_detail

using namespace variant_section_detail;

// rows_ is copied from inputs_ after the argument was moved into it, so inputs_ has to stay
// declared before rows_ in the class. From here on the two lists may differ: inputs_.rows is what
// the host last sent, rows_ is what the section shows.
VariantManagementSection::VariantManagementSection(VariantManagementInputs inputs, QWidget *parent)
    : QWidget(parent), inputs_(std::move(inputs)), rows_(inputs_.rows),
      services_(std::make_unique<VariantSheetServices>()) {
    setObjectName(QStringLiteral("VariantManagementSection"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    title_ = plainLabel(QString(), QStringLiteral("variantsTitle"), QStringLiteral("font-size:15px;font-weight:600;"), this);
    header->addWidget(title_, 1);
    generate_ = textButton(i18n(QStringLiteral("product.edit.variants.generate")), QStringLiteral("variantsGenerate"),
                           false, this);
    connect(generate_, &QPushButton::clicked, this, [this] { detached(openAxisSheet(), "[VariantSection]"); });
    header->addWidget(generate_);
    add_ = textButton(i18n(QStringLiteral("common.add")), QStringLiteral("variantsAdd"), true, this);
    connect(add_, &QPushButton::clicked, this, [this] { detached(openAddSheet(), "[VariantSection]"); });
    header->addWidget(add_);
    column->addLayout(header);

    selectionBar_ = new QFrame(this);
    selectionBar_->setObjectName(QStringLiteral("variantsSelectionBar"));
    selectionBar_->setStyleSheet(QStringLiteral("QFrame#variantsSelectionBar{background:%1;border-radius:10px;}")
                                     .arg(look::css(look::tint(look::colors().primary, 0.08))));
    auto *bar = new QHBoxLayout(selectionBar_);
    bar->setContentsMargins(12, 4, 4, 4);
    bar->setSpacing(6);
    selectionSpinner_ = new BusySpinner(16, look::colors().primary, selectionBar_);
    bar->addWidget(selectionSpinner_);
    selectedCount_ = plainLabel(QString(), QStringLiteral("variantsSelectedCount"), QStringLiteral("font-weight:600;"),
                                selectionBar_);
    bar->addWidget(selectedCount_, 1);
    const QColor primary = look::colors().primary;
    // The buttons differ only in text, name and the member function they start. That pointer is
    // copied into the lambda, since the tuple it comes from is gone once the loop ends.
    for (const auto &[key, name, run] :
         {std::tuple{"product.edit.variants.bulk_action_price", "variantsBulkPrice", &VariantManagementSection::bulkEditPrice},
          std::tuple{"product.edit.variants.bulk_action_sku", "variantsBulkSku", &VariantManagementSection::bulkEditSku}}) {
        auto *button = textButton(i18n(QLatin1String(key)), QLatin1String(name), false, selectionBar_);
        connect(button, &QPushButton::clicked, this, [this, run = run] { detached((this->*run)(), "[VariantSection]"); });
        bar->addWidget(button);
        bulkButtons_ << button;
    }
    auto *bulkDelete = glyphButton(kRowDeleteGlyph, QStringLiteral("variantsBulkDelete"),
                                   i18n(QStringLiteral("product.edit.variants.delete_selected_tooltip")),
                                   look::colors().error, selectionBar_);
    connect(bulkDelete, &QPushButton::clicked, this, [this] { detached(bulkDeleteSelected(), "[VariantSection]"); });
    bar->addWidget(bulkDelete);
    // Whatever is in this list is disabled by refreshHeader while a bulk action runs, so a new
    // button on the bar belongs in it too.
    bulkButtons_ << bulkDelete;
    auto *clear = glyphButton(icon_glyph::close, QStringLiteral("variantsClearSelection"),
                              i18n(QStringLiteral("product.edit.variants.clear_selection_tooltip")), primary,
                              selectionBar_);
    // The header is refreshed to hide the bar and the cards to redraw their selection; neither
    // follows selected_ by itself.
    connect(clear, &QPushButton::clicked, this, [this] {
        selected_.clear();
        refreshHeader();
        refreshCards();
    });
    bar->addWidget(clear);
    bulkButtons_ << clear;
    // Styled before it is first shown, so the place kept for it is the size it shows at.
    selectionBar_->ensurePolished();
    column->addWidget(selectionBar_);

    selectAll_ = new QCheckBox(i18n(QStringLiteral("product.edit.variants.select_all")), this);
    selectAll_->setObjectName(QStringLiteral("variantsSelectAll"));
    // Connected to clicked and not to toggled: refreshHeader sets the check mark from code, which
    // emits toggled but not clicked, so the selection is not changed by its own display.
    connect(selectAll_, &QCheckBox::clicked, this, &VariantManagementSection::toggleSelectAll);
    column->addWidget(selectAll_, 0, Qt::AlignLeft);

    empty_ = new QFrame(this);
    empty_->setObjectName(QStringLiteral("variantsEmpty"));
    empty_->setStyleSheet(QStringLiteral("QFrame#variantsEmpty{border:1px dashed %1;border-radius:12px;}")
                              .arg(look::css(look::colors().outlineVariant)));
    auto *emptyColumn = new QVBoxLayout(empty_);
    emptyColumn->setContentsMargins(16, 20, 16, 20);
    emptyColumn->setSpacing(6);
    emptyColumn->addWidget(look::glyphLabel(kLayersGlyph, 32, look::colors().onSurfaceVariant, empty_));
    for (const auto &[key, style] :
         {std::pair{"product.edit.variants.empty_title", QStringLiteral("font-weight:600;font-size:14px;")},
          std::pair{"product.edit.variants.empty_subtitle", mutedCss(12)}}) {
        auto *label = plainLabel(i18n(QLatin1String(key)), QString(), style, empty_);
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        emptyColumn->addWidget(label);
    }
    column->addWidget(empty_);

    list_ = new QVBoxLayout;
    list_->setSpacing(10);
    column->addLayout(list_);
    column->addStretch(1);  // cards keep their own height in a taller host

    // Until the stored settings arrive, prices show in dollars and the currency cannot switch.
    currency_ = new PriceInputCurrency(sl.maybeGet<pos::CurrencyRepository>(), this);
    connect(currency_, &PriceInputCurrency::changed, this, &VariantManagementSection::currencyChanged);
    connect(currency_, &PriceInputCurrency::failed, this,
            [this](const QString &message) { AppMessage::error(this, message); });

    // Comes after currency_ is created, because new cards take their price text and currency state
    // from it.
    syncCards();
    // Called once by hand to take over the state the currency has now; settings that are already
    // loaded may bring no further signal.
    currencyChanged();
}

// Defined here, where VariantSheetServices is a complete type, as the owning pointer needs it to
// delete the object.
VariantManagementSection::~VariantManagementSection() = default;

// With a product id, changes to rows that have a server id also go to the server. Without one they
// stay in rows_ and reach only the host.
bool VariantManagementSection::apiMode() const { return !inputs_.productId.isEmpty(); }

// Returns -1 when no row has the id. Callers that waited for something look the row up again this
// way, since positions shift when rows are removed.
int VariantManagementSection::indexOf(const QString &localId) const {
    for (int i = 0; i < rows_.size(); ++i)
        if (rows_[i].localId == localId) return i;
    return -1;
}

// The position of a card is also the position of its row, as syncCards builds both in one order.
// The cast only serves the comparison of pointers; the card is not changed.
int VariantManagementSection::cardIndex(const VariantRowCard *card) const {
    return int(cards_.indexOf(const_cast<VariantRowCard *>(card)));
}

bool VariantManagementSection::rowBusy(const QString &localId) const {
    return inputs_.uploading.value(localId) || ownBusy_.value(localId);
}

// The host's upload state and the section's own together: either may be running for a row.
RowFlags VariantManagementSection::flagsFor(const QString &localId) const {
    RowFlags flags;
    flags.busy = rowBusy(localId);
    flags.failed = inputs_.uploadFailed.value(localId) || ownFailed_.value(localId);
    // An entry from the host wins even when its value is 0; the section's own progress counts only
    // when the host has none for the row.
    flags.progress = inputs_.uploadProgress.contains(localId) ? inputs_.uploadProgress.value(localId)
                                                              : ownProgress_.value(localId);
    return flags;
}

// The host's rows are taken only when the section has none and the host's list differs from the
// one it sent last. So after the last row is deleted here, a host that still repeats its old list
// does not bring it back.
void VariantManagementSection::setInputs(VariantManagementInputs inputs) {
    // The section's own rows win: the host's copy may lag behind a change made here.
    // Rows compared last: a list of hundreds costs more than the rest of this together.
    const bool takeOver = rows_.isEmpty() && !inputs.rows.isEmpty() && inputs.rows != inputs_.rows;
    // Reduces the draft product to the coin settings and images that are compared for a redraw.
    // Other changes to the product do not repaint the cards, and the JSON arrays give a plain
    // comparison of values.
    const auto productLook = [](const VariantManagementInputs &in) {
        Json drawn = Json::array();
        if (in.draftProduct) {
            if (const auto &coins = in.draftProduct->coinConfig)
                drawn.push_back({coins->coinEnabled, coins->cashPrice, coins->coinPrice});
            for (const auto &image : in.draftProduct->images)
                drawn.push_back({json::str(image.imageId.value_or(QString())), json::str(image.url)});
        }
        return drawn;
    };
    // Has to be worked out before inputs_ is replaced below, because it compares the new inputs
    // with the old ones.
    const bool redraw = inputs.productId != inputs_.productId || inputs.uploadProgress != inputs_.uploadProgress ||
                        inputs.uploading != inputs_.uploading || inputs.uploadFailed != inputs_.uploadFailed ||
                        inputs.draftProduct.has_value() != inputs_.draftProduct.has_value() ||
                        productLook(inputs) != productLook(inputs_);
    inputs_ = std::move(inputs);
    if (takeOver) {
        // syncCards also refreshes the cards, so this branch covers a redraw that is due at the
        // same time.
        rows_ = inputs_.rows;
        syncCards();
    } else if (redraw) {
        refreshCards();
    }
}

// Brings the cards in line with rows_ after rows were added, removed or replaced. With cards a, b,
// c and rows a, c, d, the cards a and c are reused, d gets a new one, and b is left in spare and
// deleted.
void VariantManagementSection::syncCards() {
    // A card stays with its row, so a field being typed in keeps its text and focus.
    QList<VariantRowCard *> spare = cards_;
    QList<VariantRowCard *> next;
    for (const auto &row : rows_) {
        auto found = std::find_if(spare.begin(), spare.end(),
                                  [&](const VariantRowCard *card) { return card->localId() == row.localId; });
        if (found != spare.end()) {
            next << *found;
            // Taken out of spare so that a card is used once, even if two rows had the same local
            // id, and is not deleted below.
            spare.erase(found);
            continue;
        }
        auto *card = new VariantRowCard(this, row);
        card->setPriceText(priceText(currency_ ? currency_->rule() : PriceInputRule(), row.price));
        if (currency_) card->refreshCurrency(currency_->rule(), currency_->canToggle());
        next << card;
    }
    for (VariantRowCard *card : spare) delete card;
    cards_ = next;
    // All cards are taken out before any is added, which puts reused and new ones in row order.
    // Removing from a layout does not delete the widget, and a new card that is not in it yet is
    // no problem.
    for (VariantRowCard *card : cards_) list_->removeWidget(card);
    for (VariantRowCard *card : cards_) list_->addWidget(card);
    refreshHeader();
    refreshCards();
}

// Derives the title, the bar and the buttons from the rows, the selection and the two busy flags.
// Call it after changing any of them. It also prunes the selection, so the count shown and the
// bulk actions start from rows that exist.
void VariantManagementSection::refreshHeader() {
    title_->setText(i18n(QStringLiteral("product.detail.inventory.variants_title"),
                         {{QStringLiteral("count"), QString::number(rows_.size())}}));
    // adding_ blocks only these two buttons, while busy_ also blocks the selection bar.
    generate_->setEnabled(!busy_ && !adding_);
    add_->setEnabled(!busy_ && !adding_);
    // A selected id whose row has gone no longer counts.
    selected_.erase(std::remove_if(selected_.begin(), selected_.end(),
                                   [this](const QString &id) { return indexOf(id) < 0; }),
                    selected_.end());
    // While there are rows to pick the bar keeps its place: ticking one moves nothing under the pointer.
    QSizePolicy barPolicy = selectionBar_->sizePolicy();
    barPolicy.setRetainSizeWhenHidden(!rows_.isEmpty());
    selectionBar_->setSizePolicy(barPolicy);
    selectionBar_->setVisible(!selected_.isEmpty());
    selectionSpinner_->setVisible(busy_);
    selectedCount_->setText(i18n(QStringLiteral("product.edit.variants.selected_count"),
                                 {{QStringLiteral("count"), QString::number(selected_.size())}}));
    for (QPushButton *button : bulkButtons_) button->setEnabled(!busy_);
    selectAll_->setVisible(!rows_.isEmpty());
    // The check for an empty list is needed because all_of is true for no elements, which would
    // tick the box without rows.
    selectAll_->setChecked(!rows_.isEmpty() && std::all_of(rows_.begin(), rows_.end(), [this](const auto &row) {
        return selected_.contains(row.localId);
    }));
    empty_->setVisible(rows_.isEmpty());
}

// Stops at the shorter list, so a call between a change to rows_ and the following syncCards does
// not run past either end.
void VariantManagementSection::refreshCards() {
    for (int i = 0; i < cards_.size() && i < rows_.size(); ++i) cards_[i]->refresh(rows_[i], flagsFor(rows_[i].localId));
}

void VariantManagementSection::refreshCard(const QString &localId) {
    // Only the one card: a large list redraws nothing else.
    const int index = indexOf(localId);
    if (index < 0 || index >= cards_.size()) return;
    cards_[index]->refresh(rows_[index], flagsFor(localId));
}

// Hands over the whole list, not the change. appendRows and removeRows do not call it, so whoever
// uses them has to, once its change is complete.
void VariantManagementSection::propagate() {
    if (inputs_.onChanged) inputs_.onChanged(rows_);
}

void VariantManagementSection::setServices(VariantSheetServices services) {
    *services_ = std::move(services);
}

// Writes the row's stored values back into its fields, for changes that did not come from typing
// there. The price is shown in the current input currency, the stock as a whole number.
void VariantManagementSection::rewriteFields(const QString &localId, bool price, bool stock) {
    const int index = indexOf(localId);
    if (index < 0 || index >= cards_.size()) return;
    if (price) cards_[index]->setPriceText(priceText(currency_->rule(), rows_[index].price));
    if (stock) {
        QLineEdit *edit = cards_[index]->stockField()->lineEdit();
        const QString text = stockText(rows_[index].stock);
        // An equal text is left alone, because setting it would move the cursor.
        if (edit->text() != text) {
            const QSignalBlocker quiet(edit);  // a rewrite is not the seller's edit
            edit->setText(text);
        }
    }
    cards_[index]->refreshCoins(rows_[index]);
}

void VariantManagementSection::setRowBusy(const QString &localId, bool busy) {
    // Idle rows have no entry; a lookup of a missing id gives false, so the map holds only rows at
    // work.
    if (busy) ownBusy_[localId] = true;
    else ownBusy_.remove(localId);
    refreshCard(localId);
}

// Blocks the section as a whole during a bulk action, where setRowBusy marks one row.
void VariantManagementSection::setBusy(bool busy) {
    busy_ = busy;
    refreshHeader();
    refreshCards();
}

void VariantManagementSection::setAdding(bool adding) {
    adding_ = adding;
    refreshHeader();
}

void VariantManagementSection::appendRows(const QList<VariantEditModel> &rows) {
    rows_ += rows;
    syncCards();
}

void VariantManagementSection::removeRows(const QStringList &localIds) {
    if (localIds.isEmpty()) return;
    rows_.erase(std::remove_if(rows_.begin(), rows_.end(), [&](const auto &row) { return localIds.contains(row.localId); }),
                rows_.end());
    // State kept by local id goes with the row, or a later row with the same id would start out
    // selected, busy or failed.
    for (const QString &id : localIds) {
        selected_.removeAll(id);
        ownBusy_.remove(id);
        ownProgress_.remove(id);
        ownFailed_.remove(id);
    }
    syncCards();
}

void VariantManagementSection::toggleSelected(const QString &localId) {
    if (localId.isEmpty()) return;
    // removeOne tells whether the id was there: a selected row is deselected by the test itself,
    // and any other is added.
    if (!selected_.removeOne(localId)) selected_ << localId;
    refreshHeader();
    refreshCard(localId);
}

void VariantManagementSection::toggleSelectAll() {
    // Decided from the selection and not from the check box, which has already flipped when
    // clicked arrives. With 2 of 5 rows selected the other 3 are added; with all 5 selected the
    // list is cleared. refreshHeader then sets the box to match the result.
    const bool all = std::all_of(rows_.begin(), rows_.end(), [this](const auto &row) { return selected_.contains(row.localId); });
    if (all) {
        selected_.clear();
    } else {
        for (const auto &row : rows_)
            if (!row.localId.trimmed().isEmpty() && !selected_.contains(row.localId)) selected_ << row.localId;
    }
    refreshHeader();
    refreshCards();
}

void VariantManagementSection::toggleInputCurrency() {
    // The field being typed in takes its text in the new currency like the others.
    if (QWidget *focused = QApplication::focusWidget(); focused && isAncestorOf(focused)) focused->clearFocus();
    // The price texts are not rewritten here; currencyChanged does that once the new currency has
    // been stored.
    currency_->toggle();
}

void VariantManagementSection::currencyChanged() {
    // Texts follow the settings once they are read and once a new input currency is stored; in
    // between the seller's text stays as typed.
    const bool justLoaded = currency_->isLoaded() && !currencyLoaded_;
    // True only for the call in which saving ends: it was running at the last call and no longer
    // is. Both tests need the old flags, so they come before the two assignments below.
    const bool justStored = currencySaving_ && !currency_->isSaving();
    currencyLoaded_ = currency_->isLoaded();
    currencySaving_ = currency_->isSaving();
    const PriceInputRule &rule = currency_->rule();
    const bool canToggle = currency_->canToggle();
    for (int i = 0; i < cards_.size() && i < rows_.size(); ++i) {
        if (justLoaded || justStored) cards_[i]->setPriceText(priceText(rule, rows_[i].price));
        // Runs on each change, unlike the text above, so the currency mark and the ability to
        // switch stay current while a save is under way.
        cards_[i]->refreshCurrency(rule, canToggle);
    }
}

// Runs while the seller types. The row and the host follow each readable amount, but the text is
// not reformatted under the cursor and nothing is sent to the server; priceCompleted does both.
void VariantManagementSection::priceEdited(VariantRowCard *card, const QString &text) {
    const int index = cardIndex(card);
    if (index < 0 || index >= rows_.size()) return;
    card->markPriceEdited();
    const auto usd = currency_->rule().parse(text);
    // Text that is not an amount yet, such as an emptied field, leaves the row at its last
    // readable price. The card was already marked as edited above, so completing the field still
    // reads the text again.
    if (!usd) return;
    rows_[index].price = *usd;
    card->refreshCoins(rows_[index]);
    propagate();
}

// Ends an edit: the text is read a last time, stored in dollars, written back in the usual form
// and saved. In dollars, a typed 2.5 becomes 2.50.
void VariantManagementSection::priceCompleted(VariantRowCard *card) {
    card->priceField()->lineEdit()->clearFocus();
    const int index = cardIndex(card);
    // A text shown as it was written keeps its dollars: riel shown rounded must not move them.
    if (index < 0 || index >= rows_.size() || !card->priceEdited()) return;
    const auto usd = currency_->rule().parse(card->priceField()->text().trimmed());
    // Unreadable text stays in the field as typed, and neither the host nor the server hears of
    // it.
    if (!usd) return;
    VariantEditModel &row = rows_[index];
    row.price = *usd;
    card->setPriceText(priceText(currency_->rule(), row.price));
    card->refreshCoins(row);
    propagate();
    // The request needs a row id, a product id and a repository. If one is missing, the host's
    // callback above is the only one told of the price.
    const QString serverId = backendId(row);
    if (!serverId.isEmpty() && apiMode() && inputs_.repository)
        detached(savePrice(row.localId, serverId, row.price, attributeLine(row)), "[VariantSection]");
}

// Uses the field's own reading instead of the text passed in, so the limits of the number field
// apply. A read-only field is ignored. The new stock goes to the host only; no request is sent
// from here.
void VariantManagementSection::stockEdited(VariantRowCard *card, const QString &) {
    const int index = cardIndex(card);
    if (index < 0 || index >= rows_.size() || card->stockField()->lineEdit()->isReadOnly()) return;
    // Text the field cannot take keeps its message and the row its stock.
    const auto stock = card->stockField()->number()->reading().value;
    if (!stock) return;
    rows_[index].stock = *stock;
    propagate();
}

// The arguments are taken by value because the coroutine goes on after its caller has returned,
// when references to the row could be stale.
QCoro::Task<> VariantManagementSection::savePrice(QString localId, QString serverId, double amount, QString name) {
    QPointer<VariantManagementSection> self(this);
    // Repository and product id are copied before the wait, as setInputs may replace inputs_ or
    // the section may be destroyed in the meantime.
    auto repository = inputs_.repository;
    const QString productId = inputs_.productId;
    ownBusy_[localId] = true;
    refreshCard(localId);
    std::exception_ptr failure;
    try {
        VariantChanges changes;
        changes.price = amount;
        auto task = repository->updateVariant(productId, serverId, std::move(changes));
        co_await std::move(task);
    } catch (...) {
        // Kept for later instead of handled here, so that success and failure both pass the check
        // for a living section and the release of the busy mark.
        failure = std::current_exception();
    }
    // After the wait no member may be touched before this check; the section can be closed while
    // the request runs.
    if (!self) co_return;
    ownBusy_.remove(localId);
    refreshCard(localId);
    // The row keeps the typed price; the seller learns which one the server did not take.
    if (failure) {
        qWarning().noquote() << "[VariantSection] a variant price was not saved:" << failureText(failure);
        AppMessage::error(this, i18n(QStringLiteral("product.edit.variants.price_update_failed"),
                                     {{QStringLiteral("name"), name}, {QStringLiteral("error"), failureText(failure)}}));
    }
}

// A variant that holds stock says how much goes with it: the stock is written off.
static QString deleteMessage(const VariantEditModel &row) {
    // Whole units only: 3.7 is announced as 3, while 0.5, a negative or an undefined stock gets
    // the plain message without an amount.
    const double held = std::isfinite(row.stock) ? std::trunc(row.stock) : 0.0;
    if (held <= 0) return i18n(QStringLiteral("product.edit.variants.delete_variant_message"), {{QStringLiteral("name"), attributeLine(row)}});
    return i18n(QStringLiteral("product.edit.variants.delete_variant_stock_message"),
                {{QStringLiteral("name"), attributeLine(row)}, {QStringLiteral("stock"), stockText(held)}});
}

QCoro::Task<> VariantManagementSection::confirmDelete(QString localId) {
    QPointer<VariantManagementSection> self(this);
    const int index = indexOf(localId);
    if (index < 0) co_return;
    // The index serves only to word the question. It is not used after the answer, when rows may
    // have moved; deleteRow searches by id again.
    auto asking = askToDelete(
        this, {.dialogName = QStringLiteral("VariantDeleteDialog"),
               .title = i18n(QStringLiteral("product.edit.variants.delete_variant_title")),
               .message = deleteMessage(rows_[index]),
               .confirmText = i18n(QStringLiteral("common.delete")),
               .cancelName = QStringLiteral("variant_delete_cancel"),
               .confirmName = QStringLiteral("variant_delete_confirm")});
    const bool confirmed = co_await std::move(asking);
    // An answer that arrives after the section has gone is dropped, even if it was a yes.
    if (!self || !confirmed) co_return;
    auto task = deleteRow(localId);
    co_await std::move(task);
}

// Deletes without asking; confirmDelete asks first. A row known to the server is removed here only
// after the server has deleted it, while a local row goes at once.
QCoro::Task<> VariantManagementSection::deleteRow(QString localId) {
    QPointer<VariantManagementSection> self(this);
    const int index = indexOf(localId);
    if (index < 0) co_return;
    const QString serverId = backendId(rows_[index]);
    // Without a product there is nothing on the server to delete it from.
    if (!serverId.isEmpty() && apiMode() && inputs_.repository) {
        auto repository = inputs_.repository;
        const QString productId = inputs_.productId;
        ownBusy_[localId] = true;
        refreshCard(localId);
        std::exception_ptr failure;
        try {
            auto task = repository->deleteVariant(productId, serverId);
            co_await std::move(task);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self) co_return;
        ownBusy_.remove(localId);
        if (failure) {
            // The row stays in the list with its values and is shown as idle again, so the seller
            // can try once more. On success no refresh is needed here, since removing the row
            // syncs the cards.
            refreshCard(localId);
            AppMessage::error(this, i18n(QStringLiteral("product.edit.variants.delete_failed"),
                                         {{QStringLiteral("error"), failureText(failure)}}));
            co_return;
        }
    }
    // Found again by its id: rows before it may have gone meanwhile.
    removeRows({localId});
    // removeRows leaves the host uninformed, so the shortened list is handed over here.
    propagate();
}

} // namespace product

#include "moc_variant_management_section.cpp"
