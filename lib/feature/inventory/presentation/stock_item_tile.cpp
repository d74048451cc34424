/*
 * Builds a row of the stock list and the action sheet it opens, both from one InventoryItem. Small
 * helper functions make the labels, chips, pills and thumbnails; tile and sheet assemble them once
 * and don't update them, so a changed record needs a new tile. A click or key press shows the
 * sheet, and a tap on an action starts the runAction coroutine. That closes the sheet, awaits the
 * action's page and then calls the onChanged callback handed down from the tile. Sheet and tile
 * may be destroyed meanwhile, so the coroutine holds them by QPointer.
 */
#include "feature/inventory/presentation/stock_item_tile.h"

#include "core/i18n/i18n.h"
#include "core/state/detached.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_network_image.h"
#include "core/widgets/icon_font.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/permission_guard.h"
#include "feature/inventory/presentation/stock_action_pages.h"
#include "feature/inventory/presentation/stock_row_values.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QVBoxLayout>

namespace inventory {

namespace {

// Callers pass the key without its common prefix: "stats.on_hand" is looked up as
// "inventory_page.stats.on_hand".
QString pageText(const QString &key, const QVariantMap &args = {}) {
    return i18n(QStringLiteral("inventory_page.") + key, args);
}

// Built on the first call and shared by all helpers here, which makes the returned reference valid
// for the rest of the run. The scheme is fixed to light, so these widgets don't follow a theme
// change.
const AppColorScheme &tileColors() {
    static const AppColorScheme scheme = AppColorScheme::light();
    return scheme;
}

// Draws an icon as a one-character text label. The code point means something only in the icon
// font, so the font must be set along with the text; the style sheet leaves the font alone and
// sets just the colour and the background.
QLabel *glyph(QChar code, int size, const QColor &color, QWidget *parent) {
    auto *label = new QLabel(QString(code), parent);
    QFont font(materialIconFontFamily());
    font.setPixelSize(size);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color.name()));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// The style must end with a semicolon, because a further declaration is appended straight after
// it.
QLabel *textLabel(const QString &text, const QString &style, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setStyleSheet(style + QStringLiteral(" background: transparent;"));
    return label;
}

// A box icon on the surface-variant colour, where a product has no picture.
QWidget *placeholderIcon(int size, QWidget *parent) {
    auto *box = new QLabel(QString(QChar(0xE1A1)), parent);
    box->setObjectName(QStringLiteral("stockPlaceholderIcon"));
    QFont font(materialIconFontFamily());
    // The icon takes two fifths of the box, cut to whole pixels: 24 px in the tile's 60 px box, 20
    // px (from 20.8) in the sheet's 52 px one.
    font.setPixelSize(int(size * 0.4));
    box->setFont(font);
    box->setFixedSize(size, size);
    box->setAlignment(Qt::AlignCenter);
    box->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 10px;")
                           .arg(tileColors().surfaceContainerHighest.name(), tileColors().onSurfaceVariant.name()));
    return box;
}

// A missing URL and an empty one are treated alike: both give the placeholder at once, without
// creating an image widget. Either way the result is a square of the requested size, so the text
// beside it doesn't shift.
QWidget *thumbnail(const InventoryItem &item, int size, QWidget *parent) {
    if (!item.productThumbnailUrl || item.productThumbnailUrl->isEmpty()) return placeholderIcon(size, parent);
    AppNetworkImage::Options options;
    options.width = size;
    options.height = size;
    options.fit = ImageFit::cover;
    // Loading and error get a widget each, since one widget can't sit in two places. They are
    // created without a parent and handed over through the options.
    options.placeholder = placeholderIcon(size, nullptr);
    options.errorWidget = placeholderIcon(size, nullptr);
    auto *image = new AppNetworkImage(*item.productThumbnailUrl, options, parent);
    image->setFixedSize(size, size);
    return image;
}

