#pragma once

// The controls of the banner form: image cards, framed sections, text fields, choice lists and
// date fields, and the labels of the banner's enumerations.

#include "core/enums/shared_enums.h"

#include <QChar>
#include <QDateTime>
#include <QFrame>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class CustomTextField;
class QComboBox;
class QLabel;
class QVBoxLayout;

namespace banner {

// The Material Icons marks of the banner screens.
namespace glyph {
inline constexpr QChar addPhoto{0xE43E};
inline constexpr QChar edit{0xE3C9};
inline constexpr QChar calendar{0xE935};
inline constexpr QChar place{0xE55F};
inline constexpr QChar devices{0xE1B1};
inline constexpr QChar clear{0xE14C};
inline constexpr QChar check{0xE5CA};
inline constexpr QChar more{0xE5D4};
inline constexpr QChar bin{0xE872};
inline constexpr QChar click{0xE913};
inline constexpr QChar noImage{0xE3AD};
inline constexpr QChar add{0xE145};
inline constexpr QChar error{0xE001};
inline constexpr QChar refresh{0xE5D5};
} // namespace glyph

QString linkTypeLabel(BannerLinkType type);
QString placementLabel(BannerPlacement placement);
// None reads as every platform.
QString platformLabel(std::optional<BannerPlatform> platform);

// The offered orders, as the pickers and lists show them.
QList<BannerLinkType> linkTypeChoices();
QList<BannerPlacement> placementChoices();
QList<BannerPlatform> platformChoices();

// An image field: a header line, a box of a fixed aspect ratio showing the chosen file, else the
// stored picture, else an add-photo placeholder, and the chosen file's name under it.
class ImagePickerCard final : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString label;
        std::optional<QString> file;
        std::optional<QString> imageUrl;
        bool required = false;
        std::optional<QString> hint;
        double aspectRatio = 3.2;  // width over height
        std::function<void()> onTap;
    };
    enum class Shows { file, address, placeholder };

    explicit ImagePickerCard(Options options, QWidget *parent = nullptr);

    Shows shows() const { return shows_; }
    QString headerText() const;
    QString placeholderText() const;
    bool hasOutline() const { return shows_ == Shows::placeholder; }
    bool hasChangeBadge() const { return shows_ != Shows::placeholder; }
    // The chosen file's name; null without a chosen file.
    QLabel *fileNameLabel() const { return fileName_; }
    QWidget *box() const { return box_; }
    // What a tap on the box does.
    void tap();

private:
    Options options_;
    Shows shows_ = Shows::placeholder;
    QLabel *header_ = nullptr;
    QLabel *placeholder_ = nullptr;
    QLabel *fileName_ = nullptr;
    QWidget *box_ = nullptr;
};

// A framed group of fields stretched to the full width.
class SectionCard final : public QFrame {
    Q_OBJECT
public:
    explicit SectionCard(QWidget *parent = nullptr);
    QVBoxLayout *fields() const { return fields_; }

private:
    QVBoxLayout *fields_ = nullptr;
};

// A labelled text field; a required one is refused with "common.required" when blank.
CustomTextField *formTextField(const QString &label, bool required, QWidget *parent = nullptr);

// A labelled drop-down over fixed entries; choosing one reports its index.
class EnumDropdown final : public QWidget {
    Q_OBJECT
public:
    EnumDropdown(const QString &label, const QStringList &entries, int current, std::function<void(int)> onChosen,
                 QWidget *parent = nullptr);
    QComboBox *comboBox() const { return combo_; }
    QStringList entries() const;

private:
    QComboBox *combo_ = nullptr;
};

// A labelled box with a calendar mark showing a day as "dd MMM yyyy" ("—" when none); a tap runs
// the action. The day is the machine's local day of the instant held.
class DateField final : public QFrame {
    Q_OBJECT
public:
    DateField(const QString &label, std::optional<QDateTime> value, std::function<void()> onTap, QWidget *parent = nullptr);
    QString shownText() const;
    void tap();
    static QString formatDay(const std::optional<QDateTime> &value);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QLabel *text_ = nullptr;
    std::function<void()> onTap_;
};

} // namespace banner
