#include "core/errors/app_exception.h"
#include "core/errors/error_message.h"
#include "core/i18n/i18n.h"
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
            "apiError": {"stock_low": "Stock is low"}})"));
        Localization::instance().setTexts(QStringLiteral("km"), Json::parse(R"({
            "error": {"generic": "មានបញ្ហា"}, "apiError": {"stock_low": "ស្តុកទាប"}})"));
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
        // ...and a kind without a key shows the raw message.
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

} // namespace
