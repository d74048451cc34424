#pragma once

#include "store/json_text.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace standin {

// What the counter's search reads of a collection, kept in memory beside the database: each
// store's documents in insertion order with their searched texts ("name", "sku", "barcode" and
// each variant's "sku" and "barcode"), whether they are on sale, their "primary_category_id",
// and which of the on-sale ones hold each run of one to three letters (case folded), in the whole
// store and in each primary category. A search of up to three letters reads its page and its
// total off its run; a longer one looks in the texts of its rarest run of three once, and its
// further pages and repeats read the matches it kept until the store's documents change.
//
// The document store tells it every write; it holds a collection once it was filled with that
// collection's documents in insertion order, and forgets one it can no longer keep in order.
class SearchIndex {
public:
    bool holds(const QString &collection) const { return collections_.contains(collection); }
    // `documents` in insertion order.
    void fill(const QString &collection, const std::vector<Json> &documents);
    void forgetAll() { collections_.clear(); }

    // A new document comes after every other one.
    void added(const QString &collection, const Json &document);
    void changed(const QString &collection, const Json &document);
    void removed(const QString &collection, const QString &id);

    struct Found {
        QStringList ids;  // the page, in insertion order
        int total = 0;
    };
    // The on-sale documents of `storeId` (with `categoryId` only those of that primary category)
    // one of whose texts holds `needle` ignoring letter case, as QString::contains matches it.
    Found find(const QString &collection, const QString &storeId, const std::optional<QString> &categoryId,
               const QString &needle, qsizetype offset, int limit) const;
    // How many entries the searches so far looked at: what a search costs.
    qint64 entriesVisited() const { return visited_; }

private:
    using Folded = std::vector<std::u32string>;  // the texts, code point by code point case folded
    struct Entry {
        QString id;
        std::optional<QString> category;
        Folded texts;
        bool onSale = false;
        bool live = true;
    };
    using Runs = std::unordered_map<quint64, std::vector<int>>;  // positions of on-sale entries, ascending
    struct Shelf {
        std::vector<Entry> entries;
        QHash<QString, int> positions;
        Runs runs;
        QHash<QString, Runs> categoryRuns;
        // The matches of longer needles, by category and needle, while the shelf is unchanged.
        mutable QHash<QString, std::vector<int>> matches;
        int dead = 0;
    };
    struct Collection {
        QHash<QString, Shelf> shelves;  // by store
        QHash<QString, QString> storeOf;
    };

    static void place(Shelf &shelf, int position, const Entry &entry);
    static void lift(Shelf &shelf, int position, const Entry &entry);
    static void compact(Shelf &shelf);
    void append(Collection &collection, const QString &store, Entry entry);

    QHash<QString, Collection> collections_;
    mutable qint64 visited_ = 0;
};

} // namespace standin
