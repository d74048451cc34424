#pragma once

#include "core/routing/page_route.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class QKeyEvent;
class QMouseEvent;
class QStackedLayout;

// A stack of pages, one shown at a time. Pages are owned by the navigator; a page that leaves
// the stack is deleted later, so code running inside it may finish.
class Navigator final : public QWidget {
    Q_OBJECT
public:
    using RouteGenerator = std::function<PageRoute(const RouteSettings &)>;
    using RoutePredicate = std::function<bool(const RouteSettings &)>;

    explicit Navigator(QWidget *parent = nullptr);
    ~Navigator() override;

    void setRouteGenerator(RouteGenerator generator) { generator_ = std::move(generator); }
    PageRoute generate(const QString &name, std::any arguments = {}) const;

    QWidget *push(PageRoute route);
    QWidget *pushNamed(const QString &name, std::any arguments = {});
    // The new page takes the place of the current one.
    QWidget *pushReplacement(PageRoute route);
    QWidget *pushReplacementNamed(const QString &name, std::any arguments = {});
    // The new page takes the place of `page` wherever it lies; pushed on top when `page` is gone.
    QWidget *replacePage(QWidget *page, PageRoute route);
    // Removes pages from the top until `keep` accepts one (all of them without a predicate),
    // then pushes the new page.
    QWidget *pushAndRemoveUntil(PageRoute route, RoutePredicate keep = {});
    QWidget *pushNamedAndRemoveUntil(const QString &name, std::any arguments = {}, RoutePredicate keep = {});
    // Removes the current page; the last page is never removed. False when nothing was removed.
    bool pop();
    void popUntil(const RoutePredicate &keep);
    void popToFirst();
    // Removes one page wherever it lies in the stack (not the last one left).
    bool removePage(QWidget *page);
    // What the user's back inputs do (Escape, Alt+Left, the back key, the mouse's back button):
    // the innermost navigator on show that can pop does. False when none can.
    bool goBack();

    // A page taken out of one stack, with its route, on its way into another.
    struct TakenPage {
        RouteSettings settings;
        QPointer<QWidget> page;
    };
    // Takes the pages from `index` up (never the first one) out of the stack without deleting
    // them: they stay this navigator's children, hidden, until another one takes them in.
    std::vector<TakenPage> takePages(int index);
    // Puts taken pages, in their order, right above `below`, or on top when `below` is not here.
    void insertPages(std::vector<TakenPage> pages, const QWidget *below = nullptr);
    // Where `page` lies in the stack (0 is the first page), -1 when it is not here.
    int indexOf(const QWidget *page) const;

    bool canPop() const { return entries_.size() > 1; }
    int depth() const { return int(entries_.size()); }
    QWidget *currentPage() const;
    RouteSettings currentSettings() const;
    QList<RouteSettings> history() const;
    QList<QWidget *> pages() const;

    // The nearest navigator that holds `widget` (or one of its ancestors) as a page.
    static Navigator *of(const QWidget *widget);
    // True when `page`'s screen is the one the user sees: the current page of its navigator,
    // and every enclosing navigator shows the page that holds it.
    static bool isTopmost(const QWidget *page);

Q_SIGNALS:
    void changed();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    struct Entry {
        RouteSettings settings;
        QPointer<QWidget> page;
    };
    QWidget *buildAndAdd(PageRoute route);
    void discard(Entry entry);
    void showTop();

    RouteGenerator generator_;
    std::vector<Entry> entries_;
    QStackedLayout *stack_ = nullptr;
};

// The application-wide navigator handle: lets services that live outside every screen (the
// notification service) reach the window's navigator.
class NavigatorKey {
public:
    void attach(Navigator *navigator) { navigator_ = navigator; }
    Navigator *currentState() const { return navigator_.data(); }
    bool isOnScreen() const { return !navigator_.isNull(); }

private:
    QPointer<Navigator> navigator_;
};

extern NavigatorKey navigatorKey;
