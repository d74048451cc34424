#pragma once

// The record kinds of the brand feature, for the shared text forms and hashes.

#include "core/utils/record_text_form.h"

namespace brand::text_form {

using record_text::Fields;
using record_text::Hash;

// Record kinds, mixed into the hash so that two kinds with equal fields hash apart.
enum class Kind { brand = 1, createPayload, updatePayload, listQuery, fetchBrands, createBrand, updateBrand, brandState };

} // namespace brand::text_form
