/*
 * Lays out the choice between camera and gallery as two buttons, each holding a glyph and a
 * translated label in a layout of its own instead of button text. A click looks up the modal sheet
 * around the panel and closes it with the row's source as an integer, so the panel itself stores
 * no result. The texts are translated once, while the panel is built.
 */
#include "core/widgets/photo_source_sheet.h"

#include "core/i18n/i18n.h"
#include "core/theme/app_theme.h"
#include "core/widgets/icon_font.h"
#include "core/widgets/modal_sheet.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Material Icons
constexpr QChar kPhotoSourceCamera{0xE3AF};
constexpr QChar kPhotoSourceLibrary{0xE413};

QLabel *photoSourceGlyph(QChar glyph, QWidget *parent) {
    auto *label = new QLabel(parent);
    const QString family = materialIconFontFamily();
    // Without the icon font the label stays empty, since the code point would mean nothing in an
    // ordinary font.
    if (!family.isEmpty()) {
        QFont font(family);
        font.setPixelSize(22);
        label->setFont(font);
        label->setText(QString(glyph));
    }
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;")
                             .arg(AppColorScheme::light().primary.name(QColor::HexArgb)));
    // The glyph lies over its button, so it has to let the mouse through for clicks to reach the
    // button.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

} // namespace

PhotoSourceSheet::PhotoSourceSheet(const PhotoSourceNames &names, QWidget *parent) : QWidget(parent) {
    setObjectName(names.sheet);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 16);
    column->setSpacing(0);
    auto *title = new QLabel(i18n(QStringLiteral("product.image_search.sheet_title")), this);
    title->setProperty("textRole", QStringLiteral("titleMedium"));
    title->setContentsMargins(20, 8, 20, 12);
    column->addWidget(title);
    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setProperty("divider", true);
    column->addWidget(divider);
    // Capturing by reference works because `row` is called only inside this constructor; the click
    // handler outlives it and therefore copies `source`.
    const auto row = [&](QChar glyph, const QString &key, const QString &name, PickerSource source) {
        auto *button = new QPushButton(this);
        button->setObjectName(name);
        button->setProperty("variant", "text");
        button->setCursor(Qt::PointingHandCursor);
        button->setMinimumHeight(52);
        auto *line = new QHBoxLayout(button);
        line->setContentsMargins(20, 0, 20, 0);
        line->setSpacing(16);
        line->addWidget(photoSourceGlyph(glyph, button));
        auto *text = new QLabel(i18n(key), button);
        text->setProperty("textRole", QStringLiteral("bodyLarge"));
        text->setAttribute(Qt::WA_TransparentForMouseEvents);
        line->addWidget(text, 1);
        connect(button, &QPushButton::clicked, this, [this, source] {
            if (auto *sheet = ModalSheet::of(this)) sheet->closeWith(int(source));
        });
        column->addWidget(button);
    };
    row(kPhotoSourceCamera, QStringLiteral("product.image_search.take_photo"), names.camera, PickerSource::camera);
    row(kPhotoSourceLibrary, QStringLiteral("product.image_search.upload_gallery"), names.gallery, PickerSource::gallery);
}
