#pragma once

#include <QString>

namespace standin {
class DocumentStore;
} // namespace standin

namespace standin::seed {

// Gives every store category the fields a strict reader needs (type, level, ancestors, status),
// puts a small tree of three levels under each store's first category, and adds the platform's
// own category tree (about fifty categories over three levels). Runs after the counter's seed.
void seedCategories(DocumentStore &documents);

// Seeded platform category `number` (from 1).
QString platformCategorySeedId(int number);
// A store category of the tree under the first category: `store` as the counter's seed numbers
// stores, `number` from 1.
QString storeChildCategorySeedId(int store, int number);

} // namespace standin::seed
