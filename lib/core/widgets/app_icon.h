#pragma once

#include <QIcon>
#include <QList>
#include <QString>

// The sizes the application icon is drawn in (assets/images/orvane-inventory-<size>.png), the
// sizes the desktop's icon theme asks for.
const QList<int> &applicationIconSizes();
QString applicationIconFile(int size);

// The application icon in every drawn size; what windows and the desktop entry show.
QIcon applicationIcon();
