/*
 * Checks how failed requests become application errors. Bodies go through extractMessageCode alone
 * first, then whole badResponse failures through onError, which attaches the mapped error. After
 * that, mapStatus and mapTransportError are called directly with inputs that the status table does
 * not cover. The table-driven tests share the small helpers opt and bodyOf, so a null pointer in a
 * row means "absent" both for what goes in and for what is expected.
 */
#include "core/network/api_error_interceptor.h"

#include <gtest/gtest.h>

namespace {

// Null means the value must be absent, while "" gives a present but empty string, so comparisons
// keep the two apart. Decoding as UTF-8 is needed for the Khmer texts in the tables.
std::optional<QString> opt(const char *text) { return text ? std::optional<QString>(QString::fromUtf8(text)) : std::nullopt; }

// A body as the client hands it over: JSON when it parses, else the raw text as a JSON string.
std::optional<Json> bodyOf(const char *raw) {
    // Null stands for an answer without a body, which differs from a body that is an empty JSON
    // string.
    if (!raw) return std::nullopt;
    const auto parsed = json::tryParse(QByteArray(raw));
    // For example, 42 parses and stays a number, while the bare words Already exists do not parse
    // and become a JSON string holding the same words.
    return parsed ? *parsed : Json(std::string(raw));
}

// One body and the fields expected from it. The cases carry no name, so a failure prints the body
// to tell them apart.
struct ExtractCase {
    // Must not be null: the test dereferences the result of bodyOf without checking it.
    const char *body;
    // Filled in the order message, code, message key, Khmer message; {} means that none of the
    // four is found.
    MessageCode expected;
};

class ExtractMessageCode : public ::testing::TestWithParam<ExtractCase> {};

TEST_P(ExtractMessageCode, ReadsServerFields) {
    const auto &c = GetParam();
    EXPECT_EQ(ApiErrorInterceptor::extractMessageCode(*bodyOf(c.body)), c.expected) << c.body;
}

// The rows fix the fallback order. An empty "message" gives way to error.message, and "detail"
// serves when there is no "message". A string under "error" becomes the code when "error_code" is
// empty, so the "Bad" row yields BAD_INPUT. Values that are empty or not strings count as absent,
// such as the 7 and the 12. A plain JSON string is itself the message, but a list or a number
// yields nothing, even when the list holds an object with a message.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExtractMessageCode,
    ::testing::Values(
        ExtractCase{"Conflict: already exists", {opt("Conflict: already exists"), {}, {}, {}}},
        ExtractCase{R"("")", {}},
        ExtractCase{R"([{"message": "in a list"}])", {}},
        ExtractCase{"42", {}},
        ExtractCase{R"({"message": "", "error": {"message": "Name is required"}, "error_code": "VALIDATION"})",
                    {opt("Name is required"), opt("VALIDATION"), {}, {}}},
        ExtractCase{R"({"message": "Bad", "error": "BAD_INPUT", "error_code": ""})", {opt("Bad"), opt("BAD_INPUT"), {}, {}}},
        ExtractCase{R"({"detail": "Not allowed", "error": {"message": 7}})", {opt("Not allowed"), {}, {}, {}}},
        ExtractCase{R"({"message": "m", "message_key": "stock_low", "message_kh": "ស្តុកទាប"})",
                    {opt("m"), {}, opt("stock_low"), opt("ស្តុកទាប")}},
        ExtractCase{R"({"message_key": "", "message_kh": "", "message": 12})", {}}));

// One HTTP answer and the whole error expected from it. Null in code, details, apiMessageKey or
// messageKh demands that the field be absent; it does not skip the check.
struct StatusCase {
    // Becomes part of the test's name, so it must be unique within the table and use only letters,
    // digits and underscores.
    const char *name;
    int status;
    const char *body;
    // Compared with kindName(), so this is the text of the exception's class name, not a type the
    // compiler checks.
    const char *kind;
    const char *message;
    const char *code;
    const char *details;  // JSON text, or null for none
    const char *apiMessageKey;
    const char *messageKh;
};

