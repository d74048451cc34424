#pragma once

#include "feature/pos/printing/printer_profile_entity.h"

#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class CustomAppBar;
class QLabel;
class QStackedWidget;
class QTabWidget;

namespace pos {

class PrinterCubit;
class PrinterProfileCubit;
class ProfileConfigureTab;
class ProfileConnectionTab;
class ProfileTemplateTab;
struct PrinterProfileState;
struct PrinterState;

// One stored printer profile in three tabs: its name and print settings, the printer it talks
// to (with a connection test and a test print) and its receipt template. Reads and writes only
// through the two holders it is given.
class ProfileDetailPage : public QWidget {
    Q_OBJECT

public:
    ProfileDetailPage(std::shared_ptr<PrinterProfileCubit> profiles, std::shared_ptr<PrinterCubit> printer,
                      QString profileId, QWidget *parent = nullptr);
    ~ProfileDetailPage() override;

    // The profile with the page's id, else the selected one, else the first of the list.
    static std::optional<PrinterProfileEntity> resolveProfile(const PrinterProfileState &state, const QString &profileId);

    QTabWidget *tabs() const { return tabs_; }
    ProfileConfigureTab *configureTab() const { return configure_; }
    ProfileConnectionTab *connectionTab() const { return connection_; }
    ProfileTemplateTab *templateTab() const { return template_; }

private:
    void render(const PrinterProfileState &state);
    void renderTitle();
    void onPrinterState(const PrinterState &previous, const PrinterState &now);

    std::shared_ptr<PrinterProfileCubit> profiles_;
    std::shared_ptr<PrinterCubit> printer_;
    QString profileId_;
    std::optional<PrinterProfileEntity> shown_;

    CustomAppBar *bar_ = nullptr;
    QStackedWidget *body_ = nullptr;
    QLabel *notFound_ = nullptr;
    QTabWidget *tabs_ = nullptr;
    ProfileConfigureTab *configure_ = nullptr;
    ProfileConnectionTab *connection_ = nullptr;
    ProfileTemplateTab *template_ = nullptr;
};

} // namespace pos
