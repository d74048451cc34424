#pragma once

// Small pieces the printer profile detail page, its device picker and the print mode sheet draw
// with: glyph icons of the Material font, section headers and a tappable choice row.

#include <QColor>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QString>

namespace pos::detail_ui {

namespace glyph {
inline constexpr QChar print{0xE8AD};
inline constexpr QChar receipt{0xE8B0};
inline constexpr QChar pdf{0xE415};
inline constexpr QChar share{0xE80D};
inline constexpr QChar chevronRight{0xE5CC};
inline constexpr QChar wifi{0xE63E};
inline constexpr QChar bluetooth{0xE1A7};
inline constexpr QChar usb{0xE1E0};
inline constexpr QChar router{0xE328};
inline constexpr QChar dialpad{0xE0BC};
inline constexpr QChar link{0xE157};
inline constexpr QChar search{0xE8B6};
inline constexpr QChar refresh{0xE5D5};
inline constexpr QChar checkCircle{0xE86C};
inline constexpr QChar tune{0xE429};
inline constexpr QChar cable{0xE8BE};
inline constexpr QChar edit{0xE3C9};
inline constexpr QChar save{0xE161};
inline constexpr QChar visible{0xE8F4};
inline constexpr QChar hidden{0xE8F5};
} // namespace glyph

inline const QColor kGreen{0x2E, 0x7D, 0x32};
inline const QColor kRed{0xC6, 0x28, 0x28};
inline const QColor kGrey{0x9E, 0x9E, 0x9E};

// The glyph drawn in `color`; an empty icon when the icon font is missing.
QIcon glyphIcon(QChar glyph, const QColor &color, int size = 20);
// A fixed-size label showing the glyph, or `fallback` text without the icon font.
QLabel *glyphLabel(QChar glyph, const QString &fallback, const QColor &color, int size, QWidget *parent);
QLabel *sectionHeader(const QString &text, QWidget *parent);
// A grey explanatory line that wraps.
QLabel *noteLabel(const QString &text, QWidget *parent);
// A small busy bar standing in for a spinner inside a button row.
QWidget *smallSpinner(QWidget *parent);

// One line of text cut with an ellipsis where its width ends; text() keeps the whole text.
class ElidedLabel final : public QLabel {
    Q_OBJECT
public:
    ElidedLabel(const QString &text, QWidget *parent);
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// One tappable row: a leading icon, a title with an optional subtitle below and a trailing mark.
class ChoiceRow final : public QPushButton {
    Q_OBJECT
public:
    ChoiceRow(QChar icon, const QColor &iconColor, const QString &title, const QString &subtitle, QWidget *parent);

    QString title() const;
    QString subtitle() const;
    // Selected rows get a tinted background and a green check at the end.
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    // The mark at the end when not selected (a chevron for choices, nothing for devices).
    void setTrailing(QChar glyph);

private:
    void applyLook();

    QLabel *title_;
    QLabel *subtitle_;
    QLabel *trailing_;
    QChar trailingGlyph_;
    bool selected_ = false;
};

} // namespace pos::detail_ui
