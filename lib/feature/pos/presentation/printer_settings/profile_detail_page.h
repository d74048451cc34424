#pragma once

#include <QString>
#include <QWidget>

#include <memory>

namespace pos {

class PrinterCubit;
class PrinterProfileCubit;

// One stored printer profile in three tabs: its name and print settings, the printer it talks
// to (with a connection test and a test print) and its receipt template. Reads and writes only
// through the two holders it is given.
class ProfileDetailPage : public QWidget {
    Q_OBJECT

public:
    ProfileDetailPage(std::shared_ptr<PrinterProfileCubit> profiles, std::shared_ptr<PrinterCubit> printer,
                      QString profileId, QWidget *parent = nullptr);
    ~ProfileDetailPage() override;

private:
    std::shared_ptr<PrinterProfileCubit> profiles_;
    std::shared_ptr<PrinterCubit> printer_;
    QString profileId_;
};

} // namespace pos
