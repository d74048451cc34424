#pragma once

#include "core/network/api_client.h"

// Request options whose one header is "X-Device-Id" with the installation id. Throws an
// UnknownException while the installation id is not there yet, so nothing is sent.
RequestOptions deviceRequestOptions();
