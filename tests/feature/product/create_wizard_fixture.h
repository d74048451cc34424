#pragma once

// What the creation wizard's screen tests share: the product screens' window with the wizard's
// services as the application registers them, and field tags as the save marks them.

#include <nlohmann/json.hpp>  // first: the screens fixture reads JSON

#include "core/services/device_id_service.h"
#include "core/widgets/app_message.h"
#include "core/widgets/custom_app_bar.h"
#include "core/widgets/source_picker_sheet.h"
#include "feature/category/presentation/widgets/category_selection_sheet.h"
#include "feature/product/presentation/create/basic_info_step.h"
#include "feature/product/presentation/create/create_field_controls.h"
#include "feature/product/presentation/create/create_wizard_bars.h"
#include "feature/product/presentation/create/pricing_card.h"
#include "feature/product/presentation/create/product_images_card.h"
#include "feature/product/presentation/primary_category_selector.h"
#include "feature/product/presentation/product_list_bloc.h"
#include "feature/product/presentation/product_list_page.h"
#include "feature/product/presentation/widgets/product_cards.h"
#include "feature/product/presentation/create/product_create_page.h"
#include "feature/product/presentation/product_create_bloc.h"
#include "product_screens_fixture.h"

#include "backend.h"
#include "marketplace_server.h"
#include "seed/pos_seed.h"
#include "seed/product_seed.h"
#include "shared/lazy_card_list.h"
#include "support/in_memory_preferences.h"
#include "support/screen_window.h"
#include "support/wheel_scroll.h"

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTextDocumentFragment>
#include <QTest>
#include <QTimer>
#include <QDateTime>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>

using namespace product;
using testing_support::await;
using testing_support::waitUntil;

namespace {

namespace pce = product::product_create_event;

// The product screens' window with the wizard's services as the application registers them,
// the installation id started, and the closings of the pushed wizard recorded.
struct CreateWizardScreen : product_testing::ProductScreens {
    QTemporaryDir files;
    QPointer<ProductCreatePage> page;
    QList<QVariant> closings;
    QObject closingListener;

    void SetUp() override {
        ProductScreens::SetUp();
        DeviceIdService::resetForTests();
        await(DeviceIdService::init(std::make_shared<testing_support::InMemoryPreferences>()));
        sl.registerSingleton<AuthService>(session);
        sl.registerFactory<ProductCreateBloc>(
            [] { return std::make_shared<ProductCreateBloc>(sl.get<ProductRepository>()); });
    }

    void TearDown() override {
        cardWatch.stop();
        ProductScreens::TearDown();
        DeviceIdService::resetForTests();
    }

    void openWizard() {
        navigator->push(PageRoute{{QStringLiteral("/products/create"), {}},
                                  [](QWidget *parent) { return new ProductCreatePage(parent); }});
        page = qobject_cast<ProductCreatePage *>(navigator->currentPage());
        ASSERT_TRUE(page && page->content());
        QObject::connect(page, &ProductCreatePage::closedWith, &closingListener,
                         [this](const QVariant &result) { closings << result; });
        watchCards();
    }

    // Opens the wizard and waits for the installation's draft.
    void openWithDraft() {
        openWizard();
        ASSERT_TRUE(waitUntil([&] { return state().draftId.has_value() && !state().isDraftLoading; }));
    }

    ProductCreateContent *content() const { return page->content(); }
    const ProductCreateState &state() const { return page->bloc()->state(); }
    const Json &data() const { return state().data(); }
    CreateNavBar *nav() const { return content()->navBar(); }
    CreateStepCallbacks step0() const { return content()->stepCallbacks(0); }
    // A lamp with everything step 0 asks for; the image is a made-up address unless `images` names
    // pictures uploaded to the draft, which a save needs.
    void fillStepZero(const Json &images = Json::array({"https://cdn.test/lamp.jpg"})) const {
        const CreateStepCallbacks first = step0();
        first.onUpdate(QStringLiteral("name"), Json("Desk lamp"));
        first.onUpdate(QStringLiteral("selling_price"), Json(19.9));
        first.onUpdate(QStringLiteral("images"), images);
        first.onUpdate(QStringLiteral("primary_category_id"), Json("cat-lamps"));
    }

