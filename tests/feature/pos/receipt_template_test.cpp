/*
 * Checks how a receipt template is read from and written to JSON, how missing header rows are
 * added to it, and which element types may be deleted. The JSON tests cover defaults, round trips
 * and rejected types. The header tests build small templates with chosen order numbers and compare
 * type, order and visibility after withMandatoryMetaHeaders.
 */
#include "core/errors/app_exception.h"
#include "feature/pos/printing/receipt_template_entity.h"
#include "feature/pos/printing/printing_json.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <vector>

using namespace pos;

namespace {

using Type = ReceiptElementType;

// Sets the order by hand, so a test can list elements out of sequence or give several the same
// number.
ReceiptTemplateElement el(Type type, int order, bool visible = true) {
    ReceiptTemplateElement e(type);
    e.order = order;
    e.visible = visible;
    return e;
}

// Holds just the fields the header tests compare. The defaulted comparison lets whole vectors be
// checked in one assertion.
struct Row {
    Type type;
    int order;
    bool visible;
    bool operator==(const Row &) const = default;
};

std::vector<Row> rows(const ReceiptTemplateEntity &t) {
    std::vector<Row> out;
    for (const auto &e : t.elements) out.push_back({e.type, e.order, e.visible});
    return out;
}

TEST(ReceiptTemplateJson, EmptyObjectAndUnknownNames) {
    const auto empty = receiptTemplateEntityFromJson(Json::object());
    EXPECT_TRUE(empty.elements.isEmpty());
    EXPECT_FALSE(empty.showLogo);
    EXPECT_EQ(empty.logoHeightMm, 20.0);

    // "qr" is not an element name and falls back to custom text. Alignment names are matched with
    // their case, so "CENTER" falls back to left, and a missing visible key means true.
    const auto e = receiptTemplateElementFromJson(Json{{"type", "qr"}, {"alignment", "CENTER"}});
    EXPECT_EQ(e.type, Type::customText);
    EXPECT_TRUE(e.visible);
    EXPECT_EQ(e.alignment, TextAlignLabel::left);
}

TEST(ReceiptTemplateJson, MinimalElementWritesNineKeysAndRoundTrips) {
    const ReceiptTemplateElement e(Type::divider);
    std::vector<std::string> keys;
    const Json j = toJson(e);
    for (const auto &item : j.items()) keys.push_back(item.key());
    // The keys are expected in writing order, which is not alphabetical, so the JSON type has to
    // keep insertion order. Optional fields that are not set write no key.
    EXPECT_EQ(keys, (std::vector<std::string>{"type", "visible", "alignment", "bold", "doubleHeight", "order",
                                              "lineStyle", "qrDataSource", "qrSizeMm"}));
    EXPECT_TRUE(j.at("qrSizeMm").is_number_float());
    EXPECT_EQ(receiptTemplateElementFromJson(j), e);

    ReceiptTemplateEntity full = ReceiptTemplateEntity::defaults();
    // An optional passed explicitly is taken over even when it is empty, which is how a field gets
    // cleared. A field that is not named keeps its value, as the two checks at the end of this
    // test show.
    full.elements[0] = full.elements[0].copyWith({.imagePath = std::optional<QString>(QStringLiteral("/tmp/l.png")),
                                                  .fontSize = std::optional<double>(20.0),
                                                  .imageWidthMm = std::optional<double>(40.0)});
    const Json written = toJson(full);
    EXPECT_TRUE(written.at("logoHeightMm").is_number_float());
    EXPECT_EQ(receiptTemplateEntityFromJson(written), full);
    EXPECT_FALSE(full.elements[0].copyWith({.imagePath = std::optional<QString>()}).imagePath.has_value());
    EXPECT_EQ(full.elements[0].copyWith({.bold = true}).imagePath, QStringLiteral("/tmp/l.png"));
}

TEST(ReceiptTemplateJson, WrongTypesFail) {
    // Missing keys get defaults, but a present key of the wrong type fails the whole read. Types
    // are strict: 1.0 is no integer order and 1 is no boolean.
    for (const char *bad : {R"({"elements":{}})", R"({"elements":[3]})", R"({"showLogo":"yes"})",
                            R"({"logoHeightMm":"20"})", R"({"elements":[{"order":1.0}]})",
                            R"({"elements":[{"visible":1}]})", R"({"elements":[{"fontSize":"12"}]})"})
        EXPECT_THROW(receiptTemplateEntityFromJson(Json::parse(bad)), JsonReadError) << bad;
}

TEST(ReceiptTemplateMeta, MissingRowsGoBeforeTheItemsListWithADivider) {
    ReceiptTemplateEntity t;
    // The list is sorted by order first, so the divider leads. The four header rows and a closing
    // divider then go in front of the items list, which moves from 1 to 6. The transaction id is
    // added hidden.
    t.elements = {el(Type::itemsList, 1), el(Type::divider, 0)};
    EXPECT_EQ(rows(t.withMandatoryMetaHeaders()),
              (std::vector<Row>{{Type::divider, 0, true},
                                {Type::receiptNumber, 1, true},
                                {Type::transactionDate, 2, true},
                                {Type::transactionId, 3, false},
                                {Type::cashierName, 4, true},
                                {Type::divider, 5, true},
                                {Type::itemsList, 6, true}}));
}

TEST(ReceiptTemplateMeta, OnlyCashierMissingAfterADivider) {
    ReceiptTemplateEntity t;
    // The missing cashier row goes directly before the items list, behind the existing divider,
    // not beside the other header rows. It brings its own divider, so the items list moves from 4
    // to 6 and the total from 5 to 7.
    t.elements = {el(Type::receiptNumber, 0), el(Type::transactionDate, 1), el(Type::transactionId, 2, false),
                  el(Type::divider, 3), el(Type::itemsList, 4), el(Type::totalLine, 5)};
    EXPECT_EQ(rows(t.withMandatoryMetaHeaders()),
              (std::vector<Row>{{Type::receiptNumber, 0, true},
                                {Type::transactionDate, 1, true},
                                {Type::transactionId, 2, false},
                                {Type::divider, 3, true},
                                {Type::cashierName, 4, true},
                                {Type::divider, 5, true},
                                {Type::itemsList, 6, true},
                                {Type::totalLine, 7, true}}));
}

TEST(ReceiptTemplateMeta, CompleteTemplatesComeBackUnchanged) {
    const auto defaults = ReceiptTemplateEntity::defaults();
    EXPECT_EQ(defaults.elements.size(), 30);
    EXPECT_EQ(defaults.withMandatoryMetaHeaders(), defaults);

    ReceiptTemplateEntity t;
    // Hidden header rows count as present. With all four there the template is returned as it is,
    // neither sorted nor renumbered, even though three rows share order 3.
    t.elements = {el(Type::cashierName, 3, false), el(Type::receiptNumber, 3, false), el(Type::transactionId, 0),
                  el(Type::transactionDate, 3)};
    EXPECT_EQ(t.withMandatoryMetaHeaders(), t);
}

TEST(ReceiptTemplateMeta, NoItemsListIsOnlySortedAndRenumbered) {
    ReceiptTemplateEntity t;
    // Two rows share order 2 and must keep their listed sequence, so the sort has to be stable. No
    // header rows are added without an items list to put them before.
    t.elements = {el(Type::footer, 9), el(Type::divider, 2), el(Type::totalLine, 2)};
    EXPECT_EQ(rows(t.withMandatoryMetaHeaders()),
              (std::vector<Row>{{Type::divider, 0, true}, {Type::totalLine, 1, true}, {Type::footer, 2, true}}));
}

TEST(ReceiptTemplateElementRules, NineRequiredTypesAreNotDeletable) {
    int required = 0;
    // Walks the enum values 0 to 27, so a type added after them is not counted until this bound is
    // raised. Each element is hidden first, which shows that hiding a required row does not make
    // it deletable.
    for (int i = 0; i < 28; ++i) {
        ReceiptTemplateElement e(static_cast<Type>(i));
        e.visible = false;
        if (!e.isDeletable()) ++required;
    }
    EXPECT_EQ(required, 9);
    EXPECT_FALSE(ReceiptTemplateElement(Type::discountLine).isDeletable());
    EXPECT_TRUE(ReceiptTemplateElement(Type::taxLine).isDeletable());
    EXPECT_EQ(enumText(Type::logo), QStringLiteral("ReceiptElementType.logo"));
}

} // namespace
