#include "shared/placeholder_page.h"

#include "core/i18n/i18n.h"

#include <QLabel>
#include <QVBoxLayout>

PlaceholderPage::PlaceholderPage(const QString &className, const QString &title, QWidget *parent)
    : QWidget(parent) {
    setObjectName(className);
    auto *layout = new QVBoxLayout(this);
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
    body_ = new QVBoxLayout();
    layout->addLayout(body_);
    layout->addStretch();
}
