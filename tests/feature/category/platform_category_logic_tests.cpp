/*
 * Checks the plain functions behind the platform category screens with hand-built values and no
 * server: how a flat list becomes a tree, which colour a level gets, which parents a form offers,
 * and what a filled form sends or refuses. The tree holds indices into the list it was built from,
 * so the helpers turn indices back into ids or names, and they need that same list in the same
 * order. The submit checks read ordered pairs of key and value, where both the presence and the
 * order of keys count.
 */
#include "core/theme/app_theme.h"
#include "feature/category/presentation/platform/platform_category_logic.h"
#include "support/shipped_texts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

using namespace category;

namespace platform_logic_testing {

// Level and ancestors are taken as given and not worked out from the parent, so a test that
// depends on them has to pass matching values itself.
CategoryModel node(const QString &id, const QString &name, std::optional<QString> parent, int sortOrder, int level = 0,
                   QStringList ancestors = {}) {
    CategoryModel c;
    c.id = id;
    c.name = name;
    c.parentCategoryId = std::move(parent);
    c.sortOrder = sortOrder;
    c.level = level;
    c.ancestors = std::move(ancestors);
    return c;
}

// The children of the category with `id`.
std::span<const int> childrenOf(const CategoryTree &tree, const QList<CategoryModel> &all, const QString &id) {
    // With a repeated id the first category wins. An unknown id asks the tree for index -1. The
    // span returned does not own its indices, so the tree must outlive it.
    const auto found = std::find_if(all.begin(), all.end(), [&id](const CategoryModel &c) { return c.id == id; });
    return tree.childrenAt(found == all.end() ? -1 : int(found - all.begin()));
}

// A template because the roots and the span from childrenAt are different types; both only need to
// be iterable as ints.
template <class Indices>
QStringList idsOf(const QList<CategoryModel> &all, const Indices &indices) {
    QStringList out;
    for (int i : indices) out << all.at(i).id;
    return out;
}

QVariant valueOf(const CategoryFieldMap &fields, const QString &key) {
    for (const auto &[k, v] : fields)
        if (k == key) return v;
    // A missing key gives an invalid QVariant, which differs from a key sent with an empty text or
    // 0, so a comparison can tell the two apart.
    return {};
}

// Keeps the order of the map's pairs, so comparing with a list also checks the order in which keys
// are sent.
QStringList keysOf(const CategoryFieldMap &fields) {
    QStringList out;
    for (const auto &[k, v] : fields) out << k;
    return out;
}

template <class Indices>
QStringList namesOf(const QList<CategoryModel> &all, const Indices &indices) {
    QStringList out;
    for (int i : indices) out << all.at(i).name;
    return out;
}

} // namespace platform_logic_testing

using namespace platform_logic_testing;

TEST(PlatformCategoryTree, RootsAndChildrenBySortOrderWithOrphansAndLoopsLeftOut) {
    const QList<CategoryModel> all{
        node("b", "B", std::nullopt, 2),     node("a", "A", std::nullopt, 1),
        node("a2", "A2", QString("a"), 9),   node("a1", "A1", QString("a"), 3),
        node("lost", "Lost", QString("gone"), 0),  // parent on a page not loaded
        node("x", "X", QString("y"), 0),     node("y", "Y", QString("x"), 0),  // a chain that reaches no root
        node("a1x", "A1x", QString("a1"), 0),
    };
    // Sort order decides, not load order: "a" (1) comes before "b" (2) though loaded after it, and
    // "a1" (3) before "a2" (9).
    const CategoryTree tree = buildCategoryTree(all);
    EXPECT_EQ(idsOf(all, tree.roots), (QStringList{"a", "b"}));
    EXPECT_EQ(idsOf(all, childrenOf(tree, all, "a")), (QStringList{"a1", "a2"}));
    EXPECT_EQ(idsOf(all, childrenOf(tree, all, "a1")), (QStringList{"a1x"}));
    EXPECT_TRUE(childrenOf(tree, all, "b").empty());

    // Everything reachable from the roots: the orphan and the loop stay out.
    QStringList reached;
    // Goes depth first, parent before children. It has no guard against loops, so it ends only
    // because "x" and "y", each the other's parent, cannot be reached from a root. It is a
    // std::function so that the lambda can call itself by name.
    std::function<void(int)> walk = [&](int i) {
        reached << all.at(i).id;
        for (int child : tree.childrenAt(i)) walk(child);
    };
    for (int root : tree.roots) walk(root);
    EXPECT_EQ(reached, (QStringList{"a", "a1", "a1x", "a2", "b"}));
}

