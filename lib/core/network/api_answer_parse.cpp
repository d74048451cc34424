#include "core/network/api_answer_parse.h"

#include "core/network/api_envelope_reader.h"
#include "core/state/off_window_thread.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <utility>

namespace api_transport {

namespace {

// Answer bodies above this size are parsed off the window's thread.
constexpr qsizetype kInlineParseBytes = 256 * 1024;

// What a worker reads and answers.
struct OffThreadRead {
    QByteArray body;
    std::optional<int> status;
    ApiResponse<Json> answer;
};

QCoro::Task<> readOffThread(std::shared_ptr<OffThreadRead> reading) {
    reading->answer = readSuccess(reading->body, reading->status);
    // The bytes go here, on the worker.
    reading->body = QByteArray();
    co_return;
}

} // namespace

// A large answer is parsed on a worker thread, which owns its bytes: 29 MB of report rows
// would hold the window for over half a second. Small ones are read in place.
QCoro::Task<ApiResponse<Json>> readAnswer(Exchange ex) {
    if (ex.body.size() <= kInlineParseBytes) co_return readSuccess(ex.body, ex.status);
    auto reading = std::make_shared<OffThreadRead>();
    reading->body = std::move(ex.body);
    reading->status = ex.status;
    auto parsing = runOffWindowThread([reading] { return readOffThread(reading); });
    co_await std::move(parsing);
    co_return std::move(reading->answer);
}

} // namespace api_transport
