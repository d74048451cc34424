/*
 * Runs a photo analysis for the product wizard and puts its suggestions into the empty fields. The
 * repository calls a listener, the listener stores the report in an AnalysisInbox and signals, and
 * the coroutine runAnalysisStream wakes and turns stored reports into bloc states. The running
 * coroutine owns the inbox; the listener and the bloc's analyses_ hold it weakly, so close() can
 * cancel a run without prolonging its life. A completed result is merged into the values as they
 * stand at that moment, and the filled keys go to "_ai_filled". Dismissing drops those marks but
 * keeps the values.
 */
#include "feature/product/presentation/product_create_bloc.h"

#include "core/errors/app_exception.h"
#include "core/state/await_signal.h"
#include "core/state/state_holder.h"
#include "feature/product/data/product_analysis_models.h"
#include "feature/product/domain/product_repository.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <deque>

namespace product {

namespace pce = product_create_event;

namespace create_analysis_detail {

// What the repository's listener reported and the running handler has not handled yet. The
// listener holds it weakly, so a report after the handler has gone goes nowhere.
class AnalysisInbox final : public AnalysisSubscription {
public:
    std::deque<AnalysisProgress> pending;
    std::exception_ptr failure;
    bool ended = false;
    StateHolder arrived;  // changed() after each report, and on cancel()
    // Null until analyzeProductImageStream() returns, though a report can arrive before that;
    // hence the null tests in cancel() and isActive().
    std::shared_ptr<AnalysisSubscription> job;

    static AnalysisListener listenerFor(const std::shared_ptr<AnalysisInbox> &inbox) {
        std::weak_ptr<AnalysisInbox> weak = inbox;
        return {[weak](const AnalysisProgress &progress) {
                    // The locked pointer keeps the inbox alive until report() returns, even if the
                    // signal wakes the handler and it finishes, dropping its own reference.
                    if (auto box = weak.lock()) box->report([&] { box->pending.push_back(progress); });
                },
                [weak](std::exception_ptr error) {
                    if (auto box = weak.lock()) box->report([&] { box->failure = std::move(error); });
                },
                [weak] {
                    if (auto box = weak.lock()) box->report([&] { box->ended = true; });
                }};
    }

    bool idle() const { return pending.empty() && !failure && !ended && !cancelled_; }
    bool cancelled() const { return cancelled_; }

    void cancel() override {
        if (cancelled_) return;
        // Set before job->cancel(), so whatever the job reports while it stops is dropped by
        // report().
        cancelled_ = true;
        if (job) job->cancel();
        // Wakes a handler that is waiting for a report; it then sees cancelled() and returns.
        Q_EMIT arrived.changed();
    }
    bool isActive() const override { return !cancelled_ && (!job || job->isActive()); }

private:
    template <class F>
    void report(F &&record) {
        if (cancelled_) return;
        // Stored before the signal: the woken handler reads the fields to learn what came.
        record();
        Q_EMIT arrived.changed();
    }

