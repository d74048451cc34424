#pragma once

// The sections of the seller shell, in the order of the rail, with what shows them and the page
// the content area builds for each.

#include <QChar>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

class AuthService;
class QWidget;

namespace seller {

enum class SellerRailGroup { top, storeManagement, moreTools, platform };

struct SellerSection {
    int index = 0;
    SellerRailGroup group = SellerRailGroup::top;
    QString label;          // a translation key, or a fixed text when `labelIsKey` is false
    bool labelIsKey = true;
    QChar icon;             // Material Icons glyphs
    QChar activeIcon;
    QString resource;       // empty for the platform group: shown by user type, not permission
    QString action;
    QString route;          // empty: no route of its own

    bool adminOnly() const { return group == SellerRailGroup::platform; }
    // The store's own pages: they read and change the chosen store, so they need one.
    bool needsStore() const { return group == SellerRailGroup::storeManagement || group == SellerRailGroup::moreTools; }
    QString labelText() const;
};

namespace section_index {
inline constexpr int overview = 0;
inline constexpr int pos = 1;
inline constexpr int products = 2;
inline constexpr int orders = 3;
inline constexpr int stock = 5;
inline constexpr int shopSettings = 8;
inline constexpr int notifications = 22;
} // namespace section_index

// Whether the signed-in user is a platform administrator; false without a user.
bool signedInAsAdmin(const std::shared_ptr<AuthService> &session);
// False only while a user is signed in with no store chosen (a platform administrator): the
// store's pages would be refused every read. Without a session nothing is held back.
bool storeChosen(const std::shared_ptr<AuthService> &session);

// Every section, in rail order.
const QList<SellerSection> &sellerSections();
const SellerSection *sellerSection(int index);

// The title of a rail group: a translation key, or a fixed text (upper-casing is the rail's
// business); none for the top group.
struct RailGroupTitle {
    QString text;
    bool isKey = true;
    QString shown() const;
};
std::optional<RailGroupTitle> railGroupTitle(SellerRailGroup group);

// The content area's route of a section; none for 0 and for indices the table does not hold.
std::optional<QString> routeForIndex(int index);

// The section whose selection a page of `routeName` stands for: a section's own route, or one of
// the pages that the inbox and the desktop notifications open; none for every other name.
std::optional<int> sectionForRoute(const QString &routeName);

// The page of a content-area route, built with `parent`; the store overview for "/", an empty
// name and every name the table does not hold.
QWidget *buildSectionPage(const QString &routeName, QWidget *parent);

} // namespace seller
