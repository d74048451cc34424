#pragma once

// The wire forms of the store records. A value of another JSON type than the record's, or a
// status outside its wire texts, fails the whole read with JsonReadError.

#include "core/utils/json.h"
#include "feature/store/domain/entities/store_model.h"

#include <QString>

namespace store {

// "_id", "name" and "code" are required.
StoreModel storeModelFromJson(const Json &json);
// All seventeen keys in order, absent values as null.
Json toJson(const StoreModel &store);
QString toString(const StoreModel &store);

// "store_id", "status" and "submission_date" are required.
KycStatusModel kycStatusFromJson(const Json &json);
Json toJson(const KycStatusModel &kyc);
QString toString(const KycStatusModel &kyc);

// The nine wire keys in order, absent values as null; the local paths are not written.
Json toJson(const UpdateStorePayload &payload);
QString toString(const UpdateStorePayload &payload);

} // namespace store
