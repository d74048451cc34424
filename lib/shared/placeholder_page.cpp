/*
 * Builds a page with an app bar on top and a centred title and note below it, leaving an empty
 * layout where a subclass can add widgets.
 */
#include "shared/placeholder_page.h"

#include "core/i18n/i18n.h"
#include "core/widgets/custom_app_bar.h"

#include <QLabel>
#include <QVBoxLayout>

PlaceholderPage::PlaceholderPage(const QString &className, const QString &title, QWidget *parent)
    : QWidget(parent) {
    setObjectName(className);
    // A bar of its own, so a page opened as a full page can be left again.
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(new CustomAppBar(title, {}, nullptr, this));
    auto *layout = new QVBoxLayout();
    // Stretch 1 gives this layout the height the bar leaves over.
    page->addLayout(layout, 1);
    // Together with the stretch at the end, this keeps the texts in the vertical middle.
    layout->addStretch();
    auto *heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("placeholderTitle"));
    heading->setProperty("textRole", QStringLiteral("headlineSmall"));
    heading->setAlignment(Qt::AlignCenter);
    layout->addWidget(heading);
    auto *note = new QLabel(i18n(QStringLiteral("placeholder.comesLater")), this);
    note->setProperty("textRole", QStringLiteral("bodyMedium"));
    note->setAlignment(Qt::AlignCenter);
    note->setWordWrap(true);
    layout->addWidget(note);
    // Exists once the constructor has run, so subclasses can fill body() from their own
    // constructors; their widgets land under the note.
    body_ = new QVBoxLayout();
    layout->addLayout(body_);
    layout->addStretch();
}

#include "moc_placeholder_page.cpp"
