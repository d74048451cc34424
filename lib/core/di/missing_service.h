#pragma once

// A screen built without the service it needs: a window whose locator lacks it, as when the
// shell's route test builds every page bare.
//
// One way for every such screen: it looks the service up with `sl.maybeGet<T>()` and, when that
// is null, calls showMissingService() in place of building its content and its holder, so no
// call can reach the absent service and no exception can leave a slot; its destructor and
// event handlers return early while the holder is null. An action started without its service
// says so with missingServiceMessage() and does nothing else. Stand-in repositories that fail
// every call would be one class per interface kept in step with it by hand, and holders that
// test for null need it at every call site, where one missed is a crash.

#include <QString>

class QWidget;

// "Orders are not available" for "Orders".
QString missingServiceMessage(const QString &what);

// Logs "<logTag> no <what> service registered" and fills `page`, which has no layout yet, with
// one centred line saying what is not available (object name "missingService").
void showMissingService(QWidget *page, const QString &what, const char *logTag);
