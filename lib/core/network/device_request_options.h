#pragma once

#include "core/network/api_client.h"

// Request options whose one header is "X-Device-Id" with the installation id. Throws an
// UnknownException while the installation id is not there yet, so nothing is sent.
RequestOptions deviceRequestOptions();

// The same header added to `options` when the installation id is there, and nothing otherwise:
// for a sign-in, which names its device so that another device's wrong passwords are not its own.
void nameDeviceIfKnown(RequestOptions &options);
