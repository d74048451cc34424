// The variant selector: labels, the quantity bounds, the add button and the two layouts.

#include "core/i18n/i18n.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/overlay_host.h"
#include "feature/pos/presentation/selling/variant_selector_dialog.h"

#include "core/state/detached.h"
#include "support/async.h"
#include "support/shipped_texts.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using namespace pos;
using testing_support::waitUntil;

namespace {

// Fills the five fields these tests depend on. A variant without attributes is labelled from its
// name, which is how the label cases reach the padded and the blank name.
PosVariantEntity selectorVariant(QString id, QString name, qint64 stock, double price, PosAttributes attributes = {}) {
    PosVariantEntity v;
    v.id = std::move(id);
    v.name = std::move(name);
    v.stockQty = stock;
    v.price = price;
    v.attributes = std::move(attributes);
    return v;
}

PosProductEntity shirt() {
    PosProductEntity p;
    p.id = QStringLiteral("shirt");
    p.name = QStringLiteral("Shirt");
    p.sku = QStringLiteral("SH-1");
    p.hasVariants = true;
    // The tests click cards by position, so this order matters: card 0 has one in stock, card 1
    // has five and room to count, card 2 has none. A variant added here also changes the count of
    // 3 that the layout test expects.
    p.variants = {selectorVariant(QStringLiteral("one"), QStringLiteral("Last one"), 1, 4.0),
                  selectorVariant(QStringLiteral("red"), QString(), 5, 2.5,
                                  {{QStringLiteral("Color"), QStringLiteral("Red")}, {QStringLiteral("Size"), QStringLiteral("XL")}}),
                  selectorVariant(QStringLiteral("gone"), QStringLiteral("Gone"), 0, 3.0)};
    return p;
}

TEST(VariantSelectorRules, LabelsAndAttributeLines) {
    struct Case {
        PosVariantEntity variant;
        QString label;
        QString attributes;
    };
    // Attribute values win over the name, so "Large" does not show; without attributes the name is
    // trimmed, and a name of blanks falls back to the translated text.
    const Case cases[] = {
        {selectorVariant("a", "Large", 1, 1,
                         {{QStringLiteral("Color"), QStringLiteral("Red")}, {QStringLiteral("Size"), QStringLiteral("XL")}}),
         QStringLiteral("Red • XL"), QStringLiteral("Color: Red  •  Size: XL")},
        {selectorVariant("b", "  Blue  ", 1, 1), QStringLiteral("Blue"), QString()},
        {selectorVariant("c", "   ", 1, 1), i18n("pos.variant_selector.variant"), QString()},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(VariantSelectorDialog::variantLabel(c.variant), c.label);
        EXPECT_EQ(VariantSelectorDialog::optionAttributesLine(c.variant), c.attributes);
    }
    EXPECT_FALSE(VariantSelectorDialog::isWideFor(599));
    EXPECT_TRUE(VariantSelectorDialog::isWideFor(600));
}

class VariantSelectorInWindow : public ::testing::Test {
protected:
    // The texts go into the shared Localization instance, so the expected strings and the dialog
    // read the same English entries.
    void SetUp() override {
        Localization::instance().setTexts(QStringLiteral("en"), testing_support::readShippedTexts(QStringLiteral("en")));
        Localization::instance().setLanguage(QStringLiteral("en"));
    }
    // Puts an empty set of texts back, since the instance outlives this fixture and would carry
    // the shipped texts into later tests.
    void TearDown() override { Localization::instance().setTexts(QStringLiteral("en"), Json::object()); }

    // Shows the selector at the given host width and points sheet and dialog at it. A test may
    // call this again once the earlier sheet is closing.
    void open(int width) {
        host.resize(width, 800);
        host.show();
        // The callback writes into the fixture's list, so a confirmed choice can be checked after
        // the dialog has closed.
        detached(VariantSelectorDialog::show(page, shirt(),
                                             [this](const PosVariantEntity &v, qint64 qty) { chosen << qMakePair(v.id, qty); }),
                 "[test]");
        // An earlier sheet may still be a child of the host while it closes, so closing sheets are
        // passed over.
        sheet = nullptr;
        for (auto *s : host.findChildren<ModalSheet *>())
            if (!s->isClosing()) sheet = s;
        ASSERT_NE(sheet, nullptr);
        // Sizes are measured and cards clicked right after this, so the panel must already be in
        // its final place.
        sheet->finishAnimationForTesting();
        dialog = qobject_cast<VariantSelectorDialog *>(sheet->content());
        ASSERT_NE(dialog, nullptr);
    }
    void click(const char *name) { QTest::mouseClick(dialog->findChild<QPushButton *>(QString::fromLatin1(name)), Qt::LeftButton); }
    bool enabled(const char *name) { return dialog->findChild<QPushButton *>(QString::fromLatin1(name))->isEnabled(); }

