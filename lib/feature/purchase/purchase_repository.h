#pragma once

// The purchase repository has no operations yet: the registration table names it and nothing looks
// it up.

namespace purchase {

class PurchaseRepository {
public:
    virtual ~PurchaseRepository() = default;
};

class PurchaseRepositoryImpl final : public PurchaseRepository {};

} // namespace purchase
