/*
 * Builds three printer profiles with fixed ids, texts and times, and wraps the serializer's
 * asynchronous encode and decode in plain calls for tests. A test passes profiles to
 * encodeProfiles, hands the bytes, whole or altered, to decodeBytes, and compares the result. For
 * text formats the expected side first goes through asTextFormatsReadIt, because those formats
 * drop some settings. Everything is inline, so several test files can include the header.
 */
#pragma once

#include "feature/pos/printing/printer_profile_entity.h"
#include "feature/pos/printing/printer_profile_serializer.h"
#include "support/async.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

namespace pos::profile_file_fixtures {

// Year and month are fixed at January 2026, so day must lie in 1 to 31. With no zone given, Qt
// takes the value as local time.
inline QDateTime localTime(int day, int hour, int minute, int second, int ms) {
    return QDateTime(QDate(2026, 1, day), QTime(hour, minute, second, ms));
}

// The profile of the byte-exact fixtures: one custom-text element whose text needs quoting.
inline PrinterProfileEntity frontTill() {
    PrinterProfileEntity p;
    p.id = QStringLiteral("p-1");
    p.name = QStringLiteral("Front till");
    p.config = PrinterConfig::defaultReceipt();
    p.config.ipAddress = QStringLiteral("192.168.1.50");
    ReceiptTemplateElement text(ReceiptElementType::customText);
    // The comma and the inner quotes both force quoting: as a CSV cell this becomes "Hi, ""you""",
    // each inner quote doubled.
    text.customText = QStringLiteral("Hi, \"you\"");
    text.alignment = TextAlignLabel::center;
    p.receiptTemplate.elements = {text};
    p.isDefault = true;
    // The outside-reader test expects this moment as 2026-01-02T03:04:05.678, so the two change
    // together.
    p.createdAt = localTime(2, 3, 4, 5, 678);
    p.updatedAt = localTime(3, 10, 0, 0, 0);
    return p;
}

// A receipt profile whose texts are hard on every format: separators, quotes, line feeds,
// references, and texts that read like numbers, flags or null.
inline PrinterProfileEntity awkwardReceipt() {
    PrinterProfileEntity p;
    // Read as a number this would lose its zeros: 123 in decimal, or 83 where a leading zero means
    // octal.
    p.id = QStringLiteral("00123");
    p.name = QStringLiteral("Bar, \"east\" & <west> &lt; it's # 1: true");
    p.config = PrinterConfig::defaultReceipt();
    p.config.name = QStringLiteral("true");
    p.config.ipAddress = QStringLiteral("10");
    p.config.port = 9101;
    p.config.paperWidth = PaperWidth::mm58;
    p.config.connectionType = PrinterConnectionType::bluetooth;
    p.config.bluetoothDeviceId = QStringLiteral("AA:BB:CC:DD");
    p.config.bluetoothDeviceName = QStringLiteral("null");
    p.config.bluetoothServiceUuid = QStringLiteral("~");
    p.config.bluetoothCharacteristicUuid = QStringLiteral("1.5e3");
    p.config.autoPrintOnPayment = false;
    p.config.maxRetries = 5;
    p.config.retryDelayMs = 250;
    ReceiptTemplateElement text(ReceiptElementType::customText);
    // Holds a real line feed and also a backslash followed by the letter n, which must stay two
    // characters after unescaping.
    text.customText = QStringLiteral("line one\nline two \\n stays, \"quoted\"\ttab");
    text.inputValue = QStringLiteral("-42");
    text.fontFamily = QStringLiteral("false");
    text.fontSize = 14.5;
    text.letterSpacing = 0.1;
    text.order = 3;
    text.bold = true;
    ReceiptTemplateElement qr(ReceiptElementType::qrCode);
    qr.qrDataSource = QrDataSource::custom;
    qr.qrCustomData = QStringLiteral("https://shop.example/r?a=1&b=2");
    qr.qrSizeMm = 30.25;
    qr.visible = false;
    qr.lineStyle = LineStyle::dashed;
    p.receiptTemplate.elements = {text, qr};
    p.receiptTemplate.showLogo = true;
    p.receiptTemplate.logoHeightMm = 12.5;
    // One millisecond needs padding to .001; written as .1 it would read back as 100.
    p.createdAt = localTime(4, 8, 30, 0, 1);
    p.updatedAt = localTime(5, 9, 0, 0, 999);
    return p;
}

// A USB label profile: a device path full of slashes and the fields the text formats do not carry.
inline PrinterProfileEntity usbLabel() {
    PrinterProfileEntity p;
    p.id = QStringLiteral("usb/label");
    p.name = QStringLiteral("Stock room");
    p.config = PrinterConfig::defaultLabel();
    p.config.connectionType = PrinterConnectionType::usb;
    p.config.usbDevicePath = QStringLiteral("/dev/usb/lp0");
    p.config.labelDpi = 203;
    p.config.fallbackCharset = QStringLiteral("CP437");
    p.config.invertLabelBitmap = true;
    p.config.receiptOutputMode = ReceiptOutputMode::pdf;
    ReceiptTemplateElement logo(ReceiptElementType::customImage);
    logo.imagePath = QStringLiteral("/home/seller/images/logo.png");
    logo.imageWidthMm = 40.0;
    logo.imageHeightMm = 20.0;
    logo.alignment = TextAlignLabel::right;
    p.receiptTemplate.elements = {logo};
    p.createdAt = localTime(6, 12, 0, 0, 0);
    p.updatedAt = localTime(6, 12, 0, 0, 0);
    return p;
}

// What a text format gives back: the printer kind and the fields it does not carry at their defaults.
inline PrinterProfileEntity asTextFormatsReadIt(PrinterProfileEntity p) {
    p.config.profile = PrinterProfile::receipt;
    p.config.labelDpi = 300;
    p.config.fallbackCharset = QStringLiteral("UTF-8");
    p.config.invertLabelBitmap = false;
    p.config.receiptOutputMode = ReceiptOutputMode::thermalCommand;
    return p;
}

inline ProfileDecodeResult decodeBytes(const QByteArray &bytes) {
    return testing_support::await(PrinterProfileSerializer::decode(bytes));
}

// Keeps only the bytes; a test that checks the encoder's warnings has to await encode itself.
inline QByteArray encodeProfiles(const QList<PrinterProfileEntity> &profiles, ProfileExportFormat format) {
    return testing_support::await(PrinterProfileSerializer::encode(profiles, format)).bytes;
}

} // namespace pos::profile_file_fixtures
