/*
 * Pins down how printer and label configurations are read from JSON, written back and copied, and
 * how a product's barcode is fitted to a symbology. For the printer configuration, reading
 * forgives unknown enumeration names by taking the default, but a plain field of the wrong type
 * fails the whole read. Writing leaves out device fields that are not set, and copying tells a
 * field left alone from one cleared on purpose. The tests share no state, so they can run in any
 * order.
 */
#include "core/errors/app_exception.h"
#include "feature/pos/printing/print_result.h"
#include "feature/pos/printing/printer_adapter_exception.h"
#include "feature/pos/printing/printer_config.h"
#include "feature/pos/printing/printing_json.h"
#include "feature/pos/printing/product_label_config.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace pos;

namespace {

// Takes text and not a built object, so a test can put down exactly what a stored configuration
// may hold.
PrinterConfig read(const char *text) { return printerConfigFromJson(Json::parse(text)); }

TEST(PrinterConfigJson, EmptyObjectIsTheDefaultReceiptConfiguration) {
    EXPECT_EQ(read("{}"), PrinterConfig::defaultReceipt());
    const PrinterConfig label = PrinterConfig::defaultLabel();
    EXPECT_EQ(label.name, QStringLiteral("Default Printer"));
    EXPECT_EQ(label.profile, PrinterProfile::label);
    EXPECT_EQ(label.printerLanguage, PrinterLanguage::tsc);
    // Changing these two fields is enough to get the receipt default, so the two defaults agree in
    // everything else.
    EXPECT_EQ(label.copyWith({.profile = PrinterProfile::receipt, .printerLanguage = PrinterLanguage::escPos}),
              PrinterConfig::defaultReceipt());
}

// Names are matched with their case, so "MM58" is as unknown as "wifi", and a number in place of a
// name counts as unknown too. The valid "pdf" beside them is still taken: one bad name does not
// spoil the others.
TEST(PrinterConfigJson, UnknownOrMiscasedEnumerationNamesTakeTheDefault) {
    const auto c = read(R"({"paperWidth":"MM58","connectionType":"wifi","printerLanguage":"ZPL",
                            "profile":3,"receiptOutputMode":"pdf"})");
    EXPECT_EQ(c.paperWidth, PaperWidth::mm80);
    EXPECT_EQ(c.connectionType, PrinterConnectionType::network);
    EXPECT_EQ(c.printerLanguage, PrinterLanguage::escPos);
    EXPECT_EQ(c.profile, PrinterProfile::receipt);
    EXPECT_EQ(c.receiptOutputMode, ReceiptOutputMode::pdf);
}

// Nothing is converted: a number in quotes, a boolean as text and a fractional dpi each throw, and
// 300.5 is not rounded.
TEST(PrinterConfigJson, WrongValueTypesFailTheWholeRead) {
    EXPECT_EQ(read(R"({"port":9101})").port, 9101);
    for (const char *text : {R"({"port":"9100"})", R"({"autoPrintOnPayment":"true"})", R"({"name":5})",
                             R"({"labelDpi":300.5})", R"({"usbDevicePath":false})"})
        EXPECT_THROW(read(text), JsonReadError) << text;
}

// The order of the keys is part of what is checked, and it is not alphabetical, so the JSON type
// has to keep insertion order. None of the device fields appears among the 14 keys, because the
// default has none set.
TEST(PrinterConfigJson, WritesKeysInOrderAndReadsBackEqual) {
    const PrinterConfig plain = PrinterConfig::defaultReceipt();
    std::vector<std::string> keys;
    // Needs a name of its own: items() refers to the object, and a temporary inside the loop
    // header would be gone before the first pass.
    const Json plainJson = toJson(plain);
    for (const auto &item : plainJson.items()) keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"name", "profile", "paperWidth", "connectionType", "printerLanguage",
                                              "labelDpi", "ipAddress", "port", "fallbackCharset",
                                              "autoPrintOnPayment", "invertLabelBitmap", "maxRetries",
                                              "retryDelayMs", "receiptOutputMode"}));

    const PrinterConfig usb = plain.copyWith({.paperWidth = PaperWidth::mm58,
                                              .connectionType = PrinterConnectionType::usb,
                                              .bluetoothDeviceName = std::optional<QString>(QStringLiteral("BT-1")),
                                              .usbDevicePath = std::optional<QString>(QStringLiteral("cups:Till_1")),
                                              .fallbackCharset = QStringLiteral("CP1252"),
                                              .retryDelayMs = 500});
    const Json written = toJson(usb);
    EXPECT_EQ(written.at("usbDevicePath"), "cups:Till_1");
    EXPECT_EQ(written.at("paperWidth"), "mm58");
    // An unset field gets no key at all, not a null.
    EXPECT_FALSE(written.contains("bluetoothDeviceId"));
    EXPECT_EQ(printerConfigFromJson(written), usb);
    // One millisecond of difference is enough, so equality does take the retry delay into account.
    EXPECT_NE(usb, usb.copyWith({.retryDelayMs = 501}));
}

