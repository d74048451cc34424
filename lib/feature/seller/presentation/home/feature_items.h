#pragma once

#include <QChar>
#include <QColor>
#include <QString>

#include <functional>
#include <optional>

namespace seller {

// A tile's picture: a Material Icons mark, or an "FA" one.
struct HomeIcon {
    QChar mark;
    bool fontAwesome = false;
};

// One tile of the store-management grid.
struct MainFeatureItem {
    HomeIcon icon;
    QString label;
    QColor tileColor;
    QColor accentColor;
    std::function<void()> onTap;
    QString resource;
    QString action;
    bool allowed = true;

    MainFeatureItem withAllowed(bool flag) const {
        MainFeatureItem copy = *this;
        copy.allowed = flag;
        return copy;
    }
};

// One tile of the more-tools and the platform-management grid (colours in the other order).
struct SecondaryFeatureItem {
    HomeIcon icon;
    QString label;
    QColor accentColor;
    QColor tileColor;
    std::function<void()> onTap;
    std::optional<QString> resource;
    std::optional<QString> action;
    bool allowed = true;

    SecondaryFeatureItem withAllowed(bool flag) const {
        SecondaryFeatureItem copy = *this;
        copy.allowed = flag;
        return copy;
    }
};

} // namespace seller
