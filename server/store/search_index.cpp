/*
 * Answers substring searches over a store's on-sale documents from memory, through an index of
 * short runs of code points. A document is read into folded texts and appended to its store's
 * shelf, and its position is listed under each run in those texts, for the shelf and for its
 * category. A position is an index into the shelf's entries, so ascending lists give insertion
 * order. An entry must be lifted while it still has its old values; place and lift also drop the
 * remembered matches.
 */
#include "store/search_index.h"

#include <QChar>

#include <algorithm>

namespace standin {

namespace search_index_detail {

constexpr int kLongestRun = 3;

// Code points as QString's comparisons ignoring letter case see them: each one case folded.
std::u32string foldedPoints(const QString &text) {
    // A surrogate pair becomes one point, so U+1F600, two QChars in the text, counts as one letter
    // of a run; a lone surrogate stays a point of its own. Each point folds to exactly one, so the
    // result is never longer than the text.
    std::u32string points;
    points.reserve(size_t(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t point = text.at(i).unicode();
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            point = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            ++i;
        }
        points.push_back(QChar::toCaseFolded(point));
    }
    return points;
}

// One to three code points in one number: 21 bits each, 0 where the run is shorter.
quint64 runKey(const char32_t *points, size_t length) {
    // The first point ends up in the highest bits, and three slots take 63 of the 64. Adding 1
    // keeps a U+0000 in the text apart from an unused slot, and the largest value, 0x110000, still
    // fits in 21 bits. "ab" gives the slots 98, 99 and 0.
    quint64 key = 0;
    for (size_t i = 0; i < size_t(kLongestRun); ++i) key = (key << 21) | (i < length ? quint64(points[i]) + 1 : 0);
    return key;
}

// Every run of one to three code points in any of `texts`, each once, in ascending order.
std::vector<quint64> runsOf(const std::vector<std::u32string> &texts) {
    // "abab" yields a, ab, aba, b, ba and bab; the repeated a, ab and b fall away. Each text is
    // cut up by itself, so no run spans two of them.
    std::vector<quint64> keys;
    for (const auto &points : texts) {
        for (size_t start = 0; start < points.size(); ++start)
            for (size_t length = 1; length <= size_t(kLongestRun) && start + length <= points.size(); ++length)
                keys.push_back(runKey(points.data() + start, length));
    }
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return keys;
}

// A missing or non-text field gives nullopt, while an empty string is a value: a document with an
// empty "store_id" still gets a shelf.
std::optional<QString> textAt(const Json &object, const char *key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return qstr(it->get<std::string>());
}

// The statuses of a product on sale; a product without one is active.
bool onSaleStatus(const Json &document) {
    const auto it = document.find("status");
    if (it == document.end() || it->is_null()) return true;
    if (!it->is_string()) return false;
    const auto &status = it->get_ref<const std::string &>();
    return status == "active" || status == "out_of_stock" || status == "discounted";
}

// The texts a search looks in, as the database reads them: a text field or nothing, and the
// "sku" and "barcode" of each object among the variants (the members of an object of them too).
std::vector<std::u32string> searchedTexts(const Json &document) {
    std::vector<std::u32string> texts;
    const auto keep = [&texts](const Json &object, const char *key) {
        if (auto text = textAt(object, key); text && !text->isEmpty()) texts.push_back(foldedPoints(*text));
    };
    for (const char *key : {"name", "sku", "barcode"}) keep(document, key);
    const auto variants = document.find("variants");
    if (variants != document.end() && variants->is_structured())
        for (const auto &variant : *variants)
            if (variant.is_object()) {
                keep(variant, "sku");
                keep(variant, "barcode");
            }
    return texts;
}

struct Reading {
    std::optional<QString> store;
    QString id;
    std::optional<QString> category;
    std::vector<std::u32string> texts;
    bool onSale = false;
};
Reading readingOf(const Json &document) {
    return {textAt(document, "store_id"), textAt(document, "_id").value_or(QString()),
            textAt(document, "primary_category_id"), searchedTexts(document), onSaleStatus(document)};
}

} // namespace search_index_detail

using namespace search_index_detail;

namespace search_index_detail {

// Keeps the list ascending, which the page order rests on. A changed entry keeps its position, so
// it may have to go back into the middle of a list.
void insertPosition(std::vector<int> &positions, int position) {
    const auto at = std::lower_bound(positions.begin(), positions.end(), position);
    if (at == positions.end() || *at != position) positions.insert(at, position);
}

// A run goes with its last position, so find can take a missing key as no match and lift can see
// when a category is empty. The map is a template parameter because SearchIndex::Runs is private.
template <class Runs>
void erasePosition(Runs &runs, quint64 key, int position) {
    const auto run = runs.find(key);
    if (run == runs.end()) return;
    auto &positions = run->second;
    const auto at = std::lower_bound(positions.begin(), positions.end(), position);
    if (at != positions.end() && *at == position) positions.erase(at);
    if (positions.empty()) runs.erase(run);
}

} // namespace search_index_detail

void SearchIndex::place(Shelf &shelf, int position, const Entry &entry) {
    shelf.matches.clear();
    if (!entry.live || !entry.onSale) return;
    Runs *inCategory = entry.category ? &shelf.categoryRuns[*entry.category] : nullptr;
    for (const quint64 key : runsOf(entry.texts)) {
        insertPosition(shelf.runs[key], position);
        if (inCategory) insertPosition((*inCategory)[key], position);
    }
}

// Undoes place by working out the same runs again, so the entry must still hold the texts,
// category and flags it was placed with.
void SearchIndex::lift(Shelf &shelf, int position, const Entry &entry) {
    shelf.matches.clear();
    if (!entry.live || !entry.onSale) return;
    const auto inCategory = entry.category ? shelf.categoryRuns.find(*entry.category) : shelf.categoryRuns.end();
    for (const quint64 key : runsOf(entry.texts)) {
        erasePosition(shelf.runs, key, position);
        if (inCategory != shelf.categoryRuns.end()) erasePosition(*inCategory, key, position);
    }
    if (inCategory != shelf.categoryRuns.end() && inCategory->empty()) shelf.categoryRuns.erase(inCategory);
}

// Once most of a shelf is removed documents, it is laid out again without them.
void SearchIndex::compact(Shelf &shelf) {
    // 64 dead among 128 entries are cleared out, 64 among 129 are not, and 63 never are.
    if (shelf.dead < 64 || size_t(shelf.dead) * 2 < shelf.entries.size()) return;
    Shelf fresh;
    for (auto &entry : shelf.entries) {
        if (!entry.live) continue;
        // Survivors close the gaps in their old order: with 0 and 2 gone, 1 and 3 become 0 and 1.
        // The runs hold positions, so place builds them anew, reading each entry before it is
        // moved from.
        const int position = int(fresh.entries.size());
        fresh.positions.insert(entry.id, position);
        place(fresh, position, entry);
        fresh.entries.push_back(std::move(entry));
    }
    shelf = std::move(fresh);
}

void SearchIndex::append(Collection &collection, const QString &store, Entry entry) {
    Shelf &shelf = collection.shelves[store];
    const int position = int(shelf.entries.size());
    place(shelf, position, entry);
    collection.storeOf.insert(entry.id, store);
    shelf.positions.insert(entry.id, position);
    shelf.entries.push_back(std::move(entry));
}

void SearchIndex::fill(const QString &collection, const std::vector<Json> &documents) {
    // The collection is entered even for no documents, so holds answers true for an empty one too;
    // anything held before is replaced.
    Collection &filled = collections_[collection];
    filled = {};
    for (const auto &document : documents) {
        Reading reading = readingOf(document);
        if (!reading.store) continue;
        append(filled, *reading.store, {reading.id, reading.category, reading.texts, reading.onSale, true});
    }
}

void SearchIndex::added(const QString &collection, const Json &document) {
    const auto held = collections_.find(collection);
    if (held == collections_.end()) return;
    Reading reading = readingOf(document);
    if (!reading.store) return;
    append(*held, *reading.store, {reading.id, reading.category, reading.texts, reading.onSale, true});
}

void SearchIndex::changed(const QString &collection, const Json &document) {
    const auto held = collections_.find(collection);
    if (held == collections_.end()) return;
    Reading reading = readingOf(document);
    const auto known = held->storeOf.constFind(reading.id);
    if (known == held->storeOf.constEnd() && !reading.store) return;
    // A document that moves to a store would have to go in among that store's older documents:
    // the collection is read again at its next search instead.
    if (known == held->storeOf.constEnd() || !reading.store || *reading.store != known.value()) {
        collections_.erase(held);
        return;
    }
    Shelf &shelf = held->shelves[*reading.store];
    const int position = shelf.positions.value(reading.id);
    Entry &entry = shelf.entries[size_t(position)];
    // A write that touches none of the fields read here ends at this point and leaves the
    // remembered matches usable.
    if (entry.texts == reading.texts && entry.category == reading.category && entry.onSale == reading.onSale) return;
    // Has to come before the assignments below, since lift finds the runs to clear through the old
    // texts and category.
    lift(shelf, position, entry);
    entry.texts = std::move(reading.texts);
    entry.category = std::move(reading.category);
    entry.onSale = reading.onSale;
    place(shelf, position, entry);
}

void SearchIndex::removed(const QString &collection, const QString &id) {
    const auto held = collections_.find(collection);
    if (held == collections_.end()) return;
    const auto known = held->storeOf.find(id);
    if (known == held->storeOf.end()) return;
    Shelf &shelf = held->shelves[known.value()];
    held->storeOf.erase(known);
    const int position = shelf.positions.take(id);
    Entry &entry = shelf.entries[size_t(position)];
    // Has to come before the flag and texts are cleared, because lift does nothing for an entry
    // that is not live. The entry stays as a gap, so that later positions still hold, until
    // compact renumbers them.
    lift(shelf, position, entry);
    entry.live = false;
    entry.texts.clear();
    ++shelf.dead;
    compact(shelf);
}

SearchIndex::Found SearchIndex::find(const QString &collection, const QString &storeId,
                                     const std::optional<QString> &categoryId, const QString &needle, qsizetype offset,
                                     int limit) const {
    Found found;
    const auto held = collections_.constFind(collection);
    if (held == collections_.constEnd()) return found;
    const auto shelf = held->shelves.constFind(storeId);
    if (shelf == held->shelves.constEnd()) return found;
    // The needle as the database receives it, in UTF-8 and back.
    const QString wanted = QString::fromUtf8(needle.toUtf8());
    const auto points = foldedPoints(wanted);
    if (points.empty()) return found;
    const Runs *runs = &shelf->runs;
    if (categoryId) {
        const auto inCategory = shelf->categoryRuns.constFind(*categoryId);
        if (inCategory == shelf->categoryRuns.constEnd()) return found;
        runs = &inCategory.value();
    }
    // The total is the whole list's length whatever the page: 45 positions with offset 40 and
    // limit 20 give 5 ids and a total of 45. An offset past the end gives no ids but the same
    // total.
    const auto page = [&](const std::vector<int> &positions) {
        found.total = int(positions.size());
        for (qsizetype i = offset; i < qsizetype(positions.size()) && found.ids.size() < limit; ++i) {
            ++visited_;
            found.ids << shelf->entries[size_t(positions[size_t(i)])].id;
        }
        return found;
    };
    // Up to three code points the run holds exactly the on-sale documents that match.
    if (points.size() <= size_t(kLongestRun)) {
        const auto run = runs->find(runKey(points.data(), points.size()));
        return run == runs->end() ? found : page(run->second);
    }
    const QString remembered = categoryId.value_or(QString()) + QChar(0) + QString::fromUcs4(points.data(), qsizetype(points.size()));
    if (const auto known = shelf->matches.constFind(remembered); known != shelf->matches.constEnd())
        return page(known.value());
    // A longer needle is looked for in the texts of those holding its rarest run of three.
    const std::vector<int> *candidates = nullptr;
    // A text holding the needle holds each of its runs, so one unlisted run settles that nothing
    // matches. For "cola", with "col" at 40 positions and "ola" at 5, only those 5 entries are
    // looked at.
    for (size_t start = 0; start + size_t(kLongestRun) <= points.size(); ++start) {
        const auto run = runs->find(runKey(points.data() + start, size_t(kLongestRun)));
        if (run == runs->end()) return found;
        if (!candidates || run->second.size() < candidates->size()) candidates = &run->second;
    }
    std::vector<int> matching;
    for (const int position : *candidates) {
        ++visited_;
        const Entry &entry = shelf->entries[size_t(position)];
        // Sharing a run is not enough, as a text with "ola" may lack "cola". The candidates
        // ascend, so the matches do too.
        if (std::any_of(entry.texts.begin(), entry.texts.end(),
                        [&points](const std::u32string &text) { return text.find(points) != std::u32string::npos; }))
            matching.push_back(position);
    }
    // A few needles at once are what one person's typing leaves behind.
    if (shelf->matches.size() >= 32) shelf->matches.clear();
    // Kept even when empty, so repeating a needle without matches costs no second scan.
    return page(*shelf->matches.insert(remembered, std::move(matching)));
}

} // namespace standin