class MapBadResponse : public ::testing::TestWithParam<StatusCase> {};

TEST_P(MapBadResponse, GivesTheKindOfTheStatus) {
    const auto &c = GetParam();
    TransportFailure failure;
    // mapTransportError has its own table further down; here the kind stays badResponse so that
    // status and body decide the result.
    failure.kind = TransportFailure::Kind::badResponse;
    failure.status = c.status;
    failure.body = bodyOf(c.body);
    const auto mapped = ApiErrorInterceptor::onError(failure).error;
    // Stops this case at once if no error was attached, because the checks below dereference it.
    ASSERT_TRUE(mapped);
    EXPECT_EQ(mapped->kindName(), c.kind);
    EXPECT_EQ(mapped->message, c.message);
    EXPECT_EQ(mapped->code, opt(c.code));
    // Both sides are compared as parsed JSON, so spacing in the table's text does not matter.
    EXPECT_EQ(mapped->details, c.details ? std::optional<Json>(Json::parse(c.details)) : std::nullopt);
    EXPECT_EQ(mapped->apiMessageKey, opt(c.apiMessageKey));
    EXPECT_EQ(mapped->messageKh, opt(c.messageKh));
}

// Serves as both the body sent and the details expected, because a 422 passes the whole body on as
// details. Sharing one constant keeps the two from drifting apart.
constexpr const char *kValidationBody =
    R"({"message": "", "error": {"message": "Name is required"}, "error_code": "VALIDATION"})";

