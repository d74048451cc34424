#include "core/routing/navigator.h"

#include <QDebug>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStackedLayout>

#include <algorithm>
#include <optional>

NavigatorKey navigatorKey;

Navigator::Navigator(QWidget *parent) : QWidget(parent) {
    stack_ = new QStackedLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);
}

Navigator::~Navigator() = default;

PageRoute Navigator::generate(const QString &name, std::any arguments) const {
    RouteSettings settings{name, std::move(arguments)};
    if (generator_) {
        // The history keeps what was asked for, whatever the generator labels its route.
        PageRoute route = generator_(settings);
        route.settings = std::move(settings);
        return route;
    }
    qWarning().noquote() << "[Navigator] no route generator for" << name;
    return {std::move(settings), [](QWidget *parent) { return new QWidget(parent); }};
}

QWidget *Navigator::buildAndAdd(PageRoute route) {
    QWidget *page = route.builder ? route.builder(this) : new QWidget(this);
    if (!page) page = new QWidget(this);
    if (page->parentWidget() != this) page->setParent(this);
    stack_->addWidget(page);
    entries_.push_back({std::move(route.settings), page});
    return page;
}

void Navigator::discard(Entry entry) {
    if (!entry.page) return;
    stack_->removeWidget(entry.page);
    entry.page->hide();
    entry.page->deleteLater();
}

void Navigator::showTop() {
    if (auto *page = currentPage()) {
        stack_->setCurrentWidget(page);
        page->setFocus();
    }
    Q_EMIT changed();
}

QWidget *Navigator::push(PageRoute route) {
    auto *page = buildAndAdd(std::move(route));
    showTop();
    return page;
}

QWidget *Navigator::pushNamed(const QString &name, std::any arguments) {
    return push(generate(name, std::move(arguments)));
}

QWidget *Navigator::pushReplacement(PageRoute route) {
    std::optional<Entry> replaced;
    if (!entries_.empty()) {
        replaced = entries_.back();
        entries_.pop_back();
    }
    auto *page = buildAndAdd(std::move(route));
    if (replaced) discard(*replaced);
    showTop();
    return page;
}

QWidget *Navigator::pushReplacementNamed(const QString &name, std::any arguments) {
    return pushReplacement(generate(name, std::move(arguments)));
}

QWidget *Navigator::replacePage(QWidget *page, PageRoute route) {
    auto it = std::find_if(entries_.begin(), entries_.end(), [page](const Entry &e) { return e.page == page; });
    if (it == entries_.end()) return push(std::move(route));
    const auto index = std::distance(entries_.begin(), it);
    auto *built = buildAndAdd(std::move(route));
    Entry fresh = entries_.back();
    entries_.pop_back();
    Entry old = entries_[index];
    entries_[index] = fresh;
    discard(old);
    showTop();
    return built;
}

QWidget *Navigator::pushAndRemoveUntil(PageRoute route, RoutePredicate keep) {
    std::vector<Entry> removed;
    while (!entries_.empty() && !(keep && keep(entries_.back().settings))) {
        removed.push_back(entries_.back());
        entries_.pop_back();
    }
    auto *page = buildAndAdd(std::move(route));
    for (auto &entry : removed) discard(entry);
    showTop();
    return page;
}

QWidget *Navigator::pushNamedAndRemoveUntil(const QString &name, std::any arguments, RoutePredicate keep) {
    return pushAndRemoveUntil(generate(name, std::move(arguments)), std::move(keep));
}

bool Navigator::pop() {
    if (!canPop()) return false;
    auto entry = entries_.back();
    entries_.pop_back();
    discard(entry);
    showTop();
    return true;
}

void Navigator::popUntil(const RoutePredicate &keep) {
    bool removedAny = false;
    while (canPop() && !(keep && keep(entries_.back().settings))) {
        auto entry = entries_.back();
        entries_.pop_back();
        discard(entry);
        removedAny = true;
    }
    if (removedAny) showTop();
}

