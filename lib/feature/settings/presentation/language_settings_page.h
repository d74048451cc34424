#pragma once

#include <QWidget>

class CustomAppBar;

namespace settings {

// The language settings page: a title bar and one tile per offered language. Choosing one
// switches the interface to it and closes the page.
class LanguageSettingsPage final : public QWidget {
    Q_OBJECT
public:
    explicit LanguageSettingsPage(QWidget *parent = nullptr);

protected:
    void changeEvent(QEvent *event) override;

private:
    CustomAppBar *appBar_ = nullptr;
};

} // namespace settings
