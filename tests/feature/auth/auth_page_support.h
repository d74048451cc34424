#pragma once

#include "core/routing/page_route.h"

#include <QLabel>
#include <QTextDocument>

// Helpers shared by the page tests of the sign-in road.
namespace auth_page_support {

// A card's text is rich text; what the user reads is its plain form.
inline QString plainText(const QLabel *label) {
    QTextDocument doc;
    doc.setHtml(label->text());
    return doc.toPlainText();
}

// A page that only shows its route name, for the screens a test reaches but does not look at.
inline PageRoute stub(const RouteSettings &settings) {
    return PageRoute{settings, [name = settings.name](QWidget *parent) {
                         auto *page = new QLabel(name, parent);
                         page->setObjectName(name);
                         return page;
                     }};
}

} // namespace auth_page_support
