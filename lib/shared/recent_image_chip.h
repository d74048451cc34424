#pragma once

#include "shared/recent_image_searches.h"

#include <QFrame>

#include <functional>

class QHBoxLayout;
class QToolButton;

// One recent photo search in a search box's strip: its picture (rounded, cover fit; a grey square
// with an image mark when the file cannot be read), its name cut at 60 px and a remove mark.
// Selected, it takes the primary container's fill and border and is lifted a little. A tap
// anywhere but the mark runs `onTap`; the mark runs `onRemove`.
class RecentImageChip final : public QFrame {
    Q_OBJECT
public:
    RecentImageChip(const ImageFile &file, bool selected, std::function<void()> onTap, std::function<void()> onRemove,
                    QWidget *parent = nullptr);

    QToolButton *removeButton() const { return remove_; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    std::function<void()> onTap_;
    QToolButton *remove_ = nullptr;
};

// Adds to `row` a chip for each photo of `searches`, the active one selected, and a stretch after
// them. The callbacks are told the chip's photo.
void addRecentImageChips(QHBoxLayout *row, const RecentImageSearches &searches, QWidget *parent,
                         const std::function<void(const ImageFile &)> &onTap,
                         const std::function<void(const ImageFile &)> &onRemove, Qt::Alignment alignment = {});
