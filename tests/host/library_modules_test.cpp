/*
 * Checks what users see and what the log says when the libraries for codes, animations and
 * documents cannot be loaded. The fixture hides the modules built into the test program and
 * installs a loader that finds nothing, so each feature takes its real failure path. Features that
 * produce data throw PlatformUnavailable, while widgets show a sentence or stay empty. The texts
 * are checked in English and Khmer, first as messages, then as pixels in the label preview, and
 * last as labels in the payment views.
 */
#include "core/errors/error_message.h"
#include "core/pdf/pdf_document.h"
#include "core/platform/library_modules.h"
#include "core/platform/platform_unavailable.h"
#include "core/services/barcode_frame_decoder.h"
#include "core/widgets/lottie_view.h"
#include "core/i18n/i18n.h"
#include "feature/pos/presentation/bakong/bakong_payment_dialog.h"
#include "feature/pos/presentation/customer_display/customer_display_payment_views.h"
#include "feature/product/presentation/label/barcode_widget.h"
#include "feature/reports/data/services/xlsx_writer.h"
#include "feature/wallet/presentation/wallet_widgets.h"
#include "shared/qr_symbol.h"
#include "support/log_capture.h"
#include "support/readable_controls.h"
#include "support/shipped_texts.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>

namespace {

constexpr std::array kModules{LibraryModule::codes, LibraryModule::animation, LibraryModule::documents};

// As in a program whose module libraries are missing: the built-in modules are hidden and every
// load gives nothing.
class WithoutLibraryModules : public ::testing::Test {
protected:
    void SetUp() override {
        for (const LibraryModule module : kModules) {
            // The pointer has to be fetched before the next line replaces it with null, or
            // TearDown would have nothing to put back.
            builtIn_[std::size_t(module)] = libraryModule(module);
            provideLibraryModule(module, nullptr);
        }
        // Hiding the modules is not enough, since a later request could still load a real library
        // from disk.
        setLibraryModuleLoader([](LibraryModule) -> void * { return nullptr; });
    }
    void TearDown() override {
        // Modules and loader are global to the test program, so both are put back for the tests
        // that run after this one.
        setLibraryModuleLoader({});
        for (const LibraryModule module : kModules) provideLibraryModule(module, builtIn_[std::size_t(module)]);
    }

private:
    // Indexed by the module's enum value. The pointers are just kept here for TearDown, not owned.
    std::array<void *, kLibraryModuleCount> builtIn_{};
};

using testing_support::ShippedTextsScope;

// What a missing module's failure says: what() for the log, then the words the screens show.
struct Said {
    // `logged` comes from what() and stays in English, while the other two follow the chosen
    // language. An empty `shownAsFailure` means that failureText gave no text.
    std::string logged;
    QString shown;
    QString shownAsFailure;
};

// Runs the call and gathers the three texts inside the handler, because std::current_exception is
// empty outside it. A call that does not throw gives a marker text that matches no expectation,
// and another kind of exception passes through and fails the test.
template <class Call>
Said unavailableSaid(Call call) {
    try {
        call();
    } catch (const PlatformUnavailable &e) {
        return {e.what(), errorMessage(e), failureText(std::current_exception()).value_or(QString())};
    }
    return {"no PlatformUnavailable", {}, {}};
}

TEST_F(WithoutLibraryModules, EachFeatureSaysWhatIsNotAvailable) {
    const ShippedTextsScope texts;
    testing_support::LogCapture log;
    struct Feature {
        const char *name;
        std::function<void()> use;
        QString english;
        QString khmer;
    };
    // Each entry is the smallest use that needs its module, with the exact sentence expected in
    // both languages. For the PDF, creating the document is already enough to fail.
    const Feature features[] = {
        {"PDF", [] { pdf::Document(QStringLiteral("Invoice 1")); },
         QStringLiteral("Writing PDF documents is not available on this system"),
         QStringLiteral("មិនអាចបង្កើតឯកសារ PDF នៅលើប្រព័ន្ធនេះបានទេ")},
        {"XLSX", [] { reports::XlsxWriter::build({reports::XlsxSheet{QStringLiteral("Sales"), {}, {}}}); },
         QStringLiteral("Writing XLSX workbooks is not available on this system"),
         QStringLiteral("មិនអាចបង្កើតឯកសារ XLSX នៅលើប្រព័ន្ធនេះបានទេ")},
        {"reading barcodes", [] { BarcodeFrameDecoder().decode(QImage(40, 40, QImage::Format_Grayscale8)); },
         QStringLiteral("Reading barcodes is not available on this system"),
         QStringLiteral("មិនអាចអានបាកូដនៅលើប្រព័ន្ធនេះបានទេ")},
    };
    product::BarcodeContent label;
    // A valid EAN-13 number, so the placeholder cannot be a complaint about the data. The first
    // twelve digits, weighted 1 and 3 in turn, give 20 + 69 = 89, and the check digit 1 brings
    // that to 90.
    label.data = QStringLiteral("4006381333931");
    label.type = pos::BarcodeLabelType::ean13;
    const QString drawingEnglish = QStringLiteral("Drawing barcodes is not available on this system");
    const QString drawingKhmer = QStringLiteral("មិនអាចគូរបាកូដនៅលើប្រព័ន្ធនេះបានទេ");

    for (const char *language : {"en", "km"}) {
        SCOPED_TRACE(language);
        Localization::instance().setLanguage(QString::fromLatin1(language));
        const bool khmer = QByteArray(language) == "km";
        for (const Feature &feature : features) {
            SCOPED_TRACE(feature.name);
            const Said said = unavailableSaid(feature.use);
            // Compared with the English text in the Khmer round too, because what() must not
            // follow the language of the screens.
            EXPECT_EQ(QString::fromStdString(said.logged), feature.english) << "the log stays in English";
            const QString expected = khmer ? feature.khmer : feature.english;
            EXPECT_EQ(said.shown, expected);
            EXPECT_EQ(said.shownAsFailure, expected);
        }
        // The barcode widget does not throw; it gives the sentence that it draws in place of the
        // bars.
        EXPECT_EQ(product::BarcodeWidget::placeholderFor(label), khmer ? drawingKhmer : drawingEnglish);
    }
    // These two do not throw either: the QR picture is null and the animation counts as not
    // loaded, so the reason has to be found in the log.
    EXPECT_TRUE(QrSymbol::render(QStringLiteral("khqr"), 240).isNull());
    EXPECT_FALSE(LottieView(QStringLiteral("assets/lottie/loading.json"), QSize(80, 80), true).isLoaded());
    // Looked up after both rounds. The English sentence must be in the log although the drawing
    // text is shown in Khmer as well.
    EXPECT_TRUE(log.text().contains(drawingEnglish)) << log.text().toStdString();
    EXPECT_TRUE(log.text().contains(QStringLiteral("animations are not available"))) << log.text().toStdString();
}

// The label preview draws the same words into its barcode band, not a complaint about the data.
TEST_F(WithoutLibraryModules, TheLabelPreviewSaysBarcodesCannotBeDrawn) {
    const ShippedTextsScope texts;
    Localization::instance().setLanguage(QStringLiteral("km"));
    const QRectF band(0, 0, 240, 90);
    const auto drawn = [&](const std::function<void(QPainter &)> &paint) {
        QImage image(band.size().toSize(), QImage::Format_RGB32);
        // A new QImage holds undefined pixels, so both pictures start from the same black;
        // otherwise places left unpainted could differ by chance.
        image.fill(Qt::black);
        QPainter painter(&image);
        paint(painter);
        return image;
    };
    // The number is valid for both types, so the missing module is the one reason left for showing
    // words.
    for (const pos::BarcodeLabelType type : {pos::BarcodeLabelType::ean13, pos::BarcodeLabelType::qrCode}) {
        product::BarcodeContent content;
        content.data = QStringLiteral("4006381333931");
        content.type = type;
        const QImage preview = drawn([&](QPainter &p) { product::BarcodeWidget::paintBarcode(p, band, content); });
        const QImage words = drawn([&](QPainter &p) {
            product::BarcodeWidget::paintPlaceholder(p, band, QStringLiteral("មិនអាចគូរបាកូដនៅលើប្រព័ន្ធនេះបានទេ"));
        });
        // The whole pictures are compared, so a stray bar or a different sentence in the preview
        // would fail the test.
        EXPECT_EQ(preview, words) << int(type);
    }
}

// The shown label under `root` that reads `text`; null when none does.
QLabel *labelReading(QWidget *root, const QString &text) {
    // isVisible is false while a parent is hidden, so the page has to be shown before the search.
    // The first match is returned.
    for (QLabel *label : root->findChildren<QLabel *>())
        if (label->isVisible() && label->text() == text) return label;
    return nullptr;
}

TEST_F(WithoutLibraryModules, EveryPaymentQrSaysInWordsThatItCannotBeShown) {
    const ShippedTextsScope texts;
    const testing_support::AppLookScope look;
    const QString code = QStringLiteral("00020101021229180014khqr@devb0102115204599953038405405"
                                        "12.505802KH5913Sokha Market6010Phnom Penh6304A1B2");
    // `open` builds a view with the same code and an amount of 12.5, so one check can serve them
    // all. The object name is needed because each view names its amount label differently.
    struct View {
        const char *name;
        std::function<std::unique_ptr<QWidget>()> open;
        const char *amountName;  // the label that still shows the amount
    };
    const View views[] = {
        {"customer display KHQR",
         [&] {
             pos::CustomerDisplayPaymentData payment;
             payment.qrString = code;
             payment.amount = 12.5;
             return std::make_unique<pos::customer_display::QrPaymentView>(payment);
         },
         "CustomerDisplayQrAmount"},
        {"counter Bakong dialog",
         [&] {
             auto content = std::make_unique<pos::BakongPaymentDialogContent>();
             pos::BakongState state;
             state.status = pos::BakongStatus::polling;
             state.qrString = code;
             state.amount = 12.5;
             // The dialog content takes its code and amount from the state it renders, so this has
             // to happen before the page is shown and searched.
             content->render(state, {});
             return content;
         },
         "bakongAmount"},
        {"wallet payout code",
         [&] {
             wallet::StoreWithdrawal withdrawal;
             withdrawal.amount = 12.5;
             withdrawal.status = QStringLiteral("approved");
             withdrawal.qrString = code;
             return std::make_unique<wallet::WithdrawalQrDialog>(withdrawal);
         },
         "amount"},
    };
    const QString english = QStringLiteral("Showing QR codes is not available on this system");
    const QString khmer = QStringLiteral("មិនអាចបង្ហាញកូដ QR នៅលើប្រព័ន្ធនេះបានទេ");
    // Each view on its own: one left blank does not hide how the others fare.
    const auto check = [&](const View &view) {
        SCOPED_TRACE(view.name);
        const std::unique_ptr<QWidget> page = view.open();
        page->resize(480, 760);
        page->show();
        // Both the visibility test in labelReading and the contrast measured below need a page
        // that is really on the screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));

        QLabel *words = labelReading(page.get(), english);
        // ASSERT leaves the lambda, not the test, so the loop goes on to the next view.
        ASSERT_NE(words, nullptr) << "the square stays blank";
        EXPECT_GE(testing_support::inkContrast(words), 4.5) << "the words are drawn readably on the white square";
        const auto *amount = page->findChild<QLabel *>(QString::fromLatin1(view.amountName));
        ASSERT_NE(amount, nullptr);
        EXPECT_TRUE(amount->isVisible());
        // The customer must still be able to read the sum when the code is missing: 12.5 is shown
        // with two decimals, as 12.50.
        EXPECT_TRUE(amount->text().contains(QStringLiteral("12.50"))) << amount->text().toStdString();

        Localization::instance().setLanguage(QStringLiteral("km"));
        // The label found earlier is asked again, not searched for anew, so this shows that an
        // open view translates its words in place.
        EXPECT_EQ(words->text(), khmer);
        EXPECT_TRUE(words->isVisible());
        // Also needed for the next view, whose label is looked up by the English sentence.
        Localization::instance().setLanguage(QStringLiteral("en"));
        EXPECT_EQ(words->text(), english);
    };
    for (const View &view : views) check(view);
}

} // namespace
