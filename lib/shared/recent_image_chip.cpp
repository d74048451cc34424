/*
 * Builds small chips for recently used images, each with a thumbnail, a shortened name and a
 * remove button, and lines them up in a row. addRecentImageChips creates a chip per file and binds
 * the file to the tap and remove callbacks. Inside a chip the picture and the name let mouse
 * events through, so the chip handles taps on them itself, while the button takes its own clicks.
 */
#include "shared/recent_image_chip.h"

#include "core/i18n/i18n.h"
#include "core/theme/app_theme.h"
#include "core/widgets/icon_font.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace {

constexpr int kThumbSide = 22;
constexpr int kNameWidth = 60;
constexpr QChar kImageGlyph{0xE3F4};
constexpr QChar kCloseGlyph{0xE5CD};

QFont chipGlyphFont(int size) {
    QFont font(materialIconFontFamily());
    font.setPixelSize(size);
    return font;
}

// Gives a label with the rounded picture, or with a glyph on grey if the file cannot be read as an
// image. Both have the same size, so the row looks alike either way, and their object names tell
// them apart.
QWidget *chipThumbnail(const QString &path, const AppColorScheme &c, QWidget *parent) {
    const QImage picture(path);
    if (picture.isNull()) {
        auto *mark = new QLabel(QString(kImageGlyph), parent);
        mark->setObjectName(QStringLiteral("recentImageChipMissing"));
        mark->setFont(chipGlyphFont(16));
        mark->setFixedSize(kThumbSide, kThumbSide);
        mark->setAlignment(Qt::AlignCenter);
        mark->setStyleSheet(QStringLiteral("color: %1; background: #E0E0E0; border-radius: 8px;").arg(c.onSurfaceVariant.name()));
        // Without this the label would be the target of the press, instead of the chip beneath it.
        mark->setAttribute(Qt::WA_TransparentForMouseEvents);
        return mark;
    }
    // Scales until the shorter side fills the square, so the longer one sticks out: 400 × 200
    // becomes 44 × 22.
    const QImage cover = picture.scaled(kThumbSide, kThumbSide, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    QPixmap rounded(kThumbSide, kThumbSide);
    rounded.fill(Qt::transparent);
    QPainter painter(&rounded);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(0, 0, kThumbSide, kThumbSide, 8, 8);
    painter.setClipPath(clip);
    // Cuts the middle out of the scaled picture: at 44 × 22 the source starts at x = (44 - 22) / 2
    // = 11, y = 0.
    painter.drawImage(0, 0, cover, (cover.width() - kThumbSide) / 2, (cover.height() - kThumbSide) / 2, kThumbSide,
                      kThumbSide);
    // The painter has to release the pixmap before the label takes it over.
    painter.end();
    auto *label = new QLabel(parent);
    label->setObjectName(QStringLiteral("recentImageChipThumbnail"));
    label->setFixedSize(kThumbSide, kThumbSide);
    label->setPixmap(rounded);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

} // namespace

RecentImageChip::RecentImageChip(const ImageFile &file, bool selected, std::function<void()> onTap,
                                 std::function<void()> onRemove, QWidget *parent)
    : QFrame(parent), onTap_(std::move(onTap)) {
    const AppColorScheme c = AppColorScheme::light();
    setObjectName(QStringLiteral("recentImageChip"));
    setProperty("path", file.path);
    setProperty("selected", selected);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(32);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The id selector matches the object name set above and keeps background and border off the
    // child widgets; renaming one without the other loses the style.
    setStyleSheet(QStringLiteral("#recentImageChip { background: %1; border: 1px solid %2; border-radius: 8px; }")
                      .arg(selected ? c.primaryContainer.name() : c.surfaceContainerLow.name(),
                           selected ? c.primary.name() : c.outlineVariant.name()));
    if (selected) {
        auto *lift = new QGraphicsDropShadowEffect(this);
        lift->setBlurRadius(3);
        lift->setOffset(0, 1);
        lift->setColor(QColor(0, 0, 0, 60));
        // The chip takes ownership of the effect.
        setGraphicsEffect(lift);
    }

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(5, 0, 2, 0);
    row->setSpacing(6);
    row->addWidget(chipThumbnail(file.path, c, this));
    auto *label = new QLabel(this);
    label->setObjectName(QStringLiteral("recentImageChipLabel"));
    // An unnamed file shows a translated general word, in the label as well as in the tooltip.
    const QString name = file.name.isEmpty() ? i18n(QStringLiteral("product.list.image")) : file.name;
    QFont font = label->font();
    font.setPixelSize(12);
    font.setWeight(selected ? QFont::DemiBold : QFont::Medium);
    label->setFont(font);
    // Measured with the font set just above, since the bolder weight of a selected chip leaves
    // room for fewer letters. The full name stays readable in the tooltip.
    label->setText(QFontMetrics(font).elidedText(name, Qt::ElideRight, kNameWidth));
    label->setToolTip(name);
    label->setMaximumWidth(kNameWidth);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(label);

    remove_ = new QToolButton(this);
    remove_->setObjectName(QStringLiteral("recentImageChipRemove"));
    remove_->setToolTip(i18n(QStringLiteral("common.remove")));
    remove_->setText(QString(kCloseGlyph));
    remove_->setFont(chipGlyphFont(18));
    remove_->setFixedSize(22, 22);
    remove_->setAutoRaise(true);
    remove_->setCursor(Qt::PointingHandCursor);
    remove_->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; color: %1; }")
                               .arg(c.onSurfaceVariant.name()));
    // The button consumes its own mouse events, so a click on it removes without also counting as
    // a tap on the chip.
    connect(remove_, &QToolButton::clicked, this, [onRemove = std::move(onRemove)] { onRemove(); });
    row->addWidget(remove_);
}

void RecentImageChip::mousePressEvent(QMouseEvent *event) {
    // The press stays with the chip, so that its release comes back here.
    event->accept();
}

void RecentImageChip::mouseReleaseEvent(QMouseEvent *event) {
    event->accept();
    // The tap counts on release, and only inside the chip, so dragging off before letting go
    // cancels it. Other buttons and an empty onTap_ do nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_) onTap_();
}

// Appends to what the row already holds and ends with a stretch, so the row should be empty when
// it is filled anew.
void addRecentImageChips(QHBoxLayout *row, const RecentImageSearches &searches, QWidget *parent,
                         const std::function<void(const ImageFile &)> &onTap,
                         const std::function<void(const ImageFile &)> &onRemove, Qt::Alignment alignment) {
    for (const ImageFile &file : searches.files) {
        // Compared by path alone, so a differing name does not matter; with no active search no
        // chip is selected.
        const bool selected = searches.active && searches.active->path == file.path;
        // The lambdas keep copies of the file and the callback, because the references passed in
        // may be gone by the time the user clicks.
        auto *chip = new RecentImageChip(
            file, selected, [onTap, file] { onTap(file); }, [onRemove, file] { onRemove(file); }, parent);
        row->addWidget(chip, 0, alignment);
        // A child added to a parent that is already visible stays hidden until it is shown.
        chip->show();
    }
    // Takes up the spare width so that the chips stay together at the start of the row.
    row->addStretch(1);
}

#include "moc_recent_image_chip.cpp"