// Each device field is optional in the configuration and again in the copy's arguments. Leaving it
// out keeps "/dev/usb/lp0" when only the port changes, while passing an empty optional removes the
// value.
TEST(PrinterConfigCopy, ExplicitNoneClearsTheDeviceFieldsAbsenceKeepsThem) {
    const PrinterConfig c = PrinterConfig{}.copyWith({.bluetoothDeviceId = std::optional<QString>(QStringLiteral("AA")),
                                                      .usbDevicePath = std::optional<QString>(QStringLiteral("/dev/usb/lp0"))});
    EXPECT_EQ(c.copyWith({.port = 9101}).usbDevicePath, QStringLiteral("/dev/usb/lp0"));
    const PrinterConfig cleared = c.copyWith({.bluetoothDeviceId = std::optional<QString>(), .usbDevicePath = std::optional<QString>()});
    EXPECT_FALSE(cleared.usbDevicePath.has_value());
    EXPECT_FALSE(cleared.bluetoothDeviceId.has_value());
}

TEST(PrintData, EnumTextsAndExceptionText) {
    EXPECT_EQ(enumText(PrinterProfile::receipt), QStringLiteral("PrinterProfile.receipt"));
    EXPECT_EQ(enumText(PrinterJobStatus::connecting), QStringLiteral("PrinterJobStatus.connecting"));
    EXPECT_EQ(printableDots(PaperWidth::mm58), 384);
    EXPECT_EQ(charsPerLine(PaperWidth::mm80), 48);
    EXPECT_EQ(PrinterAdapterException(QStringLiteral("socket closed")).toString(),
              QStringLiteral("PrinterAdapterException: socket closed"));
    // Results that differ in nothing but the last number are not equal.
    EXPECT_NE((PrintResult{true, std::nullopt, 1}), (PrintResult{true, std::nullopt, 2}));
}

// ---- product labels ----

TEST(ProductLabelConfigJson, AbsentKeysDifferFromANewConfigurationInFiveFields) {
    // This local name hides the helper of the same name above. The defaults used when reading are
    // not those of a fresh object, so a label configuration stored without these keys must not be
    // replaced by a newly built one.
    const ProductLabelConfig read = productLabelConfigFromJson(Json::object());
    const ProductLabelConfig expected = ProductLabelConfig{}.copyWith({.showBarcodeText = true,
                                                                       .showSku = true,
                                                                       .showStoreName = true,
                                                                       .showAlignmentGuides = true,
                                                                       .marginMm = 3.0});
    EXPECT_EQ(read, expected);
    EXPECT_NE(read, ProductLabelConfig{});
    // Unlike the printer's enumerations, barcode types are found in either spelling, "QRCODE" as
    // well as "ean13".
    EXPECT_EQ(productLabelConfigFromJson(Json{{"barcodeType", "QRCODE"}}).barcodeType, BarcodeLabelType::qrCode);
    EXPECT_EQ(productLabelConfigFromJson(Json{{"barcodeType", "ean13"}}).barcodeType, BarcodeLabelType::ean13);
}

// The copy read back equals the original although it has lost the barcode data, so equality looks
// past that field and its absence is checked separately. The count of 28 keys has to change along
// with the set of stored fields.
TEST(ProductLabelConfigJson, RoundTripKeepsPersistedFieldsOnly) {
    ProductLabelConfig c = ProductLabelConfig{}.copyWith({.size = LabelSize::size38x25,
                                                          .usdToKhrRate = 4050.5,
                                                          .nameMaxLines = 3,
                                                          .barcodeData = std::optional<QString>(QStringLiteral("123")),
                                                          .priceText = std::optional<QString>(QStringLiteral("$12"))});
    const Json j = toJson(c);
    EXPECT_EQ(j.size(), 28u);
    EXPECT_FALSE(j.contains("barcodeData"));
    const ProductLabelConfig back = productLabelConfigFromJson(j);
    EXPECT_EQ(back, c);
    EXPECT_FALSE(back.barcodeData.has_value());
    EXPECT_FALSE(c.copyWith({.priceText = std::optional<QString>()}).priceText.has_value());
    EXPECT_EQ(c.copyWith({.showPrice = false}).priceText, QStringLiteral("$12"));

    for (const char *bad : {R"({"showPrice":"yes"})", R"({"nameMaxLines":2.5})", R"({"marginMm":"3"})"})
        EXPECT_THROW(productLabelConfigFromJson(Json::parse(bad)), JsonReadError) << bad;
}

