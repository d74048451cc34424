/*
 * Builds the receipt template editor: a list of element rows beside a preview, with sheets for
 * adding and editing elements. User actions change either the ReceiptTemplateEdits object or the
 * two logo fields, and the widgets are then redrawn from that state. An element edit rebuilds the
 * rows, so the positions held by their handlers match the list again. Changes that start inside a
 * row are queued, since the rebuild replaces the widget that is still handling its event. Logo
 * settings stay outside the undo history. Saving hands the finished template to the callback and
 * then leaves the page.
 */
#include "feature/pos/presentation/printer_settings/receipt_template_page.h"

#include "core/i18n/i18n.h"
#include "core/routing/navigator.h"
#include "core/widgets/custom_app_bar.h"
#include "core/widgets/modal_sheet.h"
#include "feature/pos/presentation/printer_settings/detail_widgets.h"
#include "feature/pos/presentation/printer_settings/element_editor_sheet.h"
#include "feature/pos/presentation/printer_settings/receipt_element_types.h"
#include "feature/pos/presentation/printer_settings/receipt_template_preview.h"

#include <QApplication>
#include <QCheckBox>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace pos {

namespace {

// Marks drags that start from a row's grip, so the list ignores other drags; the data is the row's
// position as decimal text.
const char *const kTemplateRowMime = "application/x-orvane-template-row";

QString templatePageText(const char *key, const QVariantMap &args = {}) {
    return i18n(QStringLiteral("receipt_template.") + QLatin1String(key), args);
}

QToolButton *templateGlyphButton(QChar glyph, const QString &tooltip, QWidget *parent) {
    auto *button = new QToolButton(parent);
    detail_ui::setGlyph(button, glyph, 20);
    button->setToolTip(tooltip);
    button->setAutoRaise(true);
    return button;
}

// The grip at the start of a row: dragging it carries the row's position.
class TemplateRowDragHandle final : public QLabel {
public:
    // The position is fixed for the life of the handle, which holds because render() builds new
    // rows after each edit.
    TemplateRowDragHandle(int index, QWidget *parent) : QLabel(parent), index_(index) {
        detail_ui::setGlyph(this, detail_ui::glyph::dragHandle, 20);
        setCursor(Qt::OpenHandCursor);
        setFixedWidth(24);
    }

protected:
    // The base handler is not called, since it would ignore the event; a press left accepted makes
    // the following moves arrive at this handle.
    void mousePressEvent(QMouseEvent *event) override { pressedAt_ = event->position().toPoint(); }
    void mouseMoveEvent(QMouseEvent *event) override {
        if (!(event->buttons() & Qt::LeftButton)) return;
        // Small movements during a click must not start a drag. With a start distance of 10, a
        // move by (6, 3) adds up to 9 and is ignored, while (6, 4) starts it.
        if ((event->position().toPoint() - pressedAt_).manhattanLength() < QApplication::startDragDistance()) return;
        auto *drag = new QDrag(this);
        auto *data = new QMimeData;
        data->setData(QLatin1String(kTemplateRowMime), QByteArray::number(index_));
        drag->setMimeData(data);
        // A picture of the whole row follows the pointer, not just the grip.
        if (QWidget *row = parentWidget()) drag->setPixmap(row->grab());
        // Runs until the drag ends, so the drop is delivered while this handler is still on the
        // stack.
        drag->exec(Qt::MoveAction);
    }

private:
    int index_;
    QPoint pressedAt_;
};

// The reorderable list: a drop between rows reports the dragged row's position and the gap.
class TemplateRowList final : public QWidget {
public:
    TemplateRowList(std::function<void(int, int)> onReorder, QWidget *parent)
        : QWidget(parent), onReorder_(std::move(onReorder)) {
        setAcceptDrops(true);
    }

protected:
    void dragEnterEvent(QDragEnterEvent *event) override {
        // Without acceptance here, Qt sends neither the moves nor the drop to this widget.
        if (event->mimeData()->hasFormat(QLatin1String(kTemplateRowMime))) event->acceptProposedAction();
    }
    void dragMoveEvent(QDragMoveEvent *event) override {
        if (event->mimeData()->hasFormat(QLatin1String(kTemplateRowMime))) event->acceptProposedAction();
    }
    void dropEvent(QDropEvent *event) override {
        bool ok = false;
        // Missing or malformed data makes toInt fail, and the drop is then ignored.
        const int from = event->mimeData()->data(QLatin1String(kTemplateRowMime)).toInt(&ok);
        if (!ok) return;
        // The gap is the number of rows whose middle lies above the drop point.
        int gap = 0;
        // With row middles at 20, 60 and 100, a drop at 70 gives gap 2. The dragged row is counted
        // too if it lies above, which is the convention ReceiptTemplateEdits::reorder expects.
        const int y = event->position().toPoint().y();
        // Only a count is taken, so the order of the children does not matter. The "el_" prefix
        // comes from elementRow and must stay the same in both places.
        for (QWidget *row : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (row->objectName().startsWith(QLatin1String("el_")) && row->geometry().center().y() < y) ++gap;
        event->acceptProposedAction();
        // The rows are rebuilt, the dragging handle among them: let the drag finish first.
        QMetaObject::invokeMethod(this, [this, from, gap] { onReorder_(from, gap); }, Qt::QueuedConnection);
    }

private:
    std::function<void(int, int)> onReorder_;
};

// The add sheet: the categories, each entry closing the sheet with its type.
class AddElementSheetContent final : public QWidget {
public:
    // The sheet's result is the chosen type as an int, which showAddElementSheet casts back.
    explicit AddElementSheetContent(const QList<AddElementCategory> &categories) {
        setObjectName(QStringLiteral("addElementSheet"));
        auto *layout = new QVBoxLayout(this);
        auto *title = new QLabel(templatePageText("add_element"), this);
        title->setProperty("textRole", QStringLiteral("titleMedium"));
        title->setContentsMargins(16, 4, 16, 8);
        QWidget *column = addSheetBody(layout, title);
        // Relies on addSheetBody giving its column a QVBoxLayout; another layout type there would
        // break this cast.
        auto *columnLayout = static_cast<QVBoxLayout *>(column->layout());
        for (const auto &category : categories) {
            QLabel *header = sheetSectionTitle(category.title, column);
            header->setObjectName(QStringLiteral("addCategoryTitle"));
            columnLayout->addSpacing(8);
            columnLayout->addWidget(header);
            for (ReceiptElementType type : category.entries) {
                auto *entry = new QPushButton(receiptElementLabel(type), column);
                entry->setObjectName(QStringLiteral("add_") + enumName(type));
                entry->setProperty("variant", QStringLiteral("text"));
                entry->setStyleSheet(QStringLiteral("text-align: left;"));
                connect(entry, &QPushButton::clicked, this, [this, type] {
                    if (ModalSheet *sheet = ModalSheet::of(this)) sheet->closeWith(int(type));
                });
                auto *line = new QWidget(column);
                auto *lineLayout = new QHBoxLayout(line);
                lineLayout->setContentsMargins(0, 0, 0, 0);
                lineLayout->addWidget(detail_ui::glyphLabel(receiptElementIconGlyph(type), QStringLiteral("•"), 18, line));
                // Moves the button from the column to the line, as adding a widget to a layout
                // reparents it.
                lineLayout->addWidget(entry, 1);
                columnLayout->addWidget(line);
            }
        }
        columnLayout->addStretch(1);
    }

