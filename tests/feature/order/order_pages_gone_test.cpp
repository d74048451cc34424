// What the order screens do when their page goes away while a request or a dialog is still
// running: the late answer must touch nothing that is gone and ask the server nothing more.

#include "order_screens_fixture.h"

#include "core/state/detached.h"
#include "core/widgets/custom_loader.h"
#include "core/widgets/source_picker_sheet.h"
#include "feature/order/presentation/order_card.h"
#include "feature/order/presentation/order_list_cubit.h"
#include "feature/order/presentation/order_list_page.h"
#include "feature/order/presentation/shipping_image_upload_sheet.h"

#include <QImageReader>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <qcoro/qcorotimer.h>

using namespace order;
using testing_support::await;
using testing_support::waitUntil;

namespace {

// The file dialog as a real one behaves: it answers a turn of the event loop after it was asked,
// and while `held` not at all.
class LateFileDialogs final : public FileDialogs {
public:
    QString answer;
    // Cleared by the test to let a waiting call finish; the call looks at it again after every
    // sleep.
    bool held = false;
    // Goes up when the dialog is asked, while answered goes up only just before the answer. A gap
    // between the two tells a test that a dialog is still open.
    int opened = 0;
    int answered = 0;
    QCoro::Task<QStringList> openFiles(FileTypeGroup, bool) override {
        ++opened;
        // The loop sleeps once even when nothing is held, so the answer never arrives within the
        // call that asked for it. The sleep gives the event loop its turn, which lets pages be
        // closed and deleted meanwhile.
        do co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        while (held);
        ++answered;
        co_return QStringList{answer};
    }
    QCoro::Task<std::optional<QString>> saveFile(FileTypeGroup, QString, QString) override { co_return std::nullopt; }
};

// The print dialog, noting whether the window's loader was still up when it opened.
class LoaderNotingPrintDialog final : public PrintDialog {
public:
    QList<LoaderState> loaderWhenOpened;
    // The state is noted at the moment of the call, before the answer, so it shows what the user
    // would have seen as the dialog came up.
    QCoro::Task<bool> printPdf(QByteArray, QString) override {
        loaderWhenOpened << CustomLoader::cubit()->state().state;
        co_return false;
    }
    QCoro::Task<bool> sharePdf(QByteArray, QString) override { co_return false; }
};

// The loader's state each time an invoice document starts to be laid out.
QList<LoaderState> *layoutLoaderStates = nullptr;
// A Qt message handler is a plain function and cannot capture anything, hence the global pointer;
// while that is null nothing is recorded. It matches the start of the service's log message, so
// rewording that message leaves the list empty and fails the loader test. Other messages are
// dropped while it is installed.
void noteLoaderAtLayout(QtMsgType, const QMessageLogContext &, const QString &message) {
    if (layoutLoaderStates && message.startsWith(QStringLiteral("[OrderInvoicePdfService] laying out")))
        *layoutLoaderStates << CustomLoader::cubit()->state().state;
}

struct OrderPagesGone : order_testing::OrderScreensFixture {
    std::shared_ptr<LateFileDialogs> late = std::make_shared<LateFileDialogs>();

    void SetUp() override {
        OrderScreensFixture::SetUp();
        // Registered after the base SetUp, so this is the file dialog in place when a test begins.
        PluginRegistry::instance().set<FileDialogs>(late);
        // Where the user goes back to.
        pushPage<QWidget>([](QWidget *parent) { return new QWidget(parent); });
    }

    // Deleted later widgets are deleted while the test waits.
    static bool deleted(const QPointer<QWidget> &widget) {
        // Waiting alone is not enough: Qt holds back deleteLater while a nested event loop runs,
        // so the deferred deletions are sent by hand on each try. The QPointer turns null once the
        // widget is destroyed.
        return waitUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return widget.isNull();
        });
    }

    // Returns only after the first tab has loaded, so its opening request is not mistaken for one
    // caused by the step under test.
    OrderListPage *openList() {
        auto *page = pushPage<OrderListPage>([](QWidget *parent) { return new OrderListPage(parent); });
        EXPECT_TRUE(waitUntil([&] { return page->tabCubit(0)->state().status == OrderListStatus::success; }));
        return page;
    }

    // The section is left: the page is popped and deleted.
    void leave(QWidget *page) {
        // A failed assertion ends only this helper and not the test that called it, though the
        // test is still marked as failed.
        ASSERT_TRUE(navigator->pop());
        ASSERT_TRUE(deleted(page));
    }

    // Lets the held answers through and gives their late work time to run.
    void releaseAndSettle() {
        // Cleared before the release, so whatever is recorded afterwards was asked by work that
        // resumed after the page had gone.
        standin.clearRequests();
        // At least one answer has to be let through; with none, an empty request list afterwards
        // would prove nothing.
        EXPECT_GE(standin.releaseHeldAnswers(), 1);
        // A request that should not happen gives no signal to wait for, so the late work gets a
        // fixed time instead.
        QTest::qWait(150);
    }
};

