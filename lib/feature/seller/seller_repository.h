#pragma once

// The seller repository has no operations yet: the registration table names it and nothing looks
// it up.

namespace seller {

class SellerRepository {
public:
    virtual ~SellerRepository() = default;
};

class SellerRepositoryImpl final : public SellerRepository {};

} // namespace seller
