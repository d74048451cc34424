#pragma once

#include "core/widgets/easy_refresher.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class AppSearchTextField;
class EasyRefreshController;
class PermissionGuard;
class QGridLayout;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class RefreshClock;
enum class WindowClass;

// The frame of a paged card list under an app bar: a filter button in the bar, a search field, a
// body that shows loading, error, empty or the cards in a grid as wide as the window allows, the
// paged frame around the grid, and a floating add button for those who may manage the resource.
// A feature's view derives from it and supplies the cards, its filters and what its controls do.
// Child object names start with `name` ("brand" gives brandSearch, brandScroll, brandAddButton...).
class CardListFrame : public QWidget {
    Q_OBJECT
public:
    struct Layout {
        int columns;
        int margin;
    };

    // i18n keys; no loading key: the animation alone; no empty key: the view shows its own notice
    // among the cards.
    struct Keys {
        const char *title;
        const char *filterTip;
        const char *searchHint;
        const char *addTip;
        const char *loading = nullptr;
        const char *empty = nullptr;
    };
    struct Layouts {
        Layout desktop{3, 32};
        Layout tablet{2, 24};
        Layout mobile{1, 16};
    };
    struct Options {
        // The resource whose "manage" the add button and the card actions need, and the start
        // of the child object names.
        QString name;
        Keys keys;
        Layouts layouts;
        EasyRefresher::Options paging{.enableRefresh = true, .hasMore = true, .headerExtent = 72, .triggerDistance = 68,
                                      .loadMoreOffset = 160};
        // The paged frame's controller; the frame keeps its own when none.
        EasyRefreshController *controller = nullptr;
        std::shared_ptr<RefreshClock> clock;
        // The add button's distance from the stage's corner; none: the side padding.
        std::optional<int> addInset = 24;
        // Rows apart in the one-column list.
        int listGap = 10;
    };

    ~CardListFrame() override;

    // "loading", "error", "empty", "grid" or "list".
    QString bodyMode() const { return bodyMode_; }
    int gridColumns() const { return columns_; }
    int sidePadding() const { return padding_; }

    AppSearchTextField *searchField() const { return search_; }
    QToolButton *filterButton() const { return filter_; }
    PermissionGuard *addButtonGuard() const { return addGuard_; }
    QPushButton *addButton() const { return add_; }
    EasyRefresher *refresher() const { return refresher_; }
    EasyRefreshController *controller() const { return controller_; }

protected:
    CardListFrame(Options options, QWidget *parent);

    // Called from the frame's controls once the view is built.
    virtual void searchChanged(const QString &text) = 0;
    virtual void refreshPulled() = 0;
    virtual void loadMoreAsked() = 0;
    virtual void addClicked() = 0;
    // The columns or padding changed: the view renders its state again with new cards.
    virtual void relayout() = 0;
    // Width to height of a grid cell.
    virtual double cellAspect(int columns) const = 0;
    // Where the first row starts under the top of the scrolled grid.
    virtual int cardsTop() const { return padding_ / 2; }

    // What the body shows for a state: nothing yet while loading or failing means the panel.
    QString modeFor(bool loading, bool failed, bool none) const;
    void showBody(const QString &mode);
    // Replaces the error panel (centred, named "<name>Error").
    void setErrorPanel(QWidget *panel);
    QWidget *errorPanel() const { return error_; }
    QWidget *emptyPanel() const { return empty_; }
    QWidget *gridWidget() const { return grid_; }

    // Lays the cards (children of gridWidget()) into the grid in place of the old ones, or, with
    // none, `notice` across the columns; the scroll position stays.
    void setCards(const QList<QWidget *> &cards, QWidget *notice = nullptr);
    template <class Card>
    QList<Card *> cardsAs() const {
        QList<Card *> out;
        for (const auto &card : cards_)
            if (auto *typed = qobject_cast<Card *>(card.data())) out << typed;
        return out;
    }
    bool mayManage() const;

    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Layout layoutFor(WindowClass windowClass) const;
    QString objectNamed(const char *suffix) const;
    void applyWidth();
    void sizeCards();
    void placeAddButton();

    Options options_;
    bool ownController_ = false;
    bool closing_ = false;
    QString bodyMode_;
    int columns_ = 0;
    int padding_ = 0;
    int stretchedRow_ = -1;
    QList<QPointer<QWidget>> cards_;
    QPointer<QWidget> notice_;

    AppSearchTextField *search_ = nullptr;
    QToolButton *filter_ = nullptr;
    PermissionGuard *addGuard_ = nullptr;
    QPushButton *add_ = nullptr;
    QWidget *stage_ = nullptr;
    QStackedWidget *body_ = nullptr;
    QWidget *loading_ = nullptr;
    QWidget *error_ = nullptr;
    QWidget *empty_ = nullptr;
    EasyRefreshController *controller_ = nullptr;
    EasyRefresher *refresher_ = nullptr;
    QScrollArea *scroll_ = nullptr;
    QWidget *grid_ = nullptr;
    QGridLayout *gridLayout_ = nullptr;
};
