#pragma once
// The accounts test world lives in tests/support, shared with the other product-service tests.

#include "support/accounts_world.h"
