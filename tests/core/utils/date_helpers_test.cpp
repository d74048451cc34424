#include "core/utils/date_helpers.h"
#include "support/local_time_zone.h"

#include <gtest/gtest.h>

#include <cctype>
#include <limits>
#include <stdexcept>

namespace {

// 2024-03-05T07:04:09.120Z
constexpr qint64 kInstant = 1709622249120;

struct ParseCase {
    const char *label;
    Json input;
    std::optional<qint64> expectedMs; // none: no date
};

class ParseApiDateTimeTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseApiDateTimeTest, GivesTheInstantInLocalTime) {
    const auto &c = GetParam();
    const auto parsed = parseApiDateTime(c.input);
    if (!c.expectedMs) {
        EXPECT_FALSE(parsed.has_value()) << parsed->toString(Qt::ISODateWithMs).toStdString();
        return;
    }
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->toMSecsSinceEpoch(), *c.expectedMs);
    EXPECT_EQ(parsed->timeSpec(), Qt::LocalTime);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ParseApiDateTimeTest,
    ::testing::Values(
        ParseCase{"zulu", "2024-03-05T07:04:09.120Z", kInstant},
        ParseCase{"no zone is UTC", "2024-03-05T07:04:09.120", kInstant},
        ParseCase{"blank separator", "2024-03-05 07:04:09.120", kInstant},
        ParseCase{"trimmed", "  2024-03-05T07:04:09.120Z \n", kInstant},
        ParseCase{"plus offset", "2024-03-05T14:04:09.120+07:00", kInstant},
        ParseCase{"minus offset", "2024-03-05T01:34:09.120-05:30", kInstant},
        ParseCase{"offset without colon", "2024-03-05T14:04:09.120+0700", kInstant},
        ParseCase{"microseconds", "2024-03-05T07:04:09.120999Z", kInstant},
        ParseCase{"one fraction digit", "2024-03-05T07:04:09.1Z", kInstant - 20},
        ParseCase{"no fraction", "2024-03-05T07:04:09Z", kInstant - 120},
        ParseCase{"date only", "2024-03-05", kInstant - (7 * 3600 + 4 * 60 + 9) * 1000 - 120},
        ParseCase{"six-digit year", "+012345-01-01T00:00:00Z",
                  QDateTime(QDate(12345, 1, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch()},
        ParseCase{"epoch zero", 0, 0}, ParseCase{"epoch ms", kInstant, kInstant},
        ParseCase{"before the epoch", -1, -1},
        ParseCase{"largest epoch", 8'640'000'000'000'000LL, 8'640'000'000'000'000LL},
        ParseCase{"empty", "", std::nullopt}, ParseCase{"blank", "   ", std::nullopt},
        ParseCase{"unparsable", "yesterday", std::nullopt},
        ParseCase{"no such day", "2024-02-30T00:00:00Z", std::nullopt},
        ParseCase{"no such hour", "2024-03-05T24:00:00Z", std::nullopt},
        ParseCase{"trailing text", "2024-03-05T07:04:09Zulu", std::nullopt},
        ParseCase{"null", nullptr, std::nullopt}, ParseCase{"boolean", true, std::nullopt},
        ParseCase{"list", Json::array({kInstant}), std::nullopt},
        ParseCase{"decimal number", 1709622249120.0, std::nullopt},
        ParseCase{"compact", "20240305T070409.12Z", kInstant},
        ParseCase{"comma fraction, blank before the offset", "2024-03-05T14:04:09,120 +07", kInstant},
        ParseCase{"lower-case zulu", "2024-03-05T07:04:09.120z", kInstant},
        ParseCase{"hour only", "2024-03-05T07Z", kInstant - (4 * 60 + 9) * 1000 - 120},
        ParseCase{"year zero is 1 BC", "-000000-06-01T00:00:00Z",
                  QDateTime(QDate(-1, 6, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch()},
        ParseCase{"offset crosses the day back", "2024-03-06T00:30:00+07:00",
                  QDateTime(QDate(2024, 3, 5), QTime(17, 30), Qt::UTC).toMSecsSinceEpoch()},
        ParseCase{"no such second", "2024-03-05T07:04:60Z", std::nullopt},
        ParseCase{"no such month", "2024-13-05", std::nullopt},
        ParseCase{"offset of a day", "2024-03-05T07:04:09+24:00", std::nullopt},
        ParseCase{"offset minutes beyond the hour", "2024-03-05T07:04:09+07:60", std::nullopt},
        ParseCase{"broken minutes", "2024-03-05T07:4Z", std::nullopt},
        ParseCase{"broken offset", "2024-03-05T07:04:09+07:0", std::nullopt},
        ParseCase{"point without digits", "2024-03-05T07:04:09.Z", std::nullopt},
        ParseCase{"zone without a time", "2024-03-05Z", std::nullopt},
        ParseCase{"lower-case separator", "2024-03-05t07:04:09Z", std::nullopt},
        ParseCase{"blank without a zone", "2024-03-05T07:04:09 x", std::nullopt},
        ParseCase{"short year", "24-03-05", std::nullopt},
        ParseCase{"digits of another script", "\u0662\u0660\u0662\u0664-03-05T07:04:09Z", std::nullopt}),
    [](const auto &info) {
        std::string name = info.param.label;
        for (char &ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

// Phnom Penh is UTC+7 all year: 17:00 UTC is the local midnight, from text and from a number alike.
TEST(ParseApiDateTime, LocalMidnightFallsOnTheLocalDay) {
    testing_support::LocalTimeZone zone("Asia/Phnom_Penh");
    struct Boundary {
        Json input;
        QDate day;
        QTime time;
    };
    const qint64 midnight = QDateTime(QDate(2024, 3, 5), QTime(17, 0), Qt::UTC).toMSecsSinceEpoch();
    for (const Boundary &b : {Boundary{"2024-03-05T16:59:59.999Z", QDate(2024, 3, 5), QTime(23, 59, 59, 999)},
                              Boundary{"2024-03-05T17:00:00Z", QDate(2024, 3, 6), QTime(0, 0)},
                              Boundary{"2024-03-06T00:00:00+07:00", QDate(2024, 3, 6), QTime(0, 0)},
                              Boundary{"2024-03-05 23:59:59.999+0700", QDate(2024, 3, 5), QTime(23, 59, 59, 999)},
                              Boundary{midnight, QDate(2024, 3, 6), QTime(0, 0)},
                              Boundary{midnight - 1, QDate(2024, 3, 5), QTime(23, 59, 59, 999)}}) {
        const auto parsed = parseApiDateTime(b.input);
        ASSERT_TRUE(parsed.has_value()) << b.input.dump();
        EXPECT_EQ(parsed->timeSpec(), Qt::LocalTime);
        EXPECT_EQ(parsed->date(), b.day) << b.input.dump();
        EXPECT_EQ(parsed->time(), b.time) << b.input.dump();
        EXPECT_EQ(parsed->offsetFromUtc(), 7 * 3600);
    }
    EXPECT_EQ(toStandardDateTime(*parseApiDateTime(Json("2024-03-05T17:00:00Z"))), QStringLiteral("Mar 06, 2024 · 00:00"));
}

TEST(ParseApiDateTime, EpochBeyondTheRangeThrows) {
    EXPECT_THROW(parseApiDateTime(Json(8'640'000'000'000'001LL)), std::range_error);
    EXPECT_THROW(parseApiDateTime(Json(-8'640'000'000'000'001LL)), std::range_error);
    EXPECT_THROW(parseApiDateTime(Json(std::numeric_limits<std::uint64_t>::max())), std::range_error);
}

TEST(ParseApiDateTime, DateTimeValueBecomesLocal) {
    const QDateTime utc = QDateTime::fromMSecsSinceEpoch(kInstant, Qt::UTC);
    const auto parsed = parseApiDateTime(utc);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->timeSpec(), Qt::LocalTime);
    EXPECT_EQ(parsed->toMSecsSinceEpoch(), kInstant);
    EXPECT_FALSE(parseApiDateTime(QDateTime()).has_value());
}

TEST(ToApiUtcString, WritesTheUtcInstantWithMilliseconds) {
    EXPECT_EQ(toApiUtcString(QDateTime::fromMSecsSinceEpoch(kInstant)), QStringLiteral("2024-03-05T07:04:09.120Z"));
    EXPECT_EQ(toApiUtcString(QDateTime(QDate(2024, 3, 5), QTime(14, 4, 9, 120), Qt::OffsetFromUTC, 7 * 3600)),
              QStringLiteral("2024-03-05T07:04:09.120Z"));
    EXPECT_EQ(toApiUtcString(QDateTime(QDate(12345, 1, 1), QTime(0, 0), Qt::UTC)),
              QStringLiteral("+012345-01-01T00:00:00.000Z"));
    // Qt's year -1 is 1 BC, ISO year 0.
    EXPECT_EQ(toApiUtcString(QDateTime(QDate(-1, 6, 1), QTime(0, 0), Qt::UTC)),
              QStringLiteral("0000-06-01T00:00:00.000Z"));
    EXPECT_EQ(toApiUtcString(QDateTime(QDate(-2, 6, 1), QTime(0, 0), Qt::UTC)),
              QStringLiteral("-000001-06-01T00:00:00.000Z"));
    EXPECT_EQ(toApiUtcString(QDateTime()), QString());
}

TEST(ToApiUtcString, ReadsBackAsTheSameInstant) {
    for (const QDateTime &value : {QDateTime::fromMSecsSinceEpoch(kInstant),
                                   QDateTime(QDate(12345, 1, 1), QTime(0, 0), Qt::UTC),
                                   QDateTime(QDate(-2, 6, 1), QTime(0, 0), Qt::UTC)}) {
        const auto back = parseApiDateTime(Json(toApiUtcString(value).toStdString()));
        ASSERT_TRUE(back.has_value()) << toApiUtcString(value).toStdString();
        EXPECT_EQ(back->toMSecsSinceEpoch(), value.toMSecsSinceEpoch());
    }
}

TEST(ToStandardDateTime, UsesTheMonthNamesOfTheLanguage) {
    const QDateTime local(QDate(2024, 3, 5), QTime(14, 5), Qt::LocalTime);
    EXPECT_EQ(toStandardDateTime(local), QStringLiteral("Mar 05, 2024 · 14:05"));
    EXPECT_EQ(toStandardDateTime(local, QStringLiteral("km")), QStringLiteral("មីនា 05, 2024 · 14:05"));
    // Another zone is shown in local time.
    EXPECT_EQ(toStandardDateTime(local.toUTC()), QStringLiteral("Mar 05, 2024 · 14:05"));
}

TEST(TzOffset, SignHoursAndMinutes) {
    EXPECT_EQ(formatTzOffset(7 * 3600), QStringLiteral("+07:00"));
    EXPECT_EQ(formatTzOffset(-(5 * 3600 + 30 * 60)), QStringLiteral("-05:30"));
    EXPECT_EQ(formatTzOffset(5 * 3600 + 45 * 60), QStringLiteral("+05:45"));
    EXPECT_EQ(formatTzOffset(0), QStringLiteral("+00:00"));
    EXPECT_EQ(currentTzOffset(), formatTzOffset(QDateTime::currentDateTime().offsetFromUtc()));
}

} // namespace
