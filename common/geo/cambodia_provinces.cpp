/*
 * Keeps the province table in memory and answers lookups on it with a linear scan, while the two
 * id helpers cut prefixes from longer area ids without consulting the table. To get from a
 * district or commune id to its province record, a caller passes the result of provinceIdOf to
 * findProvinceById and checks for null.
 */
#include "geo/cambodia_provinces.h"

namespace geo {

const QList<KhProvinceItem> &cambodiaProvinces() {
    // Built on the first call and kept until the program exits, which is what lets callers hold
    // references and pointers into it. The ids are text, so their leading zeros count in
    // comparisons.
    static const QList<KhProvinceItem> all{
        {QStringLiteral("01"), QStringLiteral("Banteay Meanchey"), QStringLiteral("បន្ទាយមានជ័យ"), 287},
        {QStringLiteral("02"), QStringLiteral("Battambang"), QStringLiteral("បាត់ដំបង"), 255},
        {QStringLiteral("03"), QStringLiteral("Kampong Cham"), QStringLiteral("កំពង់ចាម"), 69},
        {QStringLiteral("04"), QStringLiteral("Kampong Chhnang"), QStringLiteral("កំពង់ឆ្នាំង"), 91},
        {QStringLiteral("05"), QStringLiteral("Kampong Speu"), QStringLiteral("កំពង់ស្ពឺ"), 47},
        {QStringLiteral("06"), QStringLiteral("Kampong Thom"), QStringLiteral("កំពង់ធំ"), 138},
        {QStringLiteral("07"), QStringLiteral("Kampot"), QStringLiteral("កំពត"), 143},
        {QStringLiteral("08"), QStringLiteral("Kandal"), QStringLiteral("កណ្ដាល"), 18},
        {QStringLiteral("09"), QStringLiteral("Koh Kong"), QStringLiteral("កោះកុង"), 181},
        {QStringLiteral("10"), QStringLiteral("Kratie"), QStringLiteral("ក្រចេះ"), 156},
        {QStringLiteral("11"), QStringLiteral("Mondul Kiri"), QStringLiteral("មណ្ឌលគីរី"), 242},
        {QStringLiteral("12"), QStringLiteral("Phnom Penh"), QStringLiteral("ភ្នំពេញ"), 0},
        {QStringLiteral("13"), QStringLiteral("Preah Vihear"), QStringLiteral("ព្រះវិហារ"), 281},
        {QStringLiteral("14"), QStringLiteral("Prey Veng"), QStringLiteral("ព្រៃវែង"), 80},
        {QStringLiteral("15"), QStringLiteral("Pursat"), QStringLiteral("ពោធិ៍សាត់"), 160},
        {QStringLiteral("16"), QStringLiteral("Ratanak Kiri"), QStringLiteral("រតនគីរី"), 335},
        {QStringLiteral("17"), QStringLiteral("Siem Reap"), QStringLiteral("សៀមរាប"), 225},
        {QStringLiteral("18"), QStringLiteral("Sihanoukville"), QStringLiteral("ព្រះសីហនុ"), 193},
        {QStringLiteral("19"), QStringLiteral("Stung Treng"), QStringLiteral("ស្ទឹងត្រែង"), 311},
        {QStringLiteral("20"), QStringLiteral("Svay Rieng"), QStringLiteral("ស្វាយរៀង"), 135},
        {QStringLiteral("21"), QStringLiteral("Takeo"), QStringLiteral("តាកែវ"), 86},
        {QStringLiteral("22"), QStringLiteral("Otdar Meanchey"), QStringLiteral("អូឌ្ឍមានជ័យ"), 338},
        {QStringLiteral("23"), QStringLiteral("Kep"), QStringLiteral("កែប"), 153},
        {QStringLiteral("24"), QStringLiteral("Pailin"), QStringLiteral("បៃលិន"), 298},
        {QStringLiteral("25"), QStringLiteral("Tboung Khmum"), QStringLiteral("ត្បូងឃ្មុំ"), 97},
    };
    return all;
}

const KhProvinceItem *findProvinceById(const QString &id) {
    // The loop variable has to be a reference: the address returned is that of the entry in the
    // static list, and a copy would be gone on return. For "12" the scan passes eleven entries and
    // stops at Phnom Penh; "26" or an empty id runs to the end and gives null.
    for (const auto &province : cambodiaProvinces())
        if (province.id == id) return &province;
    return nullptr;
}

// "120403" gives "12". Nothing checks that the result is a real province: "1" stays "1", which
// findProvinceById does not match.
QString provinceIdOf(const QString &areaId) { return areaId.left(2); }

// "120403" gives "1204", while a bare province id such as "12" comes back unchanged, so the result
// can be shorter than four characters.
QString districtIdOf(const QString &areaId) { return areaId.left(4); }

} // namespace geo