// Three rules cut across the statuses. An expired-token message wins over the status, even a 500,
// and is matched without regard to case or outer spaces. The 409 and 418 rows, whose bodies name
// no code, get the status number as code, whereas the 402 row gets none. Server errors replace the
// server's message and drop its key and Khmer text, yet keep its error_code, as the 503 row shows.
// For a 402 the details are the inner "details" object, not the whole body.
INSTANTIATE_TEST_SUITE_P(
    Table, MapBadResponse,
    ::testing::Values(
        StatusCase{"bad_request_default", 400, nullptr, "ValidationException", "Invalid request", nullptr, nullptr, nullptr, nullptr},
        StatusCase{"validation_inner_message", 422, kValidationBody, "ValidationException", "Name is required",
                   "VALIDATION", kValidationBody, nullptr, nullptr},
        StatusCase{"unauthorized_default", 401, nullptr, "UnauthorizedException", "Unauthorized", nullptr, nullptr, nullptr, nullptr},
        StatusCase{"plan_limit_inner_details", 402, R"({"details": {"limit": 5, "used": 5}})", "ServerException",
                   "Plan limit reached", nullptr, R"({"limit": 5, "used": 5})", nullptr, nullptr},
        StatusCase{"forbidden_keeps_server_fields", 403, R"({"message": "No access", "message_key": "no_access", "message_kh": "គ្មានសិទ្ធិ"})",
                   "UnauthorizedException", "No access", nullptr, nullptr, "no_access", "គ្មានសិទ្ធិ"},
        StatusCase{"forbidden_default", 403, nullptr, "UnauthorizedException", "Forbidden", nullptr, nullptr, nullptr, nullptr},
        StatusCase{"not_found_default", 404, nullptr, "NotFoundException", "Resource not found", nullptr, nullptr, nullptr, nullptr},
        StatusCase{"request_timeout_fixed", 408, R"({"message": "slow"})", "TimeoutException", "Request timed out", nullptr, nullptr, nullptr, nullptr},
        StatusCase{"plain_text_conflict", 409, "Already exists", "ServerException", "Already exists", "409", nullptr, nullptr, nullptr},
        StatusCase{"unlisted_status", 418, nullptr, "ServerException", "Request failed", "418", nullptr, nullptr, nullptr},
        StatusCase{"server_error_drops_server_words", 500, R"({"message": "db down", "message_key": "k", "message_kh": "kh"})",
                   "InternalServerException", "Internal server error", nullptr, nullptr, nullptr, nullptr},
        StatusCase{"server_error_keeps_code", 503, R"({"error_code": "MAINTENANCE"})", "InternalServerException",
                   "Internal server error", "MAINTENANCE", nullptr, nullptr, nullptr},
        StatusCase{"expired_token_any_status_and_case", 500, R"({"message": "  Token EXPIRED "})", "ExpiredTokenException",
                   "expired token", nullptr, nullptr, nullptr, nullptr},
        StatusCase{"expired_token_in_error_object", 401, R"({"error": {"message": "expire token"}})", "ExpiredTokenException",
                   "expired token", nullptr, nullptr, nullptr, nullptr}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(MapStatus, WithoutStatusOrForAnEnvelopeOnSuccessIsAServerFailure) {
    // The arguments are status, code, details, message, message key and Khmer message, in that
    // order.
    auto none = ApiErrorInterceptor::mapStatus(std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    EXPECT_EQ(none->kindName(), "ServerException");
    EXPECT_EQ(none->message, "Request failed");
    // There is no status here, so no number can stand in as the code the way "418" does in the
    // table above.
    EXPECT_EQ(none->code, std::nullopt);

    // A 200 can still carry an envelope that reports a failure. It must not map to success: the
    // result is a ServerException with the server's message, key and Khmer text unchanged.
    auto envelope = ApiErrorInterceptor::mapStatus(200, QStringLiteral("200"), std::nullopt, QStringLiteral("Out of stock"),
                                                   QStringLiteral("out_of_stock"), QStringLiteral("អស់ស្តុក"));
    EXPECT_EQ(envelope->kindName(), "ServerException");
    EXPECT_EQ(envelope->message, "Out of stock");
    EXPECT_EQ(envelope->code, "200");
    EXPECT_EQ(envelope->apiMessageKey, "out_of_stock");
    EXPECT_EQ(envelope->messageKh, "អស់ស្តុក");

    // A plan-limit answer without an inner "details" keeps what it was given.
    auto plan = ApiErrorInterceptor::mapStatus(402, std::nullopt, Json::parse(R"({"details": null, "x": 1})"),
                                               std::nullopt, std::nullopt, std::nullopt);
    // The inner "details" is present but null, which counts as missing, so the whole object stays,
    // including its "x" member.
    EXPECT_EQ(plan->details, Json::parse(R"({"details": null, "x": 1})"));
}

// A failure after a write went out leaves what the server did unknown; a read, or a write that
// never left, may simply be tried again. Only a machine without a network hears "no internet".
TEST(MapTransportError, ByKindOfFailure) {
    using Kind = TransportFailure::Kind;
    // One transport failure and its expected mapping. The method and the sent flag together
    // separate a failure that may be repeated from one whose outcome is unknown.
    struct Row {
        Kind kind;
        // May be set even though the exchange failed, for instance 200 when the headers arrived
        // but the rest timed out.
        std::optional<int> status;
        const char *method;
        bool sent;
        const char *expectedKind;
        const char *expectedKey;  // null: the raw message
        const char *expectedMessage;
    };
    const char *const unknown = "UnknownOutcomeException";
    const char *const unreachable = "ServerUnreachableException";
    // The sent flag outranks the kind: a connectTimeout on a DELETE marked as sent is an unknown
    // outcome, while the same kind on an unsent POST is a plain timeout. GET and HEAD count as
    // reads, so a late or broken answer to them never becomes an unknown outcome here. For
    // badCertificate and unknown, a status that did arrive decides: 401 gives
    // UnauthorizedException and 404 gives NotFoundException, and without one the server counts as
    // unreachable.
    const Row rows[] = {
        {Kind::connectTimeout, std::nullopt, "GET", false, "TimeoutException", "error.timeout", "Request timed out"},
        {Kind::connectTimeout, std::nullopt, "POST", false, "TimeoutException", "error.timeout", "Request timed out"},
        {Kind::sendTimeout, std::nullopt, "GET", true, "TimeoutException", "error.timeout", "Request timed out"},
        {Kind::receiveTimeout, 200, "HEAD", true, "TimeoutException", "error.timeout", "Request timed out"},
        {Kind::sendTimeout, std::nullopt, "PUT", true, unknown, "error.unknown_outcome_late",
         "The server did not answer in time. Check the list before you try again."},
        {Kind::receiveTimeout, 200, "POST", true, unknown, "error.unknown_outcome_late",
         "The server did not answer in time. Check the list before you try again."},
        {Kind::connectTimeout, std::nullopt, "DELETE", true, unknown, "error.unknown_outcome_late",
         "The server did not answer in time. Check the list before you try again."},
        {Kind::brokenAnswer, 200, "GET", true, "BrokenAnswerException", "error.broken_answer",
         "The server's answer was broken or cut short"},
        {Kind::brokenAnswer, 200, "PATCH", true, unknown, "error.broken_answer_after_write",
         "The server's answer was broken or cut short. Check the list before you try again."},
        {Kind::answerTooLarge, 200, "GET", true, "AnswerTooLargeException", "error.answer_too_large",
         "The server's answer is too large"},
        {Kind::answerTooLarge, 200, "POST", true, unknown, "error.unknown_outcome_too_large",
         "The server's answer is too large to read. Check the list before you try again."},
        {Kind::unknownOutcome, std::nullopt, "POST", true, unknown, "error.unknown_outcome",
         "The connection closed before the server answered. Check the list before you try again."},
        {Kind::cancelled, std::nullopt, "GET", false, "UnknownException", "error.generic", "Request cancelled"},
        {Kind::offline, std::nullopt, "GET", false, "NetworkException", "error.network", "No internet connection"},
        {Kind::offline, std::nullopt, "POST", false, "NetworkException", "error.network", "No internet connection"},
        {Kind::connectionError, std::nullopt, "GET", false, unreachable, "error.server_unreachable",
         "The store's server cannot be reached"},
        {Kind::connectionError, std::nullopt, "POST", false, unreachable, "error.server_unreachable",
         "The store's server cannot be reached"},
        {Kind::badCertificate, std::nullopt, "GET", false, unreachable, "error.server_unreachable",
         "The store's server cannot be reached"},
        {Kind::badCertificate, 401, "GET", true, "UnauthorizedException", "error.unauthorized", "Unauthorized"},
        {Kind::unknown, std::nullopt, "GET", false, unreachable, "error.server_unreachable",
         "The store's server cannot be reached"},
        {Kind::unknown, 404, "GET", true, "NotFoundException", nullptr, "Resource not found"},
    };
    for (const auto &row : rows) {
        // All rows share one test, so the trace says which one failed; the kind appears as its
        // enum number.
        SCOPED_TRACE(testing::Message() << int(row.kind) << " " << row.method << (row.sent ? " sent" : " not sent"));
        // Built anew for each row, so no status or method carries over from the row before.
        TransportFailure failure;
        failure.kind = row.kind;
        failure.status = row.status;
        failure.method = QString::fromLatin1(row.method);
        failure.requestSent = row.sent;
        const auto mapped = ApiErrorInterceptor::mapTransportError(failure);
        EXPECT_EQ(mapped->kindName(), row.expectedKind);
        EXPECT_EQ(mapped->messageKey(), opt(row.expectedKey));
        EXPECT_EQ(mapped->message, row.expectedMessage);
        // No row yields a code, not even those with a status: the 404 row does not get "404".
        EXPECT_EQ(mapped->code, std::nullopt);
    }
}

TEST(MapTransportError, AttachedFailureRaisesWithItsOwnKind) {
    TransportFailure failure;
    failure.kind = TransportFailure::Kind::badResponse;
    failure.status = 404;
    const auto attached = ApiErrorInterceptor::onError(failure);
    // The error is held through a general pointer, so a plain throw of the pointed-to object would
    // lose its real type. raise() has to throw the concrete class, or handlers for
    // NotFoundException would miss it.
    EXPECT_THROW(attached.error->raise(), NotFoundException);
}

} // namespace
