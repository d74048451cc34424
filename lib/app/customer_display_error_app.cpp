/*
 * Builds the failure page from Qt widgets alone, with fixed English text and its own colours, so
 * it still works when services, translations or the theme never came up.
 */
#include "app/customer_display_error_app.h"

#include <QLabel>
#include <QLocale>
#include <QPalette>
#include <QVBoxLayout>

namespace app {

CustomerDisplayErrorApp::CustomerDisplayErrorApp(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("CustomerDisplayErrorApp"));
    setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    QPalette background = palette();
    background.setColor(QPalette::Window, Qt::black);
    setPalette(background);
    // A child widget does not fill its own background by default; without this the black palette
    // colour would not show.
    setAutoFillBackground(true);

    auto *message = new QLabel(QString::fromUtf8(kFirstLine) + QLatin1Char('\n') + QString::fromUtf8(kSecondLine), this);
    message->setObjectName(QStringLiteral("CustomerDisplayErrorMessage"));
    message->setAlignment(Qt::AlignCenter);
    QFont font = message->font();
    font.setPointSize(18);
    message->setFont(font);
    QPalette text = message->palette();
    // 255 × 0.7 is 178.5, rounded up to 179.
    text.setColor(QPalette::WindowText, QColor(255, 255, 255, 179));  // white at 70 %
    message->setPalette(text);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(message, 0, Qt::AlignCenter);
}

} // namespace app

#include "moc_customer_display_error_app.cpp"
