#pragma once

#include <QAbstractButton>
#include <QList>
#include <QString>

class ModalSheet;
class QPainter;

// One language the interface offers.
struct LanguageOption {
    QString code;      // "en", "km"
    QString flag;      // the flag as emoji text
    QString titleKey;  // translation key of its name
};

// English, then Khmer.
const QList<LanguageOption> &offeredLanguages();

// The language part of a locale ("en_GB" -> "en") in lower case, with a deprecated code of the
// IANA language subtag registry replaced by its current one ("iw" -> "he").
QString canonicalLanguageCode(const QString &locale);
// The canonical code of the language in use.
QString currentLanguageCode();

// Switches the interface to `code` (every screen redraws, the choice is saved) and records it in
// LocaleService; choosing the language in use still records it.
void chooseLanguage(const QString &code);

// Paints a language's flag into `rect`: the emoji when a font has it, else a drawn flag.
void paintFlag(QPainter &painter, const QRectF &rect, const LanguageOption &language);

// A row with the flag, the language's name and a check mark when it is the language in use.
class LanguageTile final : public QAbstractButton {
    Q_OBJECT
public:
    // A bare row, tinted under the pointer, its flag `flagSize` high.
    LanguageTile(LanguageOption language, int flagSize, int cornerRadius, QWidget *parent = nullptr);
    // A bordered card led by the language's code in capitals in place of the flag; the language
    // in use fills it.
    static LanguageTile *card(LanguageOption language, QWidget *parent = nullptr);

    const LanguageOption &language() const { return language_; }
    bool isCurrent() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    LanguageTile(bool cardLook, LanguageOption language, int flagSize, int cornerRadius, QWidget *parent);
    // The background and the flag or code; answers where the flag or code stands.
    QRectF paintRowLead(QPainter &p);
    QRectF paintCardLead(QPainter &p, bool current);

    LanguageOption language_;
    bool card_;
    int flagSize_;
    int cornerRadius_;
};

// The small row under the sign-in form: flag and name of the language in use and a chevron;
// a tap opens the language picker.
class LanguageSelector final : public QAbstractButton {
    Q_OBJECT
public:
    explicit LanguageSelector(QWidget *parent = nullptr);

    // The language shown: Khmer when the language in use is "km", English otherwise.
    const LanguageOption &shown() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
};

// The language picker: a dialog from a window width of 600 (at most 420 wide from 950, else 360)
// that closes on a tap beside it; below 600 a sheet from the bottom with a drag handle.
// Choosing a language switches to it and closes the picker.
class LanguagePicker {
public:
    static ModalSheet *show(QWidget *context);
};
