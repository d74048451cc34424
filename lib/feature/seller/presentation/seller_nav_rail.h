#pragma once

// The desktop layout's permanent navigation rail: header, the section items by group, footer.

#include <QAbstractButton>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class PermissionGuard;

class AuthService;

namespace seller {

class SellerNavigationCubit;
struct SellerSection;

// One section of the rail. Selected: active icon, stronger label, highlighted background and an
// indicator bar at the leading edge; otherwise a light highlight under the pointer.
class SidebarItem final : public QAbstractButton {
    Q_OBJECT
public:
    SidebarItem(int index, int selectedIndex, QChar icon, QChar activeIcon, QString label, bool labelIsKey,
                QWidget *trailing = nullptr, QWidget *parent = nullptr);

    int index() const { return index_; }
    bool isSelected() const { return index_ == selectedIndex_; }
    void setSelectedIndex(int selectedIndex);
    bool isHovered() const { return hovered_; }
    QString labelText() const { return text(); }
    QWidget *trailing() const { return trailing_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool event(QEvent *event) override;

private:
    void placeTrailing();

    int index_;
    int selectedIndex_;
    QChar icon_;
    QChar activeIcon_;
    QString label_;
    bool labelIsKey_;
    QPointer<QWidget> trailing_;
    bool hovered_ = false;
};

// The store mark with "Orvane Inventory" and "Management"; a tap returns to the overview.
class SidebarHeader final : public QAbstractButton {
    Q_OBJECT
public:
    explicit SidebarHeader(std::function<void()> onTap, QWidget *parent = nullptr);
    QSize sizeHint() const override;
    // The line under the name, in the language in use.
    QString subtitle() const { return accessibleDescription(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
};

// The language button (with the language in use as a chip) and the sign-out button.
class SidebarFooter final : public QWidget {
    Q_OBJECT
public:
    explicit SidebarFooter(std::function<void()> onLanguage, QWidget *parent = nullptr);

    QAbstractButton *languageButton() const { return language_; }
    QAbstractButton *logoutButton() const { return logout_; }
    bool isLanguageHovered() const { return languageHovered_; }
    bool isLogoutHovered() const { return logoutHovered_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QAbstractButton *language_ = nullptr;
    QAbstractButton *logout_ = nullptr;
    bool languageHovered_ = false;
    bool logoutHovered_ = false;
};

class DesktopNavRail final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 260;

    // `badge` builds the notification item's trailing badge (none when empty); `session` tells
    // whether a platform administrator is signed in (without one, nobody is) and whether a store
    // is chosen (without one, the store's sections stay off the rail).
    DesktopNavRail(std::shared_ptr<SellerNavigationCubit> navigation, std::shared_ptr<AuthService> session,
                   std::function<void()> onLanguage,
                   std::function<QWidget *()> badge = {}, QWidget *parent = nullptr);

    int selectedIndex() const { return selectedIndex_; }
    SidebarItem *item(int index) const { return items_.value(index); }
    SidebarFooter *footer() const { return footer_; }
    SidebarHeader *header() const { return header_; }
    bool showsPlatformGroup() const { return platformShown_; }
    // Whether the user sees the item of `index`: it is on the rail and its permission guard lets it show.
    bool showsItem(int index) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void select(int index);
    void setSelectedIndex(int index);
    QWidget *addItem(QLayout *column, const SellerSection &section, std::function<QWidget *()> &badge);
    // A member whose role does not open the overview starts on the first page it does open (the
    // counter aside, which has its shift gate); once the member moves, the rail leaves it alone.
    void landOnAnOpenPage();

    std::shared_ptr<SellerNavigationCubit> navigation_;
    int selectedIndex_ = 0;
    SidebarHeader *header_ = nullptr;
    SidebarFooter *footer_ = nullptr;
    QHash<int, SidebarItem *> items_;
    QHash<int, PermissionGuard *> guards_;
    bool platformShown_ = false;
    bool landed_ = false;
};

} // namespace seller
