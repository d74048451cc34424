#pragma once

#include "core/enums/shared_enums.h"
#include "core/utils/json_value.h"

#include <QString>

#include <cstddef>
#include <optional>

namespace location {

// One address of the store, as the server keeps it.
struct LocationModel {
    QString id;
    QString name;
    QString addressLine1;
    std::optional<QString> addressLine2;
    QString city;
    QString state;
    QString country;
    QString postalCode;
    std::optional<double> latitude;
    std::optional<double> longitude;
    Status status = Status::active;
    std::optional<QString> contactPerson;
    std::optional<QString> contactEmail;
    std::optional<QString> contactPhone;
    JsonValue metadata;   // an object, or null; shared and immutable
    JsonValue createdAt;  // exactly as the server sent it
    JsonValue updatedAt;

    bool operator==(const LocationModel &) const = default;
};

// The query of the location list.
struct LocationQuery {
    int page = 1;
    int limit = 20;
    std::optional<Status> status;
    std::optional<QString> country;
    std::optional<QString> city;
    std::optional<QString> search;

    bool operator==(const LocationQuery &) const = default;
};

// The body that creates a location.
struct CreateLocationPayload {
    QString name;
    QString addressLine1;
    std::optional<QString> addressLine2;
    QString city;
    QString state;
    QString country;
    QString postalCode;
    std::optional<double> latitude;
    std::optional<double> longitude;
    Status status = Status::active;
    std::optional<QString> contactPerson;
    std::optional<QString> contactEmail;
    std::optional<QString> contactPhone;
    std::optional<JsonValue> metadata;

    bool operator==(const CreateLocationPayload &) const = default;
};

// The body that changes a location: only the given fields are sent.
struct UpdateLocationPayload {
    std::optional<QString> name;
    std::optional<QString> addressLine1;
    std::optional<QString> addressLine2;
    std::optional<QString> city;
    std::optional<QString> state;
    std::optional<QString> country;
    std::optional<QString> postalCode;
    std::optional<double> latitude;
    std::optional<double> longitude;
    std::optional<Status> status;
    std::optional<QString> contactPerson;
    std::optional<QString> contactEmail;
    std::optional<QString> contactPhone;
    std::optional<JsonValue> metadata;

    bool operator==(const UpdateLocationPayload &) const = default;
};

// Text forms for logs: the record's name and every field as "name: value".
QString toString(const LocationModel &model);
QString toString(const LocationQuery &query);
QString toString(const CreateLocationPayload &payload);
QString toString(const UpdateLocationPayload &payload);

std::size_t qHash(const LocationModel &model, std::size_t seed = 0);

} // namespace location
