#pragma once

// The three tabs of the printer profile detail page. Each is given the resolved profile again
// whenever the profile list changes.

#include "feature/pos/printing/printer_profile_entity.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QVBoxLayout;

namespace pos {

class PrinterCubit;
class PrinterDevicePicker;
class PrinterProfileCubit;
struct PrinterState;

// The profile's name and print settings on a working copy, saved by "Save".
class ProfileConfigureTab final : public QWidget {
    Q_OBJECT
public:
    ProfileConfigureTab(std::shared_ptr<PrinterProfileCubit> profiles, std::shared_ptr<PrinterCubit> printer,
                        PrinterProfileEntity profile, QWidget *parent = nullptr);

    void setProfile(PrinterProfileEntity profile);
    // A receipt profile always prints ESC/POS; a label profile any of the four languages.
    static PrinterConfig normalizedConfig(PrinterConfig config);

    const PrinterConfig &workingConfig() const { return config_; }
    bool isChanged() const { return changed_; }

private:
    void mark(const PrinterConfig::Changes &changes);
    void render();
    QCoro::Task<> save();

    std::shared_ptr<PrinterProfileCubit> profiles_;
    std::shared_ptr<PrinterCubit> printer_;
    PrinterProfileEntity profile_;
    PrinterConfig config_;
    bool changed_ = false;

    QLineEdit *name_ = nullptr;
    QComboBox *paperWidth_ = nullptr;
    QComboBox *language_ = nullptr;
    QLabel *receiptNote_ = nullptr;
    QWidget *outputRow_ = nullptr;
    QComboBox *output_ = nullptr;
    QLabel *outputNote_ = nullptr;
    QComboBox *dpi_ = nullptr;
    QCheckBox *autoPrint_ = nullptr;
    QLabel *retriesTitle_ = nullptr;
    QSlider *retries_ = nullptr;
    QLabel *delayTitle_ = nullptr;
    QSlider *delay_ = nullptr;
    QPushButton *save_ = nullptr;
};

// Which printer the profile talks to, with a connection test, a test print and a save.
class ProfileConnectionTab final : public QWidget {
    Q_OBJECT
public:
    ProfileConnectionTab(std::shared_ptr<PrinterProfileCubit> profiles, std::shared_ptr<PrinterCubit> printer,
                         PrinterProfileEntity profile, QWidget *parent = nullptr);

    void setProfile(PrinterProfileEntity profile);
    // The picked configuration while one waits to be saved, else the stored one.
    PrinterConfig configInUse() const { return pending_.value_or(profile_.config); }
    const std::optional<PrinterConfig> &pending() const { return pending_; }
    PrinterDevicePicker *picker() const { return picker_; }

private:
    void render(const PrinterState &state);
    QCoro::Task<> save();

    std::shared_ptr<PrinterProfileCubit> profiles_;
    std::shared_ptr<PrinterCubit> printer_;
    PrinterProfileEntity profile_;
    std::optional<PrinterConfig> pending_;

    PrinterDevicePicker *picker_ = nullptr;
    QPushButton *test_ = nullptr;
    QPushButton *print_ = nullptr;
    QPushButton *save_ = nullptr;
};

// The profile's receipt layout as a list, and the way into the template editor.
class ProfileTemplateTab final : public QWidget {
    Q_OBJECT
public:
    ProfileTemplateTab(std::shared_ptr<PrinterProfileCubit> profiles, PrinterProfileEntity profile,
                       QWidget *parent = nullptr);

    void setProfile(PrinterProfileEntity profile);
    static QString elementLabel(ReceiptElementType type);

private:
    void render();
    void openDesigner();

    std::shared_ptr<PrinterProfileCubit> profiles_;
    PrinterProfileEntity profile_;
    QLabel *name_ = nullptr;
    QLabel *count_ = nullptr;
    QVBoxLayout *rows_ = nullptr;
};

} // namespace pos
