#pragma once

#include <QString>

class QWidget;

// `panel` centred in a box named `name`, for the loading, empty and error states of a screen.
QWidget *centredPanel(QWidget *panel, const QString &name);
