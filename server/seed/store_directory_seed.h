#pragma once

namespace standin {
class Accounts;
} // namespace standin

namespace standin::seed {

// Adds plain demo stores (no staff, no roles) until the marketplace holds `count` stores, so the
// administration lists have pages to turn. Their ids and codes are fixed.
void seedDirectoryStores(Accounts &accounts, int count);

} // namespace standin::seed
