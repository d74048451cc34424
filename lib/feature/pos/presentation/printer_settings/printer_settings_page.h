#pragma once

#include "feature/pos/presentation/printer_settings/printer_profile_state.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace pos {

class PrinterCubit;
class PrinterProfileCubit;

// The seller's printer profiles: list, create, make default, delete, export and import, and the
// way into a profile's detail page. The opener owns both holders: it closes the profile holder
// when the page goes and leaves the printer holder open.
class PrinterSettingsPage final : public QWidget {
    Q_OBJECT
public:
    PrinterSettingsPage(std::shared_ptr<PrinterProfileCubit> profiles, std::shared_ptr<PrinterCubit> printer,
                        QWidget *parent = nullptr);

    const std::shared_ptr<PrinterProfileCubit> &profiles() const { return profiles_; }
    QPushButton *newProfileButton() const { return create_; }
    QToolButton *importButton() const { return import_; }

    void openCreateDialog();
    void openImport();
    void confirmDelete(const PrinterProfileEntity &profile);
    void openProfileDetail(const PrinterProfileEntity &profile);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void render(const PrinterProfileState &state);
    QWidget *buildList(const PrinterProfileState &state);
    QWidget *profileRow(const PrinterProfileEntity &profile, QWidget *parent);
    void placeCreateButton();

    std::shared_ptr<PrinterProfileCubit> profiles_;
    std::shared_ptr<PrinterCubit> printer_;
    QStackedWidget *stack_ = nullptr;
    QWidget *listHolder_ = nullptr;
    QVBoxLayout *listColumn_ = nullptr;
    QPointer<QWidget> list_;
    QPushButton *create_ = nullptr;
    QToolButton *import_ = nullptr;
};

} // namespace pos