TEST_F(OrderPagesGone, NarrowChooserGivesTheLatePickToTheSheetAndNothingOnceItIsGone) {
    // 800 pixels lie below the width of 950 from which the chooser would be a dialog.
    host->resize(800, 900);
    late->answer = writeImage();
    // The outer optional tells whether the question has been answered at all, the inner one
    // whether the answer holds anything. A dismissed sheet must fill the outer and leave the inner
    // empty.
    const auto result = askForShippingImages();
    auto *sheet = openSheetContent<ShippingImageUploadSheet>();
    ASSERT_NE(sheet, nullptr);

    QTest::mouseClick(sheet->addButton(), Qt::LeftButton);
    auto *chooser = openSheetContent<SourcePickerSheet>();
    ASSERT_NE(chooser, nullptr);
    EXPECT_FALSE(chooser->isDialog()) << "below 950 px the chooser is a bottom sheet";
    QTest::mouseClick(chooser->tileWidgets().first(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return late->answered == 1; }));
    // The sheet holds the picker's copy of the late answer.
    ASSERT_TRUE(waitUntil([&] { return !sheet->pickedPath().isEmpty(); }));
    // The path differs but the picture size agrees, so the sheet works on a copy and not on the
    // chosen file itself.
    EXPECT_NE(sheet->pickedPath(), late->answer);
    EXPECT_EQ(QImageReader(sheet->pickedPath()).size(), QImageReader(late->answer).size());
    EXPECT_TRUE(sheet->confirmButton()->isEnabled());

    // The upload sheet is dismissed while the file dialog is still open.
    late->held = true;
    QTest::mouseClick(sheet->changeButton(), Qt::LeftButton);
    chooser = openSheetContent<SourcePickerSheet>();
    ASSERT_NE(chooser, nullptr);
    QTest::mouseClick(chooser->tileWidgets().first(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return late->opened == 2; }));
    // Taken before the sheet closes, because sheet dangles once the widget is deleted.
    QPointer<QWidget> gone = sheet;
    ModalSheet::of(sheet)->closeWith();
    ASSERT_TRUE(deleted(gone));
    // The dialog may answer only now, after the sheet is confirmed deleted; released earlier, the
    // pick could still find it alive.
    late->held = false;
    ASSERT_TRUE(waitUntil([&] { return late->answered == 2; }));
    QTest::qWait(20);
    ASSERT_TRUE(result->has_value());
    EXPECT_FALSE(result->value().has_value()) << "dismissed: no images, no move";
}

TEST_F(OrderPagesGone, ACardsStatusMoveOrPrintAnsweredAfterTheListIsLeftAsksNothingMore) {
    using S = SaleOrderStatus;
    for (const bool printing : {false, true}) {
        SCOPED_TRACE(printing ? "mark printed" : "status move");
        // Each round needs a list of its own, since leaving it deletes the page and its cards.
        auto *page = openList();
        OrderCard *card = nullptr;
        std::optional<S> target;
        // Printing takes the first card. A status move needs a card whose menu offers a target
        // other than the three excluded ones, and of several such targets the last is kept.
        for (auto *candidate : page->tabPage(0)->cards()) {
            if (printing) {
                card = candidate;
                break;
            }
            for (S t : candidate->menuTargets())
                if (t != S::partiallyShipped && t != S::completed && t != S::cancelled) target = t;
            if (target) {
                card = candidate;
                break;
            }
        }
        ASSERT_NE(card, nullptr);
        if (printing) {
            standin.holdAnswers(QStringLiteral("sale-orders/mark-printed"));
            QTest::mouseClick(card->printButton(), Qt::LeftButton);
            auto *confirm = openSheetNamed(QStringLiteral("OrderPrintConfirmDialog"));
            ASSERT_NE(confirm, nullptr);
            auto *yes = confirm->findChild<QPushButton *>(QStringLiteral("order_print_confirm"));
            ASSERT_NE(yes, nullptr);
            QTest::mouseClick(yes, Qt::LeftButton);
        } else {
            // Approving goes to a different endpoint from the other moves. The hold has to be in
            // place before the action, or the answer could arrive while the list is still open.
            standin.holdAnswers(*target == S::approved ? QStringLiteral("/confirm") : QStringLiteral("/status"));
            card->chooseTarget(*target);
        }
        ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 1; }));
        leave(page);
        releaseAndSettle();
        EXPECT_TRUE(standin.requests().isEmpty()) << "no reload of a tab that is gone";
    }
}

