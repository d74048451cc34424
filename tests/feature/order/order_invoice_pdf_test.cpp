/*
 * Builds invoice PDFs from made-up orders, writes them into a temporary folder and reads them back
 * with poppler's command-line tools, so size, text, page numbers, fonts and images are judged from
 * the finished document. The fixture shares that folder and a running file number between its
 * helpers: one writes the bytes, the others turn a tool's output into a value to compare. The
 * tests outside the fixture need no poppler; they cover handing bytes to a recording print dialog,
 * the address line and the cutting of labels. The builds are asynchronous, so each is passed
 * through await before its result is used.
 */
#include "order_invoice_fakes.h"

#include "feature/order/data/services/order_invoice_pdf_service.h"
#include "support/async.h"
#include "support/pdf_readers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace order;
using order_testing::ChoosingFileDialogs;
using order_testing::RecordingPrintDialog;
using testing_support::await;

namespace {

// The quantity runs through 2, 3, 1 as n grows: n = 1 gives 1 % 3 + 1 = 2, n = 2 gives 3 and n = 3
// gives 1. Tests that look for "×2" and "×3", or for a total, depend on this cycle.
OrderLineItem invoiceLine(int n, QString name = QStringLiteral("Cotton T-Shirt")) {
    OrderLineItem line;
    line.id = QStringLiteral("l%1").arg(n);
    line.productName = std::move(name);
    line.quantity = n % 3 + 1;
    line.unitPrice = 2.5;
    line.lineTotal = 2.5 * line.quantity;
    return line;
}

// The recipient is given the customer's name, so a test that needs the two to differ must
// overwrite one of them. The total stays 12.5 for any lineCount; it equals the sum of the lines
// only for two of them: 2.5 × (2 + 3).
SaleOrderEntity invoiceOrder(QString number, int lineCount, QString customer = QStringLiteral("Dara Keo")) {
    SaleOrderEntity order;
    // Must come before the next line, which moves number away and leaves nothing reliable to build
    // the id from.
    order.id = QStringLiteral("id-") + number;
    order.orderNumber = std::move(number);
    order.customerName = std::move(customer);
    order.customerPhone = QStringLiteral("012345678");
    order.totalAmount = 12.5;
    order.createdAt = QDateTime(QDate(2026, 12, 1), QTime(9, 30));
    OrderAddress address;
    // Read back from the order because customer has already been moved into it.
    address.recipientName = *order.customerName;
    address.phone = QStringLiteral("+85512345678");
    address.addressLine1 = QStringLiteral("No. 12, Street 271");
    address.city = QStringLiteral("Phnom Penh");
    order.shippingAddress = address;
    QList<OrderLineItem> lines;
    for (int i = 1; i <= lineCount; ++i) lines << invoiceLine(i);
    order.lines = lines;
    return order;
}

// One phone in local form and one with the +855 prefix, parted by a slash, so that a printed
// invoice shows both being brought to the same grouped form.
InvoiceSender testSender() { return {QStringLiteral("Test Sender Co"), QStringLiteral("012 111 222 / +85515333444")}; }

// Invoices written into a temporary folder and read back with poppler's tools.
class OrderInvoicePdfTest : public ::testing::Test {
protected:
    // A skip or a failed assertion in SetUp keeps the test body from running, so the helpers below
    // can count on the folder and on all four tools.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        for (const char *tool : {"pdftotext", "pdfinfo", "pdfimages", "pdftoppm"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                GTEST_SKIP() << tool << " is not installed (poppler-utils); the invoice documents are not checked";
    }

    // The number goes up before each use, so a test may write several documents and still read the
    // earlier ones. The file is closed when the function returns, which puts the bytes on disk
    // before another process opens the path.
    QString write(const QByteArray &pdf) {
        const QString path = dir_.filePath(QStringLiteral("invoice-%1.pdf").arg(++count_));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(pdf);
        return path;
    }

    static QString tool(const QString &program, const QStringList &arguments) { return pdf_readers::run(program, arguments); }

    // Takes the rest of the line after "field:", since the dot does not match a line break. A
    // field that pdfinfo does not print gives an empty string, which then fails the caller's
    // comparison.
    static QString info(const QString &path, const char *field) {
        const auto match = QRegularExpression(QStringLiteral("%1:\\s+(.*)").arg(QLatin1String(field)))
                               .match(tool(QStringLiteral("pdfinfo"), {path}));
        return match.captured(1).trimmed();
    }

