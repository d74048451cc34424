#pragma once

#include "feature/pos/printing/receipt_template_entity.h"

#include <QList>
#include <QString>

namespace pos {

// The template editor's working element list and its undo history. The list position is the
// print order; `order` fields are only rewritten when the template is taken out.
class ReceiptTemplateEdits {
public:
    static constexpr int kHistoryLimit = 50;

    // Starts from the template's elements sorted by `order`, the opening list as the only entry.
    explicit ReceiptTemplateEdits(const ReceiptTemplateEntity &opened);

    const QList<ReceiptTemplateElement> &elements() const { return elements_; }
    bool canUndo() const { return historyIndex_ > 0; }
    bool canRedo() const { return historyIndex_ < int(history_.size()) - 1; }
    int historySize() const { return int(history_.size()); }

    // Each recorded edit ends a redo road. Indexes outside the list change nothing.
    void addElement(ReceiptElementType type);
    void removeElement(int index); // required types stay
    void toggleVisibility(int index);
    // `newIndex` counts the dragged row still in its old place, as a drop between rows does.
    void reorder(int oldIndex, int newIndex);
    void replaceElement(int index, const ReceiptTemplateElement &edited);
    void undo();
    void redo();

    // The list with `order` set to each element's position.
    ReceiptTemplateEntity currentTemplate(bool showLogo, double logoHeightMm) const;

private:
    bool valid(int index) const { return index >= 0 && index < elements_.size(); }
    void pushHistory();

    QList<ReceiptTemplateElement> elements_;
    QList<QList<ReceiptTemplateElement>> history_;
    int historyIndex_ = -1;
};

// One titled group of the add sheet: the entries left after leaving out `excluded`.
struct AddElementCategory {
    QString title;
    QList<ReceiptElementType> entries;
};
// The add sheet's groups in order, each without the types that may appear once and already do;
// groups left empty are dropped.
QList<AddElementCategory> addElementCategories(const QList<ReceiptElementType> &present);

} // namespace pos