TEST_F(OrderPagesGone, BatchPrintLeftWhileItsOrdersLoadStopsWithoutAnotherRequest) {
    auto *page = openList();
    standin.holdAnswers(QStringLiteral("sale-orders"));
    answerQuestions(true);
    // Started without being awaited, since the test must go on and remove the page while the task
    // waits for its orders.
    detached(page->printAllUnprinted(), "[test]");
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    leave(page);
    releaseAndSettle();
    EXPECT_TRUE(standin.requests().isEmpty());
    EXPECT_TRUE(printDialog->printed.isEmpty());
}

TEST_F(OrderPagesGone, BatchLeftWhileItsInvoicesAreLaidOutPrintsAndMarksNothing) {
    std::unique_ptr<OverlayHost> loaderWindow(CustomLoader::init(nullptr));
    auto *page = openList();
    auto finished = std::make_shared<bool>(false);
    answerQuestions(true);
    // Page and flag are passed as parameters because a coroutine copies those into its frame.
    // Captures would live in the temporary lambda, which is gone before the coroutine resumes. The
    // flag is shared, so it can still be set after the page is deleted.
    detached([](OrderListPage *p, std::shared_ptr<bool> done) -> QCoro::Task<> {
        auto printing = p->printAllUnprinted();
        co_await std::move(printing);
        *done = true;
    }(page, finished),
             "[test]");
    // A total above 0 shows that the orders have arrived and the invoices are being prepared, the
    // moment at which the page has to go.
    ASSERT_TRUE(waitUntil([] { return CustomLoader::cubit()->state().total > 0; }, std::chrono::minutes(3)));
    standin.clearRequests();
    leave(page);
    // Waits for the task's real end instead of a fixed time, so the checks below cannot pass
    // merely because the work was still running.
    ASSERT_TRUE(waitUntil([&] { return *finished; }, std::chrono::minutes(3)));
    EXPECT_TRUE(printDialog->printed.isEmpty());
    EXPECT_TRUE(standin.requests().isEmpty());
    // The loader belongs to the window and not to the page, so it has to be taken down even though
    // the page that raised it is gone.
    EXPECT_EQ(CustomLoader::cubit()->state().state, LoaderState::idle);
}

TEST_F(OrderPagesGone, BatchLoaderStaysUpUntilTheDocumentIsBuiltAndGoesBeforeTheDialog) {
    std::unique_ptr<OverlayHost> loaderWindow(CustomLoader::init(nullptr));
    auto dialog = std::make_shared<LoaderNotingPrintDialog>();
    PluginRegistry::instance().set<PrintDialog>(dialog);
    auto *page = openList();
    QList<LoaderState> atLayout;
    // Points at a local list, so it is set back to null before the test returns, after the
    // previous handler is in place again and no message can reach it.
    layoutLoaderStates = &atLayout;
    const QtMessageHandler previous = qInstallMessageHandler(&noteLoaderAtLayout);
    // Every unprinted order's invoice is laid out first: minutes of work on an oversubscribed machine.
    answerQuestions(true);
    await(page->printAllUnprinted(), std::chrono::minutes(3));
    qInstallMessageHandler(previous);
    layoutLoaderStates = nullptr;
    // Exactly one entry: the batch is laid out as one document, started while the loader is up.
    // The next check finds the loader already idle when the dialog opens.
    EXPECT_EQ(atLayout, QList<LoaderState>{LoaderState::loading});
    EXPECT_EQ(dialog->loaderWhenOpened, QList<LoaderState>{LoaderState::idle});
    EXPECT_EQ(CustomLoader::cubit()->state().state, LoaderState::idle);
}

} // namespace
