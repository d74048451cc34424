#pragma once

// The province table the delivery screens read, shared with the stand-in.

#include "geo/cambodia_provinces.h"

namespace delivery_config {

using geo::cambodiaProvinces;
using geo::districtIdOf;
using geo::findProvinceById;
using geo::KhProvinceItem;
using geo::provinceIdOf;

} // namespace delivery_config
