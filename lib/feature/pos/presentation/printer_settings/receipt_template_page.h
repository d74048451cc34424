#pragma once

#include "feature/pos/presentation/printer_settings/receipt_template_edits.h"
#include "feature/pos/printing/printer_profile_entity.h"

#include <QWidget>

#include <functional>

class ModalSheet;
class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
class QScrollArea;
class QSlider;
class QToolButton;
class QVBoxLayout;

namespace pos {

class ReceiptTemplatePreview;

// Full page editing one profile's receipt template beside a live preview. Save hands the edited
// template to onSave once and pops the page; leaving by back discards the edits.
class ReceiptTemplatePage : public QWidget {
    Q_OBJECT
public:
    // From this width on the preview stands beside the list.
    static constexpr int kWideLayoutWidth = 720;

    ReceiptTemplatePage(PrinterProfileEntity profile, std::function<void(ReceiptTemplateEntity)> onSave,
                        QWidget *parent = nullptr);
    ~ReceiptTemplatePage() override;

    const ReceiptTemplateEdits &edits() const { return edits_; }
    bool showLogo() const { return showLogo_; }
    double logoHeightMm() const { return logoHeightMm_; }
    ReceiptTemplateEntity currentTemplate() const { return edits_.currentTemplate(showLogo_, logoHeightMm_); }

    void addElement(ReceiptElementType type);
    void removeElement(int index);
    void toggleVisibility(int index);
    // The drag's old position and the drop position counted with the row still in place.
    void onReorder(int oldIndex, int newIndex);
    void undo();
    void redo();
    void save();
    ModalSheet *showAddElementSheet();
    ModalSheet *showElementEditor(int index);

    QToolButton *undoButton() const { return undo_; }
    QToolButton *redoButton() const { return redo_; }
    QToolButton *previewToggle() const { return previewToggle_; }
    QPushButton *saveButton() const { return save_; }
    QCheckBox *showLogoSwitch() const { return showLogoSwitch_; }
    QSlider *logoHeightSlider() const { return logoHeight_; }
    QWidget *elementList() const { return list_; }
    QWidget *listPane() const { return listPane_; }
    ReceiptTemplatePreview *preview() const { return preview_; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void render();
    void renderLogo();
    void renderRows();
    void renderPreview();
    void arrangePanes();
    QWidget *elementRow(int index);

    std::function<void(ReceiptTemplateEntity)> onSave_;
    ReceiptTemplateEdits edits_;
    bool showLogo_ = false;
    double logoHeightMm_ = 20.0;
    bool showPreview_ = false;
    bool saved_ = false;

    QToolButton *undo_ = nullptr;
    QToolButton *redo_ = nullptr;
    QToolButton *previewToggle_ = nullptr;
    QPushButton *save_ = nullptr;
    QWidget *listPane_ = nullptr;
    QFrame *paneDivider_ = nullptr;
    QCheckBox *showLogoSwitch_ = nullptr;
    QWidget *logoHeightRow_ = nullptr;
    QSlider *logoHeight_ = nullptr;
    QLabel *logoHeightValue_ = nullptr;
    QWidget *list_ = nullptr;
    QVBoxLayout *rows_ = nullptr;
    ReceiptTemplatePreview *preview_ = nullptr;
};

} // namespace pos
