#pragma once

// The shared look of the sign-in road: window classes, panel and body, backgrounds, the primary
// and back buttons, field labels and the text-field decoration. None of these talks to the
// server or to a state holder.

#include "core/theme/app_theme.h"
#include "core/widgets/icon_font.h"

#include <QChar>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QWidget>

class QBoxLayout;
class QComboBox;
class QLineEdit;
class QTimer;

namespace auth {

// Window classes of the sign-in road: wider than 1100 desktop, wider than 700 tablet, anything
// else phone (very narrow "watch" windows are treated as phones).
enum class AuthWindowClass { phone, tablet, desktop };
AuthWindowClass authWindowClassFor(int width);

// The colour scheme (light or dark) that matches the palette `widget` draws with.
const AppColorScheme &authColorScheme(const QWidget *widget);

// `color` with its opacity multiplied by `opacity`.
QColor authWithOpacity(QColor color, double opacity);

// Material Icons code points used on the road (drawn through `materialGlyphIcon`).
namespace auth_symbol {
inline constexpr QChar person{0xE7FD};
inline constexpr QChar lock{0xE897};
inline constexpr QChar visibility{0xE8F4};
inline constexpr QChar visibilityOff{0xE8F5};
inline constexpr QChar store{0xE8D1};
inline constexpr QChar checkCircle{0xE86C};
inline constexpr QChar check{0xE5CA};
inline constexpr QChar arrowBack{0xE5C4};
inline constexpr QChar email{0xE0BE};
inline constexpr QChar phone{0xE0CD};
} // namespace auth_symbol

// The window class the road's layouts use for `widget`: by the width of its top-level window.
AuthWindowClass authWindowClassOf(const QWidget *widget);

// Centres `child` at most 520 wide with 24 on the left and right. On desktop and tablet windows
// the child sits in a card (24 inner space left, right and bottom, 28 at the top); on phones it
// sits without a card. The caller wraps the panel in its own scroll area.
class AuthResponsivePanel final : public QWidget {
    Q_OBJECT
public:
    explicit AuthResponsivePanel(QWidget *child, QWidget *parent = nullptr);

    QWidget *child() const { return child_; }
    AuthWindowClass windowClass() const { return class_; }
    bool isCard() const { return class_ != AuthWindowClass::phone; }
    // Re-reads the window width; called on resize and when shown.
    void updateWindowClass();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void apply(AuthWindowClass windowClass);

    QWidget *child_ = nullptr;
    QFrame *card_ = nullptr;
    QWidget *watchedWindow_ = nullptr;
    AuthWindowClass class_ = AuthWindowClass::phone;
    bool applied_ = false;
};

// A scroll area aligned to the top centre holding `child` at most 520 wide. Desktop: 24 left and
// right, 32 above and below, the child in a card with 24 inner space. Tablet: 24 around, in a
// card. Phone: 16 on every side, no card.
class AuthResponsiveBody final : public QScrollArea {
    Q_OBJECT
public:
    explicit AuthResponsiveBody(QWidget *child, QWidget *parent = nullptr);

    QWidget *child() const { return child_; }
    AuthWindowClass windowClass() const { return class_; }
    bool isCard() const { return class_ != AuthWindowClass::phone; }
    void updateWindowClass();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void apply(AuthWindowClass windowClass);

    QWidget *child_ = nullptr;
    QWidget *content_ = nullptr;
    QFrame *card_ = nullptr;
    QBoxLayout *outer_ = nullptr;
    AuthWindowClass class_ = AuthWindowClass::phone;
    bool applied_ = false;
};

// The full-width primary button of the road: 52 high, corners of 14, bold label with letter
// spacing 1.4; while loading a 22 px spinner in the on-primary colour replaces the label.
// Loading does not disable it: pages disable it (setEnabled(false)) while they are loading.
// Disabled: on-surface fill at 12 %, on-surface text at 38 %.
class AuthPrimaryButton final : public QPushButton {
    Q_OBJECT
public:
    explicit AuthPrimaryButton(QString label, QWidget *parent = nullptr);

    QString label() const { return label_; }
    void setLabel(const QString &label);
    bool isLoading() const { return loading_; }
    void setLoading(bool loading);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void updateSpinner();

    QString label_;
    bool loading_ = false;
    QTimer *spinner_ = nullptr;
    double angle_ = 0.0;
};

// A back-arrow button on a rounded square; pressing it pops the current screen of the nearest
// navigator.
class AuthBackButton final : public QToolButton {
    Q_OBJECT
public:
    explicit AuthBackButton(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The text above a field: 15 px, medium weight, on-surface colour.
class AuthFieldLabel final : public QLabel {
    Q_OBJECT
public:
    explicit AuthFieldLabel(const QString &text, QWidget *parent = nullptr);
};

// The three backgrounds of the road: a three-stop gradient with large translucent circles.
// A page makes one of them its base widget and lays its content (with transparent scroll
// areas) over it.
enum class AuthBackgroundVariant {
    signIn,       // the sign-in page
    registration, // the registration page
    page,         // code, forgot-password and new-password pages
};

// Paints `variant` over `area` with `scheme`'s colours.
void paintAuthBackground(QPainter &painter, const QRectF &area, AuthBackgroundVariant variant,
                         const AppColorScheme &scheme);

class AuthBackground : public QWidget {
    Q_OBJECT
public:
    explicit AuthBackground(AuthBackgroundVariant variant, QWidget *parent = nullptr);
    AuthBackgroundVariant variant() const { return variant_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    AuthBackgroundVariant variant_;
};

// The background of the code, forgot-password and new-password pages.
class AuthPageBackground final : public AuthBackground {
    Q_OBJECT
public:
    explicit AuthPageBackground(QWidget *parent = nullptr) : AuthBackground(AuthBackgroundVariant::page, parent) {}
};

// The background of the sign-in page.
class AuthSignInBackground final : public AuthBackground {
    Q_OBJECT
public:
    explicit AuthSignInBackground(QWidget *parent = nullptr)
        : AuthBackground(AuthBackgroundVariant::signIn, parent) {}
};

// The background of the registration page.
class AuthRegisterBackground final : public AuthBackground {
    Q_OBJECT
public:
    explicit AuthRegisterBackground(QWidget *parent = nullptr)
        : AuthBackground(AuthBackgroundVariant::registration, parent) {}
};

// The road's text-field decoration: filled, 14 inner space, the hint at 15 px in the
// on-surface-variant colour, `prefixSymbol` (an `auth_symbol`, or a null QChar for none) at the
// start, `suffix` (optional; the field takes ownership and keeps it at its end) and outlined
// borders of radius 14: outline-variant idle, primary focused, error colour while in error.
void applyAuthFieldDecoration(QLineEdit *field, const QString &hint, QChar prefixSymbol = {},
                              QWidget *suffix = nullptr);
// The same look for a drop-down; `hint` is shown while nothing is chosen.
void applyAuthFieldDecoration(QComboBox *field, const QString &hint, QChar prefixSymbol = {});
// Marks a decorated field (line edit or drop-down) as showing an error, or clears the mark.
void setAuthFieldError(QWidget *field, bool error);
bool authFieldHasError(const QWidget *field);

// The red error text under a field (hidden while empty), as the road's forms show it.
class AuthFieldError final : public QLabel {
    Q_OBJECT
public:
    explicit AuthFieldError(QWidget *parent = nullptr);
    // Shows `text`, or hides the label when it is empty.
    void showError(const QString &text);
};

} // namespace auth
