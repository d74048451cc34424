#pragma once

#include "core/widgets/easy_refresher.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

class AppSearchTextField;
class EasyRefreshController;
class LazyCardList;
class PermissionGuard;
class QPushButton;
class QStackedWidget;
class QToolButton;
class RefreshClock;
enum class WindowClass;

// The frame of a paged card list under an app bar: a filter button in the bar, a search field, a
// body that shows loading, error, empty or the cards in a grid as wide as the window allows, the
// paged frame around the grid, and a floating add button for those who may manage the resource.
// The grid is a lazy list of rows of cards: a card is built when its row first nears the view.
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

    // The cards the grid holds, built or not.
    int cardCount() const { return cardCount_; }
    // Null until the card's row has come near the view.
    QWidget *cardWidget(int index) const;
    // Scrolls the card's row into view, building it.
    void showCard(int index);
    LazyCardList *cardList() const { return list_; }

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
    QWidget *gridWidget() const;

    // Makes the card at `index` as a child of `parent`.
    using CardBuilder = std::function<QWidget *(int index, QWidget *parent)>;
    // `count` cards in place of the old ones, each made by `build` when its row nears the view,
    // or, with none, `notice` (taken over) filling the view; the scroll position stays.
    void setCards(int count, CardBuilder build, QWidget *notice = nullptr);
    // `count` more cards at the end by the same builder; those built stay.
    void appendCards(int count);
    // When `now` is `shown` with more at its end, takes it as shown and builds the cards of what
    // joined only; false when the view has to set its cards again.
    template <class Record>
    bool appendShown(QList<Record> &shown, const QList<Record> &now) {
        if (now.size() <= shown.size() || !std::equal(shown.cbegin(), shown.cend(), now.cbegin())) return false;
        const int more = int(now.size() - shown.size());
        shown = now;
        appendCards(more);
        return true;
    }
    // The same for a holder that made `now` as `before` with a further page at its end: while
    // `shown` is `before` itself (its very storage), the records before the page are not compared
    // one by one, so a page costs its own records however long the list.
    template <class Record>
    bool appendShown(QList<Record> &shown, const QList<Record> &now, const QList<Record> &before) {
        if (!shown.isSharedWith(before) || now.size() <= shown.size()) return appendShown(shown, now);
        const int more = int(now.size() - shown.size());
        shown = now;
        appendCards(more);
        return true;
    }
    // The cards built so far, in order.
    template <class Card>
    QList<Card *> cardsAs() const {
        QList<Card *> out;
        for (int i = 0; i < cardCount_; ++i)
            if (auto *typed = qobject_cast<Card *>(cardWidget(i))) out << typed;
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
    QWidget *buildRow(int row, QWidget *parent);
    void placeAddButton();

    Options options_;
    bool ownController_ = false;
    bool closing_ = false;
    QString bodyMode_;
    int columns_ = 0;
    int padding_ = 0;
    int cardCount_ = 0;
    int rowColumns_ = 1;  // the columns the rows were built with
    CardBuilder build_;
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
    LazyCardList *list_ = nullptr;
};
