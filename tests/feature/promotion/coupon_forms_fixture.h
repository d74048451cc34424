#pragma once

// The coupon wizard and sheets in a window against the stand-in, as the promotions page opens
// them: the seller of PP01 signed in, the real coupon holder over the real repository, the
// shipped texts, and the machine's clock in Phnom Penh (UTC+7, so a local midnight is the day
// before in UTC).

#include "core/widgets/app_message.h"
#include "feature/product/product_screens_fixture.h"
#include "feature/promotion/data/repositories/promotion_repository_impl.h"
#include "feature/promotion/presentation/coupon_cubit.h"
#include "marketplace_server.h"
#include "support/local_time_zone.h"
#include "support/recorded_requests.h"

#include <nlohmann/json.hpp>

#include <QCalendarWidget>
#include <QLabel>
#include <QPushButton>
#include <QTextDocumentFragment>

namespace coupon_forms_testing {

struct CouponForms : product_testing::ProductScreens {
    testing_support::LocalTimeZone zone{"Asia/Phnom_Penh"};
    std::shared_ptr<promotion::CouponCubit> cubit;

    void SetUp() override {
        ProductScreens::SetUp();
        cubit = std::make_shared<promotion::CouponCubit>(std::make_shared<promotion::PromotionRepositoryImpl>(api));
    }
    void TearDown() override {
        ProductScreens::TearDown();
        cubit->close();
    }

    QByteArray lastBody(const QString &method, const QString &suffix) const {
        const auto found = testing_support::requestsTo(standin, method, suffix);
        return found.isEmpty() ? QByteArray() : found.last().body;
    }
    qsizetype writes() const {
        qsizetype count = 0;
        for (const auto &request : standin.requests()) count += request.method != QLatin1String("GET");
        return count;
    }

    QStringList messages() const {
        QStringList out;
        for (auto *card : AppMessageOverlay::of(host)->cards())
            if (auto *label = card->findChild<QLabel *>(QStringLiteral("AppMessageText")))
                out << QTextDocumentFragment::fromHtml(label->text()).toPlainText();
        return out;
    }

    // The open date dialog's calendar, or null.
    QCalendarWidget *calendar() {
        ModalSheet *sheet = openSheetNamed(QStringLiteral("datePicker"));
        return sheet ? sheet->findChild<QCalendarWidget *>() : nullptr;
    }
    // Chooses `day` in the open date dialog and confirms it.
    void answerCalendar(QDate day) {
        ModalSheet *sheet = openSheetNamed(QStringLiteral("datePicker"));
        ASSERT_TRUE(sheet);
        sheet->findChild<QCalendarWidget *>()->setSelectedDate(day);
        sheet->findChild<QPushButton *>(QStringLiteral("datePickerConfirm"))->click();
        testing_support::waitUntil([&] { return !openSheetOpen(QStringLiteral("datePicker")); });
        QCoreApplication::processEvents();
    }
    void cancelCalendar() {
        ModalSheet *sheet = openSheetNamed(QStringLiteral("datePicker"));
        ASSERT_TRUE(sheet);
        sheet->findChild<QPushButton *>(QStringLiteral("datePickerCancel"))->click();
        testing_support::waitUntil([&] { return !openSheetOpen(QStringLiteral("datePicker")); });
    }
    bool openSheetOpen(const QString &name) const {
        for (auto *sheet : host->findChildren<ModalSheet *>())
            if (!sheet->isClosing() && sheet->content() && sheet->content()->objectName() == name) return true;
        return false;
    }

    // Shows `content` as the coupon tab does: a dialog on desktop windows, else a bottom sheet
    // that may take the whole height.
    ModalSheet *showAsTheTabDoes(QWidget *content, int dialogMaxWidth) {
        const bool dialog = host->width() >= 950;
        ModalSheet::Options options;
        options.kind = dialog ? ModalSheet::Kind::dialog : ModalSheet::Kind::bottomSheet;
        options.scrollControlled = true;
        options.maxWidth = dialog ? dialogMaxWidth : host->width();
        ModalSheet *sheet = ModalSheet::show(navigator->currentPage(), content, options);
        sheet->finishAnimationForTesting();
        QCoreApplication::processEvents();
        return sheet;
    }
};

} // namespace coupon_forms_testing