// The variant's options as small chips in one wrapping row; none without options.
QWidget *optionChips(const InventoryItem &item, QWidget *parent) {
    // Callers must test the result for null before adding it to a layout.
    if (!item.variantOptions || item.variantOptions->isEmpty()) return nullptr;
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("stockVariantOptions"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 2, 0, 0);
    layout->setSpacing(4);
    for (const auto &[name, value] : *item.variantOptions) {
        auto *chip = textLabel(name + QStringLiteral(": ") + value,
                               QStringLiteral("font-size: 10px; font-weight: 600; color: %1; background: %2;"
                                              " border-radius: 6px; padding: 2px 6px;")
                                   .arg(tileColors().onSecondaryContainer.name(), tileColors().secondaryContainer.name()),
                               row);
        chip->setObjectName(QStringLiteral("stockVariantChip"));
        layout->addWidget(chip);
    }
    // Takes up the spare width, so the chips stay packed at the left instead of spreading across
    // the row.
    layout->addStretch(1);
    return row;
}

// One icon with a text beside it, both in the same colour. The name becomes the object name, by
// which the line can be found among the tile's children; the text gets the stretch, so the icon
// keeps its own width.
QWidget *infoLine(QChar code, const QString &text, const QColor &color, const char *name, QWidget *parent) {
    auto *line = new QWidget(parent);
    line->setObjectName(QLatin1String(name));
    auto *layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(glyph(code, 13, color, line));
    layout->addWidget(textLabel(text, QStringLiteral("font-size: 12px; color: %1;").arg(color.name()), line), 1);
    return line;
}

// Everything in the pill derives from the one status colour: icon and text use it in full, the
// fill at 10 % and the border at 35 % opacity.
QWidget *statusPill(StockStatus status, QWidget *parent) {
    const QColor color = stockStatusColor(status);
    auto *pill = new QFrame(parent);
    pill->setObjectName(QStringLiteral("stockStatusPill"));
    QColor fill = color;
    fill.setAlphaF(0.10);
    QColor border = color;
    border.setAlphaF(0.35);
    // Each arg() call replaces every occurrence of the lowest marker left, so red, green and blue
    // are given once and serve both rgba() values, while %4 and %5 carry the two opacities. The
    // selector by object name keeps the border off the labels inside.
    pill->setStyleSheet(QStringLiteral("#stockStatusPill { background: rgba(%1,%2,%3,%4); border: 1px solid rgba(%1,%2,%3,%5);"
                                       " border-radius: 11px; }")
                            .arg(color.red())
                            .arg(color.green())
                            .arg(color.blue())
                            .arg(fill.alphaF())
                            .arg(border.alphaF()));
    auto *layout = new QHBoxLayout(pill);
    layout->setContentsMargins(8, 3, 8, 3);
    layout->setSpacing(4);
    // Indexed by the numeric value of the status, so the order must match the StockStatus
    // enumerators and their values must stay within 0 to 3. A new status needs an entry here, or
    // the lookup reads past the array.
    static const QChar icons[] = {QChar(0xF1CD), QChar(0xE002), QChar(0xE88B), QChar(0xE86C)};
    layout->addWidget(glyph(icons[int(status)], 12, color, pill));
    auto *label = textLabel(pageText(stockStatusKey(status)),
                            QStringLiteral("font-size: 11px; font-weight: 600; color: %1;").arg(color.name()), pill);
    label->setObjectName(QStringLiteral("stockStatusLabel"));
    layout->addWidget(label);
    // Without the fixed policy the layout could stretch the pill beyond its content.
    pill->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return pill;
}

// The key serves twice: "on_hand" names the cell "stockStat_on_hand" and picks the caption
// "stats.on_hand". Renaming one therefore means changing the translations too. An emphasised
// number is drawn at weight 800 instead of 600.
QWidget *statChip(const char *key, int value, QChar code, const QColor &color, bool emphasised, QWidget *parent) {
    auto *cell = new QWidget(parent);
    cell->setObjectName(QStringLiteral("stockStat_") + QLatin1String(key));
    auto *layout = new QVBoxLayout(cell);
    layout->setContentsMargins(0, 6, 0, 6);
    layout->setSpacing(1);
    auto *top = new QHBoxLayout;
    top->setSpacing(3);
    // This stretch and the one after the number share the spare width, which centres icon and
    // number as a pair.
    top->addStretch(1);
    top->addWidget(glyph(code, 12, color, cell));
    auto *number = textLabel(QString::number(value),
                             QStringLiteral("font-size: 15px; font-weight: %1; color: %2;")
                                 .arg(emphasised ? 800 : 600)
                                 .arg(color.name()),
                             cell);
    number->setObjectName(QStringLiteral("stockStatValue"));
    top->addWidget(number);
    top->addStretch(1);
    layout->addLayout(top);
    auto *label = textLabel(pageText(QStringLiteral("stats.") + QLatin1String(key)),
                            QStringLiteral("font-size: 10px; color: %1;").arg(tileColors().onSurfaceVariant.name()), cell);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    return cell;
}

