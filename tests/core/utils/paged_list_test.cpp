/*
 * Checks a list that grows page by page but reads and compares as one sequence. Copies taken at
 * some point must go on independently, and equality and startsWith must depend on the items in
 * order, not on where pages were split.
 */
#include "core/utils/paged_list.h"

#include <QString>

#include <gtest/gtest.h>

namespace paged_list_test {

using Names = PagedList<QString>;

QStringList items(const Names &list) {
    QStringList out;
    for (const auto &item : list) out << item;
    return out;
}

TEST(PagedList, PagesReadAsOneListAndCopiesThatGoOnApartKeepTheirOwnPages) {
    Names list(QStringList{"a", "b"});
    list.append({});  // an empty page adds nothing
    list.append({"c"});
    const Names before = list;  // a state that was published
    list.append({"d", "e"});
    // The fork grows from the earlier copy after list has already moved past it. If both appended
    // to the same storage, "x" would turn up in list or "d" in fork.
    Names fork = before;
    fork.append({"x"});
    list.append({"f"});

    EXPECT_EQ(items(list), (QStringList{"a", "b", "c", "d", "e", "f"}));
    EXPECT_EQ(items(before), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(items(fork), (QStringList{"a", "b", "c", "x"}));
    // Index access has to find the right page by itself: at(3) is "d", the first item of a later
    // page.
    for (qsizetype i = 0; i < list.size(); ++i) EXPECT_EQ(list.at(i), items(list).at(i)) << i;
    EXPECT_EQ(list.first(), "a");
    EXPECT_EQ(list.last(), "f");
    EXPECT_EQ(list.toList(), items(list));
    EXPECT_TRUE(Names().isEmpty());
    EXPECT_EQ(Names().begin(), Names().end());

    // A page joining never moves what is already held.
    const QString *first = &list.at(0);
    // Each append adds a page of one item, 6 + 100 = 106 in the end, while a pointer to the first
    // item must stay good throughout.
    for (int i = 0; i < 100; ++i) list.append({QString::number(i)});
    EXPECT_EQ(&list.at(0), first);
    EXPECT_EQ(list.size(), 106);
}

TEST(PagedList, ComparesByItemsWhateverThePages) {
    Names shared(QStringList{"a", "b"});
    Names longer = shared;
    longer.append({"c"});
    Names samePages(QStringList{"a", "b"});
    samePages.append({"c"});
    const Names otherPages(QStringList{"a", "b", "c"});
    Names differs(QStringList{"a", "b"});
    differs.append({"z"});

    // samePages is split like longer but built separately, and otherPages holds the same three
    // items in one page, so neither common origin nor equal splits can decide the result. The
    // temporary Names() lives as long as the array, because brace initialisation binds it to a
    // reference member.
    const struct {
        const Names &list;
        const Names &prefix;
        bool starts;
        bool equal;
    } cases[] = {
        {longer, shared, true, false},   {longer, samePages, true, true}, {longer, otherPages, true, true},
        {otherPages, longer, true, true}, {longer, differs, false, false}, {shared, longer, false, false},
        {longer, Names(), true, false},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(cases[i].list.startsWith(cases[i].prefix), cases[i].starts) << i;
        EXPECT_EQ(cases[i].list == cases[i].prefix, cases[i].equal) << i;
    }
    EXPECT_TRUE(longer == (QList<QString>{"a", "b", "c"}));
    EXPECT_FALSE(longer == (QList<QString>{"a", "b"}));
}

} // namespace paged_list_test
