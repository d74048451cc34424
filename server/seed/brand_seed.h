#pragma once

#include <QString>

namespace standin {
class DocumentStore;
} // namespace standin

namespace standin::seed {

// Verified brands with logos (more than two pages of ten), a few unverified and restricted ones,
// filed under the demo stores or the platform. Seeded brand `number` is numbered from 1.
void seedBrands(DocumentStore &documents);

inline constexpr int kSeededBrandCount = 34;
inline constexpr int kSeededVerifiedBrandCount = 28;
QString brandSeedId(int number);
// The store an administrator's brands are filed under: the platform's own.
QString platformBrandStoreId();

} // namespace standin::seed
