#include "core/errors/app_exception.h"
#include "core/errors/error_message.h"
#include "core/i18n/i18n.h"
#include "core/platform/platform_unavailable.h"
#include "core/services/locale_service.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Known texts in both languages; the interface language is switched per test and restored.
class ErrorMessageText : public ::testing::Test {
protected:
    void SetUp() override {
        previousLanguage_ = Localization::instance().languageCode();
        previousLocale_ = LocaleService::instance().languageCode();
        Localization::instance().setTexts(QStringLiteral("en"), Json::parse(R"({
            "error": {"generic": "Something went wrong", "server": "Server trouble", "unauthorized": "Not allowed"},
            "apiError": {"stock_low": "Stock is low"},
            "platform_unavailable": {"pdf_documents": "No PDF here", "camera": "No camera here"}})"));
        Localization::instance().setTexts(QStringLiteral("km"), Json::parse(R"({
            "error": {"generic": "មានបញ្ហា"}, "apiError": {"stock_low": "ស្តុកទាប"},
            "platform_unavailable": {"pdf_documents": "គ្មាន PDF ទេ"}})"));
    }
    void TearDown() override {
        Localization::instance().setLanguage(previousLanguage_);
        LocaleService::instance().updateLanguageCode(previousLocale_);
    }
    static void useLanguage(const char *code) {
        Localization::instance().setLanguage(QString::fromLatin1(code));
        LocaleService::instance().updateLanguageCode(QString::fromLatin1(code));
    }

private:
    QString previousLanguage_;
    QString previousLocale_;
};

TEST_F(ErrorMessageText, KhmerServerTextFirstInTheKhmerInterface) {
    useLanguage("km");
    const ServerException withKh(QStringLiteral("Low stock"), {}, {}, QStringLiteral("stock_low"), QStringLiteral("សារពីម៉ាស៊ីន"));
    EXPECT_EQ(errorMessage(withKh), QStringLiteral("សារពីម៉ាស៊ីន"));
    // Without a Khmer text the server key translates in the current language.
    const ServerException keyOnly(QStringLiteral("Low stock"), {}, {}, QStringLiteral("stock_low"));
    EXPECT_EQ(errorMessage(keyOnly), QStringLiteral("ស្តុកទាប"));
}

TEST_F(ErrorMessageText, EnglishPrecedenceKeyThenKindThenMessage) {
    useLanguage("en");
    const QString kh = QStringLiteral("សារពីម៉ាស៊ីន");
    struct Row {
        std::shared_ptr<AppException> error;
        QString expected;
    };
    const Row rows[] = {
        {std::make_shared<ServerException>(QStringLiteral("Low"), std::nullopt, std::nullopt, QStringLiteral("stock_low"), kh),
         QStringLiteral("Stock is low")},
        // An unknown server key falls back to the kind's key...
        {std::make_shared<UnauthorizedException>(QStringLiteral("Forbidden"), std::nullopt, std::nullopt, QStringLiteral("nope"), kh),
         QStringLiteral("Not allowed")},
        {std::make_shared<InternalServerException>(QStringLiteral("Internal server error")), QStringLiteral("Server trouble")},
        // ...and a kind without a key shows the raw message: a refusal the server put in words too.
        {std::make_shared<ForbiddenException>(QStringLiteral("You cannot take away wallet.manage: you do not hold it")),
         QStringLiteral("You cannot take away wallet.manage: you do not hold it")},
        {std::make_shared<ValidationException>(QStringLiteral("Name is required"), std::nullopt, std::nullopt, QStringLiteral("")),
         QStringLiteral("Name is required")},
        {std::make_shared<ExpiredTokenException>(), QStringLiteral("expired token")},
        {std::make_shared<UnknownException>(UnknownException::cancelled()), QStringLiteral("Something went wrong")},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(errorMessage(*row.error), row.expected) << row.error->toString().toStdString();
        // Through a caught failure the dynamic kind still decides.
        try {
            row.error->raise();
        } catch (...) {
            EXPECT_EQ(errorMessage(std::current_exception()), row.expected);
        }
    }
}

TEST_F(ErrorMessageText, AnythingElseIsTheGenericText) {
    useLanguage("en");
    EXPECT_EQ(errorMessage(std::runtime_error("type error: null is not a string")), QStringLiteral("Something went wrong"));
    EXPECT_EQ(errorMessage(std::make_exception_ptr(42)), QStringLiteral("Something went wrong"));
    const std::exception &asStd = NotFoundException(QStringLiteral("Order not found"));
    EXPECT_EQ(errorMessage(asStd), QStringLiteral("Order not found"));
    useLanguage("km");
    EXPECT_EQ(errorMessage(std::logic_error("x")), QStringLiteral("មានបញ្ហា"));
}

TEST_F(ErrorMessageText, AMissingFacilitySaysWhichInTheLanguageShownNow) {
    // Made before the language is chosen: the words are looked up when they are shown.
    const PlatformUnavailable pdf(QStringLiteral("platform_unavailable.pdf_documents"));
    const PlatformUnavailable camera(QStringLiteral("platform_unavailable.camera"));
    const PlatformUnavailable links(QStringLiteral("platform_unavailable.opening_links"));
    struct Row {
        const char *language;
        const PlatformUnavailable &error;
        QString expected;
    };
    const Row rows[] = {
        {"en", pdf, QStringLiteral("No PDF here")},
        {"km", pdf, QStringLiteral("គ្មាន PDF ទេ")},
        // A sentence Khmer lacks is the English one, as for any other text.
        {"km", camera, QStringLiteral("No camera here")},
        // With no text loaded for it, the shipped English of what() rather than the bare key.
        {"km", links, QStringLiteral("Opening links is not available on this system")},
    };
    for (const Row &row : rows) {
        useLanguage(row.language);
        SCOPED_TRACE(std::string(row.language) + " " + row.error.textKey().toStdString());
        EXPECT_EQ(errorMessage(row.error), row.expected);
        const std::exception_ptr thrown = std::make_exception_ptr(row.error);
        EXPECT_EQ(errorMessage(thrown), row.expected);
        EXPECT_EQ(failureText(thrown), row.expected);
    }
    // The log keeps the shipped English whichever language is shown.
    EXPECT_STREQ(pdf.what(), "Writing PDF documents is not available on this system");
}

} // namespace
