#pragma once

#include <QString>

#include <chrono>

class QWidget;

// A plain short message at the window's message place, for the screens that confirm an action
// with one line of text.
void showSnack(QWidget *context, const QString &text,
               std::chrono::milliseconds duration = std::chrono::milliseconds(3000));
