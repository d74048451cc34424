#pragma once

#include "shared/permission_catalog_cubit.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QCheckBox;
class QLabel;
class QStackedLayout;
class QToolButton;
class QPushButton;
class QVBoxLayout;

// The permission catalogue grouped by resource, with a tick per permission. It answers the
// whole ticked set on save and nothing when it is closed any other way.
class AssignPermissionsSheet final : public QWidget {
    Q_OBJECT
public:
    // Loads the catalogue at once with its own state holder (from the locator).
    static QCoro::Task<std::optional<QStringList>> show(QWidget *context, QStringList initialSelected);
    // The same sheet over a catalogue of another source (the platform's store administration).
    static QCoro::Task<std::optional<QStringList>> show(QWidget *context, QStringList initialSelected,
                                                        std::shared_ptr<PermissionCatalogCubit> cubit);

    AssignPermissionsSheet(std::shared_ptr<PermissionCatalogCubit> cubit, QStringList initialSelected,
                           QWidget *parent = nullptr);
    ~AssignPermissionsSheet() override;

    PermissionCatalogCubit &cubit() const { return *cubit_; }
    QPushButton *saveButton() const { return save_; }
    QToolButton *selectAllButton() const { return selectAll_; }
    // What a row shows; for tests and the benchmark.
    QCheckBox *rowCheck(const QString &permissionId) const;
    QCheckBox *groupCheck(int index) const;

    // Draws the current state: the sections are built once per load, a tick only updates marks.
    void render(const PermissionCatalogState &previous, const PermissionCatalogState &state);

private:
    struct Section;
    void buildSections(const PermissionCatalogLoaded &loaded);
    // Brings the boxes in line with `loaded`: only those of the ids whose tick changed since the
    // last marks, and their groups.
    void updateMarks(const PermissionCatalogLoaded &loaded);
    void markOne(const QString &id, bool ticked);
    void showGroupMark(size_t section);
    // A click changes its box before the holder answers; an unchanged selection emits nothing.
    void restoreRow(const QString &id);

    std::shared_ptr<PermissionCatalogCubit> cubit_;
    QStringList initialSelected_;
    QStackedLayout *body_ = nullptr;
    QWidget *list_ = nullptr;
    QVBoxLayout *listLayout_ = nullptr;
    QLabel *errorText_ = nullptr;
    QToolButton *selectAll_ = nullptr;
    QPushButton *save_ = nullptr;
    std::vector<std::unique_ptr<Section>> sections_;
    QHash<QString, QList<QCheckBox *>> rowsById_;
    QHash<QString, QList<size_t>> sectionsById_;  // one entry per row of the id
    std::vector<qsizetype> tickedRows_;           // per section
    qsizetype tickedIds_ = 0;                     // catalogue ids ticked
    SelectedIds marked_;                          // what the boxes show
};

