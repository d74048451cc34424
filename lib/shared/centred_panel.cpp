/*
 * Equal stretches above and below share the spare height, so the panel stays in the middle
 * whatever the box's height.
 */
#include "shared/centred_panel.h"

#include <QVBoxLayout>
#include <QWidget>

QWidget *centredPanel(QWidget *panel, const QString &name) {
    auto *box = new QWidget;
    box->setObjectName(name);
    auto *column = new QVBoxLayout(box);
    column->addStretch(1);
    column->addWidget(panel, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return box;
}
