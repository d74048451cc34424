#pragma once

#include "feature/pos/printing/receipt_template_entity.h"
#include "shared/gallery_image_picker.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSlider;
class QCheckBox;
class QToolButton;

namespace pos {

// Copies of picked template images, kept in "receipt_images" under the application documents folder.
namespace receipt_images {

// The widest image element (160 mm) at 203 dots per inch; a printer never needs more.
inline constexpr int kCopyMaxWidth = 1280;
inline constexpr int kCopyQuality = 95;

// Writes a picked picture again through the shared picker (its size limit, a huge picture
// decoded at a reduced scale, no wider than kCopyMaxWidth) as
// "<documents>/receipt_images/<type>_<ms>.jpg", the folder made when missing, taking the next
// free millisecond when the name is taken. A refusal carries the picker's key.
GalleryImage persistImageFile(const QString &pickedPath, ReceiptElementType type, const QString &documentsFolder,
                              qint64 nowMs);
// The same into the platform's documents folder, now.
GalleryImage persistImageFile(const QString &pickedPath, ReceiptElementType type);

} // namespace receipt_images

// One colour choice of the element editor: a 32-pixel disc, ringed when selected.
class ColorSwatch final : public QWidget {
    Q_OBJECT
public:
    ColorSwatch(QString label, QString color, std::function<void()> onTap, QWidget *parent = nullptr);
    QString colorText() const { return colorText_; }
    bool isSelected() const { return selected_; }
    void setSelected(bool selected);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString colorText_;
    bool selected_ = false;
    std::function<void()> onTap_;
};

// The sheet content editing one template element on a private copy. Apply hands the copy to
// onApply (the page closes the sheet); any other way out discards it. onRemove is given only for
// element types a template may lose.
class ElementEditorSheet final : public QWidget {
    Q_OBJECT
public:
    ElementEditorSheet(ReceiptTemplateElement element, std::function<void(ReceiptTemplateElement)> onApply,
                       std::function<void()> onRemove = {}, QWidget *parent = nullptr);
    ~ElementEditorSheet() override;

    const ReceiptTemplateElement &element() const { return element_; }
    // The titles of the sections shown, in order (upper case).
    QStringList sectionTitles() const { return sectionTitles_; }

    void apply();
    QCoro::Task<> pickImage();
    void removeImage();

    QSize sizeHint() const override;

private:
    void addSection(const QString &titleKey, QWidget *body);
    QWidget *buildContent();
    QWidget *buildImage();
    QWidget *buildAlignment();
    QWidget *buildTextStyle();
    QWidget *buildLineStyle();
    QWidget *buildQrOptions();
    QWidget *buildImageOptions();
    void change(const ReceiptTemplateElement::Changes &changes);
    void refresh();

    ReceiptTemplateElement element_;
    std::function<void(ReceiptTemplateElement)> onApply_;
    std::function<void()> onRemove_;
    bool refreshing_ = false;
    QStringList sectionTitles_;

    QWidget *column_ = nullptr;
    QLineEdit *inputLine_ = nullptr;
    QPlainTextEdit *inputLines_ = nullptr;
    QPlainTextEdit *customText_ = nullptr;
    QLabel *imageBox_ = nullptr;
    QPushButton *uploadImage_ = nullptr;
    QPushButton *removeImage_ = nullptr;
    QList<QToolButton *> alignments_;
    QCheckBox *bold_ = nullptr;
    QCheckBox *doubleHeight_ = nullptr;
    QCheckBox *fontSizeSwitch_ = nullptr;
    QLabel *fontSizeValue_ = nullptr;
    QSlider *fontSize_ = nullptr;
    QComboBox *fontFamily_ = nullptr;
    QList<ColorSwatch *> swatches_;
    QCheckBox *letterSpacingSwitch_ = nullptr;
    QLabel *letterSpacingValue_ = nullptr;
    QSlider *letterSpacing_ = nullptr;
    QCheckBox *lineSpacingSwitch_ = nullptr;
    QLabel *lineSpacingValue_ = nullptr;
    QSlider *lineSpacing_ = nullptr;
    QList<QPushButton *> lineStyles_;
    QComboBox *qrSource_ = nullptr;
    QLabel *qrSizeValue_ = nullptr;
    QSlider *qrSize_ = nullptr;
    QLineEdit *qrCustomData_ = nullptr;
    QLabel *imageWidthValue_ = nullptr;
    QSlider *imageWidth_ = nullptr;
    QLabel *imageHeightValue_ = nullptr;
    QSlider *imageHeight_ = nullptr;
};

} // namespace pos