void Navigator::popToFirst() {
    popUntil({});
}

bool Navigator::removePage(QWidget *page) {
    if (!canPop()) return false;
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->page != page) continue;
        auto entry = *it;
        entries_.erase(it);
        discard(entry);
        showTop();
        return true;
    }
    return false;
}

std::vector<Navigator::TakenPage> Navigator::takePages(int index) {
    std::vector<TakenPage> taken;
    const auto from = size_t(std::max(index, 1));
    if (from >= entries_.size()) return taken;
    for (size_t i = from; i < entries_.size(); ++i) {
        const Entry &entry = entries_[i];
        if (entry.page) {
            stack_->removeWidget(entry.page);
            entry.page->hide();
        }
        taken.push_back({entry.settings, entry.page});
    }
    entries_.erase(entries_.begin() + std::ptrdiff_t(from), entries_.end());
    showTop();
    return taken;
}

void Navigator::insertPages(std::vector<TakenPage> pages, const QWidget *below) {
    const int under = below ? indexOf(below) : -1;
    auto at = under < 0 ? entries_.end() : entries_.begin() + under + 1;
    for (TakenPage &taken : pages) {
        if (!taken.page) continue;
        taken.page->setParent(this);
        stack_->addWidget(taken.page);
        at = entries_.insert(at, Entry{std::move(taken.settings), taken.page}) + 1;
    }
    showTop();
}

int Navigator::indexOf(const QWidget *page) const {
    for (size_t i = 0; i < entries_.size(); ++i)
        if (page && entries_[i].page == page) return int(i);
    return -1;
}

bool Navigator::goBack() {
    // The chain of navigators on show, outermost first: each one's current page may hold the next.
    std::vector<Navigator *> chain{this};
    for (;;) {
        QWidget *page = chain.back()->currentPage();
        if (!page) break;
        Navigator *inner = nullptr;
        for (Navigator *candidate : page->findChildren<Navigator *>())
            if (candidate->isVisible() && Navigator::of(candidate) == chain.back()) {
                inner = candidate;
                break;
            }
        if (!inner) break;
        chain.push_back(inner);
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        if ((*it)->pop()) return true;
    return false;
}

void Navigator::keyPressEvent(QKeyEvent *event) {
    const bool back = (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) ||
                      (event->key() == Qt::Key_Left && event->modifiers() == Qt::AltModifier) ||
                      event->key() == Qt::Key_Back;
    if (!back) {
        QWidget::keyPressEvent(event);
        return;
    }
    // A held key leaves one page, not the whole stack. Unused, the key goes on to an outer navigator.
    if (event->isAutoRepeat() || goBack())
        event->accept();
    else
        event->ignore();
}

void Navigator::mousePressEvent(QMouseEvent *event) {
    if (event->button() == Qt::BackButton && goBack()) {
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

QWidget *Navigator::currentPage() const {
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
        if (it->page) return it->page;
    return nullptr;
}

RouteSettings Navigator::currentSettings() const {
    return entries_.empty() ? RouteSettings{} : entries_.back().settings;
}

QList<RouteSettings> Navigator::history() const {
    QList<RouteSettings> out;
    for (const auto &entry : entries_) out.append(entry.settings);
    return out;
}

QList<QWidget *> Navigator::pages() const {
    QList<QWidget *> out;
    for (const auto &entry : entries_)
        if (entry.page) out.append(entry.page);
    return out;
}

Navigator *Navigator::of(const QWidget *widget) {
    for (auto *w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto *navigator = qobject_cast<Navigator *>(w)) return navigator;
    return nullptr;
}

bool Navigator::isTopmost(const QWidget *page) {
    const QWidget *child = page;
    for (auto *w = page ? page->parentWidget() : nullptr; w; child = w, w = w->parentWidget()) {
        auto *navigator = qobject_cast<Navigator *>(w);
        if (!navigator) continue;
        if (navigator->currentPage() != child) return false;
    }
    return page != nullptr;
}

#include "moc_navigator.cpp"