// The whole tree by names: the roots, then each category with children, in load order.
QString drawnTree(const QList<CategoryModel> &all) {
    const CategoryTree tree = buildCategoryTree(all);
    QStringList parts{QStringLiteral("roots:") + namesOf(all, tree.roots).join(' ')};
    // Goes over the whole list and not just what the roots reach, so links among left-out
    // categories show as well: an orphan O with a child OC and a root R gives "roots:R | O:OC".
    // Categories without children add nothing.
    for (int i = 0; i < all.size(); ++i)
        if (!tree.childrenAt(i).empty()) parts << all.at(i).name + ':' + namesOf(all, tree.childrenAt(i)).join(' ');
    return parts.join(QStringLiteral(" | "));
}

// In the first case R0 (-3) leads, then R2 and R1 tie at 5 and stay as loaded; under R1, C0 (0)
// leads and C2, C1, C3 tie at 1. The INT_MIN and INT_MAX rows would break a comparison that
// subtracts, since the difference overflows an int. For the repeated id, D2 (0) sorts before D1
// (1) among the roots, yet K hangs under D1, the first loaded.
TEST(PlatformCategoryTree, SiblingsOfOneSortOrderKeepLoadOrderAndStrayParentsStayOut) {
    // An optional without a value marks a root; an optional holding an empty text does not, which
    // one of the cases below relies on.
    const std::optional<QString> root;
    const struct {
        const char *what;
        QList<CategoryModel> all;
        const char *drawn;
    } cases[] = {
        {"equal sort orders keep load order, among roots and among siblings",
         {node("r2", "R2", root, 5), node("r1", "R1", root, 5), node("r0", "R0", root, -3), node("c2", "C2", QString("r1"), 1),
          node("c1", "C1", QString("r1"), 1), node("c0", "C0", QString("r1"), 0), node("c3", "C3", QString("r1"), 1)},
         "roots:R0 R2 R1 | R1:C0 C2 C1 C3"},
        {"sort orders far apart, at both ends of the range",
         {node("a", "A", root, INT_MAX), node("b", "B", root, INT_MIN), node("c", "C", root, 0), node("d", "D", root, INT_MAX),
          node("e", "E", root, INT_MIN), node("k", "K", QString("c"), -70000), node("j", "J", QString("c"), 90000)},
         "roots:B E C A D | C:K J"},
        {"an orphan and its own children stay out, their links kept",
         {node("o", "O", QString("gone"), 0), node("oc", "OC", QString("o"), 0), node("r", "R", root, 0)},
         "roots:R | O:OC"},
        {"a loop, a category its own parent and what hangs under them stay out",
         {node("x", "X", QString("y"), 2), node("y", "Y", QString("x"), 1), node("s", "S", QString("s"), 0),
          node("u", "U", QString("x"), 0), node("r", "R", root, 0)},
         "roots:R | X:U Y | Y:X | S:S"},
        {"a repeated id is the parent of its first category only",
         {node("d", "D1", root, 1), node("d", "D2", root, 0), node("k", "K", QString("d"), 0)},
         "roots:D2 D1 | D1:K"},
        {"an empty parent id is a parent not loaded", {node("e", "E", QString(""), 0), node("r", "R", root, 0)}, "roots:R"},
        {"nothing loaded", {}, "roots:"},
    };
    for (const auto &c : cases) EXPECT_EQ(drawnTree(c.all), QString::fromUtf8(c.drawn)) << c.what;
}

