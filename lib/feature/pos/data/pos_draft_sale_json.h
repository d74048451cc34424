#pragma once

#include "core/utils/json.h"
#include "feature/pos/domain/models/pos_draft_sale_model.h"

#include <QString>

// The stored form of a parked sale: one JSON text per sale in the box "pos_drafts".
namespace pos {

// Strict: a required key missing or of another JSON type, a date that is not a date, or an
// optional key of another type throws JsonReadError naming the field.
PosDraftSaleModel posDraftSaleFromJson(const Json &json);
// Also throws JsonReadError for text that is not JSON.
PosDraftSaleModel posDraftSaleFromJsonString(const QString &text);
// Every key, nulls included; dates as local ISO-8601 text with the offset, so a reader in any
// time zone gets the same instant back.
Json toJson(const PosDraftSaleModel &draft);
QString toJsonString(const PosDraftSaleModel &draft);

} // namespace pos
