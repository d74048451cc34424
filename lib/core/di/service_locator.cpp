/*
 * Defines the single locator object that the header declares extern.
 */
#include "core/di/service_locator.h"

ServiceLocator sl;
