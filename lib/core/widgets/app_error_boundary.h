#pragma once

#include <QString>
#include <QWidget>

#include <exception>
#include <functional>

// Builds a screen part and, when the builder throws, shows what the fallback makes of the failure
// instead. Only the builder call itself is guarded, not what the built part does later.
// C++ keeps no stack trace with an exception, so the trace given to the fallback is empty.
class AppErrorBoundary final : public QWidget {
    Q_OBJECT
public:
    using Builder = std::function<QWidget *(QWidget *parent)>;
    using FallbackBuilder = std::function<QWidget *(QWidget *parent, const std::exception_ptr &error, QString trace)>;

    AppErrorBoundary(Builder builder, FallbackBuilder fallback, QWidget *parent = nullptr);

    // What is shown: the builder's part, the fallback's, or null when neither made one.
    QWidget *content() const { return content_; }
    bool failed() const { return failed_; }

private:
    QWidget *content_ = nullptr;
    bool failed_ = false;
};
