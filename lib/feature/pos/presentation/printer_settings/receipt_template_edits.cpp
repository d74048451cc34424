/*
 * Keeps the template editor's element list together with full copies of its earlier states, and
 * works out what the add sheet may offer. Each edit changes the working list first and then
 * records a copy of it, so the entry at historyIndex_ equals the working list between calls. Undo
 * and redo only move that index and copy the entry back. Positions rule while editing; the order
 * fields are renumbered when currentTemplate builds the result.
 */
#include "feature/pos/presentation/printer_settings/receipt_template_edits.h"

#include "core/i18n/i18n.h"
#include "feature/pos/presentation/printer_settings/receipt_element_types.h"

namespace pos {

ReceiptTemplateEdits::ReceiptTemplateEdits(const ReceiptTemplateEntity &opened)
    : elements_(sortedByOrder(opened.elements)) {
    pushHistory();
}

void ReceiptTemplateEdits::pushHistory() {
    // Drops the states that were undone. With 4 entries and the index at 1, entries 2 and 3 go,
    // the new state is appended, and the index ends at 2.
    if (historyIndex_ < int(history_.size()) - 1) history_.erase(history_.begin() + historyIndex_ + 1, history_.end());
    history_.append(elements_);
    // The 51st entry pushes out the oldest, so at most 49 steps can be undone once the history is
    // full.
    if (history_.size() > kHistoryLimit) history_.removeFirst();
    historyIndex_ = int(history_.size()) - 1;
}

void ReceiptTemplateEdits::addElement(ReceiptElementType type) {
    ReceiptTemplateElement element(type);
    element.order = int(elements_.size());
    elements_.append(element);
    pushHistory();
}

void ReceiptTemplateEdits::removeElement(int index) {
    if (!valid(index) || !elements_[index].isDeletable()) return;
    elements_.removeAt(index);
    pushHistory();
}

void ReceiptTemplateEdits::toggleVisibility(int index) {
    if (!valid(index)) return;
    elements_[index] = elements_[index].copyWith({.visible = !elements_[index].visible});
    pushHistory();
}

void ReceiptTemplateEdits::reorder(int oldIndex, int newIndex) {
    if (!valid(oldIndex) || newIndex < 0 || newIndex > elements_.size()) return;
    // Taking the row out shifts the later ones up by one. In A B C D, moving 0 to gap 2 becomes
    // index 1 and gives B A C D; a gap equal to the list's size means the end.
    if (oldIndex < newIndex) --newIndex;
    const ReceiptTemplateElement moved = elements_.takeAt(oldIndex);
    elements_.insert(newIndex, moved);
    pushHistory();
}

void ReceiptTemplateEdits::replaceElement(int index, const ReceiptTemplateElement &edited) {
    if (!valid(index)) return;
    elements_[index] = edited;
    pushHistory();
}

void ReceiptTemplateEdits::undo() {
    if (!canUndo()) return;
    // The state is restored without pushHistory, which would cut off the entries that redo needs.
    elements_ = history_[--historyIndex_];
}

void ReceiptTemplateEdits::redo() {
    if (!canRedo()) return;
    elements_ = history_[++historyIndex_];
}

ReceiptTemplateEntity ReceiptTemplateEdits::currentTemplate(bool showLogo, double logoHeightMm) const {
    ReceiptTemplateEntity result;
    for (int i = 0; i < elements_.size(); ++i) result.elements.append(elements_[i].copyWith({.order = i}));
    result.showLogo = showLogo;
    result.logoHeightMm = logoHeightMm;
    return result;
}

QList<AddElementCategory> addElementCategories(const QList<ReceiptElementType> &present) {
    using T = ReceiptElementType;
    struct Group {
        const char *key;
        QList<T> entries;
        bool once; // types already present are left out
    };
    // Types that are not in this table, such as itemsList or subtotal, are never offered. The
    // layout and custom groups may repeat their types, so these two groups always appear.
    const QList<Group> groups{
        {"layout", {T::divider, T::blankLine}, false},
        {"store_info", {T::storeNameKhmer, T::addressKhmer, T::address, T::phone, T::taxId}, true},
        {"transaction", {T::khrTotalLine, T::paymentMethodLine, T::cashReceivedLine, T::changeLine, T::loyaltyInfo}, true},
        {"extra", {T::footer, T::barcode, T::qrCode}, true},
        {"custom", {T::customText, T::customImage}, false},
    };
    QList<AddElementCategory> categories;
    for (const auto &group : groups) {
        AddElementCategory category{i18n(QStringLiteral("receipt_template.category.") + QLatin1String(group.key)), {}};
        for (T type : group.entries)
            if (!group.once || !present.contains(type)) category.entries.append(type);
        if (!category.entries.isEmpty()) categories.append(category);
    }
    return categories;
}

} // namespace pos