// Four colours repeat, so the level's remainder by 4 picks one: 5 gives 1, secondary, and 7 gives
// 3, error. The scheme gets four distinct colours so that a mix-up cannot pass unseen.
TEST(PlatformCategoryTree, LevelColourCyclesByStoredLevel) {
    AppColorScheme colours = AppColorScheme::light();
    colours.primary = QColor(1, 0, 0);
    colours.secondary = QColor(2, 0, 0);
    colours.tertiary = QColor(3, 0, 0);
    colours.error = QColor(4, 0, 0);
    const struct {
        int level;
        QColor expected;
    } cases[] = {{0, colours.primary}, {1, colours.secondary}, {2, colours.tertiary}, {3, colours.error},
                 {4, colours.primary}, {5, colours.secondary}, {7, colours.error}};
    for (const auto &c : cases) EXPECT_EQ(levelColor(c.level, colours), c.expected) << "level " << c.level;
    colours.tertiary = QColor();  // a scheme without a tertiary colour
    // A default QColor is invalid, so level 2 falls back to the secondary colour instead of
    // drawing with no colour.
    EXPECT_EQ(levelColor(2, colours), colours.secondary);
}

// Sort orders are all 0 here, so siblings fall back to name order. Unlike the tree, the options
// drop nothing when creating: "Lenses", whose parent is not loaded, stands unindented despite its
// stored level of 1, and the loop is cut by drawing X at the top with Y under it. Each step down
// adds two spaces before the mark, so "Headphones" at depth 2 has four.
TEST(PlatformCategoryParentOptions, EachChildStandsUnderItsParentAndEditingLeavesOutItsOwnBranch) {
    // Server order, not tree order: "Audio" sorts before "Home" by name but belongs under "Electronics".
    const QList<CategoryModel> all{
        node("home", "Home", std::nullopt, 0, 0),
        node("el", "Electronics", std::nullopt, 0, 0),
        node("kit", "Kitchen", QString("home"), 0, 1, {"home"}),
        node("audio", "Audio", QString("el"), 0, 1, {"el"}),
        node("head", "Headphones", QString("audio"), 0, 2, {"el", "audio"}),
        node("bath", "Bath", QString("home"), 0, 1, {"home"}),
        node("cam", "Cameras", QString("el"), 0, 1, {"el"}),
        node("lost", "Lenses", QString("gone"), 0, 1, {"gone"}),  // parent on a page not loaded
        node("x", "X", QString("y"), 0, 1),  node("y", "Y", QString("x"), 0, 1),  // a loop
    };
    EXPECT_EQ(parentOptions(all, std::nullopt),
              (QList<ParentOption>{{"el", "Electronics"}, {"audio", "  └ Audio"}, {"head", "    └ Headphones"},
                                   {"cam", "  └ Cameras"}, {"home", "Home"}, {"bath", "  └ Bath"}, {"kit", "  └ Kitchen"},
                                   {"lost", "Lenses"}, {"x", "X"}, {"y", "  └ Y"}}));
    // Electronics, Audio, Headphones and Cameras go, leaving 6 of 10. Choosing one of them as the
    // parent of Electronics would make a loop.
    EXPECT_EQ(parentOptions(all, QString("el")),
              (QList<ParentOption>{{"home", "Home"}, {"bath", "  └ Bath"}, {"kit", "  └ Kitchen"}, {"lost", "Lenses"},
                                   {"x", "X"}, {"y", "  └ Y"}}));
    // Headphones has no children, so only its own entry is missing.
    EXPECT_EQ(parentOptions(all, QString("head")).size(), all.size() - 1);
    // Capitals before small letters among siblings.
    EXPECT_EQ(parentOptions({node("b", "beta", std::nullopt, 0), node("a", "Zeta", std::nullopt, 0)}, std::nullopt),
              (QList<ParentOption>{{"a", "Zeta"}, {"b", "beta"}}));
}

