#pragma once

#include "feature/category/domain/category_model.h"

#include <QFrame>

#include <functional>

class AppNetworkImage;
class QLabel;

namespace category {

// A grey mark of the icon font, centred: the card's and the form's stand-in pictures.
QLabel *categoryGlyph(QChar glyph, int pixelSize, QWidget *parent);

// One store category in the list: icon, name, description, status and a chevron. What a tap does
// is the list's to decide (it opens the form only for users who may manage categories).
class CategoryCard final : public QFrame {
    Q_OBJECT
public:
    CategoryCard(CategoryModel category, std::function<void()> onTap, QWidget *parent = nullptr);

    const CategoryModel &category() const { return category_; }
    QLabel *nameLabel() const { return name_; }
    // Null when the category has no description.
    QLabel *descriptionLabel() const { return description_; }
    QLabel *statusTag() const { return status_; }
    // Null when the category has no icon address.
    AppNetworkImage *icon() const { return icon_; }

    // What a click on the card does.
    void tap();

    // "common.status.active" and the like.
    static QString statusKey(Status status);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    CategoryModel category_;
    std::function<void()> onTap_;
    QLabel *name_ = nullptr;
    QLabel *description_ = nullptr;
    QLabel *status_ = nullptr;
    AppNetworkImage *icon_ = nullptr;
    bool pressed_ = false;
};

} // namespace category
