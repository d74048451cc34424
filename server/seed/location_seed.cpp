/*
 * Writes twenty-five addresses for PP01 and one for SR01. A single builder derives the varying
 * fields from the location number by fixed rules and uses no clock or random value, so each run
 * yields the same documents. The SR01 entry is the builder's number 1 with a few fields replaced.
 */
#include "seed/location_seed.h"

#include "seed/demo_data.h"
#include "store/document_store.h"

namespace standin::seed {

namespace location_seed_detail {

const QString kLocationCollection = QStringLiteral("locations");

// Five entries here and in kSangkats, matching the modulus 5 in seededLocation; the same index
// picks from both.
const char *const kStreets[] = {"Norodom Boulevard", "Monivong Boulevard", "Sihanouk Boulevard", "Street 271",
                                "Russian Federation Boulevard"};
const char *const kSangkats[] = {"Tonle Basak", "Boeung Keng Kang 1", "Phsar Thmei 1", "Toul Tom Poung 1",
                                 "Chak Angre Leu"};

// Location 6, for example, has street index 0 and house number 10 + 6 * 3, so "28 Norodom
// Boulevard", and as a multiple of 3 also the second line "Tonle Basak". Multiples of 5 have null
// coordinates, and number 20 is inactive as well. The number is also the day in March 2024 of both
// timestamps, so it must not exceed 31.
Json seededLocation(int store, const char *storeId, int number) {
    const bool withoutCoordinates = number % 5 == 0;
    const int street = (number - 1) % 5;
    return {{"_id", str(locationSeedId(store, number))},
            {"store_id", storeId},
            {"name", str(number == kLocationDefault ? QStringLiteral("Head office")
                                                    : QStringLiteral("Store room %1").arg(number, 2, 10, QLatin1Char('0')))},
            {"address_line1", str(QStringLiteral("%1 %2").arg(10 + number * 3).arg(QLatin1String(kStreets[street])))},
            {"address_line2", number % 3 == 0 ? Json(kSangkats[street]) : Json(nullptr)},
            {"city", "Phnom Penh"},
            {"state", "Phnom Penh"},
            {"country", "Cambodia"},
            {"postal_code", "120101"},
            {"latitude", withoutCoordinates ? Json(nullptr) : Json(11.5400 + number * 0.0011)},
            {"longitude", withoutCoordinates ? Json(nullptr) : Json(104.9100 + number * 0.0007)},
            {"status", number == kLocationPending ? "pending" : (number == 20 ? "inactive" : "active")},
            {"contact_person", nullptr},
            {"contact_email", nullptr},
            {"contact_phone", number == kLocationDefault ? Json("+855 23 880 880") : Json(nullptr)},
            {"metadata", nullptr},
            {"is_default", number == kLocationDefault},
            {"created_at", str(QStringLiteral("2024-03-%1T08:00:00.000Z").arg(number, 2, 10, QLatin1Char('0')))},
            {"updated_at", str(QStringLiteral("2024-03-%1T08:00:00.000Z").arg(number, 2, 10, QLatin1Char('0')))}};
}

} // namespace location_seed_detail

// Pads the number to 20 digits, which gives 24 characters for a one-digit store: store 1, number 7
// is "66d1" followed by nineteen zeros and a 7.
QString locationSeedId(int store, int number) {
    return QStringLiteral("66d%1%2").arg(store).arg(number, 20, 10, QLatin1Char('0'));
}

void seedLocations(DocumentStore &documents) {
    using namespace location_seed_detail;
    for (int number = 1; number <= kLocationCount; ++number)
        documents.insertWithId(kLocationCollection, seededLocation(1, kStorePhnomPenhId, number));
    // Number 1 also makes this SR01's default location; the store digit in the id keeps it apart
    // from PP01's number 1.
    Json siemReap = seededLocation(2, kStoreSiemReapId, 1);
    siemReap["name"] = "Siem Reap depot";
    siemReap["city"] = "Siem Reap";
    siemReap["state"] = "Siem Reap";
    documents.insertWithId(kLocationCollection, std::move(siemReap));
}

} // namespace standin::seed
