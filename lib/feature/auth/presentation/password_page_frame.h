#pragma once

#include <QChar>
#include <QString>

class QLabel;
class QWidget;

namespace auth {

// Lays out a code or password page of the sign-in road: the page background, a transparent scroll area at least as
// tall as the window, and `form` in the road's responsive panel.
void buildAuthPageFrame(QWidget *page, QWidget *form);

// The 80 by 80 rounded badge with a 40 px symbol that heads such a page.
QLabel *makeAuthBadge(QChar symbol, QWidget *parent);

// A centred, wrapping text in one of the theme's text roles.
QLabel *makeAuthCentredText(const QString &text, const char *textRole, QWidget *parent);

} // namespace auth