QWidget *statDivider(QWidget *parent) {
    auto *line = new QFrame(parent);
    line->setFixedSize(1, 28);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(tileColors().outlineVariant.name()));
    return line;
}

// Zero and negative counts are muted, so colour marks only counts that are there: 3 reserved is
// shown in the active colour, 0 in the grey of the captions.
QColor countColor(int value, const QColor &active) { return value >= 1 ? active : tileColors().onSurfaceVariant; }

// The origin is used twice: the sheet is shown from it, and it is passed into the content, because
// the action pages are started from it after the sheet has closed.
void showActionSheet(QWidget *origin, const InventoryItem &item, std::function<void()> onChanged) {
    ModalSheet::Options options;
    options.scrollControlled = true;
    ModalSheet::show(origin, createStockActionSheet(item, origin, std::move(onChanged)), options);
}

// Keeps its own copies of the record and the callback, since it needs them again at each click,
// long after the constructor's arguments are gone.
class StockItemTile final : public QFrame {
public:
    StockItemTile(InventoryItem item, std::function<void()> onChanged, QWidget *parent)
        : QFrame(parent), item_(std::move(item)), onChanged_(std::move(onChanged)) {
        setObjectName(QStringLiteral("stockItemTile"));
        setCursor(Qt::PointingHandCursor);
        // Lets the tile take the focus by Tab as well as by click; without it keyPressEvent would
        // not be reached.
        setFocusPolicy(Qt::StrongFocus);
        setStyleSheet(QStringLiteral("#stockItemTile { background: white; border: 1px solid %1; border-radius: 14px; }")
                          .arg(tileColors().outlineVariant.name()));
        // From here on the member is read, not the parameter, which was moved from in the
        // initialiser list. Status and counts are worked out once and feed both the accessible
        // name and the visible parts.
        const StockStatus status = stockStatusOf(item_);
        const StockCounts counts = stockCountsOf(item_);
        // Gives a screen reader the row as one sentence. A record without a product name is
        // announced by its product id.
        setAccessibleName(pageText(QStringLiteral("item.semantics"),
                                   {{QStringLiteral("name"), item_.productName.value_or(item_.productId)},
                                    {QStringLiteral("status"), pageText(stockStatusKey(status))},
                                    {QStringLiteral("quantity"), QString::number(item_.quantity)}}));

        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        auto *upper = new QHBoxLayout;
        upper->setContentsMargins(12, 12, 12, 10);
        upper->setSpacing(12);
        upper->addWidget(thumbnail(item_, 60, this), 0, Qt::AlignTop);
        auto *column = new QVBoxLayout;
        column->setSpacing(3);
        auto *title = textLabel(stockDisplayName(item_), QStringLiteral("font-weight: bold; font-size: 14px;"), this);
        title->setObjectName(QStringLiteral("stockItemTitle"));
        title->setWordWrap(true);
        // Leaves room for two lines plus 4 px, so a line spacing of 18 gives at most 40 px. A
        // longer name is cut there and can't make the row grow further.
        title->setMaximumHeight(title->fontMetrics().lineSpacing() * 2 + 4);
        column->addWidget(title);
        const QColor muted = tileColors().onSurfaceVariant;
        // The lines from here to the chips are added only when their field is set, so a sparse
        // record gives a lower tile with no gaps.
        if (item_.hsCode && !item_.hsCode->isEmpty())
            column->addWidget(infoLine(QChar(0xE892), pageText(QStringLiteral("item.hs_code")) + QStringLiteral(": ") + *item_.hsCode,
                                       muted, "stockHsCode", this));
        if (item_.variantSku) column->addWidget(infoLine(QChar(0xE86F), *item_.variantSku, muted, "stockVariantSku", this));
        if (item_.warehouseName)
            column->addWidget(infoLine(QChar(0xE1BD), *item_.warehouseName, tileColors().primary, "stockWarehouse", this));
        if (auto *chips = optionChips(item_, this)) column->addWidget(chips);
        // Pushes the lines to the top when the thumbnail is taller than the text.
        column->addStretch(1);
        upper->addLayout(column, 1);
        upper->addWidget(statusPill(status, this), 0, Qt::AlignTop);
        layout->addLayout(upper);

        auto *bar = new QFrame(this);
        bar->setObjectName(QStringLiteral("stockStatBar"));
        // The lower corners repeat the tile's 14 px radius: the bar paints its own background and
        // would otherwise cover the tile's rounded corners with square ones.
        bar->setStyleSheet(QStringLiteral("#stockStatBar { background: %1; border-top: 1px solid %2;"
                                          " border-bottom-left-radius: 14px; border-bottom-right-radius: 14px; }")
                               .arg(tileColors().surfaceContainerLow.name(), tileColors().outlineVariant.name()));
        auto *stats = new QHBoxLayout(bar);
        stats->setContentsMargins(4, 0, 4, 0);
        stats->setSpacing(0);
        // The four chips have the same stretch, so they share the width evenly and the fixed 1 px
        // dividers line up from row to row.
        stats->addWidget(statChip("on_hand", counts.onHand, QChar(0xE1A1), tileColors().onSurface, false, bar), 1);
        stats->addWidget(statDivider(bar));
        stats->addWidget(statChip("reserved", counts.reserved, QChar(0xE897), countColor(counts.reserved, stock_colors::orange),
                                  false, bar),
                         1);
        stats->addWidget(statDivider(bar));
        stats->addWidget(statChip("incoming", counts.incoming, QChar(0xE5DB), countColor(counts.incoming, stock_colors::blue),
                                  false, bar),
                         1);
        stats->addWidget(statDivider(bar));
        // The only emphasised count, and the only one with a warning colour: green from 1 upwards,
        // red at 0 or below.
        stats->addWidget(statChip("available", counts.available, QChar(0xF1CC),
                                  counts.available > 0 ? stock_colors::green : stock_colors::red, true, bar),
                         1);
        layout->addWidget(bar);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override {
        // Acts on release and only inside the tile, so a press can still be called off by dragging
        // the pointer away first.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            showActionSheet(this, item_, onChanged_);
        QFrame::mouseReleaseEvent(event);
    }
    void keyPressEvent(QKeyEvent *event) override {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
            showActionSheet(this, item_, onChanged_);
            // Returns without the base class, which leaves the event accepted; other keys go on to
            // QFrame and may reach the parent, such as a scrolling list.
            return;
        }
        QFrame::keyPressEvent(event);
    }

private:
    InventoryItem item_;
    std::function<void()> onChanged_;
};