    bool waitFor(const std::function<bool(const ProductCreateState &)> &done) {
        return waitUntil([&] { return page && done(state()); });
    }

    void clickNext() { QTest::mouseClick(nav()->nextButton(), Qt::LeftButton); }

    // Every message card shown since the wizard opened, with its kind: looked at every few
    // milliseconds, as at most three stay on screen.
    struct ShownCard {
        QPointer<AppMessageCard> card;
        AppMessageType type;
        QString text;
    };
    QList<ShownCard> shown;
    QTimer cardWatch;

    void watchCards() {
        QObject::connect(&cardWatch, &QTimer::timeout, &closingListener, [this] { lookAtCards(); });
        cardWatch.start(2);
    }
    void lookAtCards() {
        for (AppMessageCard *card : AppMessageOverlay::of(host)->cards()) {
            const bool known =
                std::any_of(shown.begin(), shown.end(), [card](const ShownCard &s) { return s.card == card; });
            auto *text = card->findChild<QLabel *>(QStringLiteral("AppMessageText"));
            if (!known && text)
                shown.append({card, card->type(), QTextDocumentFragment::fromHtml(text->text()).toPlainText()});
        }
    }
    int shownCount(const QString &text) {
        lookAtCards();
        return int(std::count_if(shown.begin(), shown.end(), [&](const ShownCard &s) { return s.text == text; }));
    }
    std::optional<AppMessageType> shownKind(const QString &text) {
        for (const ShownCard &s : shown)
            if (s.text == text) return s.type;
        return std::nullopt;
    }

    PickedFile writePicked(const QString &name, const QByteArray &bytes) {
        const QString path = files.filePath(name);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        out.close();
        return PickedFile::fromPath(path).value_or(PickedFile{});
    }

    // Chooses the gallery in the image source panel the wizard opened.
    void chooseGallery() {
        SourcePickerSheet *panel = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            for (SourcePickerSheet *open : host->findChildren<SourcePickerSheet *>())
                if (open->isVisible() && !open->tileWidgets().isEmpty()) panel = open;
            return panel != nullptr;
        }));
        QTest::mouseClick(panel->tileWidgets().first(), Qt::LeftButton);
    }

    // One picture picked through the images card of step 0, which uploads it to the draft; the
    // wizard's images once they hold its stored address.
    Json uploadOnePicture(const QString &name) {
        auto *basic = qobject_cast<BasicInfoStep *>(content()->currentStepWidget());
        EXPECT_TRUE(basic);
        if (!basic) return Json::array();
        QImage picture(120, 90, QImage::Format_RGB32);
        picture.fill(QColor(0x2e, 0x7d, 0x32));
        const QString path = files.filePath(name);
        EXPECT_TRUE(picture.save(path, "JPG"));
        picker->batches = {{path}};
        QTest::mouseClick(basic->imagesCard()->emptyArea(), Qt::LeftButton);
        chooseGallery();
        EXPECT_TRUE(waitFor([](const auto &s) {
            const Json images = s.imagesRaw();
            return images.size() == 1 && images.front().is_string();
        }));
        return state().imagesRaw();
    }

    void failNextUpload(Json what) {
        RequestArgs args;
        args.data = JsonValue(std::move(what));
        ASSERT_TRUE(await(api->post(QStringLiteral("test/uploads/fail"), std::move(args))).success);
    }

    // Pages that left the navigator go with the next deferred deletions.
    bool pageGone() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return page.isNull();
    }

    // The list's first-page loads logged from request `from` on.
    int firstPagesSince(int from) const {
        const auto log = standin.requests();
        int count = 0;
        for (int i = from; i < log.size(); ++i)
            count += log[i].method == QLatin1String("GET") && log[i].path.endsWith(QLatin1String("/products")) &&
                     log[i].query.queryItemValue(QStringLiteral("page")) == QLatin1String("1");
        return count;
    }

    int requestsEndingWith(const QString &suffix) const {
        int count = 0;
        for (const auto &request : standin.requests())
            count += request.path.endsWith(suffix) ? 1 : 0;
        return count;
    }
};

CreateFieldErrors wizardTags(std::initializer_list<const char *> tags) {
    CreateFieldErrors out;
    for (const char *tag : tags)
        out.insert(QString::fromLatin1(tag));
    return out;
}

} // namespace
