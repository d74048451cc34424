/*
 * Hands out the network module's one object and turns a reply's signals into a single awaited
 * answer, read only once the reply has finished.
 */
#include "core/network/network_engine.h"

#include "core/platform/library_modules.h"
#include "core/state/await_signal.h"
#include "core/utils/later_deleter.h"

#include <QtGlobal>

NetworkEngine &networkEngine() {
    void *object = libraryModule(LibraryModule::network);
    if (!object) qFatal("[Network] the program's network module could not be loaded, so it cannot reach the server");
    return *static_cast<NetworkEngine *>(object);
}

QCoro::Task<WebAnswer> fetchWhole(WebReply *taken) {
    LaterDeleted<WebReply> reply(taken);
    // The signal is not repeated, so waiting on a reply that has already finished would never
    // resume.
    if (!reply->isFinished()) {
        auto finishing = awaitSignal(reply.get(), &WebReply::finished, std::chrono::milliseconds(-1));
        co_await std::move(finishing);
    }
    WebAnswer answer;
    answer.status = reply->status();
    answer.failed = reply->failed();
    answer.errorName = reply->errorName();
    answer.body = reply->readAll();
    co_return answer;
}