// The effective margin is the wanted one up to a limit set by the label size: 3.0 becomes 1.0 on
// 38x25 and 0.5 on 32x25, stays 3.0 on 48x48, and 0.2 is under the limit on 32x19. That limit is
// not the default margin, which is 0.5 for 38x25.
TEST(ProductLabelSizes, MarginsAndDisplayTexts) {
    EXPECT_EQ(labelDisplayText(LabelSize::size3x2), QStringLiteral("3\u00D72 in (76\u00D751 mm)"));
    EXPECT_EQ(defaultMarginMm(LabelSize::size50x80), 1.0);
    EXPECT_EQ(defaultMarginMm(LabelSize::size38x25), 0.5);
    EXPECT_EQ(effectiveMarginMm(LabelSize::size38x25, 3.0), 1.0);
    EXPECT_EQ(effectiveMarginMm(LabelSize::size32x25, 3.0), 0.5);
    EXPECT_EQ(effectiveMarginMm(LabelSize::size32x19, 0.2), 0.2);
    EXPECT_EQ(effectiveMarginMm(LabelSize::size48x48, 3.0), 3.0);
    EXPECT_EQ(enumText(LabelSize::size50x80), QStringLiteral("LabelSize.size50x80"));
}

// The raw text is UTF-16 so that a case can hold an accented letter. No expected value means that
// the text cannot be encoded in that symbology.
struct BarcodeCase {
    const char *name;
    BarcodeLabelType type;
    const char16_t *raw;
    std::optional<QString> expected;
};

class EffectiveBarcode : public testing::TestWithParam<BarcodeCase> {};

TEST_P(EffectiveBarcode, FitsTheSymbology) {
    ProductLabelData data;
    data.barcode = QString::fromUtf16(GetParam().raw);
    EXPECT_EQ(data.effectiveBarcodeData(GetParam().type), GetParam().expected);
}

// For 400638133393 the digits weigh 1 and 3 in turn: 20 + 3 * 23 = 89, and 1 more reaches 90, so 1
// is appended. UPC starts with weight 3: 03600029145 gives 3 * 14 + 16 = 58, hence 2. A complete
// code is checked and not corrected, and a wrong length is refused. The last argument names the
// cases; GoogleTest needs these names unique and without spaces or dashes.
INSTANTIATE_TEST_SUITE_P(
    Symbologies, EffectiveBarcode,
    testing::Values(
        BarcodeCase{"EmptyIsNone", BarcodeLabelType::qrCode, u"", std::nullopt},
        BarcodeCase{"Ean12GainsCheck", BarcodeLabelType::ean13, u"400638133393", QStringLiteral("4006381333931")},
        BarcodeCase{"Ean13Valid", BarcodeLabelType::ean13, u"4006381333931", QStringLiteral("4006381333931")},
        BarcodeCase{"Ean13WrongCheck", BarcodeLabelType::ean13, u"4006381333932", std::nullopt},
        BarcodeCase{"EanSeparatorsDropped", BarcodeLabelType::ean13, u"400-638 133393", QStringLiteral("4006381333931")},
        BarcodeCase{"Upc11GainsCheck", BarcodeLabelType::upcA, u"03600029145", QStringLiteral("036000291452")},
        BarcodeCase{"Upc10Refused", BarcodeLabelType::upcA, u"0360002914", std::nullopt},
        BarcodeCase{"Upc13Refused", BarcodeLabelType::upcA, u"0360002914521", std::nullopt},
        BarcodeCase{"Code39Upper", BarcodeLabelType::code39, u"abc-12", QStringLiteral("ABC-12")},
        BarcodeCase{"Code39Underscore", BarcodeLabelType::code39, u"abc_12", std::nullopt},
        BarcodeCase{"Code128Ascii", BarcodeLabelType::code128, u"SKU 9/1", QStringLiteral("SKU 9/1")},
        BarcodeCase{"Code128Accent", BarcodeLabelType::code128, u"caf\u00E9", std::nullopt}),
    [](const testing::TestParamInfo<BarcodeCase> &info) { return std::string(info.param.name); });

} // namespace
