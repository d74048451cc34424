/*
 * Builds category trees in two collections, one for the stores and one for the platform. Trees are
 * flat tables in which a row names its parent by index, and insertTree turns such a table into
 * documents, deriving ids, ancestors and levels on the way. Existing store categories first become
 * roots, then a small tree is inserted for three stores and moved under the first category of
 * each, and the platform tree goes in last. The store part needs categories that are already
 * there: without them it changes nothing.
 */
#include "seed/category_seed.h"

#include "seed/demo_data.h"
#include "seed/pos_seed.h"
#include "store/document_store.h"

#include <array>
#include <functional>
#include <vector>

namespace standin::seed {

namespace {

const QString kStoreCategories = QStringLiteral("pos_categories");
const QString kPlatformCategories = QStringLiteral("platform_categories");
constexpr int kPlatformCategoryKind = 10;
// Child number 1 becomes category number 51 of its store, so these ids stay clear of the counter's
// as long as the counter uses 50 or fewer.
constexpr int kStoreChildNumberBase = 50;  // beyond the counter's own category numbers

struct TreeNode {
    const char *name;
    const char *description;
    int parent;  // index into the same table; -1 for a root
    const char *status;
};

// The platform tree: roots first, each child after its parent.
const std::vector<TreeNode> &platformTree() {
    static const std::vector<TreeNode> nodes = [] {
        std::vector<TreeNode> out;
        // Returns the index of the row just added, which the caller passes as the parent of the
        // next level. A parent is therefore in the table before its children, as insertTree needs.
        const auto add = [&out](const char *name, const char *description, int parent, const char *status = "active") {
            out.push_back({name, description, parent, status});
            return int(out.size()) - 1;
        };
        struct Branch {
            const char *name;
            std::vector<const char *> leaves;
        };
        struct Root {
            const char *name;
            const char *description;
            std::vector<Branch> branches;
        };
        const std::array<Root, 6> roots{{
            {"Food & Drinks", "Groceries, snacks and beverages",
             {{"Beverages", {"Coffee", "Tea", "Juice"}}, {"Snacks", {"Chips", "Biscuits"}}, {"Fresh Produce", {"Fruit", "Vegetables"}}}},
            {"Fashion", "Clothing, shoes and accessories",
             {{"Women", {"Dresses", "Tops"}}, {"Men", {"Shirts", "Trousers"}}, {"Shoes", {"Sandals"}}}},
            {"Electronics", "Phones, computers and gadgets",
             {{"Phones", {"Smartphones", "Phone Cases"}}, {"Computers", {"Laptops"}}, {"Audio", {"Headphones"}}}},
            {"Home & Living", "Furniture, kitchen and decoration",
             {{"Kitchen", {"Cookware", "Tableware"}}, {"Furniture", {"Chairs"}}, {"Decoration", {}}}},
            {"Health & Beauty", "Personal care and cosmetics",
             {{"Skin Care", {"Sunscreen"}}, {"Hair Care", {}}, {"Medicine", {}}}},
            {"Books & Stationery", "Books, office and school supplies",
             {{"Books", {"Khmer Literature"}}, {"Office Supplies", {"Pens"}}, {"School Supplies", {}}}},
        }};
        // Rows come out depth first: Food & Drinks is 0, Beverages 1, Coffee 2, and Snacks 5 after
        // the three leaves. Ids and sort orders come from these indexes, so a new entry in the
        // middle renumbers what follows.
        for (const auto &root : roots) {
            const int r = add(root.name, root.description, -1);
            for (const auto &branch : root.branches) {
                const int b = add(branch.name, nullptr, r);
                for (const char *leaf : branch.leaves) add(leaf, nullptr, b);
            }
        }
        add("Seasonal Offers", "Kept for festival campaigns", -1, "inactive");
        return out;
    }();
    return nodes;
}

// The documents of a table, with level, ancestors and parent worked out from the table order.
void insertTree(DocumentStore &documents, const QString &collection, const std::vector<TreeNode> &nodes,
                const std::function<QString(int)> &idOf, const Json &common) {
    // Filled as the loop advances, so a row can take over its parent's finished list; a parent
    // placed after its child would not have one yet.
    std::vector<Json> ancestorsOf(nodes.size());
    for (int i = 0; i < int(nodes.size()); ++i) {
        const TreeNode &node = nodes.at(i);
        Json ancestors = Json::array();
        if (node.parent >= 0) {
            ancestors = ancestorsOf.at(node.parent);
            ancestors.push_back(str(idOf(node.parent)));
        }
        ancestorsOf.at(i) = ancestors;
        // A copy for each row, so the shared fields stay untouched; the fields set below win over
        // a shared one of the same name.
        Json document = common;
        document["_id"] = str(idOf(i));
        document["name"] = node.name;
        document["parent_category_id"] = node.parent >= 0 ? Json(str(idOf(node.parent))) : Json(nullptr);
        document["ancestors"] = ancestors;
        document["level"] = int(ancestors.size());
        document["description"] = node.description ? Json(node.description) : Json(nullptr);
        // The position in the whole table, not among siblings.
        document["sort_order"] = i;
        document["status"] = node.status;
        documents.insertWithId(collection, std::move(document));
    }
}

struct ShopTree {
    int index;
    const char *storeId;
};

} // namespace

QString platformCategorySeedId(int number) { return posSeedId(0, kPlatformCategoryKind, number); }

QString storeChildCategorySeedId(int store, int number) {
    return posSeedId(store, kPosCategoryKind, kStoreChildNumberBase + number);
}

void seedCategories(DocumentStore &documents) {
    // The counter's categories are roots of their store's tree.
    int order = 0;
    // This has to run before the trees are added: later it would flatten them, since it resets the
    // parent and ancestors of everything in the collection.
    for (const auto &category : documents.all(kStoreCategories)) {
        Json fields = {{"category_type", "store"},     {"parent_category_id", nullptr}, {"ancestors", Json::array()},
                       {"level", 0},                  {"sort_order", order++},         {"status", "active"},
                       {"description", nullptr},      {"icon_url", nullptr}};
        documents.update(kStoreCategories, textOf(category, "_id"), fields);
    }

    const std::array<ShopTree, 3> shops{{{1, kStorePhnomPenhId}, {2, kStoreSiemReapId}, {3, kStoreBattambangId}}};
    for (const auto &shop : shops) {
        const QString root = posSeedId(shop.index, kPosCategoryKind, 1);
        // A store without a first category is skipped, as its children would point to a parent
        // that does not exist.
        if (!documents.get(kStoreCategories, root)) continue;
        // Under the first category: two children, one of them with a child of its own.
        const std::vector<TreeNode> tree{{"Coffee", "Hot and iced coffee drinks", -1, "active"},
                                         {"Iced Coffee", nullptr, 0, "active"},
                                         {"Seasonal Drinks", "Only during festivals", -1, "inactive"}};
        insertTree(
            documents, kStoreCategories, tree,
            [&shop](int i) { return storeChildCategorySeedId(shop.index, i + 1); },
            Json{{"store_id", shop.storeId}, {"category_type", "store"}, {"icon_url", nullptr}});
        // insertTree made the top nodes roots; hang them under the store's first category.
        for (int i = 0; i < int(tree.size()); ++i) {
            const QString id = storeChildCategorySeedId(shop.index, i + 1);
            const auto document = documents.get(kStoreCategories, id);
            // The root goes in front because ancestors run from the top down: Iced Coffee changes
            // from Coffee alone to the root and Coffee, and its level from 1 to 2.
            Json ancestors = Json::array({str(root)});
            for (const auto &a : document->at("ancestors")) ancestors.push_back(a);
            // Only the two top rows take the root as their parent; Iced Coffee keeps Coffee.
            const Json parent = document->at("parent_category_id").is_null() ? Json(str(root)) : document->at("parent_category_id");
            documents.update(kStoreCategories, id,
                             {{"parent_category_id", parent}, {"ancestors", ancestors}, {"level", int(ancestors.size())}});
        }
    }

    insertTree(documents, kPlatformCategories, platformTree(), [](int i) { return platformCategorySeedId(i + 1); },
               Json{{"store_id", nullptr}, {"category_type", "platform"}, {"icon_url", nullptr}, {"is_featured", false}});
}

} // namespace standin::seed
