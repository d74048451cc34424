#pragma once

// Creates a banner or changes one, through the banners page's own holder. The values live here,
// so a resized window that swaps the one- and two-column bodies keeps them all.

#include "core/enums/shared_enums.h"
#include "feature/banner/domain/banner_model.h"

#include <QDate>
#include <QDateTime>
#include <QPushButton>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class CustomTextField;
class QScrollArea;
class QTimer;

namespace banner {

class BannerCubit;
class BannerFormBody;
struct BannerState;

// Where the date dialog opens and which days it offers.
struct DatePickPlan {
    QDate first;
    QDate last;
    QDate initial;
};
// For the start: the start, else today; for the end: the end, else the start plus 7 days, else
// today. Days from a year back to three years ahead; an opening day outside them is moved to the
// nearest one offered.
DatePickPlan datePickPlan(bool start, const std::optional<QDateTime> &startsAt, const std::optional<QDateTime> &endsAt,
                          const QDateTime &now);

// The bar's save button: disabled, with a small ring in place of its text, while a save runs.
class ApplyButton final : public QPushButton {
    Q_OBJECT
public:
    explicit ApplyButton(QString text, QWidget *parent = nullptr);
    void setBusy(bool busy);
    bool isBusy() const { return busy_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString text_;
    bool busy_ = false;
    int angle_ = 0;
    QTimer *turn_ = nullptr;
};

class BannerFormPage final : public QWidget {
    Q_OBJECT
public:
    struct Values {
        BannerLinkType linkType = BannerLinkType::url;
        BannerPlacement placement = BannerPlacement::homepageHero;
        std::optional<BannerPlatform> platform;
        bool isActive = true;
        std::optional<QDateTime> startsAt;
        std::optional<QDateTime> endsAt;
        std::optional<QString> image;      // chosen files
        std::optional<QString> thumbnail;
    };

    // `banner` none: a new banner.
    BannerFormPage(std::shared_ptr<BannerCubit> cubit, std::optional<BannerModel> banner = std::nullopt,
                   QWidget *parent = nullptr);
    ~BannerFormPage() override;

    bool isEdit() const { return banner_.has_value(); }
    const Values &values() const { return values_; }
    CustomTextField *titleField() const { return title_; }
    CustomTextField *subtitleField() const { return subtitle_; }
    CustomTextField *linkRefField() const { return linkRef_; }
    ApplyButton *applyButton() const { return apply_; }
    BannerFormBody *body() const { return body_; }

    QCoro::Task<> pickImage(bool thumbnail);
    QCoro::Task<> pickDate(bool start);
    QCoro::Task<> submit();

Q_SIGNALS:
    // The save went through; the page leaves right after.
    void finished(bool saved);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void layOut(bool force);
    void onState(const BannerState &previous, const BannerState &state);

    std::shared_ptr<BannerCubit> cubit_;
    std::optional<BannerModel> banner_;
    Values values_;
    bool saving_ = false;
    bool done_ = false;
    int layoutClass_ = -1;

    CustomTextField *title_ = nullptr;
    CustomTextField *subtitle_ = nullptr;
    CustomTextField *linkRef_ = nullptr;
    ApplyButton *apply_ = nullptr;
    QScrollArea *scroll_ = nullptr;
    QWidget *frame_ = nullptr;
    BannerFormBody *body_ = nullptr;
};

} // namespace banner
