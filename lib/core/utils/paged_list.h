#pragma once

#include <QList>

#include <algorithm>
#include <iterator>
#include <memory>
#include <vector>

// A read-only list that grows by whole pages. Copies share the pages, and a page appended to the
// longest of them goes in place (the others keep seeing only the pages they had), so a state
// holding a list loaded page by page costs its new page per append, not the whole list (a QList
// would copy every item once the old state and the new one part).
template <class T>
class PagedList {
    struct Page {
        QList<T> items;
        qsizetype end = 0;  // items up to and including this page
    };

public:
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = T;
        using difference_type = qsizetype;
        using pointer = const T *;
        using reference = const T &;

        const_iterator() = default;
        const T &operator*() const { return list_->page(page_).items.at(offset_); }
        const T *operator->() const { return &**this; }
        const_iterator &operator++() {
            if (++offset_ == list_->page(page_).items.size()) {
                ++page_;
                offset_ = 0;
            }
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator was = *this;
            ++*this;
            return was;
        }
        bool operator==(const const_iterator &other) const { return page_ == other.page_ && offset_ == other.offset_; }

    private:
        friend class PagedList;
        const_iterator(const PagedList *list, qsizetype page) : list_(list), page_(page) {}
        const PagedList *list_ = nullptr;
        qsizetype page_ = 0;
        qsizetype offset_ = 0;
    };
    using iterator = const_iterator;
    using value_type = T;
    using size_type = qsizetype;

    PagedList() = default;
    PagedList(QList<T> items) { append(std::move(items)); }  // NOLINT: a list is one page

    qsizetype size() const { return count_ > 0 ? page(count_ - 1).end : 0; }
    bool isEmpty() const { return count_ == 0; }
    const T &at(qsizetype i) const {
        const auto first = pages_->cbegin();
        const auto found = std::upper_bound(first, first + count_, i, [](qsizetype at, const Page &p) { return at < p.end; });
        const Page &hit = *found;
        return hit.items.at(i - (hit.end - hit.items.size()));
    }
    const T &operator[](qsizetype i) const { return at(i); }
    const T &first() const { return page(0).items.constFirst(); }
    const T &last() const { return page(count_ - 1).items.constLast(); }
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, count_); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }

    void append(QList<T> items) {
        if (items.isEmpty()) return;
        const qsizetype end = size() + items.size();
        // Another copy went on past the pages this one sees: this one takes its own pages.
        if (!pages_) pages_ = std::make_shared<std::vector<Page>>();
        else if (qsizetype(pages_->size()) != count_)
            pages_ = std::make_shared<std::vector<Page>>(pages_->cbegin(), pages_->cbegin() + count_);
        pages_->push_back(Page{std::move(items), end});
        ++count_;
    }
    void clear() {
        pages_.reset();
        count_ = 0;
    }
    QList<T> toList() const {
        QList<T> out;
        out.reserve(size());
        for (qsizetype p = 0; p < count_; ++p) out.append(page(p).items);
        return out;
    }

    // True when the list begins with every item of `prefix` (pages shared with it compare at once).
    bool startsWith(const PagedList &prefix) const {
        if (prefix.size() > size()) return false;
        if (prefix.count_ == 0 || prefix.pages_ == pages_) return true;
        qsizetype p = 0;
        while (p < prefix.count_ && prefix.page(p).end == page(p).end && prefix.page(p).items == page(p).items) ++p;
        if (p == prefix.count_) return true;
        return std::equal(prefix.begin(), prefix.end(), begin());
    }
    bool operator==(const PagedList &other) const { return size() == other.size() && startsWith(other); }
    bool operator==(const QList<T> &other) const {
        return size() == other.size() && std::equal(other.cbegin(), other.cend(), begin());
    }

private:
    const Page &page(qsizetype index) const { return (*pages_)[size_t(index)]; }

    std::shared_ptr<std::vector<Page>> pages_;  // shared by copies; this one sees the first count_
    qsizetype count_ = 0;
};
