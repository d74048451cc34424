/*
 * Reads platform categories page by page and sends their creation, change and removal, publishing
 * progress and results as new values of one state. load() sets the search, the filter and a new
 * request ticket; loadMore() extends that load and change() ends by repeating it. The helper
 * functions at the top shape requests and answers, and what they throw lands in the same catch
 * blocks as a failed request. After a wait the methods check that the cubit is still open before
 * they emit.
 */
#include "feature/category/presentation/platform/super_admin_category_cubit.h"

#include "core/errors/app_exception.h"
#include "core/errors/error_message.h"
#include "core/network/api_client.h"
#include "core/utils/json.h"
#include "feature/category/data/category_json.h"
#include "shared/request_key.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>

#include <algorithm>

namespace category {

namespace super_admin_category_detail {

const QString kCubitPath = QStringLiteral("super-admin/categories");

struct CubitPageRead {
    QList<CategoryModel> rows;
    // Stays 1 when the answer carries no meta, which makes hasMore() false and ends the paging.
    int totalPages = 1;
};

// An absent or empty name and an absent status are left out rather than sent blank. Page 2, name
// "tea" and Status::active give page=2, limit=20, name=tea, status=active.
QueryParams cubitPageQuery(int page, const std::optional<QString> &name, const std::optional<Status> &filter) {
    QueryParams query{{QStringLiteral("page"), QString::number(page)},
                      {QStringLiteral("limit"), QString::number(SuperAdminCategoryCubit::pageSize)}};
    if (name && !name->isEmpty()) query.append({QStringLiteral("name"), *name});
    if (filter)
        query.append({QStringLiteral("status"), *filter == Status::active ? QStringLiteral("active") : QStringLiteral("inactive")});
    return query;
}

// One bad element fails the whole page.
CubitPageRead cubitReadPage(const ApiResponse<Json> &raw) {
    CubitPageRead out;
    if (raw.data && !raw.data->is_null())
        out.rows = ApiClient::convertData<QList<CategoryModel>>(*raw.data, categoryModelListFromJson);
    if (raw.meta) out.totalPages = raw.meta->totalPages;
    return out;
}

// Text form for a multipart body. A real number is written with up to 15 significant digits, so
// 0.1 goes out as 0.1; whole numbers and texts use QVariant's own conversion.
QString cubitFieldText(const QVariant &value) {
    if (value.typeId() == QMetaType::Bool) return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (value.typeId() == QMetaType::Double) return QString::number(value.toDouble(), 'g', 15);
    return value.toString();
}

Json cubitFieldJson(const QVariant &value) {
    switch (value.typeId()) {
    case QMetaType::Bool: return value.toBool();
    // Int is widened, so both whole types travel as JSON numbers; a type without a case is sent as
    // its text.
    case QMetaType::Int:
    case QMetaType::LongLong: return value.toLongLong();
    case QMetaType::Double: return value.toDouble();
    default: break;
    }
    return json::str(value.toString());
}

// Reads the whole file into memory. An unreadable path throws here, before the request starts, and
// change() turns that into the state's error.
MultipartFile cubitFilePart(const QString &field, const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ValidationException(QStringLiteral("Cannot read the %1 file").arg(field));
    const QString name = QFileInfo(path).fileName();
    // Named by the extension alone; an unknown one gives octet-stream.
    const QString type = QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension).name();
    return {field, name, type, file.readAll()};
}

// JSON while no file is chosen, else the same keys as text fields followed by the file parts.
RequestBody cubitBodyOf(const CategoryFieldMap &fields, const std::optional<QString> &icon, const std::optional<QString> &banner) {
    if (!icon && !banner) {
        Json body = Json::object();
        for (const auto &[key, value] : fields) body[json::str(key)] = cubitFieldJson(value);
        return JsonValue(std::move(body));
    }
    MultipartForm form;
    for (const auto &[key, value] : fields) form.fields.append({key, cubitFieldText(value)});
    if (icon) form.files.append(cubitFilePart(QStringLiteral("icon"), *icon));
    if (banner) form.files.append(cubitFilePart(QStringLiteral("banner"), *banner));
    return form;
}

} // namespace super_admin_category_detail

using namespace super_admin_category_detail;

int SuperAdminCategoryState::activeCount() const {
    return int(std::count_if(categories.begin(), categories.end(), [](const auto &c) { return c.status == Status::active; }));
}
int SuperAdminCategoryState::inactiveCount() const {
    return int(std::count_if(categories.begin(), categories.end(), [](const auto &c) { return c.status == Status::inactive; }));
}
int SuperAdminCategoryState::featuredCount() const {
    return int(std::count_if(categories.begin(), categories.end(), [](const auto &c) { return c.isFeatured; }));
}

SuperAdminCategoryCubit::SuperAdminCategoryCubit(std::shared_ptr<ApiClient> api, SuperAdminCategoryState initial)
    : Cubit(std::move(initial)), api_(std::move(api)), keys_(std::make_shared<RequestKeys>()) {}

