#include "core/i18n/i18n.h"
#include "core/routing/navigator.h"
#include "feature/seller/presentation/seller_navigation_cubit.h"
#include "feature/seller/presentation/seller_sections.h"
#include "page_fit_fixture.h"
#include "support/readable_controls.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

using seller::SellerSection;

enum class Who { owner, admin };

const QSize kWide = seller_testing::kFitWide;
const QSize kNarrow = seller_testing::kFitNarrow;

// Opens every section the user's rail offers and reads each page at 1280 and 800 px wide, in English and in
// Khmer (switched on the open page), listing the buttons, tabs, chips and fields whose text a person cannot read.
class EveryPageFits : public seller_testing::PageFitFixture, public ::testing::WithParamInterface<Who> {
protected:
    void read(const SellerSection &section, const char *where, QStringList &cut) {
        readWidget(shownPage(), section.route, where, cut);
    }
};

TEST_P(EveryPageFits, NoButtonTabOrChipTextIsCut) {
    if (GetParam() == Who::admin) signInAdmin();
    else signInOwner();
    ASSERT_NE(openShell(kWide), nullptr);

    QStringList cut;
    int opened = 0;
    for (const SellerSection &section : seller::sellerSections()) {
        if (section.route.isEmpty() || section.adminOnly() != (GetParam() == Who::admin)) continue;
        ASSERT_NE(page->content()->contentNavigator(), nullptr);
        page->navigation()->emit(section.index);
        ASSERT_TRUE(testing_support::waitUntil([&] {
            Navigator *content = page->content()->contentNavigator();
            return content && content->depth() == 2;
        })) << section.route.toStdString() << " did not open";
        ++opened;
        settle();
        read(section, "1280 px", cut);
        Localization::instance().setLanguage(QStringLiteral("km"));
        read(section, "1280 px", cut);
        // The shell keeps the section's page on show over itself on a narrow window.
        resizeWindow(kNarrow);
        settle();
        read(section, "800 px", cut);
        Localization::instance().setLanguage(QStringLiteral("en"));
        read(section, "800 px", cut);
        resizeWindow(kWide);
        page->navigation()->emit(seller::section_index::overview);
        ASSERT_TRUE(testing_support::waitUntil([&] {
            Navigator *content = page->content()->contentNavigator();
            return content && content->depth() == 1;
        })) << section.route.toStdString() << " did not close";
    }
    EXPECT_GT(opened, 5);
    EXPECT_TRUE(cut.isEmpty()) << cut.join(QLatin1Char('\n')).toStdString();
}

// What the check calls cut: a text wider or taller than its control, not a control smaller than the style's
// padding would like, nor an icon-font glyph.
TEST(CutTexts, AreTextsWiderOrTallerThanTheirControl) {
    QWidget root;
    auto *fits = new QPushButton(QStringLiteral("Reject"), &root);
    fits->setObjectName(QStringLiteral("fits"));
    fits->setFixedSize(fits->fontMetrics().horizontalAdvance(QStringLiteral("Reject")) + 2, 28);
    auto *narrow = new QPushButton(QStringLiteral("Approve"), &root);
    narrow->setObjectName(QStringLiteral("narrow"));
    narrow->setFixedSize(narrow->fontMetrics().horizontalAdvance(QStringLiteral("Approve")) - 8, 28);
    auto *flat = new QPushButton(QStringLiteral("Today"), &root);
    flat->setObjectName(QStringLiteral("flat"));
    flat->setFixedSize(200, flat->fontMetrics().height() - 6);
    auto *icon = new QPushButton(QString(QChar(0xE8B8)), &root);
    icon->setFixedSize(8, 8);
    auto *mnemonic = new QPushButton(QStringLiteral("Issue && burn"), &root);
    mnemonic->setFixedSize(mnemonic->fontMetrics().horizontalAdvance(QStringLiteral("Issue & burn")) + 2, 28);
    root.show();
    const QStringList cut = testing_support::cutTexts(&root);
    ASSERT_EQ(cut.size(), 2) << cut.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(cut[0].startsWith(QStringLiteral("narrow 'Approve'")));
    EXPECT_TRUE(cut[1].startsWith(QStringLiteral("flat 'Today'")));
}

INSTANTIATE_TEST_SUITE_P(Users, EveryPageFits, ::testing::Values(Who::owner, Who::admin));

} // namespace
