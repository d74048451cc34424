#pragma once

#include "backend.h"
#include "feature/product/data/product_repository_impl.h"
#include "feature/product/presentation/product_list_bloc.h"
#include "feature/product/signed_in_standin.h"
#include "marketplace_server.h"
#include "store/upload_store.h"
#include "support/manual_refresh_clock.h"

#include <QFile>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

namespace product_testing {

// A product list holder over the signed-in stand-in, on a clock the test moves, with every state
// it publishes recorded.
struct ProductListFixture : SignedInStandin {
    using Bloc = product::ProductListBloc;
    using State = product::ProductListState;
    using Status = product::ProductListStatus;

    std::shared_ptr<testing_support::ManualRefreshClock> clock = std::make_shared<testing_support::ManualRefreshClock>();
    std::shared_ptr<Bloc> bloc;
    QList<State> published;
    QObject listener;
    QTemporaryDir files;

    // The base set-up comes first, as the repository is built on its `api`. Listening starts
    // before a test can send anything, so `published` also holds the short-lived loading states.
    void SetUp() override {
        SignedInStandin::SetUp();
        bloc = std::make_shared<Bloc>(std::make_shared<product::ProductRepositoryImpl>(api), clock);
        bloc->listen(&listener, [this](const State &, const State &now) { published << now; });
    }
    void TearDown() override { bloc->close(); }

    const State &state() const { return bloc->state(); }
    void send(product::ProductListEvent event) { bloc->add(std::move(event)); }
    // Waits until nothing is on its way for the list.
    bool settled() {
        // A failed list counts as settled too: what is checked is that no work is running, not
        // that it went well.
        return testing_support::waitUntil([this] {
            return state().status != Status::loading && state().status != Status::loadingMore && !state().isImageSearching;
        });
    }

    // `count` active products of the signed-in store named "<name> 01", "<name> 02", ..., with
    // `extra` keys merged into each; gives their ids in creation order.
    QStringList addProducts(const QString &name, int count, const standin::Json &extra = standin::Json::object()) {
        QStringList ids;
        auto &documents = standin.server().backend().documents();
        for (int i = 1; i <= count; ++i) {
            // With the name "Mango" and i = 3 this gives "Mango 03", slug "mango-03", SKU
            // "T-MAN-3" and price 7.5.
            const QString title = QStringLiteral("%1 %2").arg(name).arg(i, 2, 10, QLatin1Char('0'));
            standin::Json fields = {{"name", title.toStdString()},
                                    {"slug", title.toLower().replace(' ', '-').toStdString()},
                                    {"sku", QStringLiteral("T-%1-%2").arg(name.left(3).toUpper()).arg(i).toStdString()},
                                    {"status", "active"},
                                    {"selling_price", 2.5 * i},
                                    {"store_id", testing_support::demo::storePhnomPenhId().toStdString()}};
            // Merged last, so a key in `extra` replaces the default of the same name, such as
            // another status or price.
            fields.update(extra);
            ids << QString::fromStdString(documents.create(QStringLiteral("pos_products"), fields)["_id"].get<std::string>());
        }
        return ids;
    }

    // A picture that `count` new products named `name` carry; gives the picked file.
    ImageFile sharedPicture(const QString &name, int count) {
        // The name makes the bytes: "shelf" gives 2 + 5 * 64 = 322 of them, and another name gives
        // another picture.
        const QByteArray bytes = QByteArray("BM") + name.toUtf8().repeated(64);
        const auto stored = standin::uploads::storeWhole(standin.server().backend(), name + QStringLiteral(".bmp"),
                                                         QStringLiteral("image/bmp"), bytes);
        addProducts(name, count, {{"images", standin::Json::array({{{"url", stored["url"]}}})}});
        const QString path = files.filePath(name + QStringLiteral(".bmp"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) ADD_FAILURE() << "cannot write " << path.toStdString();
        return {path, name + QStringLiteral(".bmp")};
    }

    QList<standin::RecordedRequest> calls(const QString &suffix) const {
        QList<standin::RecordedRequest> found;
        for (const auto &request : standin.requests())
            if (request.path.endsWith(suffix)) found << request;
        return found;
    }
    // Matching on the end of the path keeps "/products/search-by-image" out of this list.
    QList<standin::RecordedRequest> listCalls() const { return calls(QStringLiteral("/products")); }
    QList<standin::RecordedRequest> photoCalls() const { return calls(QStringLiteral("/products/search-by-image")); }

    // The value of one text field of a multipart body.
    static QString formField(const QByteArray &body, const QString &name) {
        // The closing quote is part of the marker, so asking for "page" does not match a field
        // called "page_size".
        const QByteArray marker = "name=\"" + name.toUtf8() + "\"";
        const qsizetype at = body.indexOf(marker);
        if (at < 0) return {};
        // The value starts after the blank line that ends the part's headers, four characters on,
        // and runs to the next line break.
        const qsizetype start = body.indexOf("\r\n\r\n", at) + 4;
        return QString::fromUtf8(body.mid(start, body.indexOf("\r\n", start) - start));
    }
};

} // namespace product_testing