    // Asks for 60% of the window's height, but at least 200: a 900 px window gives 540, a 300 px
    // one gives 200. Until the content sits inside another window, the height is 480.
    QSize sizeHint() const override {
        const QWidget *top = window();
        return {560, top && top != this ? std::max(200, int(top->height() * 0.6)) : 480};
    }
};

} // namespace

// Builds the fixed widgets once and takes the starting state from the profile, which is not kept.
// Later redraws replace only the element rows and update the other widgets in place.
ReceiptTemplatePage::ReceiptTemplatePage(PrinterProfileEntity profile,
                                         std::function<void(ReceiptTemplateEntity)> onSave, QWidget *parent)
    : QWidget(parent), onSave_(std::move(onSave)), edits_(profile.receiptTemplate),
      showLogo_(profile.receiptTemplate.showLogo), logoHeightMm_(profile.receiptTemplate.logoHeightMm) {
    setObjectName(QStringLiteral("receiptTemplatePage"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    undo_ = templateGlyphButton(detail_ui::glyph::undo, templatePageText("undo"), this);
    undo_->setObjectName(QStringLiteral("templateUndo"));
    connect(undo_, &QToolButton::clicked, this, &ReceiptTemplatePage::undo);
    redo_ = templateGlyphButton(detail_ui::glyph::redo, templatePageText("redo"), this);
    redo_->setObjectName(QStringLiteral("templateRedo"));
    connect(redo_, &QToolButton::clicked, this, &ReceiptTemplatePage::redo);
    previewToggle_ = templateGlyphButton(detail_ui::glyph::visible, templatePageText("preview"), this);
    previewToggle_->setObjectName(QStringLiteral("templatePreviewToggle"));
    connect(previewToggle_, &QToolButton::clicked, this, [this] {
        // The flag picks the visible pane in the narrow layout only; the wide one shows both.
        showPreview_ = !showPreview_;
        arrangePanes();
    });
    save_ = new QPushButton(templatePageText("save"), this);
    save_->setObjectName(QStringLiteral("templateSave"));
    save_->setProperty("variant", QStringLiteral("filled"));
    connect(save_, &QPushButton::clicked, this, &ReceiptTemplatePage::save);
    column->addWidget(new CustomAppBar(templatePageText("title", {{QStringLiteral("name"), profile.name}}),
                                       {undo_, redo_, previewToggle_, save_}, nullptr, this));

    auto *body = new QWidget(this);
    auto *panes = new QHBoxLayout(body);
    panes->setContentsMargins(0, 0, 0, 0);
    panes->setSpacing(0);

    auto *listScroll = new QScrollArea(body);
    listScroll->setObjectName(QStringLiteral("templateListPane"));
    listScroll->setWidgetResizable(true);
    listScroll->setFrameShape(QFrame::NoFrame);
    auto *listColumn = new QWidget;
    auto *listLayout = new QVBoxLayout(listColumn);
    listLayout->setContentsMargins(12, 8, 12, 12);
    listLayout->setSpacing(4);

    showLogoSwitch_ = new QCheckBox(listColumn);
    showLogoSwitch_->setObjectName(QStringLiteral("templateShowLogo"));
    // Goes past edits_, so undo does not bring back an earlier logo setting, and the rows need no
    // rebuild.
    connect(showLogoSwitch_, &QCheckBox::toggled, this, [this](bool on) {
        showLogo_ = on;
        renderLogo();
        renderPreview();
    });
    auto *logoRow = new QWidget(listColumn);
    auto *logoLayout = new QHBoxLayout(logoRow);
    logoLayout->setContentsMargins(0, 0, 0, 0);
    logoLayout->addWidget(new QLabel(templatePageText("show_logo"), logoRow), 1);
    logoLayout->addWidget(showLogoSwitch_);
    listLayout->addWidget(logoRow);

    logoHeightRow_ = new QWidget(listColumn);
    auto *heightLayout = new QHBoxLayout(logoHeightRow_);
    heightLayout->setContentsMargins(0, 0, 0, 0);
    logoHeight_ = new QSlider(Qt::Horizontal, logoHeightRow_);
    logoHeight_->setObjectName(QStringLiteral("templateLogoHeight"));
    logoHeight_->setRange(2, 10); // 5 mm steps from 10 to 50
    logoHeight_->setPageStep(1);
    logoHeightValue_ = new QLabel(logoHeightRow_);
    logoHeightValue_->setObjectName(QStringLiteral("templateLogoHeightValue"));
    connect(logoHeight_, &QSlider::valueChanged, this, [this](int tick) {
        // A stored 12 mm sits at tick 2, as 12 / 5 = 2.4 rounds down, and remains 12; moving to
        // tick 3 makes it 15.
        if (std::lround(logoHeightMm_ / 5.0) == tick) return; // a value between the steps stays until moved
        logoHeightMm_ = tick * 5.0;
        renderLogo();
        renderPreview();
    });
    heightLayout->addWidget(new QLabel(templatePageText("logo_height"), logoHeightRow_));
    heightLayout->addWidget(logoHeight_, 1);
    heightLayout->addWidget(logoHeightValue_);
    listLayout->addWidget(logoHeightRow_);
    auto *divider = new QFrame(listColumn);
    divider->setFrameShape(QFrame::HLine);
    listLayout->addWidget(divider);

    list_ = new TemplateRowList([this](int from, int to) { onReorder(from, to); }, listColumn);
    list_->setObjectName(QStringLiteral("templateElementList"));
    rows_ = new QVBoxLayout(list_);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(2);
    listLayout->addWidget(list_);

    auto *add = new QPushButton(templatePageText("add_element"), listColumn);
    add->setObjectName(QStringLiteral("templateAddElement"));
    add->setProperty("variant", QStringLiteral("outlined"));
    add->setFixedHeight(44);
    connect(add, &QPushButton::clicked, this, [this] { showAddElementSheet(); });
    listLayout->addWidget(add);
    listLayout->addStretch(1);
    listScroll->setWidget(listColumn);
    listPane_ = listScroll;

    paneDivider_ = new QFrame(body);
    paneDivider_->setFrameShape(QFrame::VLine);
    paneDivider_->setFixedWidth(1);
    preview_ = new ReceiptTemplatePreview(body);

    // The stretch factors share the width 3 to 2 between list and preview; in the narrow layout
    // the hidden pane takes none, so the other one fills the body.
    panes->addWidget(listPane_, 3);
    panes->addWidget(paneDivider_);
    panes->addWidget(preview_, 2);
    column->addWidget(body, 1);

    render();
    // The page may not have its final width yet; resizeEvent arranges the panes again when it
    // changes.
    arrangePanes();
}

ReceiptTemplatePage::~ReceiptTemplatePage() = default;

// This and the next methods share one path: change edits_, then render(). An edit that edits_
// refuses, such as removing a required element, still redraws but shows the same list.
void ReceiptTemplatePage::addElement(ReceiptElementType type) {
    edits_.addElement(type);
    render();
}

void ReceiptTemplatePage::removeElement(int index) {
    edits_.removeElement(index);
    render();
}

void ReceiptTemplatePage::toggleVisibility(int index) {
    edits_.toggleVisibility(index);
    render();
}

// The second value is a gap between rows, not a final position; edits_ converts it.
void ReceiptTemplatePage::onReorder(int oldIndex, int newIndex) {
    edits_.reorder(oldIndex, newIndex);
    render();
}

void ReceiptTemplatePage::undo() {
    edits_.undo();
    render();
}

void ReceiptTemplatePage::redo() {
    edits_.redo();
    render();
}

void ReceiptTemplatePage::save() {
    // The flag is set before the callback runs, so a second click, or a call from within the
    // callback, neither saves nor pops twice.
    if (saved_) return;
    saved_ = true;
    // The callback comes before the pop, while the page and its edits are certain to exist.
    if (onSave_) onSave_(currentTemplate());
    if (Navigator *navigator = Navigator::of(this)) navigator->pop();
}

ModalSheet *ReceiptTemplatePage::showAddElementSheet() {
    QList<ReceiptElementType> present;
    // Hidden elements count as present too, so a type that may appear once is not offered again
    // just because it is switched off.
    for (const auto &element : edits_.elements()) present.append(element.type);
    auto *content = new AddElementSheetContent(addElementCategories(present));
    auto *sheet = ModalSheet::show(this, content, {.showDragHandle = true, .scrollControlled = true});
    // The page is the context object, so nothing is added if it is gone when the sheet closes. A
    // dismissed sheet gives an invalid result, which must be told apart from a type whose value is
    // 0.
    connect(sheet, &ModalSheet::closed, this, [this](const QVariant &result) {
        if (result.isValid()) addElement(ReceiptElementType(result.toInt()));
    });
    return sheet;
}

ModalSheet *ReceiptTemplatePage::showElementEditor(int index) {
    if (index < 0 || index >= edits_.elements().size()) return nullptr;
    // A copy, because edits_ can replace its list while the sheet is open and a reference would
    // then dangle.
    const ReceiptTemplateElement element = edits_.elements()[index];
    // The callbacks are handed to the sheet's content and may be called after the page is gone, so
    // they check this pointer first.
    QPointer<ReceiptTemplatePage> self(this);
    auto onApply = [self, index](ReceiptTemplateElement edited) {
        if (!self) return;
        // Each call records one undo step, and the index is the position the element had when the
        // editor opened.
        self->edits_.replaceElement(index, edited);
        self->render();
    };
    std::function<void()> onRemove;
    // The remove callback is needed to build the content, and the content to build the sheet. The
    // shared holder breaks this circle: the callback captures it empty, and it is filled once the
    // sheet exists.
    auto sheetRef = std::make_shared<QPointer<ModalSheet>>();
    // For a required element the callback stays empty, which tells the editor that there is
    // nothing to remove with.
    if (element.isDeletable()) {
        onRemove = [self, sheetRef, index] {
            // The sheet closes first, then the element goes.
            if (*sheetRef) (*sheetRef)->closeWith();
            if (self) self->removeElement(index);
        };
    }
    auto *content = new ElementEditorSheet(element, onApply, onRemove);
    auto *sheet = ModalSheet::show(this, content, {.showDragHandle = true, .scrollControlled = true});
    *sheetRef = sheet;
    return sheet;
}

void ReceiptTemplatePage::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    arrangePanes();
}

// Wide: both panes and no toggle. Narrow: one pane, chosen by showPreview_. The flag survives
// widening, so going back to narrow shows the same pane as before.
void ReceiptTemplatePage::arrangePanes() {
    const bool wide = width() >= kWideLayoutWidth;
    listPane_->setVisible(wide || !showPreview_);
    paneDivider_->setVisible(wide);
    preview_->setVisible(wide || showPreview_);
    previewToggle_->setVisible(!wide);
    // The button shows where a press leads, not what is visible now: the list glyph while the
    // preview is open.
    detail_ui::setGlyph(previewToggle_, showPreview_ ? detail_ui::glyph::list : detail_ui::glyph::visible, 20);
    previewToggle_->setToolTip(templatePageText(showPreview_ ? "show_elements" : "preview"));
}

// Redraws everything that depends on the element list or its history. It replaces the rows, so
// code running in a row's own signal handler must queue the edit that leads here.
void ReceiptTemplatePage::render() {
    undo_->setEnabled(edits_.canUndo());
    redo_->setEnabled(edits_.canRedo());
    renderLogo();
    renderRows();
    renderPreview();
}

// The element rows do not depend on the logo settings, so their changes redraw only this.
void ReceiptTemplatePage::renderLogo() {
    {
        // Without the blocker, setChecked would emit toggled, and its handler would call this
        // method again.
        const QSignalBlocker blocker(showLogoSwitch_);
        showLogoSwitch_->setChecked(showLogo_);
    }
    // Only the row is hidden; the height keeps its value for when the logo is switched on again.
    logoHeightRow_->setVisible(showLogo_);
    {
        // The slider clamps to 2..10, so without the blocker a redraw could alter the template: a
        // stored 60 mm gives tick 12, is clamped to 10, and the handler would then write 50.
        const QSignalBlocker blocker(logoHeight_);
        logoHeight_->setValue(int(std::lround(logoHeightMm_ / 5.0)));
    }
    // Shows the stored value rounded to whole millimetres, which may differ from the slider's
    // tick.
    logoHeightValue_->setText(QString::number(logoHeightMm_, 'f', 0) + QStringLiteral(" mm"));
}

// Passes the working list as it stands, hidden elements included; its order fields are not
// renumbered until the template is taken out.
void ReceiptTemplatePage::renderPreview() { preview_->setTemplate(edits_.elements(), showLogo_, logoHeightMm_); }

void ReceiptTemplatePage::renderRows() {
    detail_ui::clearLayoutRows(rows_);
    for (int i = 0; i < edits_.elements().size(); ++i) rows_->addWidget(elementRow(i));
}

QWidget *ReceiptTemplatePage::elementRow(int index) {
    // The reference is good only while the row is built. The handlers below capture the index
    // instead, as the next edit may replace the element.
    const ReceiptTemplateElement &element = edits_.elements()[index];
    auto *row = new QFrame(list_);
    // The index keeps names apart when a type occurs twice. The style rule below selects the row
    // by this name, and dropEvent recognises rows by its prefix.
    row->setObjectName(QStringLiteral("el_%1_%2").arg(enumName(element.type)).arg(index));
    // Selecting by name limits the grey background to the frame; a bare rule would pass on to the
    // labels and buttons inside.
    if (!element.visible) row->setStyleSheet(QStringLiteral("#%1 { background: rgba(158, 158, 158, 30); }").arg(row->objectName()));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(new TemplateRowDragHandle(index, row));
    layout->addWidget(detail_ui::glyphLabel(receiptElementIconGlyph(element.type), QStringLiteral("•"), 16, row));

    auto *texts = new QWidget(row);
    auto *textLayout = new QVBoxLayout(texts);
    textLayout->setContentsMargins(0, 0, 0, 0);
    textLayout->setSpacing(0);
    auto *label = new QLabel(receiptElementLabel(element.type), texts);
    label->setObjectName(QStringLiteral("elementLabel"));
    textLayout->addWidget(label);
    // A required element shows a lock and a word here in place of its value, so its input or
    // custom text does not appear in the list.
    if (!element.isDeletable()) {
        auto *required = new QWidget(texts);
        auto *requiredLayout = new QHBoxLayout(required);
        requiredLayout->setContentsMargins(0, 0, 0, 0);
        requiredLayout->setSpacing(2);
        requiredLayout->addWidget(detail_ui::glyphLabel(detail_ui::glyph::lock, QStringLiteral("•"), 11, required));
        auto *word = new QLabel(templatePageText("required"), required);
        word->setObjectName(QStringLiteral("elementSubtitle"));
        QFont font = word->font();
        // Turns pixels into points at 96 dpi: 11 px is 8.25 pt, and the 12 px of the value below
        // is 9 pt.
        font.setPointSizeF(11 * 0.75);
        word->setFont(font);
        word->setStyleSheet(QStringLiteral("color: palette(mid);"));
        requiredLayout->addWidget(word);
        requiredLayout->addStretch(1);
        textLayout->addWidget(required);
    } else {
        if (const std::optional<QString> second = elementRowValue(element)) {
            auto *value = new QLabel(texts);
            value->setObjectName(QStringLiteral("elementSubtitle"));
            QFont font = value->font();
            font.setPointSizeF(12 * 0.75);
            value->setFont(font);
            // Line breaks become spaces to keep the row one line high; the tooltip carries the
            // unchanged text.
            value->setText(QString(*second).replace(QLatin1Char('\n'), QLatin1Char(' ')));
            value->setMinimumWidth(0);
            // Ignored drops the text's own width from the layout, so a long value is cut off
            // instead of widening the list.
            value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            value->setToolTip(*second);
            textLayout->addWidget(value);
        }
    }
    layout->addWidget(texts, 1);

    auto *edit = templateGlyphButton(detail_ui::glyph::edit, templatePageText("edit"), row);
    edit->setObjectName(QStringLiteral("elementEdit"));
    // Can run directly, as opening the editor leaves the rows alone; they are rebuilt later, when
    // a change is applied.
    connect(edit, &QToolButton::clicked, this, [this, index] { showElementEditor(index); });
    layout->addWidget(edit);
    auto *visible = new QCheckBox(row);
    visible->setObjectName(QStringLiteral("elementVisible"));
    // Set before the connection below, or building a row for a visible element would toggle it.
    visible->setChecked(element.visible);
    connect(visible, &QCheckBox::toggled, this, [this, index] {
        // The row is rebuilt; let the click finish first.
        QMetaObject::invokeMethod(this, [this, index] { toggleVisibility(index); }, Qt::QueuedConnection);
    });
    layout->addWidget(visible);
    if (element.isDeletable()) {
        auto *remove = templateGlyphButton(detail_ui::glyph::remove, templatePageText("remove"), row);
        remove->setObjectName(QStringLiteral("elementRemove"));
        remove->setStyleSheet(QStringLiteral("color: #D32F2F;"));
        // The same width as the spacer in the else branch; change both together.
        remove->setFixedWidth(48);
        connect(remove, &QToolButton::clicked, this, [this, index] {
            // Queued like the switch above, because removing rebuilds the rows and this button
            // with them.
            QMetaObject::invokeMethod(this, [this, index] { removeElement(index); }, Qt::QueuedConnection);
        });
        layout->addWidget(remove);
    } else {
        auto *gap = new QWidget(row); // keeps the switches in line
        gap->setFixedWidth(48);
        layout->addWidget(gap);
    }
    return row;
}

} // namespace pos

#include "moc_receipt_template_page.cpp"
