/*
 * Shows a line of text as an info message, or does nothing when the context is null or the text
 * empty.
 */
#include "shared/snack.h"

#include "core/widgets/app_message.h"

void showSnack(QWidget *context, const QString &text, std::chrono::milliseconds duration) {
    if (context && !text.isEmpty()) AppMessage::show(context, text, {}, AppMessageType::info, {}, duration);
}
