#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// Where the media pickers take their files from.
enum class PickerSource { gallery, camera };

struct SourceTile {
    QChar mark;  // a Material Icons glyph
    QString label;
    QString subLabel;
    std::function<void()> onTap;
};

// The source picker panel: title, subtitle and the source tiles side by side. In a bottom sheet
// it carries a drag handle; as a dialog (`isDialog`) it does not.
class SourcePickerSheet final : public QWidget {
    Q_OBJECT
public:
    SourcePickerSheet(QString title, QString subtitle, bool isDialog, QList<SourceTile> tiles,
                      QWidget *parent = nullptr);

    bool isDialog() const { return isDialog_; }
    // The tiles' buttons in order (object names "source_tile_0", "source_tile_1", ...).
    QList<QWidget *> tileWidgets() const { return tileWidgets_; }

private:
    bool isDialog_;
    QList<QWidget *> tileWidgets_;
};

using OnPickSource = std::function<QCoro::Task<>(PickerSource)>;

// The image source panel. `onPick` gets the chosen source. Completes when the panel has closed:
// a bottom sheet closes before `onPick` runs, a dialog after `onPick` has finished.
QCoro::Task<> showImageSourceModal(QWidget *context, OnPickSource onPick);

// The video source panel; the chosen source, or nullopt when it is dismissed.
// `replacing`: a video is there already (titled "Replace Video"), else the first one ("Add Video").
QCoro::Task<std::optional<PickerSource>> showVideoSourceSheet(QWidget *context, int maxMb = 50, bool replacing = true);
