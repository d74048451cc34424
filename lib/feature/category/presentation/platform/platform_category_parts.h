#pragma once

// The small pieces of the platform category screens: statistic chips, tree node cards, list
// tiles, the desktop sidebar, the loading placeholder and the form's image tiles, toggles and
// section titles. Fixed English texts, as the rest of these screens.

#include "core/enums/shared_enums.h"
#include "feature/category/domain/category_model.h"

#include <QColor>
#include <QFrame>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVariantAnimation;

namespace category {

// A glyph of the Material Icons font as a label's text.
QLabel *platformGlyph(QChar glyph, int size, const QColor &colour, QWidget *parent = nullptr);

class StatChip final : public QFrame {
    Q_OBJECT
public:
    StatChip(const QString &label, const QString &value, const QColor &colour, QChar icon, QWidget *parent = nullptr);
    QString label() const { return label_; }
    QString value() const { return value_; }

private:
    QString label_;
    QString value_;
};

// The badges every category card shows: "L" with the level, the product count, "Featured".
class CategoryCardBase : public QFrame {
    Q_OBJECT
public:
    using Action = std::function<void()>;
    explicit CategoryCardBase(QWidget *parent = nullptr) : QFrame(parent) {}
    QPushButton *editButton() const { return edit_; }
    QPushButton *deleteButton() const { return delete_; }

protected:
    QWidget *iconBox(const CategoryModel &category, int size);
    // The name and the status dot.
    QHBoxLayout *nameRow(const QString &name, bool active);
    QWidget *badge(const QString &text, const QColor &colour, const QString &name);
    QWidget *actions(Action onEdit, Action onDelete);

    QPushButton *edit_ = nullptr;
    QPushButton *delete_ = nullptr;
};

class NodeCard final : public CategoryCardBase {
    Q_OBJECT
public:
    NodeCard(const CategoryModel &category, bool hasChildren, bool expanded, bool isActive, const QColor &levelColour, int depth,
             Action onToggle, Action onEdit, Action onDelete, QWidget *parent = nullptr);
    void setExpanded(bool expanded);
    QLabel *toggleBadge() const { return toggleBadge_; }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    Action onToggle_;
    QLabel *chevron_ = nullptr;
    QLabel *toggleBadge_ = nullptr;
};

class CategoryListTile final : public CategoryCardBase {
    Q_OBJECT
public:
    CategoryListTile(const CategoryModel &category, Action onEdit, Action onDelete, QWidget *parent = nullptr);
};

// The desktop layout's left column, 260 wide.
class DesktopSidebar final : public QFrame {
    Q_OBJECT
public:
    struct Actions {
        std::function<void(const QString &)> search;
        std::function<void(std::optional<Status>)> applyStatusFilter;
        std::function<void()> toggleView;
        std::function<void()> create;
    };
    DesktopSidebar(QLineEdit *searchField, Actions actions, QWidget *parent = nullptr);
    // What it shows; the overview block only when `overview` is set.
    struct Overview {
        QString total;
        int active = 0;
        int featured = 0;
        std::optional<QString> pages;
    };
    void setView(const QString &search, std::optional<Status> filter, bool tree, std::optional<Overview> overview);

    QPushButton *statusButton(std::optional<Status> status) const;
    QPushButton *treeButton() const { return tree_; }
    QPushButton *listButton() const { return list_; }
    QPushButton *createButton() const { return create_; }
    QToolButton *clearButton() const { return clear_; }
    QWidget *overviewBlock() const { return overview_; }

private:
    Actions actions_;
    QLineEdit *search_ = nullptr;
    QToolButton *clear_ = nullptr;
    QPushButton *all_ = nullptr;
    QPushButton *active_ = nullptr;
    QPushButton *inactive_ = nullptr;
    QPushButton *tree_ = nullptr;
    QPushButton *list_ = nullptr;
    QPushButton *create_ = nullptr;
    QWidget *overview_ = nullptr;
    QLabel *overviewRows_[4] = {};
};

// Eight pulsing placeholder rows while the first page loads.
class ShimmerList final : public QWidget {
    Q_OBJECT
public:
    explicit ShimmerList(QWidget *parent = nullptr);
    QSize sizeHint() const override { return {320, 8 * 68 + 7 * 8}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVariantAnimation *pulse_ = nullptr;
};

// An image tile 96 high: the picked file, else the image at the address, else a placeholder.
class ImagePickerTile final : public QFrame {
    Q_OBJECT
public:
    ImagePickerTile(const QString &label, const QString &placeholder, std::function<void()> onPick,
                    std::function<void()> onRemove, QWidget *parent = nullptr);
    void setImage(const std::optional<QString> &existingUrl, const std::optional<QString> &pickedFile, bool isNew);
    QToolButton *removeButton() const { return remove_; }
    QLabel *newBadge() const { return new_; }
    // "file", "url" or "placeholder".
    QString shows() const { return shows_; }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();
    std::function<void()> onPick_;
    QString placeholderText_;
    QString shows_;
    QString shownKey_;
    QPointer<QWidget> picture_;
    QLabel *caption_ = nullptr;
    QToolButton *remove_ = nullptr;
    QLabel *new_ = nullptr;
};

class ToggleCard final : public QFrame {
    Q_OBJECT
public:
    ToggleCard(QChar icon, const QString &label, std::function<void(bool)> onChanged, QWidget *parent = nullptr);
    void setValue(bool value);
    bool value() const;
    QCheckBox *toggle() const { return switch_; }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    std::function<void(bool)> onChanged_;
    QCheckBox *switch_ = nullptr;
};

// A section heading in capitals.
QLabel *sectionTitle(const QString &text, QWidget *parent = nullptr);

} // namespace category