    OverlayHost host;
    // The initializer uses host, so host has to stay declared above page.
    QWidget *page = [this] {
        auto *w = new QWidget;
        host.setContent(w);
        return w;
    }();
    // Turns null when the sheet is deleted, which is why the waits test the pointer before asking
    // isClosing().
    QPointer<ModalSheet> sheet;
    VariantSelectorDialog *dialog = nullptr;
    QList<QPair<QString, qint64>> chosen;
};

TEST_F(VariantSelectorInWindow, LayoutsAt599And600) {
    // Both widths run in one fixture, so the second open() meets whatever is left of the first
    // sheet.
    for (int width : {599, 600}) {
        open(width);
        const bool wide = width >= 600;
        EXPECT_EQ(sheet->kind(), wide ? ModalSheet::Kind::dialog : ModalSheet::Kind::bottomSheet) << width;
        EXPECT_EQ(dialog->findChild<QWidget *>(QStringLiteral("variantClose")) != nullptr, wide) << width;
        EXPECT_EQ(dialog->findChild<QWidget *>(QStringLiteral("variantDragHandle")) != nullptr, !wide) << width;
        if (wide) EXPECT_EQ(sheet->panel()->width(), 480);
        else EXPECT_EQ(sheet->panel()->height(), 480);  // 60 % of 800
        EXPECT_EQ(dialog->findChild<QLabel *>(QStringLiteral("variantCount"))->text(),
                  i18n("pos.variant_selector.variants_count", {{QStringLiteral("count"), 3}}));
        // Closing without a value must not reach the callback; the check after the loop finds no
        // choice recorded.
        sheet->closeWith();
        ASSERT_TRUE(waitUntil([&] { return !sheet || sheet->isClosing(); }));
    }
    EXPECT_TRUE(chosen.isEmpty());
}

TEST_F(VariantSelectorInWindow, SelectionQuantityBoundsAndAdd) {
    open(800);
    // Nothing chosen: the add button asks for a variant.
    EXPECT_FALSE(dialog->addButton()->isEnabled());
    EXPECT_EQ(dialog->addButton()->text(), i18n("pos.variant_selector.select_variant"));

    // Stock 1: plus is off at quantity 1.
    QTest::mouseClick(dialog->cards().at(0), Qt::LeftButton);
    ASSERT_TRUE(dialog->selected());
    EXPECT_FALSE(enabled("variantQtyPlus"));
    EXPECT_FALSE(enabled("variantQtyMinus"));

    // Another variant up to its whole stock, then back to the first: quantity 1 again.
    QTest::mouseClick(dialog->cards().at(1), Qt::LeftButton);
    // Quantity starts at 1, so four clicks reach the stock of 5 and the last two land on a
    // disabled button.
    for (int i = 0; i < 6; ++i) click("variantQtyPlus");
    EXPECT_EQ(dialog->quantity(), 5);
    EXPECT_FALSE(enabled("variantQtyPlus"));
    click("variantQtyMinus");
    click("variantQtyMinus");
    EXPECT_EQ(dialog->quantity(), 3);
    // The quantity of 3 would exceed this card's stock of 1, so a change of card has to start
    // again at 1.
    QTest::mouseClick(dialog->cards().at(0), Qt::LeftButton);
    EXPECT_EQ(dialog->selected()->id, QStringLiteral("one"));
    EXPECT_EQ(dialog->quantity(), 1);
    // Tapping the chosen card clears the choice.
    QTest::mouseClick(dialog->cards().at(0), Qt::LeftButton);
    EXPECT_FALSE(dialog->selected());
    EXPECT_FALSE(dialog->addButton()->isEnabled());
    EXPECT_EQ(dialog->addButton()->text(), i18n("pos.variant_selector.select_variant"));
    // An out-of-stock card takes no tap.
    QTest::mouseClick(dialog->cards().at(2), Qt::LeftButton);
    EXPECT_FALSE(dialog->selected());

    // The cleared card starts again at 1; two more make 3, and 3 × 2.50 gives the $7.50 on the
    // button.
    QTest::mouseClick(dialog->cards().at(1), Qt::LeftButton);
    click("variantQtyPlus");
    click("variantQtyPlus");
    EXPECT_TRUE(dialog->addButton()->text().contains(QStringLiteral("$7.50")));
    dialog->addButton()->click();
    // The second click comes before the wait for closing and must not deliver the choice twice:
    // the list holds one pair.
    dialog->addButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !sheet || sheet->isClosing(); }));
    EXPECT_EQ(chosen, (QList<QPair<QString, qint64>>{{QStringLiteral("red"), 3}}));
}

} // namespace
