/*
 * Tops the marketplace up with generated stores, taking for granted that five already exist; a
 * count of 5 or less adds nothing.
 */
#include "seed/store_directory_seed.h"

#include "store/accounts.h"

#include <QStringList>

namespace standin::seed {

void seedDirectoryStores(Accounts &accounts, int count) {
    static const QStringList towns{QStringLiteral("Takeo"),      QStringLiteral("Kratie"),     QStringLiteral("Pursat"),
                                   QStringLiteral("Kampong Cham"), QStringLiteral("Koh Kong"), QStringLiteral("Svay Rieng"),
                                   QStringLiteral("Prey Veng"),  QStringLiteral("Stung Treng")};
    static const QStringList kinds{QStringLiteral("Mart"), QStringLiteral("Fashion"), QStringLiteral("Electronics"),
                                   QStringLiteral("Books"), QStringLiteral("Crafts")};
    // The five demo stores take ids ...101 to ...105; the directory continues from ...201.
    for (int n = 5; n < count; ++n) {
        // Counts the added stores from 0 and drives name, id and code alike. Eight towns and five
        // kinds share no factor, so pairs repeat only after 40 stores, and the suffix rises every
        // eight: index 0 is "Takeo Mart 1", index 8 "Takeo Books 2".
        const int index = n - 5;
        const QString name = towns.at(index % towns.size()) + QLatin1Char(' ') + kinds.at(index % kinds.size()) +
                             QStringLiteral(" %1").arg(index / towns.size() + 1);
        const QString id = QStringLiteral("66a000000000000000000%1").arg(201 + index, 3, 10, QLatin1Char('0'));
        accounts.createStore(name, {}, id, QStringLiteral("DS%1").arg(index + 1, 2, 10, QLatin1Char('0')));
    }
}

} // namespace standin::seed