// " a " is three characters long but one after trimming, so it is refused, while " ab " passes
// with exactly two. No value returned means the name is accepted.
TEST(PlatformCategorySubmit, NameRuleTrimsBeforeCounting) {
    const struct {
        const char *name;
        bool valid;
    } cases[] = {{" a ", false}, {"", false}, {" ab ", true}, {"Tea", true}};
    for (const auto &c : cases) {
        const auto error = platformCategoryNameError(QString::fromUtf8(c.name));
        EXPECT_EQ(!error, c.valid) << c.name;
        if (error) EXPECT_EQ(*error, "Min 2 characters");
    }
}

TEST(PlatformCategorySubmit, CreateSendsTheAlwaysKeysInOrderAndOptionalOnesOnlyWhenFilled) {
    PlatformCategoryFormValues v;
    v.name = " ab ";
    v.description = "  ";
    v.sortOrder = "";
    v.returnable = false;
    v.returnWindowDays = 30;
    const auto bare = platformCategorySubmit(v);
    // Asserted, not expected, because a refused submit carries no fields and the checks below
    // would then fail for the wrong reason.
    ASSERT_FALSE(bare.commissionError);
    ASSERT_FALSE(bare.sortError);
    // Seven keys go out even when left blank: a description of spaces is sent as an empty text and
    // an empty sort order as 0. Parent, colour and commission are absent, not sent empty.
    EXPECT_EQ(keysOf(bare.fields), (QStringList{"name", "description", "sort_order", "status", "is_featured", "is_returnable",
                                                "return_window_days"}));
    EXPECT_EQ(valueOf(bare.fields, "name"), QVariant("ab"));
    EXPECT_EQ(valueOf(bare.fields, "description"), QVariant(""));
    EXPECT_EQ(valueOf(bare.fields, "sort_order"), QVariant(0));
    EXPECT_EQ(valueOf(bare.fields, "status"), QVariant("active"));
    EXPECT_EQ(valueOf(bare.fields, "is_returnable"), QVariant(false));
    EXPECT_EQ(valueOf(bare.fields, "return_window_days"), QVariant(30));

    v.sortOrder = "12";
    v.status = Status::pending;  // anything but active goes as inactive
    v.parentId = "p1";
    v.color = " #FF0000 ";
    v.commission = " 12.5 ";
    v.featured = true;
    v.iconPicked = true;  // no stored icon when creating: no old_icon
    v.removeBanner = true;
    const auto full = platformCategorySubmit(v);
    // The three optional keys follow the seven in a fixed order. The picked icon and the banner
    // removal add no key, since no edited category is set.
    EXPECT_EQ(keysOf(full.fields), (QStringList{"name", "description", "sort_order", "status", "is_featured", "is_returnable",
                                                "return_window_days", "parent_category_id", "color", "commission_rate"}));
    EXPECT_EQ(valueOf(full.fields, "sort_order"), QVariant(12));
    EXPECT_EQ(valueOf(full.fields, "status"), QVariant("inactive"));
    EXPECT_EQ(valueOf(full.fields, "color"), QVariant("#FF0000"));
    EXPECT_EQ(valueOf(full.fields, "commission_rate"), QVariant(12.5));
}