// One full-width action of the sheet.
class SheetAction final : public QFrame {
public:
    SheetAction(const StockActionEntry &entry, std::function<void()> onTap, QWidget *parent)
        : QFrame(parent), onTap_(std::move(onTap)) {
        // The entry's key ties the row together: it forms the object name as well as the
        // translation keys of title and subtitle, so each new action needs both texts.
        setObjectName(QStringLiteral("stockAction_") + entry.key);
        setCursor(Qt::PointingHandCursor);
        const QString title = pageText(QStringLiteral("actions.%1.title").arg(entry.key));
        const QString subtitle = pageText(QStringLiteral("actions.%1.subtitle").arg(entry.key));
        setAccessibleName(title);
        setAccessibleDescription(subtitle);
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(16, 8, 16, 8);
        layout->setSpacing(14);
        auto *square = glyph(entry.glyph, 22, entry.color, this);
        square->setFixedSize(44, 44);
        // Replaces the style sheet set by glyph(), so the icon colour has to be stated again next
        // to the tinted background.
        square->setStyleSheet(QStringLiteral("color: %1; background: rgba(%2,%3,%4,0.1); border-radius: 12px;")
                                  .arg(entry.color.name())
                                  .arg(entry.color.red())
                                  .arg(entry.color.green())
                                  .arg(entry.color.blue()));
        layout->addWidget(square);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(1);
        texts->addWidget(textLabel(title, QStringLiteral("font-weight: 600; font-size: 14px;"), this));
        texts->addWidget(textLabel(subtitle, QStringLiteral("font-size: 12px; color: %1;").arg(tileColors().onSurfaceVariant.name()),
                                   this));
        layout->addLayout(texts, 1);
        layout->addWidget(glyph(QChar(0xE5CC), 20, tileColors().onSurfaceVariant, this));
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override {
        // An empty callback is skipped, as calling one would throw. Nothing of the row is touched
        // after onTap_, which may close the sheet the row belongs to.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_) onTap_();
    }

private:
    std::function<void()> onTap_;
};

// Closes the sheet, runs the page and reloads only when it recorded something. The page goes on
// the navigator of the row the sheet was opened from.
QCoro::Task<> runAction(QPointer<QWidget> sheetContent, QPointer<QWidget> origin, StockAction action, InventoryItem item,
                        std::function<void()> onChanged) {
    // The sheet goes first, so that the page doesn't open beneath it. Both checks allow for
    // content that is already gone or no longer sits in a sheet.
    if (sheetContent)
        if (auto *sheet = ModalSheet::of(sheetContent)) sheet->closeWith();
    // The tile may have been removed while the sheet was open, for instance by a reload of the
    // list; then there is nothing to open the page from and the action ends here.
    if (!origin) co_return;
    auto running = runStockActionPage(origin, action, std::move(item));
    // Suspends until the page is left. Afterwards only the coroutine's own copy of onChanged is
    // used, so it runs even if the tile has gone; whatever the callback captures must allow for
    // that.
    const bool recorded = co_await std::move(running);
    if (recorded && onChanged) onChanged();
}

} // namespace

