#pragma once

// The seller shell in the application's look, and what its fit checks share: the page on show,
// waiting until the stand-in has gone quiet, and listing what a person cannot read on a widget.

#include "core/i18n/i18n.h"
#include "core/routing/navigator.h"
#include "feature/seller/presentation/seller_page.h"
#include "seller_fixture.h"
#include "support/readable_controls.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QStringList>

#include <optional>

namespace seller_testing {

inline const QSize kFitWide(1280, 800);
inline const QSize kFitNarrow(800, 800);

class PageFitFixture : public SellerShellFixture {
protected:
    void SetUp() override {
        look_.emplace();
        SellerShellFixture::SetUp();
    }
    void TearDown() override {
        SellerShellFixture::TearDown();
        look_.reset();
    }

    // The page of the section on show: in the content area on a wide window, over the shell otherwise.
    QWidget *shownPage() const {
        Navigator *content = page->content()->contentNavigator();
        return content ? content->currentPage() : navigator->currentPage();
    }

    // The page has asked for what it shows once the stand-in has heard nothing new for a while; a page that
    // is still loading then is read as it is, which can miss a cut text but never report one falsely.
    void settle() {
        qsizetype last = -1;
        int quiet = 0;
        QElapsedTimer since;
        since.start();
        testing_support::waitUntil(
            [&] {
                if (since.elapsed() < 100) return false;
                since.restart();
                const qsizetype now = standin.requests().size();
                quiet = now == last ? quiet + 1 : 0;
                last = now;
                return quiet >= 3;
            },
            std::chrono::seconds(10));
    }

    // Adds "what (where, language): text" to `cut` for every cut or faint text of `shown`.
    static void readWidget(QPointer<QWidget> shown, const QString &what, const char *where, QStringList &cut) {
        // A change of language or width relays the layouts one level per pass: read what settles.
        for (int pass = 0; pass < 4; ++pass) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
        }
        ASSERT_FALSE(shown.isNull()) << what.toStdString() << " is gone";
        for (const QString &line : testing_support::unreadableTexts(shown))
            cut << QStringLiteral("%1 (%2, %3): %4")
                       .arg(what, QString::fromLatin1(where), Localization::instance().languageCode(), line);
    }

private:
    std::optional<testing_support::AppLookScope> look_;
};

} // namespace seller_testing
