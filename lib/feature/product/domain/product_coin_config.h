#pragma once

namespace product {

// How a product may be paid for and earns coins. Deliberately without value equality: a product
// compares its configuration by identity (see Product::coinConfig).
struct ProductCoinConfig {
    bool cashEnabled = true;
    bool coinEnabled = false;
    double cashPrice = 0.0;
    double coinPrice = 0.0;
    bool earnCoinsOnCash = true;
    double earnRate = 10.0;
    bool earnCoinsOnCoin = false;
};

} // namespace product