// The tile belongs to the given parent; with a null parent the caller has to delete it.
QWidget *createStockItemTile(const InventoryItem &item, std::function<void()> onChanged, QWidget *parent) {
    return new StockItemTile(item, std::move(onChanged), parent);
}

QWidget *createStockActionSheet(const InventoryItem &item, QWidget *origin, std::function<void()> onChanged) {
    // Created without a parent, so the caller must pass it on, as showActionSheet does with
    // ModalSheet::show. All parts below are children of this frame and are deleted with it.
    auto *sheet = new QFrame;
    sheet->setObjectName(QStringLiteral("stockActionSheet"));
    sheet->setStyleSheet(QStringLiteral("#stockActionSheet { background: %1; border-top-left-radius: 24px;"
                                        " border-top-right-radius: 24px; }")
                             .arg(tileColors().surface.name()));
    auto *layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 10, 0, 8);
    layout->setSpacing(6);
    auto *handle = new QFrame(sheet);
    handle->setFixedSize(36, 4);
    // A radius of half the 4 px height gives the handle round ends.
    handle->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;").arg(tileColors().outlineVariant.name()));
    layout->addWidget(handle, 0, Qt::AlignHCenter);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(16, 6, 16, 6);
    header->setSpacing(12);
    header->addWidget(thumbnail(item, 52, sheet), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *name = textLabel(stockDisplayName(item), QStringLiteral("font-weight: bold; font-size: 15px;"), sheet);
    name->setObjectName(QStringLiteral("stockSheetTitle"));
    texts->addWidget(name);
    if (item.variantSku)
        texts->addWidget(textLabel(*item.variantSku, QStringLiteral("font-size: 12px; color: %1;")
                                                         .arg(tileColors().onSurfaceVariant.name()),
                                   sheet));
    if (auto *chips = optionChips(item, sheet)) texts->addWidget(chips);
    header->addLayout(texts, 1);
    layout->addLayout(header);
    auto *divider = new QFrame(sheet);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: %1;").arg(tileColors().outlineVariant.name()));
    layout->addWidget(divider);

    // The rows' callbacks hold these guarded pointers instead of raw ones: they turn null when the
    // widget is destroyed, which runAction checks before each use.
    QPointer<QWidget> content = sheet;
    QPointer<QWidget> from = origin;
    for (const auto &entry : stockActionEntries()) {
        // Copied out of the entry, so the callback, which outlives the loop, doesn't refer back to
        // it.
        const StockAction action = entry.action;
        auto *row = new SheetAction(
            entry,
            [content, from, action, item, onChanged] {
                // The coroutine receives its arguments by value and keeps its own copies. That
                // matters because closing the sheet may destroy this row along with the lambda and
                // its captures.
                detached(runAction(content, from, action, item, onChanged), "[StockActionSheet]");
            },
            nullptr);
        // The row was made without a parent because the guard takes it in. Guarding each row
        // separately lets the sheet show just those actions whose inventory permission the user
        // has.
        layout->addWidget(new PermissionGuard(row, QStringLiteral("inventory"), entry.permissionAction,
                                              PermissionGuardMode::hide, sheet));
    }
    layout->addSpacing(8);
    return sheet;
}

} // namespace inventory
