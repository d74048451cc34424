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
            builtIn_[std::size_t(module)] = libraryModule(module);
            provideLibraryModule(module, nullptr);
        }
        setLibraryModuleLoader([](LibraryModule) -> void * { return nullptr; });
    }
    void TearDown() override {
        setLibraryModuleLoader({});
        for (const LibraryModule module : kModules) provideLibraryModule(module, builtIn_[std::size_t(module)]);
    }

private:
    std::array<void *, kLibraryModuleCount> builtIn_{};
};

template <class Call>
std::string unavailableMessage(Call call) {
    try {
        call();
    } catch (const PlatformUnavailable &e) {
        return e.what();
    }
    return "no PlatformUnavailable";
}

TEST_F(WithoutLibraryModules, EachFeatureSaysWhatIsNotAvailable) {
    testing_support::LogCapture log;
    EXPECT_EQ(unavailableMessage([] { pdf::Document(QStringLiteral("Invoice 1")); }),
              "Writing PDF documents is not available on this system");
    EXPECT_EQ(unavailableMessage([] { reports::XlsxWriter::build({reports::XlsxSheet{QStringLiteral("Sales"), {}, {}}}); }),
              "Writing XLSX workbooks is not available on this system");
    EXPECT_EQ(unavailableMessage([] { BarcodeFrameDecoder().decode(QImage(40, 40, QImage::Format_Grayscale8)); }),
              "Reading barcodes is not available on this system");

    product::BarcodeContent label;
    label.data = QStringLiteral("4006381333931");
    label.type = pos::BarcodeLabelType::ean13;
    EXPECT_EQ(product::BarcodeWidget::placeholderFor(label), QStringLiteral("Drawing barcodes is not available on this system"));
    EXPECT_TRUE(QrSymbol::render(QStringLiteral("khqr"), 240).isNull());
    EXPECT_FALSE(LottieView(QStringLiteral("assets/lottie/loading.json"), QSize(80, 80), true).isLoaded());
    EXPECT_TRUE(log.text().contains(QStringLiteral("Drawing barcodes is not available"))) << log.text().toStdString();
    EXPECT_TRUE(log.text().contains(QStringLiteral("animations are not available"))) << log.text().toStdString();
}

// The shown label under `root` that reads `text`; null when none does.
QLabel *labelReading(QWidget *root, const QString &text) {
    for (QLabel *label : root->findChildren<QLabel *>())
        if (label->isVisible() && label->text() == text) return label;
    return nullptr;
}

// The shipped English and Khmer wording while a test lives, English again after it.
struct ShippedTextsScope {
    ShippedTextsScope() {
        for (const char *code : {"en", "km"})
            Localization::instance().setTexts(QString::fromLatin1(code), testing_support::readShippedTexts(QString::fromLatin1(code)));
        Localization::instance().setLanguage(QStringLiteral("en"));
    }
    ~ShippedTextsScope() {
        Localization::instance().setLanguage(QStringLiteral("en"));
        for (const char *code : {"en", "km"}) Localization::instance().setTexts(QString::fromLatin1(code), Json::object());
    }
};

TEST_F(WithoutLibraryModules, EveryPaymentQrSaysInWordsThatItCannotBeShown) {
    const ShippedTextsScope texts;
    const testing_support::AppLookScope look;
    const QString code = QStringLiteral("00020101021229180014khqr@devb0102115204599953038405405"
                                        "12.505802KH5913Sokha Market6010Phnom Penh6304A1B2");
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
        ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));

        QLabel *words = labelReading(page.get(), english);
        ASSERT_NE(words, nullptr) << "the square stays blank";
        EXPECT_GE(testing_support::inkContrast(words), 4.5) << "the words are drawn readably on the white square";
        const auto *amount = page->findChild<QLabel *>(QString::fromLatin1(view.amountName));
        ASSERT_NE(amount, nullptr);
        EXPECT_TRUE(amount->isVisible());
        EXPECT_TRUE(amount->text().contains(QStringLiteral("12.50"))) << amount->text().toStdString();

        Localization::instance().setLanguage(QStringLiteral("km"));
        EXPECT_EQ(words->text(), khmer);
        EXPECT_TRUE(words->isVisible());
        Localization::instance().setLanguage(QStringLiteral("en"));
        EXPECT_EQ(words->text(), english);
    };
    for (const View &view : views) check(view);
}

} // namespace
