/*
 * Puts a steerable repository between the review code and the real one, so tests can fail, delay
 * or empty its answers. ReviewFixture lets the seller shell set itself up, takes the real
 * repository from the locator and wraps it; a test then uses the wrapper or the real one. A list
 * call is counted, may wait at a gate, and then meets the failure and empty switches in that
 * order, so switches changed while it waits still apply to it.
 */
#pragma once

// The review inbox against the stand-in: the application's locator and holders, a signed-in
// seller, and a repository that passes through to the real one unless a test steers it.

#include "core/errors/app_exception.h"
#include "core/state/state_holder.h"
#include "feature/product_review/data/product_review_repository_impl.h"
#include "feature/product_review/domain/product_review_repository.h"
#include "feature/seller/seller_fixture.h"

#include <qcoro/qcorosignal.h>

#include <memory>
#include <vector>

namespace review_testing {

using namespace product_review;

class SteeredReviews final : public ProductReviewRepository {
public:
    explicit SteeredReviews(std::shared_ptr<ProductReviewRepository> real) : real_(std::move(real)) {}

    int failNextLists = 0;
    bool failSummary = false;
    bool failReplies = false;
    bool holdLists = false;
    bool emptyStore = false;  // every list and the summary answer as for a store without reviews
    int listCalls = 0;
    int finishedLists = 0;  // answered or failed
    int summaryCalls = 0;

    QCoro::Task<ProductReviewListResult> listReviews(int page, int limit, std::optional<int> rating,
                                                     std::optional<bool> replied, std::optional<bool> hasImages,
                                                     QString query) override {
        ++listCalls;
        if (holdLists) {
            // A state holder serves as the gate for its changed signal alone. This call shares
            // ownership, so the holder lives on after releaseAt has emptied its slot.
            auto gate = std::make_shared<StateHolder>();
            gates_.push_back(gate);
            co_await qCoro(gate.get(), &StateHolder::changed);
        }
        if (failNextLists > 0) {
            --failNextLists;
            ++finishedLists;
            throw NetworkException();
        }
        if (emptyStore) {
            ++finishedLists;
            co_return ProductReviewListResult{{}, 0, page, 0};
        }
        // Counts in the destructor, so an answer and an exception from the real repository both
        // count as finished.
        struct Finish {
            int &count;
            ~Finish() { ++count; }
        } finish{finishedLists};
        auto call = real_->listReviews(page, limit, rating, replied, hasImages, query);
        co_return co_await std::move(call);
    }
    QCoro::Task<ProductReviewSummary> getSummary() override {
        ++summaryCalls;
        if (failSummary) throw ServerException(QStringLiteral("summary refused"));
        if (emptyStore) co_return ProductReviewSummary{};
        auto call = real_->getSummary();
        co_return co_await std::move(call);
    }
    QCoro::Task<ProductReview> reply(QString id, QString text) override {
        if (failReplies) throw ServerException(QStringLiteral("reply refused"));
        auto call = real_->reply(id, text);
        co_return co_await std::move(call);
    }
    QCoro::Task<ProductReview> updateReply(QString id, QString text) override {
        if (failReplies) throw ServerException(QStringLiteral("reply refused"));
        auto call = real_->updateReply(id, text);
        co_return co_await std::move(call);
    }
    QCoro::Task<> deleteReply(QString id) override {
        if (failReplies) throw ServerException(QStringLiteral("reply refused"));
        auto call = real_->deleteReply(id);
        co_await std::move(call);
    }

    // Lets held list calls go on, in the order given (indexes into the held ones).
    void releaseAt(size_t index) {
        // Slots are emptied but not removed: indexes stay the same after a release, and a second
        // release of the same one does nothing.
        if (index >= gates_.size() || !gates_[index]) return;
        // The slot is cleared before the signal, since the resumed call may run inside the emit
        // and come back here.
        auto gate = std::exchange(gates_[index], nullptr);
        Q_EMIT gate->changed();
    }
    void releaseAll() {
        // Turned off first, so that list calls started by the resumed ones are not parked in their
        // turn.
        holdLists = false;
        for (size_t i = 0; i < gates_.size(); ++i) releaseAt(i);
    }
    size_t heldCount() const { return gates_.size(); }

private:
    std::shared_ptr<ProductReviewRepository> real_;
    std::vector<std::shared_ptr<StateHolder>> gates_;
};

class ReviewFixture : public seller_testing::SellerShellFixture {
protected:
    void SetUp() override {
        SellerShellFixture::SetUp();
        real = sl.get<ProductReviewRepository>();
        steered = std::make_shared<SteeredReviews>(real);
    }
    void TearDown() override {
        // Parked calls are let go before the shell is torn down, as they go on to the real
        // repository.
        steered->releaseAll();
        SellerShellFixture::TearDown();
    }

    // The list requests the stand-in received, in order.
    QList<standin::RecordedRequest> listRequests() const {
        QList<standin::RecordedRequest> out;
        // The path ending leaves out the summary requests, which end in store/reviews/summary.
        for (const auto &request : standin.requests())
            if (request.path.endsWith(QLatin1String("store/reviews")) && request.method == QLatin1String("GET"))
                out.append(request);
        return out;
    }
    int summaryRequests() const { return standin.requestCount(QStringLiteral("store/reviews/summary")); }

    std::shared_ptr<ProductReviewRepository> real;
    std::shared_ptr<SteeredReviews> steered;
};

} // namespace review_testing
