/*
 * Declares the states of a permission catalogue screen and the cubit that moves between them. A
 * successful load() produces PermissionCatalogLoaded, which carries the raw groups, the same
 * permissions regrouped by resource, and the ticked ids. Selection changes replace that state with
 * a copy differing in selectedIds, so listeners see each change as a new state.
 */
#pragma once

#include "core/state/cubit.h"
#include "core/utils/permission_grouping.h"
#include "core/services/permission_catalog_repository.h"

#include <QSet>
#include <QStringList>

#include <memory>
#include <variant>

using PermissionResourceGroup = permission_grouping::ResourceGroup<Permission>;

// Ids in the order they were ticked, with a set beside them for look-ups.
class SelectedIds {
public:
    SelectedIds() = default;
    explicit SelectedIds(const QStringList &ids);
    bool contains(const QString &id) const { return members_.contains(id); }
    void insert(const QString &id);
    void remove(const QString &id);
    qsizetype size() const { return order_.size(); }
    bool isEmpty() const { return order_.isEmpty(); }
    const QStringList &ids() const { return order_; }
    // Order counts: a, b differs from b, a. The set needs no comparison, since it holds the same
    // ids as the list.
    bool operator==(const SelectedIds &other) const { return order_ == other.order_; }

private:
    // Holds each id once; insert and remove change it together with members_.
    QStringList order_;
    // Makes contains() independent of how many ids are ticked, where a search of the list would
    // slow down with its length.
    QSet<QString> members_;
};

struct PermissionCatalogInitial {
    bool operator==(const PermissionCatalogInitial &) const = default;
};
struct PermissionCatalogLoading {
    bool operator==(const PermissionCatalogLoading &) const = default;
};
struct PermissionCatalogLoaded {
    // Built once per load and shared by every later loaded state: a tick copies only the ids.
    QList<PermissionGroup> groups;
    // Derived from groups by buildResourceGroups; selectAll walks this list, so it fixes the order
    // of the ids it ticks.
    QList<PermissionResourceGroup> resourceGroups;
    // Starts empty after each successful load, so earlier ticks do not survive a reload.
    SelectedIds selectedIds;
    bool operator==(const PermissionCatalogLoaded &) const = default;
};
struct PermissionCatalogError {
    QString message;
    bool operator==(const PermissionCatalogError &) const = default;
};
using PermissionCatalogState =
    std::variant<PermissionCatalogInitial, PermissionCatalogLoading, PermissionCatalogLoaded, PermissionCatalogError>;

class PermissionCatalogCubit final : public Cubit<PermissionCatalogState> {
public:
    explicit PermissionCatalogCubit(std::shared_ptr<PermissionCatalogRepository> repository)
        : Cubit(PermissionCatalogInitial{}), repository_(std::move(repository)) {}

    QCoro::Task<> load();
    void togglePermission(const QString &id);
    void selectAllInResourceGroup(const PermissionResourceGroup &group);
    void clearAllInResourceGroup(const PermissionResourceGroup &group);
    void selectAll();
    void clearAll();
    void setInitialSelected(const QStringList &ids);

    // Flattens the permissions of all groups before grouping them, so one resource spread over
    // several groups ends up together.
    static QList<PermissionResourceGroup> buildResourceGroups(const QList<PermissionGroup> &groups);
    static int permissionOrder(const QString &action) { return permission_grouping::permissionOrder(action); }
    static bool isAssignableId(const QString &id) { return permission_grouping::isAssignableId(id); }

private:
    // Defined in the .cpp file, so it can be used only there; change receives the ids and the
    // loaded state they belong to.
    template <class F>
    void changeSelection(F &&change);

    std::shared_ptr<PermissionCatalogRepository> repository_;
};

