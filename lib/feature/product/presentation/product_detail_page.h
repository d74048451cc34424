#pragma once

#include "core/enums/shared_enums.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>

class PermissionChecker;
class QScrollArea;
class QToolButton;

namespace product {

class EditProductWizard;
class ProductImageHeader;
class ResponsiveProductDetailSections;
class ProductDetailBloc;
struct ProductDetailState;

// The entries of the detail's actions menu, in menu order.
enum class DetailMenuEntry { status, edit, remove };

// The statuses the status sheet offers, in sheet order.
QList<ProductStatus> offeredStatuses();

// One product: a collapsing image header with the actions menu above its sections, the edit
// wizard in place of it while editing. Closes itself after every completed save, status change
// or delete, telling its opener through `finished(true)`; leaving after variant changes, which
// the server holds at once, tells it the same.
class ProductDetailPage final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kExpandedHeader = 280;
    static constexpr int kPinnedHeader = 56;
    static constexpr int kWideFrom = 900;
    static constexpr int kWideMaxWidth = 1100;
    static constexpr int kFadeMs = 320;

    ProductDetailPage(QString productId, QString transitionTag, QWidget *parent = nullptr);
    ~ProductDetailPage() override;

    // Height of the header for a scroll offset (negative while pulled past the top).
    static int headerHeight(int scrollOffset);
    // Side margin of the sections for a window width.
    static int sideMargin(int windowWidth);
    // Width of the scroll view for a window width: at most 1100 from 900 on, else all of it.
    static int contentWidth(int windowWidth);
    // The menu's entries for what the user may do.
    static QList<DetailMenuEntry> menuEntries(const PermissionChecker *permissions);

    const QString &productId() const { return productId_; }
    const QString &transitionTag() const { return transitionTag_; }
    const std::shared_ptr<ProductDetailBloc> &bloc() const { return bloc_; }
    // "loading", "error", "empty", "view" or "edit".
    const QString &mode() const { return mode_; }
    QToolButton *menuButton() const { return menuButton_; }
    QWidget *savingIndicator() const { return savingIndicator_; }
    EditProductWizard *wizard() const;
    QWidget *header() const { return header_; }
    ResponsiveProductDetailSections *sections() const;
    QScrollArea *scrollArea() const { return scroll_; }

    // What choosing an entry of the menu does.
    void chooseMenuEntry(DetailMenuEntry entry);
    // The back buttons and back inputs: leaves at once unless there are unsaved edits.
    void requestBack();

Q_SIGNALS:
    // Once, as the page leaves: true after a completed change, false however else it was left.
    void finished(bool changed);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void onState(const ProductDetailState &previous, const ProductDetailState &current);
    void render(const ProductDetailState &state);
    void replaceContent(QWidget *content, const QString &mode, bool fade);
    QWidget *buildView(const ProductDetailState &state);
    QWidget *buildHeader(const ProductDetailState &state, QWidget *parent);
    void placeHeader();
    void fillActions(const ProductDetailState &state);
    void openMenu();
    void closeWith(bool changed);
    void load();

    QCoro::Task<> showStatusSheet(ProductStatus current);
    QCoro::Task<> confirmDelete();
    QCoro::Task<bool> confirmDiscard();
    // True when there is nothing to lose or the user agreed to lose it, and the page is still there.
    QCoro::Task<bool> mayDropEdits();
    QCoro::Task<> leaveAfterAsking();
    QCoro::Task<> closeWizard();

    QString productId_;
    QString transitionTag_;
    std::shared_ptr<ProductDetailBloc> bloc_;
    QString mode_;
    QPointer<QWidget> content_;
    QPointer<QWidget> header_;
    QPointer<ProductImageHeader> imageHeader_;
    QPointer<ResponsiveProductDetailSections> sections_;
    QPointer<QWidget> actionSlot_;
    QPointer<QScrollArea> scroll_;
    QPointer<QWidget> column_;
    QPointer<QToolButton> menuButton_;
    QPointer<QWidget> savingIndicator_;
    QPointer<EditProductWizard> wizard_;
    bool closed_ = false;
    // Variant changes reach the server as they are made, so they stay after a discarded edit.
    bool variantsChangedOnServer_ = false;
    int arrangement_ = -1;
    QMetaObject::Connection subscription_;
};

} // namespace product
