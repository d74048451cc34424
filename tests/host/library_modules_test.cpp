#include "core/pdf/pdf_document.h"
#include "core/platform/library_modules.h"
#include "core/platform/platform_unavailable.h"
#include "core/services/barcode_frame_decoder.h"
#include "core/widgets/lottie_view.h"
#include "feature/product/presentation/label/barcode_widget.h"
#include "feature/reports/data/services/xlsx_writer.h"
#include "shared/qr_symbol.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <array>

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

} // namespace
