// The wallet records as the server sends them, the request bodies, the amount field's filter and
// checks, the status chip's looks and the payout code dialog.
#include "core/errors/app_exception.h"
#include "core/i18n/i18n.h"
#include "feature/wallet/data/models/wallet_json.h"
#include "feature/wallet/presentation/wallet_widgets.h"
#include "support/shipped_texts.h"

#include <nlohmann/json.hpp>

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace wallet_records_test {

using namespace wallet;

Json parsedWallet(const char *text) { return Json::parse(text); }

// Three entries go in and two come out: the string among the items is skipped, and the records
// around it are still read. An items value that is no list is treated differently and fails the
// whole answer, as RefuseValuesOfTheWrongKind shows.
TEST(WalletReaders, ReadWithdrawalsWithTheStoreAsIdOrObject) {
    const auto page = storeWithdrawalPageFromJson(parsedWallet(R"({
        "page": 1, "total_pages": 3.9,
        "items": [
          {"_id": "w1", "store_id": {"_id": "s1", "name": "Phnom Penh Central"}, "amount": 75.5, "currency": "USD",
           "status": "approved", "qr_string": "0002", "bakong_account_number": "sokha@aclb",
           "created_at": "2025-03-05T14:30:00Z", "note": null},
          "not an object",
          {"_id": 42, "store_id": "s2", "amount": 12, "status": "pending", "created_at": "2025-03-05 14:30:00"}
        ]})"));
    EXPECT_EQ(page.page, 1);
    // A fractional count is cut, not rounded: 3.9 reads as 3, where rounding would give 4 and
    // promise a page too many.
    EXPECT_EQ(page.totalPages, 3);
    // A hard stop, because items[0] and items[1] are indexed below and a shorter list would be
    // read out of range.
    ASSERT_EQ(page.items.size(), 2);
    const auto &expanded = page.items[0];
    // A store_id sent as an object yields both the id and the name. Sent as plain text, as in the
    // second item, it yields the id alone and storeName stays unset.
    EXPECT_EQ(expanded.storeId, QStringLiteral("s1"));
    EXPECT_EQ(expanded.storeName, QStringLiteral("Phnom Penh Central"));
    EXPECT_DOUBLE_EQ(expanded.amount, 75.5);
    EXPECT_TRUE(expanded.isApproved());
    EXPECT_TRUE(expanded.hasQr());
    // A JSON null reads as no value, not as an empty note.
    EXPECT_FALSE(expanded.note.has_value());
    const auto &plain = page.items[1];
    EXPECT_EQ(plain.id, QStringLiteral("42"));  // a number's text form
    EXPECT_EQ(plain.storeId, QStringLiteral("s2"));
    EXPECT_FALSE(plain.storeName.has_value());
    EXPECT_TRUE(plain.isPending());
    EXPECT_FALSE(plain.hasQr());
    // A time without a zone is UTC, like one with "Z".
    ASSERT_TRUE(plain.createdAt && expanded.createdAt);
    // The first time is written with T and Z, the second with a blank and no zone, and both must
    // give the same instant.
    EXPECT_EQ(*plain.createdAt, *expanded.createdAt);
    // Comparing the two times with each other would still pass if both were shifted alike, so one
    // is also held against a fixed 14:30 UTC.
    EXPECT_EQ(plain.createdAt->toUTC(), QDateTime(QDate(2025, 3, 5), QTime(14, 30), QTimeZone::utc()));
}

TEST(WalletReaders, ReadTheWalletAnswerWithAndWithoutMeta) {
    const auto data = storeWalletDataFromJson(parsedWallet(R"({
        "wallet": {"store_id": "s1", "currency": "USD", "balance": 1523.75, "reserved": 195.5, "available": 1328.25, "status": "active"},
        "transactions": [{"_id": "t1", "type": "payout", "amount": -12.5, "balance_after": 100, "status": "pending", "note": "x"}],
        "meta": {"page": 2, "total_pages": 3}})"));
    EXPECT_DOUBLE_EQ(data.wallet.available, 1328.25);
    // This wallet has no payout_account key, which reads as no account and not as an error.
    EXPECT_FALSE(data.wallet.payoutAccount);
    EXPECT_EQ(data.page, 2);
    EXPECT_EQ(data.totalPages, 3);
    ASSERT_EQ(data.transactions.size(), 1);
    // A payout whose status is pending is an amount on hold. Its amount is negative, as money
    // leaving the wallet, and the reader keeps that sign.
    EXPECT_TRUE(data.transactions[0].isPendingHold());
    EXPECT_DOUBLE_EQ(data.transactions[0].amount, -12.5);

    // No meta: page 1 of 0, so no further page is asked for.
    const auto bare = storeWalletDataFromJson(parsedWallet(R"({"wallet": null})"));
    EXPECT_EQ(bare.page, 1);
    EXPECT_EQ(bare.totalPages, 0);
    // A null wallet gives the default record. A wallet of another kind, such as the text "w",
    // throws instead.
    EXPECT_EQ(bare.wallet, StoreWallet{});

    // The account a request is paid to; one without an id names none.
    const struct {
        const char *account;
        std::optional<WalletPayoutAccount> read;
    } accounts[] = {
        {R"({"account_id": " sokha@aclb ", "full_name": "Sokha Chan"})", WalletPayoutAccount{QStringLiteral("sokha@aclb"), QStringLiteral("Sokha Chan"), QString()}},
        {R"({"account_id": "sokha@aclb", "full_name": null})", WalletPayoutAccount{QStringLiteral("sokha@aclb"), std::nullopt, QString()}},
        {R"({"_id": "ba-1", "account_id": "so••••clb"})", WalletPayoutAccount{QStringLiteral("so••••clb"), std::nullopt, QStringLiteral("ba-1")}},
        {R"({"account_id": "  ", "full_name": "Sokha Chan"})", std::nullopt},
        {"null", std::nullopt},
    };
    // The account text is spliced into a wallet answer, so the last row becomes {"wallet":
    // {"payout_account": null}}. The rows show that account_id is trimmed, " sokha@aclb " becoming
    // "sokha@aclb", that two blanks count as no id even beside a full name, and that a missing _id
    // leaves the record's id empty without losing the account.
    for (const auto &c : accounts) {
        SCOPED_TRACE(c.account);
        const auto read = storeWalletDataFromJson(Json::parse(std::string(R"({"wallet": {"payout_account": )") + c.account + "}}"));
        EXPECT_EQ(read.wallet.payoutAccount, c.read);
    }
}

// A value of the wrong kind fails the whole answer.
TEST(WalletReaders, RefuseValuesOfTheWrongKind) {
    const struct {
        const char *name;
        const char *json;
        // Chooses the reader for the row: true for the wallet answer, false for the page of
        // withdrawals.
        bool walletAnswer;
    } cases[] = {
        {"withdrawalAmountAsText", R"({"items": [{"_id": "w1", "amount": "12.50"}]})", false},
        {"itemsNotAList", R"({"items": {"_id": "w1"}})", false},
        {"pageAsText", R"({"page": "1", "items": []})", false},
        {"ledgerAmountAsText", R"({"transactions": [{"_id": "t1", "amount": "5"}]})", true},
        {"walletNotAnObject", R"({"wallet": "w"})", true},
        {"metaNotAnObject", R"({"meta": [1]})", true},
        {"reservedAsText", R"({"wallet": {"reserved": "0"}})", true},
        {"payoutAccountAsText", R"({"wallet": {"payout_account": "sokha@aclb"}})", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Parsed outside the EXPECT_THROW, so a syntax slip in the table shows up as its own error
        // and is kept apart from a refusal by the reader.
        const Json json = Json::parse(c.json);
        // An object with one value of the wrong kind is enough: the text "12.50" as an amount is
        // not converted but refuses the page it came in.
        if (c.walletAnswer) EXPECT_THROW(storeWalletDataFromJson(json), JsonReadError);
        else EXPECT_THROW(storeWithdrawalPageFromJson(json), JsonReadError);
    }
}

// The store's accounts list names the account paid to: its default active USD account, else its
// first active USD one, as the list shows it.
TEST(WalletReaders, ThePayoutAccountIsTheListsDefaultActiveUsdAccount) {
    // The shown account_id is built from the id, a2 giving a2••••clb, so the loop below can tell
    // that both values were taken from the same entry.
    const auto account = [](const char *id, const char *currency, const char *status, bool isDefault) {
        return Json{{"_id", id}, {"account_id", std::string(id) + "••••clb"}, {"full_name", "Sokha"},
                    {"currency", currency}, {"status", status}, {"is_default", isDefault}};
    };
    // In defaultWins the default a2 beats the earlier a1. In firstActiveUsd being default does not
    // help a1, which is in KHR, or a2, which is inactive. That leaves a3 and a4, and list order
    // picks a3.
    const struct {
        const char *name;
        Json list;
        std::optional<QString> chosen;
    } cases[] = {
        {"defaultWins", Json::array({account("a1", "USD", "active", false), account("a2", "USD", "active", true)}), QStringLiteral("a2")},
        {"firstActiveUsd", Json::array({account("a1", "KHR", "active", true), account("a2", "USD", "inactive", true),
                                        account("a3", "USD", "active", false), account("a4", "USD", "active", false)}),
         QStringLiteral("a3")},
        {"noneUsable", Json::array({account("a1", "KHR", "active", true), account("a2", "USD", "inactive", false)}), std::nullopt},
        {"empty", Json::array(), std::nullopt},
        {"null", Json(nullptr), std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto chosen = payoutAccountOfList(c.list);
        // The choice is reduced to its id, so that "no account" and "this account" can be compared
        // in one check.
        EXPECT_EQ(chosen ? std::optional<QString>(chosen->id) : std::nullopt, c.chosen);
        if (chosen) EXPECT_EQ(chosen->accountId, chosen->id + QStringLiteral("••••clb"));
    }
    // Null and an empty list mean there is no account, but an object in place of the list is an
    // error.
    EXPECT_THROW(payoutAccountOfList(Json::object()), JsonReadError);
    // Stricter than the withdrawals page: an entry that is no object throws here, while there it
    // is skipped.
    EXPECT_THROW(payoutAccountOfList(Json::array({"a1"})), JsonReadError);
}

TEST(WalletBodies, CarryNoteAndReferenceOnlyWhenGiven) {
    EXPECT_EQ(withdrawalRequestBody(12.34, std::nullopt).dump(), R"({"amount":12.34})");
    // The double nearest to 1.005 lies a little below it, and times 100 it gives
    // 100.49999999999999. Plain rounding to cents would therefore send 1.0, but the body has to
    // carry 1.01.
    EXPECT_EQ(withdrawalRequestBody(1.005, QStringLiteral("Rent")).dump(), R"({"amount":1.01,"note":"Rent"})");
    // A whole amount stays a floating-point number in the body, hence 5.0 and not 5. The account
    // goes out under bakong_account_id.
    EXPECT_EQ(withdrawalRequestBody(5, std::nullopt, QStringLiteral("ba-1")).dump(), R"({"amount":5.0,"bakong_account_id":"ba-1"})");
    // A missing note leaves its key out and does not send null, so the body is an empty object.
    EXPECT_EQ(withdrawalRejectBody(std::nullopt).dump(), "{}");
    EXPECT_EQ(withdrawalRejectBody(QStringLiteral("Wrong account")).dump(), R"({"note":"Wrong account"})");
    EXPECT_EQ(withdrawalPaidBody(std::nullopt).dump(), "{}");
    EXPECT_EQ(withdrawalPaidBody(QStringLiteral("BKG-1")).dump(), R"({"payout_reference":"BKG-1"})");
}

// The expected messages below are the shipped English texts, so the fixture has to provide them.
struct WithdrawAmountTyping : testing_support::ShippedEnglishTest {};

TEST_F(WithdrawAmountTyping, TheAmountStaysAsTypedAndTextThatIsNoAmountIsRefused) {
    QLineEdit edit;
    QLabel message;
    // Ties the field to the label, so the message follows the text as it is typed.
    useWithdrawAmountInput(&edit, &message);
    const struct {
        const char *typed;
        const char *error;
    } cases[] = {{"12.345", "Use at most 2 decimal places"}, {"1.2.3", "Enter a number, like 1,250.50"},
                 {"-5", "Enter 0 or more"}, {"12a3", "Enter a number, like 1,250.50"}, {"1,250.5", ""}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        // Without this the keys of the next row would be added to the text of the last one.
        edit.clear();
        // Typed key by key because a validator on a QLineEdit acts on key input, while setText
        // would pass it by.
        QTest::keyClicks(&edit, QString::fromLatin1(c.typed));
        EXPECT_EQ(edit.text(), QString::fromLatin1(c.typed)) << "nothing typed is dropped";
        EXPECT_EQ(message.text(), QString::fromLatin1(c.error));
        const auto read = checkWithdrawAmount(edit.text(), 5000);
        // The label and the check must give the same words. The row without an error compares an
        // unset error, read as empty text, with "".
        EXPECT_EQ(read.error.value_or(QString()), QString::fromLatin1(c.error));
        if (*c.error) EXPECT_EQ(read.check, WithdrawAmountCheck::invalid);
    }
    // The comma only groups thousands: "1,250.5" is 1250.5 dollars, or 125050 cents.
    EXPECT_EQ(checkWithdrawAmount(QStringLiteral("1,250.5"), 5000).cents, 125050);
}

TEST(WithdrawAmount, ChecksBelowOneThenAboveAvailableInCents) {
    // The cents are filled in even when the check fails, so "0.99" is invalid and still reads 99.
    // The upper limit is inclusive: "1" passes against 1.00 available, while "1.01" is one cent
    // over.
    const struct {
        const char *text;
        double available;
        WithdrawAmountCheck check;
        long long cents;
    } cases[] = {
        {"", 100, WithdrawAmountCheck::invalid, 0},
        {"0.99", 100, WithdrawAmountCheck::invalid, 99},
        {".5", 100, WithdrawAmountCheck::invalid, 50},
        {"1", 1.00, WithdrawAmountCheck::ok, 100},
        {"1.01", 1.00, WithdrawAmountCheck::exceedsAvailable, 101},
        {" 0.3 ", 0.0, WithdrawAmountCheck::invalid, 30},  // below 1 is told first
        // 0.1 + 0.2 in doubles is above 0.3; in cents they are equal.
        {"0.30", 0.1 + 0.2, WithdrawAmountCheck::invalid, 30},
        {"1328.25", 1328.25, WithdrawAmountCheck::ok, 132825},
        {"1328.26", 1328.25, WithdrawAmountCheck::exceedsAvailable, 132826},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const auto read = checkWithdrawAmount(QString::fromLatin1(c.text), c.available);
        EXPECT_EQ(read.check, c.check);
        EXPECT_EQ(read.cents, c.cents);
    }
}

struct WalletTexts : ::testing::Test {
    void SetUp() override {
        // The texts go into the shared Localization instance, which outlives the test.
        Localization::instance().setTexts(QStringLiteral("en"), testing_support::readShippedTexts(QStringLiteral("en")));
        Localization::instance().setLanguage(QStringLiteral("en"));
    }
    // Empties the English texts again, so tests that run later in the same process do not see
    // these.
    void TearDown() override { Localization::instance().setTexts(QStringLiteral("en"), Json::object()); }
};

TEST_F(WalletTexts, StatusChipLooksByStatus) {
    const struct {
        const char *status;
        // QRgb is laid out as alpha, red, green, blue, so the leading FF also demands a fully
        // opaque colour.
        QRgb background;
        QRgb foreground;
        ushort icon;
        // The text on the chip. The shipped texts have no entry for "expired", so its key is
        // shown; it shares the colours of "cancelled" but has its own icon.
        const char *text;
    } cases[] = {
        {"pending", 0xFFFFF3E0, 0xFFE65100, 0xEA5B, "Pending"},
        {"approved", 0xFFE3F2FD, 0xFF1565C0, 0xEF6B, "Approved"},
        {"paid", 0xFFE8F5E9, 0xFF2E7D32, 0xE86C, "Paid"},
        {"rejected", 0xFFFFEBEE, 0xFFC62828, 0xE5C9, "Rejected"},
        {"cancelled", 0xFFECEFF1, 0xFF546E7A, 0xE14B, "Cancelled"},
        {"expired", 0xFFECEFF1, 0xFF546E7A, 0xE8FD, "wallet.withdraw.status.expired"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.status);
        const auto look = WithdrawalStatusChip::style(QString::fromLatin1(c.status));
        EXPECT_EQ(look.background.rgba(), c.background);
        EXPECT_EQ(look.foreground.rgba(), c.foreground);
        EXPECT_EQ(look.icon.unicode(), c.icon);
        EXPECT_EQ(WithdrawalStatusChip(QString::fromLatin1(c.status)).text(), QString::fromUtf8(c.text));
    }
}

TEST_F(WalletTexts, PayoutDialogShowsAmountAccountOrNoCode) {
    StoreWithdrawal w;
    w.amount = 1000000;
    w.status = QStringLiteral("approved");
    // An empty text counts as no code, so the dialog shows the no_qr message in place of an image.
    w.qrString = QString();
    w.bakongAccountNumber = QString();
    WithdrawalQrDialog empty(w);
    EXPECT_TRUE(empty.qrImage().isNull());
    // The labels are found by object name, so those names are part of what the dialog has to keep.
    EXPECT_EQ(empty.findChild<QLabel *>(QStringLiteral("amount"))->text(), QStringLiteral("$1,000,000.00"));
    EXPECT_EQ(empty.findChild<QLabel *>(QStringLiteral("qrCode"))->text(), i18n(QStringLiteral("wallet.withdraw.no_qr")));
    // Without an account number there is no account label at all, not an empty one.
    EXPECT_FALSE(empty.findChild<QLabel *>(QStringLiteral("account")));

    w.qrString = QStringLiteral("   ");  // blanks count as a code and are encoded
    w.bakongAccountNumber = QStringLiteral("sokha_chan@aclb");
    WithdrawalQrDialog blanks(w);
    EXPECT_FALSE(blanks.qrImage().isNull());
    EXPECT_EQ(blanks.qrImage().size(), QSize(WithdrawalQrDialog::qrSide, WithdrawalQrDialog::qrSide));
    EXPECT_EQ(blanks.findChild<QLabel *>(QStringLiteral("account"))->text(), QStringLiteral("Bakong account: sokha_chan@aclb"));

    // Too long for the largest symbol: the square stays empty, without a message.
    w.qrString = QString(8000, QLatin1Char('x'));
    // The largest QR symbol holds 2953 bytes at its lowest error correction, far fewer than these
    // 8000 characters.
    WithdrawalQrDialog tooLong(w);
    EXPECT_TRUE(tooLong.qrImage().isNull());
    // The label is still there but blank. The no_qr message is kept for a withdrawal without a
    // code.
    EXPECT_TRUE(tooLong.findChild<QLabel *>(QStringLiteral("qrCode"))->text().isEmpty());
}

} // namespace wallet_records_test
