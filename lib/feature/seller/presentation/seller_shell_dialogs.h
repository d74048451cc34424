#pragma once

// The shell's own overlays: the language sheet and the sign-out confirmation.

#include <QAbstractButton>
#include <QString>

class ModalSheet;

namespace seller {

// One row of the language sheet: the language's two-letter mark, its name and, for the language
// in use, a highlight and a check mark.
class ShellLanguageTile final : public QAbstractButton {
    Q_OBJECT
public:
    ShellLanguageTile(QString code, QString mark, QString titleKey, QWidget *parent = nullptr);

    const QString &code() const { return code_; }
    bool isCurrent() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QString code_;
    QString mark_;
    QString titleKey_;
};

class LanguageSwitcherBottomSheet {
public:
    // A modal sheet from the bottom with English and Khmer. The language in use only closes it;
    // another one switches the interface, is recorded, and then the sheet closes.
    static ModalSheet *show(QWidget *context);
};

// Asks whether to sign out. On yes, while `footer` is still there, the sign-in holder in its scope
// is told to sign out and the application's navigator is left with only the sign-in page,
// whatever becomes of the sign-out itself.
ModalSheet *confirmLogout(QWidget *footer);

} // namespace seller
