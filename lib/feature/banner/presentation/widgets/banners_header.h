#pragma once

// The banners page's heading with its two filter chips, and the sheet that picks one value of a
// filter (or none).

#include "core/enums/shared_enums.h"

#include <QFrame>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QLabel;
class QVariantAnimation;

namespace banner {

// A filter chip: a mark and a label, solid while a value is chosen, translucent otherwise.
class FilterChip final : public QFrame {
    Q_OBJECT
public:
    FilterChip(QChar glyph, QWidget *parent = nullptr);
    void setValue(const QString &text, bool chosen);
    QString text() const;
    bool isHighlighted() const { return chosen_; }
    std::function<void()> onTap;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *text_ = nullptr;
    QLabel *mark_ = nullptr;
    bool chosen_ = false;
    double fill_ = 0.0;
    QVariantAnimation *fade_ = nullptr;
};

// A list of one enumeration's values under a title, with "common.clear" first. It closes with the
// chosen entry's index, or -1 for clear; a dismissal closes it with nothing.
class EnumPickerSheet final : public QWidget {
    Q_OBJECT
public:
    EnumPickerSheet(const QString &title, const QStringList &labels, int current, QWidget *parent = nullptr);
    QStringList entries() const;  // the clear row first
    void choose(int index);       // -1: clear

    // Opens it as a bottom sheet (a centred dialog on desktop windows). An invalid answer: dismissed.
    static QCoro::Task<std::optional<int>> ask(QWidget *context, QString title, QStringList labels, int current);
};

class BannersHeader final : public QWidget {
    Q_OBJECT
public:
    BannersHeader(std::function<void(std::optional<BannerPlacement>)> onPlacement,
                  std::function<void(std::optional<BannerPlatform>)> onPlatform, QWidget *parent = nullptr);

    void setFilters(std::optional<BannerPlacement> placement, std::optional<BannerPlatform> platform);
    FilterChip *placementChip() const { return placementChip_; }
    FilterChip *platformChip() const { return platformChip_; }

    QCoro::Task<> pickPlacement();
    QCoro::Task<> pickPlatform();

private:
    std::function<void(std::optional<BannerPlacement>)> onPlacement_;
    std::function<void(std::optional<BannerPlatform>)> onPlatform_;
    std::optional<BannerPlacement> placement_;
    std::optional<BannerPlatform> platform_;
    FilterChip *placementChip_ = nullptr;
    FilterChip *platformChip_ = nullptr;
};

} // namespace banner