QCoro::Task<> SuperAdminCategoryCubit::load(std::optional<QString> name, std::optional<Status> filterStatus) {
    auto self = keepAlive();
    // Stored before the request goes out: loadMore() and the reload in change() use this search
    // and filter even if this load fails.
    name_ = name;
    filter_ = filterStatus;
    const auto ticket = generation_.next();
    // The old rows stay while the load runs. With page and totalPages both 1, loadMore() refuses
    // until the answer is in, and isLoadingMore is cleared here because an overtaken loadMore()
    // leaves it alone.
    emit(with(state(), [](auto &s) {
        s.status = CatStatus::loading;
        s.page = 1;
        s.totalPages = 1;
        s.isLoadingMore = false;
    }));
    QString failure;
    try {
        auto api = api_;
        auto call = api->get(kCubitPath, {.query = cubitPageQuery(1, name, filterStatus)});
        const auto raw = co_await std::move(call);
        CubitPageRead read = cubitReadPage(raw);
        if (isClosed() || !generation_.isCurrent(ticket)) co_return;
        emit(with(state(), [&read](auto &s) {
            s.status = CatStatus::loaded;
            s.categories = std::move(read.rows);
            s.page = 1;
            s.totalPages = read.totalPages;
        }));
        co_return;
    } catch (...) {
        failure = errorMessage(std::current_exception());
    }
    if (isClosed() || !generation_.isCurrent(ticket)) co_return;
    // The rows are left as they are, so a failed reload does not empty the list.
    emit(with(state(), [&failure](auto &s) {
        s.status = CatStatus::error;
        s.error = failure;
    }));
}

QCoro::Task<bool> SuperAdminCategoryCubit::loadMore() {
    auto self = keepAlive();
    // At page 3 of 3 nothing is left to read; the flag keeps a second call from fetching and
    // appending the same page twice.
    if (state().page >= state().totalPages || state().isLoadingMore) co_return false;
    // A further page belongs to the load in force; a newer load makes it stale.
    const auto ticket = generation_.current();
    const int next = state().page + 1;
    emit(with(state(), [](auto &s) { s.isLoadingMore = true; }));
    std::optional<QString> failure;
    CubitPageRead read;
    try {
        auto api = api_;
        auto call = api->get(kCubitPath, {.query = cubitPageQuery(next, name_, filter_)});
        const auto raw = co_await std::move(call);
        read = cubitReadPage(raw);
    } catch (...) {
        failure = errorMessage(std::current_exception());
    }
    if (isClosed()) co_return false;
    if (!generation_.isCurrent(ticket)) {
        // The newer load cleared the flag already; only the stale page is dropped.
        co_return false;
    }
    if (failure) {
        // The page number is not advanced, so the next call asks for the same page. The status
        // stays as it was; the failure shows in the error field alone.
        emit(with(state(), [&failure](auto &s) {
            s.isLoadingMore = false;
            s.error = failure;
        }));
        co_return false;
    }
    emit(with(state(), [&read, next](auto &s) {
        s.categories.append(read.rows);
        s.page = next;
        s.totalPages = read.totalPages;
        s.isLoadingMore = false;
    }));
    co_return state().page < state().totalPages;
}

QCoro::Task<bool> SuperAdminCategoryCubit::create(CategoryFieldMap fields, std::optional<QString> iconFile,
                                                  std::optional<QString> bannerFile) {
    return change(Change::create, {}, std::move(fields), std::move(iconFile), std::move(bannerFile));
}

QCoro::Task<bool> SuperAdminCategoryCubit::update(QString id, CategoryFieldMap fields, std::optional<QString> iconFile,
                                                  std::optional<QString> bannerFile) {
    return change(Change::update, std::move(id), std::move(fields), std::move(iconFile), std::move(bannerFile));
}

QCoro::Task<bool> SuperAdminCategoryCubit::remove(QString id) {
    return change(Change::remove, std::move(id), {}, std::nullopt, std::nullopt);
}

// Shared path of create(), update() and remove(): write, publish the outcome, then reload. The
// result tells whether the write succeeded; a reload that fails does not turn it false.
QCoro::Task<bool> SuperAdminCategoryCubit::change(Change kind, QString id, CategoryFieldMap fields,
                                                  std::optional<QString> iconFile, std::optional<QString> bannerFile) {
    auto self = keepAlive();
    emit(with(state(), [](auto &s) { s.isMutating = true; }));
    std::optional<QString> failure;
    try {
        auto api = api_;
        if (kind == Change::create) {
            // A create is sent through keys_ and settled after success. A throw skips settle(), so
            // the key is still unsettled when the user tries again.
            const KeyedWrite write =
                keys_->keyed(QStringLiteral("POST"), kCubitPath, {.data = cubitBodyOf(fields, iconFile, bannerFile)});
            auto call = api->post(kCubitPath, write.args);
            co_await std::move(call);
            keys_->settle(write);
        } else {
            const QString path = kCubitPath + QLatin1Char('/') + ApiClient::pathSegment(id);
            if (kind == Change::update) {
                auto call = api->put(path, {.data = cubitBodyOf(fields, iconFile, bannerFile)});
                co_await std::move(call);
            } else {
                auto call = api->del(path);
                co_await std::move(call);
            }
        }
    } catch (...) {
        failure = errorMessage(std::current_exception());
    }
    // Nothing may be emitted on a closed cubit, yet the caller still learns the outcome.
    if (isClosed()) co_return !failure;
    emit(with(state(), [&failure](auto &s) {
        s.isMutating = false;
        if (failure) s.error = failure;
    }));
    if (failure) co_return false;
    // Starts again at page 1, so further pages loaded before the change have to be fetched again.
    // isMutating is already false by now and covers the write alone.
    auto reload = load(name_, filter_);
    co_await std::move(reload);
    co_return true;
}

} // namespace category
