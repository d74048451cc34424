#pragma once

#include <QString>

#include <exception>
#include <optional>

class AppException;

// The text to show the user for any caught failure: the server's Khmer text in the Khmer
// interface, the translation of the server's message key, the kind's own key, else the raw message.
QString errorMessage(const AppException &e);
// A missing or failing platform facility says so in its own words, in the current language; any
// other failure that is no AppException shows the generic text.
QString errorMessage(const std::exception &e);
QString errorMessage(const std::exception_ptr &e);

// The failure's own text: an AppException's message, the words of a missing platform facility
// in the current language, or what() of any other exception; none for a thrown value that is neither.
std::optional<QString> failureText(const std::exception_ptr &e);
