#include "core/i18n/i18n.h"
#include "core/routing/navigator.h"
#include "feature/seller/presentation/seller_navigation_cubit.h"
#include "feature/seller/presentation/seller_sections.h"
#include "seller_fixture.h"
#include "support/readable_controls.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QStringList>

#include <gtest/gtest.h>

#include <optional>

namespace {

using seller::SellerSection;

enum class Who { owner, admin };

const QSize kWide(1280, 800);
const QSize kNarrow(800, 800);

// Opens every section the user's rail offers and reads each page at 1280 and 800 px wide, in English and in
// Khmer (switched on the open page), listing the buttons, tabs and chips whose text is cut by their control.
class EveryPageFits : public seller_testing::SellerShellFixture, public ::testing::WithParamInterface<Who> {
protected:
    void SetUp() override {
        look_.emplace();
        SellerShellFixture::SetUp();
    }
    void TearDown() override {
        SellerShellFixture::TearDown();
        look_.reset();
    }

    // The page of the section on show: in the content area on a wide window, over the shell otherwise.
    QWidget *shownPage() const {
        Navigator *content = page->content()->contentNavigator();
        return content ? content->currentPage() : navigator->currentPage();
    }

    // The page has asked for what it shows once the stand-in has heard nothing new for a while; a page that
    // is still loading then is read as it is, which can miss a cut text but never report one falsely.
    void settle() {
        qsizetype last = -1;
        int quiet = 0;
        QElapsedTimer since;
        since.start();
        testing_support::waitUntil(
            [&] {
                if (since.elapsed() < 100) return false;
                since.restart();
                const qsizetype now = standin.requests().size();
                quiet = now == last ? quiet + 1 : 0;
                last = now;
                return quiet >= 3;
            },
            std::chrono::seconds(10));
    }

    void read(const SellerSection &section, const char *where, QStringList &cut) {
        QCoreApplication::processEvents();
        QWidget *shown = shownPage();
        ASSERT_NE(shown, nullptr);
        for (const QString &line : testing_support::cutTexts(shown))
            cut << QStringLiteral("%1 (%2, %3): %4")
                       .arg(section.route, QString::fromLatin1(where), Localization::instance().languageCode(), line);
    }

private:
    std::optional<testing_support::AppLookScope> look_;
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