// Replacing an image sends its stored URL under an old_ key, and removing one sends a remove_ key.
// The third row shows the order: old_banner comes before remove_icon, although the icon is
// otherwise listed first.
TEST(PlatformCategorySubmit, ImageMarksFollowTheStoredImages) {
    CategoryModel stored = node("c", "Coffee", std::nullopt, 0);
    stored.iconUrl = "http://x/icon.jpg";
    stored.bannerUrl = "http://x/banner.jpg";
    const struct {
        bool iconPicked, bannerPicked, removeIcon, removeBanner;
        bool hasImages;
        QStringList extra;
    } cases[] = {
        {true, true, false, false, true, {"old_icon", "old_banner"}},
        {false, false, true, true, true, {"remove_icon", "remove_banner"}},
        {false, true, true, false, true, {"old_banner", "remove_icon"}},
        {true, false, true, true, false, {}},  // nothing stored: nothing to replace or remove
    };
    for (const auto &c : cases) {
        PlatformCategoryFormValues v;
        v.name = "Coffee";
        CategoryModel edited = stored;
        // Clears both URLs but still sets an edited category, which tests editing one without
        // images and not creating one.
        if (!c.hasImages) edited.iconUrl = edited.bannerUrl = std::nullopt;
        v.edited = edited;
        v.iconPicked = c.iconPicked;
        v.bannerPicked = c.bannerPicked;
        v.removeIcon = c.removeIcon;
        v.removeBanner = c.removeBanner;
        // Skips the seven keys that are always sent. This holds only while parent, colour and
        // commission stay unset, as they would come before the image keys.
        const QStringList keys = keysOf(platformCategorySubmit(v).fields).mid(7);
        EXPECT_EQ(keys, c.extra);
    }
    PlatformCategoryFormValues v;
    // The name stays at its default and fields are still expected, so the submit does not apply
    // the name rule; platformCategoryNameError does that separately.
    v.edited = stored;
    v.iconPicked = true;
    EXPECT_EQ(valueOf(platformCategorySubmit(v).fields, "old_icon"), QVariant("http://x/icon.jpg"));

}

// A sort order or commission the server could not take stops the save in words; none is sent as 0.
struct PlatformCategoryNumbers : testing_support::ShippedEnglishTest {};

// Sort orders run from 0 to 100000 in whole numbers and commissions from 0 to 100. "1e999" is too
// large for a double and counts as no number, not as one above the limit. The last row has both
// fields wrong and expects both messages, so one error must not hide the other.
TEST_F(PlatformCategoryNumbers, ASortOrderOrCommissionItCannotTakeStopsTheSave) {
    const QString invalid = QStringLiteral("Enter a number, like 1,250.50");
    const struct {
        const char *sort;
        const char *commission;
        QString sortMessage;  // empty: taken
        QString commissionMessage;
    } cases[] = {
        {"abc", "", invalid, {}},
        {"-1", "", "Enter 0 or more", {}},
        {"1.5", "", "Enter a whole number", {}},
        {"100001", "", "Enter 100000 or less", {}},
        {"3", "5%", {}, invalid},
        {"3", "1.2.3", {}, invalid},
        {"3", "-5", {}, "Enter 0 or more"},
        {"3", "150", {}, "Enter 100 or less"},
        {"3", "1e999", {}, invalid},
        {"x", "x", invalid, invalid},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.sort) + " / " + c.commission);
        PlatformCategoryFormValues v;
        v.name = "Coffee";
        v.sortOrder = QString::fromLatin1(c.sort);
        v.commission = QString::fromLatin1(c.commission);
        const auto refused = platformCategorySubmit(v);
        // One bad number empties the whole map, so in the "3" and "5%" row the good sort order is
        // not sent either.
        EXPECT_TRUE(refused.fields.isEmpty());
        // A missing error becomes an empty text, which matches the empty message that stands for
        // an accepted field.
        EXPECT_EQ(refused.sortError.value_or(QString()), c.sortMessage);
        EXPECT_EQ(refused.commissionError.value_or(QString()), c.commissionMessage);
    }
    PlatformCategoryFormValues v;
    v.name = "Coffee";
    // Outer spaces and the thousands comma are dropped, giving 1200.
    v.sortOrder = " 1,200 ";
    v.commission = "0";
    const auto taken = platformCategorySubmit(v);
    EXPECT_EQ(valueOf(taken.fields, "sort_order"), QVariant(1200));
    // A commission typed as "0" is sent as 0.0, unlike a blank one, whose key is left out.
    EXPECT_EQ(valueOf(taken.fields, "commission_rate"), QVariant(0.0));
}
