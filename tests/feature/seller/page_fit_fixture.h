#pragma once

// The seller shell in the application's look, and what its fit checks share: the page on show,
// waiting until the stand-in has gone quiet, and listing what a person cannot read on a widget.

#include "core/i18n/i18n.h"
#include "core/routing/navigator.h"
#include "feature/seller/presentation/seller_navigation_cubit.h"
#include "feature/seller/presentation/seller_page.h"
#include "feature/seller/presentation/seller_sections.h"
#include "seller_fixture.h"
#include "support/readable_controls.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QStringList>
#include <QTabBar>
#include <QTest>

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

public:
    // The shown control named `name` under `root`, or null.
    template <class Control = QAbstractButton>
    static Control *shownNamed(QWidget *root, const QString &name) {
        if (!root) return nullptr;
        for (Control *control : root->findChildren<Control *>(name))
            if (control->isVisible()) return control;
        return nullptr;
    }

    // Clicks the shown control named `name` under the section's page once it is there.
    bool click(const QString &name, QWidget *root = nullptr) {
        QWidget *control = nullptr;
        const bool found = testing_support::waitUntil(
            [&] { return (control = shownNamed<QWidget>(root ? root : shownPage(), name)); }, std::chrono::seconds(10));
        if (!found) {
            ADD_FAILURE() << name.toStdString() << " is not on show";
            return false;
        }
        QTest::mouseClick(control, Qt::LeftButton, {}, control->rect().center());
        return true;
    }

    bool clickTab(const QString &barName, int index) {
        QTabBar *bar = nullptr;
        if (!testing_support::waitUntil([&] { return (bar = shownNamed<QTabBar>(shownPage(), barName)); },
                                        std::chrono::seconds(10))) {
            ADD_FAILURE() << barName.toStdString() << " is not on show";
            return false;
        }
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
        if (bar->currentIndex() != index) ADD_FAILURE() << barName.toStdString() << " did not take the click on tab " << index;
        return bar->currentIndex() == index;
    }

    // Clicks the section's rail item and waits until its page has asked for what it shows.
    bool openSection(int index) {
        if (!click(QStringLiteral("seller_rail_item_%1").arg(index), page)) return false;
        // The shift gate decides what opens for the selling screen.
        return index == seller::section_index::pos || waitForSection();
    }

    bool waitForSection() {
        const bool opened = testing_support::waitUntil([&] {
            Navigator *content = page->content()->contentNavigator();
            return content && content->depth() == 2;
        });
        settle();
        return opened;
    }

protected:
    // Adds "what (where, language): text" to `cut` for every shown label of `root` whose text needs
    // more room than it has: a wrapped question taller than its label loses its last line.
    static void readLabels(QPointer<QWidget> root, const QString &what, const char *where, QStringList &cut) {
        ASSERT_FALSE(root.isNull()) << what.toStdString() << " is gone";
        for (const QLabel *label : root->findChildren<QLabel *>()) {
            if (!label->isVisibleTo(root) || label->text().trimmed().isEmpty() || label->width() <= 0) continue;
            const QSize needs = label->wordWrap() ? QSize(0, label->heightForWidth(label->width())) : label->sizeHint();
            QStringList line;
            testing_support::noteIfCut(line, label, label->text(), needs, label->size() + QSize(2, 2));
            for (const QString &text : line)
                cut << QStringLiteral("%1 (%2, %3): %4")
                           .arg(what, QString::fromLatin1(where), Localization::instance().languageCode(), text);
        }
    }

private:
    std::optional<testing_support::AppLookScope> look_;
};

} // namespace seller_testing