    // One page's text (all pages when page is 0), blanks made single.
    static QString pageText(const QString &path, int page = 0) {
        QStringList args{QStringLiteral("-enc"), QStringLiteral("UTF-8")};
        // The first and last page are set to the same number, which limits the output to that one
        // page.
        if (page > 0) args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
        // The final "-" makes pdftotext write to standard output instead of a file. Line breaks
        // are collapsed along with blanks, so an expected text is found even where the layout
        // wraps it.
        args << path << QStringLiteral("-");
        return tool(QStringLiteral("pdftotext"), args).simplified();
    }

    // Counts the rows whose third column, the type, is "image"; the heading rows and masks, listed
    // as "smask", do not count. The columns are padded with blanks, so each row is simplified
    // before it is split by single ones.
    static int imageCount(const QString &path) {
        int count = 0;
        for (const QString &line : tool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), path}).split(QLatin1Char('\n')))
            count += line.simplified().section(QLatin1Char(' '), 2, 2) == QLatin1String("image");
        return count;
    }

    QTemporaryDir dir_;
    int count_ = 0;
};

TEST_F(OrderInvoicePdfTest, OnePageOfOneHundredByOneHundredFiftyMillimetresWithTitleAndProducer) {
    const QString path = write(await(OrderInvoicePdfService::buildPdf(invoiceOrder("SO-1001", 2), testSender())));
    // PDF sizes are in points, 72 to the inch: 100 mm / 25.4 × 72 = 283.46 and 150 mm / 25.4 × 72
    // = 425.20.
    const auto size = QRegularExpression(QStringLiteral(R"(([\d.]+) x ([\d.]+) pts)")).match(info(path, "Page size"));
    ASSERT_TRUE(size.hasMatch());
    EXPECT_NEAR(size.captured(1).toDouble(), 283.46, 0.01);
    EXPECT_NEAR(size.captured(2).toDouble(), 425.20, 0.01);
    EXPECT_EQ(info(path, "Pages"), "1");
    EXPECT_EQ(info(path, "Title"), "Invoice SO-1001");
    EXPECT_EQ(info(path, "Producer"), "Test Sender Co");

    const QString text = pageText(path);
    for (const char *expected : {"Order #: SO-1001", "Date: 01/12/2026 09:30", "Orvane Shop", "From: Test Sender Co",
                                 "Phone: 012 111 222 / 015 333 444", "To: Dara Keo", "No. 12, Street 271",
                                 "Tel: 012 345 678", "No.", "Description", "Qty", "Cotton T-Shirt", "×2", "×3",
                                 "Amount", "$12.50", "Total items", "SO-1001 · Page 1/1"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains("Recipient"));  // the recipient equal to the customer prints once
}

TEST_F(OrderInvoicePdfTest, ABatchCountsItsPagesOverTheWholeDocument) {
    const auto shortOrder = invoiceOrder("SO-A", 2);
    const auto longOrder = invoiceOrder("SO-B", 22);
    // The long order is built alone first, because the page numbers expected of the batch hold
    // only if it fills two pages: 1 + 2 = 3.
    const QString two = write(await(OrderInvoicePdfService::buildPdf(longOrder, testSender())));
    ASSERT_EQ(info(two, "Pages"), "2") << "the long order must take two pages on its own";

    const QString path = write(await(OrderInvoicePdfService::buildBatchPdf({shortOrder, longOrder}, testSender())));
    EXPECT_EQ(info(path, "Pages"), "3");
    EXPECT_EQ(info(path, "Title"), "Invoices (2)");
    const QString first = pageText(path, 1), second = pageText(path, 2), third = pageText(path, 3);
    EXPECT_TRUE(first.contains(QString::fromUtf8("SO-A · Page 1/3"))) << first.toStdString();
    EXPECT_TRUE(second.contains(QString::fromUtf8("SO-B · Page 2/3"))) << second.toStdString();
    EXPECT_TRUE(third.contains(QString::fromUtf8("SO-B · Page 3/3"))) << third.toStdString();
    // Each page of a section repeats its header; the table header and the amount come once.
    EXPECT_TRUE(third.contains("Order #: SO-B"));
    EXPECT_TRUE(third.contains("Amount"));
    EXPECT_FALSE(third.contains("Description"));
    EXPECT_FALSE(second.contains("Amount"));
    EXPECT_TRUE(third.contains("Total items"));
    const QString quantity = QString::number(OrderInvoicePdfService::totalItemQuantity(longOrder));
    EXPECT_TRUE(third.contains(QRegularExpression(QStringLiteral("\\b%1\\b").arg(quantity)))) << third.toStdString();
}

TEST_F(OrderInvoicePdfTest, ABatchCountsEveryInvoiceItPreparesAndACancelledOneHandsBackNothing) {
    auto prepared = std::make_shared<std::atomic<int>>(0);
    const QByteArray pdf = await(OrderInvoicePdfService::buildBatchPdf(
        {invoiceOrder("SO-C1", 1), invoiceOrder("SO-C2", 22), invoiceOrder("SO-C3", 1)}, testSender(), {}, prepared));
    // The counter goes by invoices and not by pages: three orders give 3, while the document has 1
    // + 2 + 1 = 4 pages.
    EXPECT_EQ(prepared->load(), 3);
    EXPECT_EQ(info(write(pdf), "Pages"), "4");

    auto none = std::make_shared<std::atomic<int>>(0);
    // The flag is already set when the build starts, so the work must stop before its first
    // invoice. The exception comes out through await, and the counter staying at 0 shows that
    // nothing was prepared.
    const CancelFlag cancel = std::make_shared<std::atomic<bool>>(true);
    EXPECT_THROW(await(OrderInvoicePdfService::buildBatchPdf({invoiceOrder("SO-C4", 1)}, testSender(), cancel, none)),
                 WorkCancelled);
    EXPECT_EQ(none->load(), 0);
}

TEST_F(OrderInvoicePdfTest, KhmerWithAndWithoutSubscriptsIsTextAReaderGetsBackAsWritten) {
    const QStringList samples = pdf_readers::khmerSamples();
    // Customer and recipient get different samples, so "To: " followed by the third sample below
    // shows that the customer's name is the one printed there.
    auto order = invoiceOrder("SO-KH1", 4, samples.at(2));
    order.shippingAddress->recipientName = samples.at(1);
    order.shippingAddress->addressLineKh = QStringLiteral("ផ្ទះលេខ ១២, ភូមិ ទួលគោក, ភ្នំពេញ");
    for (int i = 0; i < 4; ++i) (*order.lines)[i].productName = samples.at(i);
    (*order.lines)[0].variantLabel = QStringLiteral("ខៀវ / M");
    InvoiceSender sender = testSender();
    sender.name = QStringLiteral("ហាង ស្រីពៅ Shop 7");
    const QString path = write(await(OrderInvoicePdfService::buildPdf(order, sender)));

    QStringList expected = samples;
    // The address is expected from the village on, although the order's line starts with a house
    // number. The longer notice further down is not set by this test; it is text the service adds
    // itself.
    expected << QStringLiteral("To: ") + samples.at(2) << QStringLiteral("ភូមិ ទួលគោក, ភ្នំពេញ")
             << QStringLiteral("From: ហាង ស្រីពៅ Shop 7") << samples.at(0) + QStringLiteral(" · ខៀវ / M")
             << QStringLiteral("បញ្ជាក់ : !!! -- សូមជួយថតវីដេអូមុនពេលបើកកញ្ចប់អីវ៉ាន់ --!!!")
             << QStringLiteral("SO-KH1 · Page 1/1");
    pdf_readers::expectTexts(path, expected);
    // A Latin-only invoice gives the baseline for the image count. Comparing the two avoids a
    // fixed number, which would break whenever the layout gained or lost a picture of its own.
    const QString latin = write(await(OrderInvoicePdfService::buildPdf(invoiceOrder("SO-L", 1, "Dara Keo"), testSender())));
    EXPECT_EQ(imageCount(path), imageCount(latin)) << "no text goes in as a picture";
    const pdf_readers::Fonts fonts = pdf_readers::fonts(path);
    EXPECT_FALSE(fonts.names.isEmpty());
    EXPECT_TRUE(fonts.notEmbedded.isEmpty()) << fonts.notEmbedded.join(QLatin1Char(' ')).toStdString();
    // The page is read the way a scanner would: its Code 128 barcode has to give back the order
    // number exactly.
    EXPECT_EQ(pdf_readers::decode(pdf_readers::page(dir_, path), ZXing::BarcodeFormat::Code128), QStringLiteral("SO-KH1"));
}

TEST_F(OrderInvoicePdfTest, OnePageIsKeptAsAnImageUnderTheBuildFolder) {
    auto order = invoiceOrder("SO-ART", 4, QStringLiteral("សុខ ចន្ទា"));
    order.shippingAddress->addressLineKh =
        QStringLiteral("ផ្ទះលេខ ១២, ផ្លូវ ២៧១, ភូមិ ទួលគោក, សង្កាត់ ទឹកល្អក់, ខណ្ឌ ទួលគោក, ភ្នំពេញ");
    (*order.lines)[1].productName = QStringLiteral("កាបូបស្ពាយ Leather Backpack");
    (*order.lines)[1].hsCode = QStringLiteral("4202.92");
    (*order.lines)[1].variantLabel = QStringLiteral("ខៀវ / M");
    const QString path = write(await(OrderInvoicePdfService::buildPdf(order, testSender())));
    // The folder lies beside the test program and not in the temporary directory, so the PDF and
    // its picture are still there after the run.
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/artifacts");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString base = folder + QStringLiteral("/order_invoice_page");
    // QFile::copy refuses to overwrite, so without this removal the PDF of an earlier run would
    // stay in place.
    QFile::remove(base + QStringLiteral(".pdf"));
    QFile::copy(path, base + QStringLiteral(".pdf"));
    // With -singlefile pdftoppm adds only ".png" to the base name and no page number, which is the
    // name opened next.
    tool(QStringLiteral("pdftoppm"),
         {QStringLiteral("-r"), QStringLiteral("150"), QStringLiteral("-png"), QStringLiteral("-singlefile"), path, base});
    const QImage page(base + QStringLiteral(".png"));
    ASSERT_FALSE(page.isNull());
    // At 150 dots per inch 100 mm come to 590.6 pixels and 150 mm to 885.8; the tolerance of 2
    // leaves room for rounding to whole pixels.
    EXPECT_NEAR(page.width(), 100 / 25.4 * 150, 2);
    EXPECT_NEAR(page.height(), 150 / 25.4 * 150, 2);
}

TEST_F(OrderInvoicePdfTest, SavingAddsTheExtensionWhereItIsMissing) {
    auto dialogs = std::make_shared<ChoosingFileDialogs>();
    // The number holds a slash and one backslash. Neither can stay in a file name, so both become
    // "_" in the suggested name, while the document's title keeps them.
    auto order = invoiceOrder("SO/2026\\7", 1);
    dialogs->choice = dir_.filePath(QStringLiteral("chosen"));
    const auto saved = await(OrderInvoicePdfService::saveToPickedLocation(order, testSender(), dialogs));
    EXPECT_EQ(saved, dir_.filePath(QStringLiteral("chosen.pdf")));
    EXPECT_EQ(dialogs->suggestedNames, QStringList{"Invoice-SO_2026_7.pdf"});
    EXPECT_EQ(dialogs->offeredTypes.first().label, "PDF");
    EXPECT_EQ(dialogs->offeredTypes.first().extensions, QStringList{"pdf"});
    EXPECT_EQ(info(*saved, "Title"), "Invoice SO/2026\\7");

    // The extension is compared without regard to case: KEEP.PDF is used as chosen and does not
    // become KEEP.PDF.pdf.
    dialogs->choice = dir_.filePath(QStringLiteral("KEEP.PDF"));
    EXPECT_EQ(await(OrderInvoicePdfService::saveToPickedLocation(order, testSender(), dialogs)), dialogs->choice);
    EXPECT_TRUE(QFile::exists(*dialogs->choice));
    // With no location chosen the result is empty, which is how a caller tells this from a saved
    // file.
    dialogs->choice.reset();
    EXPECT_FALSE(await(OrderInvoicePdfService::saveToPickedLocation(order, testSender(), dialogs)));
}

TEST(OrderInvoicePrinting, HandsTheBuiltBytesToTheDialogUnderTheJobName) {
    auto dialog = std::make_shared<RecordingPrintDialog>();
    // An empty batch answers false and hands the dialog nothing; the list of job names checked
    // below has no entry for it either.
    EXPECT_FALSE(await(OrderInvoicePdfService::previewAndPrintBatch({}, testSender(), dialog)));
    EXPECT_TRUE(dialog->printed.isEmpty());

    EXPECT_TRUE(await(OrderInvoicePdfService::previewAndPrint(invoiceOrder("SO-9", 1), testSender(), dialog)));
    // The dialog's answer becomes the result of the call. The document is still handed over before
    // that, so two are recorded although the second call returns false.
    dialog->answer = false;
    EXPECT_FALSE(await(OrderInvoicePdfService::previewAndPrintBatch({invoiceOrder("SO-9", 1), invoiceOrder("SO-8", 1)},
                                                                    testSender(), dialog)));
    EXPECT_EQ(dialog->jobNames, QStringList({"Invoice-SO-9", "Invoices-2"}));
    ASSERT_EQ(dialog->printed.size(), 2);
    EXPECT_TRUE(dialog->printed.first().startsWith("%PDF"));
}

// The display text goes in as the Khmer address line; printed is what the invoice should make of
// it.
struct AddressCase {
    const char *display;
    const char *printed;
};

class InvoiceAddressLines : public ::testing::TestWithParam<AddressCase> {};

// The cut is made at the word for village, even in the middle of a comma-separated part, as the
// third case shows. An address without that word is kept whole, with its empty parts and odd
// blanks, and one made only of blanks becomes empty.
TEST_P(InvoiceAddressLines, StartAtTheVillage) {
    OrderAddress address;
    address.addressLineKh = QString::fromUtf8(GetParam().display);
    EXPECT_EQ(OrderInvoicePdfService::invoiceAddressLine(address), QString::fromUtf8(GetParam().printed));
}

// The cases are named by index because gtest allows only ASCII letters, digits and underscores in
// these names, which rules out the Khmer texts.
INSTANTIATE_TEST_SUITE_P(
    Invoice, InvoiceAddressLines,
    ::testing::Values(AddressCase{"ផ្ទះ ១២, ផ្លូវ ២៧១, ភូមិ ទួលគោក, សង្កាត់ ទឹកល្អក់, ខណ្ឌ ទួលគោក, ភ្នំពេញ",
                                  "ភូមិ ទួលគោក, សង្កាត់ ទឹកល្អក់, ខណ្ឌ ទួលគោក, ភ្នំពេញ"},
                      AddressCase{"ផ្ទះ ១២ , , ផ្លូវ ២៧១", "ផ្ទះ ១២ , , ផ្លូវ ២៧១"},
                      AddressCase{"ផ្ទះ ១២ ភូមិ ក, ឃុំ ខ", "ភូមិ ក, ឃុំ ខ"},
                      AddressCase{"   ", ""}),
    [](const auto &info) { return std::to_string(info.index); });

TEST(InvoiceTexts, LabelsAreJoinedAndCutByCodePoints) {
    OrderLineItem line;
    line.hsCode = QStringLiteral(" 6109.10 ");
    line.productName = QString(40, QLatin1Char('a'));
    line.variantLabel = QStringLiteral(" Red / M ");
    // Code and variant lose their outer blanks. The name of 40 letters is cut to 30 characters, 29
    // letters and the ellipsis, and " · " joins the three parts.
    EXPECT_EQ(OrderInvoicePdfService::itemDescriptionLabel(line),
              QStringLiteral("6109.10 · ") + QString(29, QLatin1Char('a')) + QStringLiteral("… · Red / M"));
    line.hsCode.reset();
    line.variantLabel = QString(40, QLatin1Char('b'));
    const QString cut = OrderInvoicePdfService::itemDescriptionLabel(line);
    // Uncut, the label would have 30 for the shortened name, 3 for the separator and 40 for the
    // variant, 73 in all; it must end at 55 with the ellipsis counted in.
    EXPECT_EQ(cut.size(), 55);
    EXPECT_TRUE(cut.endsWith(QChar(0x2026)));
    // Code points, not UTF-16 units: each of these takes two.
    const QString wide = QString::fromUcs4(U"😀😀😀😀", 4);
    // Four code points fit a limit of 4 although size() is 8. With a limit of 3 the ellipsis takes
    // one place, so two emoji remain and no surrogate pair is split.
    EXPECT_EQ(OrderInvoicePdfService::truncate(wide, 4), wide);
    EXPECT_EQ(OrderInvoicePdfService::truncate(wide, 3), QString::fromUcs4(U"😀😀", 2) + QChar(0x2026));
    EXPECT_EQ(OrderInvoicePdfService::totalItemQuantity(SaleOrderEntity{}), 0);
}

} // namespace
