#pragma once

#include "core/enums/shared_enums.h"
#include "core/state/bloc.h"
#include "core/state/request_generation.h"
#include "feature/location/domain/location_repository.h"

#include <QList>

#include <memory>
#include <optional>
#include <variant>

namespace location {

enum class LocationListStatus { initial, loading, success, failure };

// Declared for a type filter the list does not offer yet.
enum class BusinessLocationType { warehouse, store, office, pickupPoint };

struct LocationListState {
    LocationListStatus status = LocationListStatus::initial;
    QList<LocationModel> locations;
    int currentPage = 1;
    int totalCount = 0;  // the length of `locations` after the last successful load
    bool hasReachedMax = false;
    bool isFetchingMore = false;
    std::optional<QString> errorMessage;
    std::optional<QString> activeSearch;
    std::optional<BusinessLocationType> activeTypeFilter;
    std::optional<Status> activeStatusFilter;

    bool operator==(const LocationListState &) const = default;
};

struct FetchLocations {
    int page = 1;
    int limit = 20;
    std::optional<QString> search;
    std::optional<BusinessLocationType> type;
    std::optional<Status> status;
    bool operator==(const FetchLocations &) const = default;
};
struct DeleteLocation {
    QString id;
    bool operator==(const DeleteLocation &) const = default;
};
using LocationListEvent = std::variant<FetchLocations, DeleteLocation>;

// The store's locations twenty at a time. A newer first page drops the answer of an older one;
// a further page appends only to the list it was asked for.
class LocationListBloc final : public Bloc<LocationListEvent, LocationListState> {
public:
    static constexpr int kPageSize = 20;
    explicit LocationListBloc(std::shared_ptr<LocationRepository> repository);

private:
    QCoro::Task<> fetch(FetchLocations event);
    QCoro::Task<> remove(DeleteLocation event);

    std::shared_ptr<LocationRepository> repository_;
    RequestGeneration lists_;
};

} // namespace location
