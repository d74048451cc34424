#pragma once

#include "core/widgets/source_picker_sheet.h"

#include <QString>
#include <QWidget>

// The object names a screen gives the sheet and its two rows; tests find them by these.
struct PhotoSourceNames {
    QString sheet;
    QString camera;
    QString gallery;
};

// Where an image search takes its photo from: the title, a divider, a camera and a gallery row.
// Shown in a ModalSheet, a row closes it with int(PickerSource).
class PhotoSourceSheet final : public QWidget {
public:
    explicit PhotoSourceSheet(const PhotoSourceNames &names, QWidget *parent = nullptr);
};
