/*
 * Builds the default receipt layout, makes changed copies of elements and templates, and fills in
 * missing meta rows. Nothing here modifies the object it is called on, so a caller must keep the
 * returned value. Elements carry their print position in `order`; both the default layout and a
 * filled-in one number it from 0 in list position, while a plain copy leaves it as given.
 */
#include "feature/pos/printing/receipt_template_entity.h"

#include <algorithm>
#include <array>
#include <set>

namespace pos {

namespace {

using Type = ReceiptElementType;

// For fields that are themselves optional, T is the inner optional. A given but empty inner value
// therefore overwrites the field with none, while an empty outer one leaves it alone.
template <class T>
void applyField(T &field, const std::optional<T> &given) {
    if (given) field = *given;
}

// The four meta rows, in the order and visibility an inserted row gets.
constexpr std::array<std::pair<Type, bool>, 4> kMetaRows{{{Type::receiptNumber, true},
                                                          {Type::transactionDate, true},
                                                          {Type::transactionId, false},
                                                          {Type::cashierName, true}}};

} // namespace

// Types not listed here fall to the default and can be deleted, so a new mandatory type has to be
// added to the cases.
bool ReceiptTemplateElement::isDeletable() const {
    switch (type) {
    case Type::storeName:
    case Type::itemsList:
    case Type::discountLine:
    case Type::subtotal:
    case Type::totalLine:
    case Type::receiptNumber:
    case Type::transactionDate:
    case Type::transactionId:
    case Type::cashierName:
        return false;
    default:
        return true;
    }
}

// The type cannot be changed this way, because Changes has no entry for it. A new element field
// needs both an entry there and a line here, or callers cannot set it.
ReceiptTemplateElement ReceiptTemplateElement::copyWith(const Changes &x) const {
    ReceiptTemplateElement e = *this;
    applyField(e.visible, x.visible);
    applyField(e.inputValue, x.inputValue);
    applyField(e.customText, x.customText);
    applyField(e.imagePath, x.imagePath);
    applyField(e.alignment, x.alignment);
    applyField(e.bold, x.bold);
    applyField(e.doubleHeight, x.doubleHeight);
    applyField(e.order, x.order);
    applyField(e.fontSize, x.fontSize);
    applyField(e.fontFamily, x.fontFamily);
    applyField(e.fontColor, x.fontColor);
    applyField(e.letterSpacing, x.letterSpacing);
    applyField(e.lineSpacing, x.lineSpacing);
    applyField(e.lineStyle, x.lineStyle);
    applyField(e.qrDataSource, x.qrDataSource);
    applyField(e.qrSizeMm, x.qrSizeMm);
    applyField(e.qrCustomData, x.qrCustomData);
    applyField(e.imageWidthMm, x.imageWidthMm);
    applyField(e.imageHeightMm, x.imageHeightMm);
    return e;
}

ReceiptTemplateEntity ReceiptTemplateEntity::defaults() {
    struct Row {
        Type type;
        bool visible;
        std::optional<QString> input;
        TextAlignLabel align;
        bool bold;
        bool doubleHeight;
    };
    // Rows using this get an inputValue that is present but empty, which compares unequal to the
    // std::nullopt of rows without input.
    const QString none;
    const auto C = TextAlignLabel::center;
    const auto L = TextAlignLabel::left;
    // The size must match the rows. Too many fail to compile, but too few leave value-initialised
    // rows at the end, which become extra hidden logo elements.
    const std::array<Row, 30> rows{{
        {Type::logo, false, std::nullopt, C, false, false},
        {Type::storeName, true, QStringLiteral("Orvane Inventory"), C, true, true},
        {Type::storeNameKhmer, false, none, C, true, false},
        {Type::address, true, none, C, false, false},
        {Type::addressKhmer, false, none, C, false, false},
        {Type::phone, true, none, C, false, false},
        {Type::taxId, true, none, C, false, false},
        {Type::divider, true, std::nullopt, L, false, false},
        {Type::receiptNumber, true, std::nullopt, L, false, false},
        {Type::transactionDate, true, std::nullopt, L, false, false},
        {Type::transactionId, false, std::nullopt, L, false, false},
        {Type::cashierName, true, std::nullopt, L, false, false},
        {Type::divider, true, std::nullopt, L, false, false},
        {Type::itemsList, true, std::nullopt, L, false, false},
        {Type::divider, true, std::nullopt, L, false, false},
        {Type::subtotal, true, std::nullopt, L, false, false},
        {Type::discountLine, true, std::nullopt, L, false, false},
        {Type::taxLine, true, std::nullopt, L, false, false},
        {Type::totalLine, true, std::nullopt, L, true, true},
        {Type::khrTotalLine, true, std::nullopt, L, true, false},
        {Type::divider, true, std::nullopt, L, false, false},
        {Type::paymentMethodLine, true, std::nullopt, L, false, false},
        {Type::cashReceivedLine, true, std::nullopt, L, false, false},
        {Type::changeLine, true, std::nullopt, L, false, false},
        {Type::loyaltyInfo, true, std::nullopt, L, false, false},
        {Type::divider, true, std::nullopt, L, false, false},
        {Type::barcode, true, std::nullopt, C, false, false},
        {Type::blankLine, true, std::nullopt, L, false, false},
        {Type::footer, true, QStringLiteral("Thank you for your purchase!"), C, false, false},
        {Type::blankLine, true, std::nullopt, L, false, false},
    }};
    ReceiptTemplateEntity t;
    int order = 0;
    for (const Row &row : rows) {
        ReceiptTemplateElement e(row.type);
        e.visible = row.visible;
        e.inputValue = row.input;
        e.alignment = row.align;
        e.bold = row.bold;
        e.doubleHeight = row.doubleHeight;
        e.order = order++;
        t.elements.append(e);
    }
    return t;
}

// Presence is judged by type alone, so a hidden row counts and stays hidden. Without an items list
// no row is inserted, yet the result is still sorted and renumbered.
ReceiptTemplateEntity ReceiptTemplateEntity::withMandatoryMetaHeaders() const {
    std::set<Type> present;
    for (const auto &e : elements) present.insert(e.type);
    const bool complete = std::all_of(kMetaRows.begin(), kMetaRows.end(),
                                      [&](const auto &row) { return present.count(row.first) > 0; });
    // A complete template comes back untouched, including any gaps or duplicates in its order
    // values.
    if (complete) return *this;

    QList<ReceiptTemplateElement> sorted = elements;
    // Sorting first makes the loop meet the items list that prints first, whatever the list
    // positions. Stability keeps elements with equal order in their list sequence.
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto &a, const auto &b) { return a.order < b.order; });

    QList<ReceiptTemplateElement> out;
    bool inserted = false;
    for (const auto &e : sorted) {
        if (!inserted && e.type == Type::itemsList) {
            inserted = true;
            for (const auto &[type, visible] : kMetaRows) {
                // A row that is already there keeps its place, even when that is after the items
                // list.
                if (present.count(type)) continue;
                ReceiptTemplateElement row(type);
                row.visible = visible;
                out.append(row);
            }
            // Closes the inserted block off from the items. For example, store name, divider,
            // items list at 0, 1, 2 becomes store name 0, divider 1, the four meta rows 2 to 5, a
            // new divider 6 and the items list 7.
            if (!out.isEmpty() && out.last().type != Type::divider) out.append(ReceiptTemplateElement(Type::divider));
        }
        out.append(e);
    }
    // Inserted elements still have the default order 0 and would otherwise print near the top, so
    // everything is renumbered to match the list.
    for (int k = 0; k < out.size(); ++k) out[k].order = k;
    return copyWith(std::move(out));
}

// Replaces the whole list and keeps the logo settings. The order values are taken as they come, so
// the caller must have set them.
ReceiptTemplateEntity ReceiptTemplateEntity::copyWith(QList<ReceiptTemplateElement> newElements) const {
    ReceiptTemplateEntity t = *this;
    t.elements = std::move(newElements);
    return t;
}

} // namespace pos