    bool cancelled_ = false;
};

// Absent, null, blank text, an empty list or an empty map: a field the analysis may fill.
bool isEmptyField(const Json &object, const std::string &key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return true;
    if (it->is_string()) return json::qstr(it->get<std::string>()).trimmed().isEmpty();
    if (it->is_array() || it->is_object()) return it->empty();
    // Numbers and booleans count as filled, so a 0 or a false is not replaced.
    return false;
}

std::string keyText(const Json &entry) { return entry.is_string() ? entry.get<std::string>() : entry.dump(); }

// Rethrows to learn the type, so the failure must not be null; the caller asks only once
// inbox->failure is set.
QString analysisFailureText(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const AppException &e) {
        return e.message;
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("Analysis failed");
}

// A failure's text without its first "Exception: ".
QString withoutExceptionPrefix(QString text) {
    const QString prefix = QStringLiteral("Exception: ");
    const qsizetype at = text.indexOf(prefix);
    if (at >= 0) text.remove(at, prefix.size());
    return text;
}

} // namespace create_analysis_detail

using namespace create_analysis_detail;

QCoro::Task<> ProductCreateBloc::onAnalyzeImageRequested(pce::AnalyzeImageRequested event) {
    auto self = keepAlive();
    // "_ai_filled" stays: keys this run fills come after the recorded ones.
    emit(with(state(), [](auto &s) {
        s.isAnalyzing = true;
        s.isAnalysisApplied = false;
        s.analysisResult.reset();
        s.analysisError.reset();
        s.analysisMessage.reset();
        s.analysisProgress.reset();
    }));
    co_await runAnalysisStream(std::move(event.file));
}

// Handles reports in a loop until a result, a failure, the job's end or a close stops it. The
// photo comes by value, since a reference could dangle once the coroutine waits.
QCoro::Task<> ProductCreateBloc::runAnalysisStream(PickedFile photo) {
    auto self = keepAlive();
    if (isClosed()) co_return;
    auto inbox = std::make_shared<AnalysisInbox>();
    // Finished runs leave expired entries behind; dropping them here keeps the list from growing
    // with every analysis.
    std::erase_if(analyses_, [](const auto &weak) { return weak.expired(); });
    analyses_.push_back(inbox);
    // The listener may already have been told of a failure: an unreadable photo fails at once.
    inbox->job = repository_->analyzeProductImageStream(photo.path, AnalysisInbox::listenerFor(inbox));

    while (true) {
        // Queued reports go first, so progress that came before a failure is still published and a
        // result that came just before the end is not lost.
        while (!inbox->pending.empty()) {
            const AnalysisProgress progress = std::move(inbox->pending.front());
            inbox->pending.pop_front();
            // A completed stage without a result is published below as plain progress, and the
            // loop goes on.
            if (progress.stage == AnalysisStage::completed && progress.result) {
                const ProductAnalysisResult &result = *progress.result;
                const Json patch = toProductDataPatch(result);
                const bool applied = !patch.empty();
                // The state is read now, not when the run began, so a field the seller filled
                // meanwhile keeps the seller's value.
                Json merged = mergeAnalysisPatch(state().data(), patch);
                emit(with(state(), [&](auto &s) {
                    s.isAnalyzing = false;
                    s.isAnalysisApplied = applied;
                    s.analysisResult = result;
                    s.analysisProgress = progress;
                    s.analysisMessage = applied ? QStringLiteral("Fields auto-filled from image analysis.")
                                                : QStringLiteral("Analysis complete — no suggestions detected.");
                    s.productData = std::move(merged);
                }));
                inbox->cancel();
                co_return;
            }
            if (progress.stage == AnalysisStage::failed) {
                const QString error = progress.error.value_or(QString());
                emit(with(state(), [&](auto &s) {
                    s.isAnalyzing = false;
                    s.analysisError = error.isEmpty() ? QStringLiteral("Analysis failed") : error;
                    s.analysisProgress = progress;
                }));
                inbox->cancel();
                co_return;
            }
            emit(with(state(), [&](auto &s) { s.analysisProgress = progress; }));
        }
        if (inbox->failure) {
            const QString error = withoutExceptionPrefix(analysisFailureText(inbox->failure));
            emit(with(state(), [&](auto &s) {
                s.isAnalyzing = false;
                s.analysisError = error;
            }));
            co_return;
        }
        if (inbox->ended) {
            // The job ended without a result or failure: nothing to fill, nothing to report.
            emit(with(state(), [](auto &s) { s.isAnalyzing = false; }));
            co_return;
        }
        // Tested before the wait: a cancel() during the steps above has already signalled, and
        // waiting for that signal would miss it.
        if (inbox->cancelled()) co_return;
        co_await awaitSignal(&inbox->arrived, &StateHolder::changed, std::chrono::milliseconds(-1));
        // close() cancels the runs before it calls Bloc::close(), so a wake may find isClosed()
        // still false; the cancelled() test then ends the loop.
        if (isClosed()) co_return;
    }
}

QCoro::Task<> ProductCreateBloc::onAnalysisDismissed() {
    Json data = state().data();
    for (const char *key : {"_ai_filled", "analysis_image_path", "analysis_image_file"}) data.erase(key);
    emit(with(state(), [&](auto &s) {
        s.productData = std::move(data);
        s.isAnalysisApplied = false;
        s.analysisResult.reset();
        s.analysisError.reset();
        s.analysisMessage.reset();
        s.analysisProgress.reset();
    }));
    co_return;
}

QCoro::Task<> ProductCreateBloc::onAnalysisMessageCleared() {
    emit(with(state(), [](auto &s) { s.analysisMessage.reset(); }));
    co_return;
}

// With current {"name": "Mug", "sku": ""} and patch {"name": "Cup", "sku": "M1"}, the name stays
// "Mug", the sku becomes "M1" and "_ai_filled" gains "sku" alone.
Json ProductCreateBloc::mergeAnalysisPatch(const Json &current, const Json &patch) {
    Json merged = current.is_object() ? current : Json::object();
    if (!patch.is_object()) return merged;

    std::vector<std::string> filled;
    if (const auto recorded = merged.find("_ai_filled"); recorded != merged.end() && recorded->is_array())
        for (const auto &entry : *recorded) filled.push_back(keyText(entry));
    std::vector<std::string> order;
    // Keeps the first place of a key: recorded ["name", "name"] and a newly filled "sku" give
    // ["name", "sku"].
    const auto note = [&order](const std::string &key) {
        if (std::find(order.begin(), order.end(), key) == order.end()) order.push_back(key);
    };
    for (const auto &key : filled) note(key);

    for (const auto &[key, value] : patch.items()) {
        if (!isEmptyField(merged, key)) continue;
        merged[key] = value;
        note(key);
    }
    // With nothing recorded and nothing filled, no empty list is written.
    if (!order.empty()) {
        Json list = Json::array();
        for (const auto &key : order) list.push_back(key);
        merged["_ai_filled"] = std::move(list);
    }
    return merged;
}

} // namespace product
