#pragma once

#include <QString>
#include <QVariantMap>

#include <functional>
#include <initializer_list>
#include <memory>
#include <utility>

class ModalSheet;
class QLabel;
class QWidget;

namespace pos {

class CustomerDisplayController;

// Small pieces the selling screen's sides share.
namespace screen_parts {

// A red count over the corner of a button; it lets clicks through to the button.
QLabel *badgeLabel(QWidget *parent, const char *name);

std::shared_ptr<CustomerDisplayController> displayController();

// A dialog's title or message in the current language, now and after each switch.
std::function<QLabel *(QWidget *)> dialogText(QString key, QVariantMap args = {});

// The dialog's buttons, by object name and key, follow the language too.
void translateButtons(ModalSheet *dialog, std::initializer_list<std::pair<const char *, const char *>> buttons);

} // namespace screen_parts

} // namespace pos
