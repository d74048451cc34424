/*
 * Shows source tiles in a modal sheet, as a dialog on wide windows and a bottom sheet on others,
 * and reports the outcome through coroutines. Both public functions build the panel, store the
 * presented sheet in a shared guard that the tile handlers read, then wait for the sheet's result.
 * The guard is created first and filled later, because the handlers exist before the sheet does.
 * The image flow runs the caller's pick itself, while the video flow returns a source, or nothing
 * when the sheet closes without one.
 */
#include "core/widgets/source_picker_sheet.h"

#include "core/i18n/i18n.h"
#include "core/state/detached.h"
#include "core/widgets/breakpoints.h"
#include "core/widgets/icon_font.h"
#include "core/widgets/modal_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace {

// Material Icons
constexpr QChar kPhotoLibrary{0xE413};
constexpr QChar kCamera{0xE3B0};
constexpr QChar kVideoLibrary{0xE04A};
constexpr QChar kVideoCamera{0xE04B};

constexpr int kDialogMaxWidth = 420;

QString sharedText(const char *key, const char *fallback, const QVariantMap &args = {}) {
    const QString k = QString::fromLatin1(key);
    if (hasTranslation(k)) return i18n(k, args);
    QString text = QString::fromUtf8(fallback);
    // Fills the placeholders of the fallback by name: with `max_mb` at 50, "Max {max_mb}MB"
    // becomes "Max 50MB". A placeholder without an argument stays as written.
    for (auto it = args.begin(); it != args.end(); ++it)
        text.replace(QLatin1Char('{') + it.key() + QLatin1Char('}'), it.value().toString());
    return text;
}

QString primaryName(const QWidget *widget) { return widget->palette().color(QPalette::Highlight).name(); }

// One source: a rounded, outlined box with its mark, label and sub-label.
class SourceTileButton final : public QPushButton {
public:
    SourceTileButton(const SourceTile &tile, QWidget *parent) : QPushButton(parent) {
        setCursor(Qt::PointingHandCursor);
        setFlat(true);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        setStyleSheet(QStringLiteral("SourceTileButton, QPushButton { border: 1px solid rgba(0,0,0,38);"
                                     " border-radius: 16px; background: rgba(0,0,0,8); }"));
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(16, 16, 16, 16);
        layout->setSpacing(0);
        auto *mark = new QLabel(this);
        const QString family = materialIconFontFamily();
        if (!family.isEmpty()) {
            QFont font(family);
            font.setPixelSize(32);
            mark->setFont(font);
            mark->setText(QString(tile.mark));
        }
        // The fixed height keeps the labels below in place even when the icon font is missing and
        // the mark is empty.
        mark->setFixedHeight(32);
        mark->setStyleSheet(QStringLiteral("color: %1; background: transparent; border: none;").arg(primaryName(this)));
        auto *label = new QLabel(tile.label, this);
        label->setObjectName(QStringLiteral("source_tile_label"));
        label->setStyleSheet(QStringLiteral("font-size: 14px; font-weight: 600; background: transparent; border: none;"));
        auto *sub = new QLabel(tile.subLabel, this);
        sub->setObjectName(QStringLiteral("source_tile_sub_label"));
        sub->setAlignment(Qt::AlignCenter);
        sub->setWordWrap(true);
        sub->setStyleSheet(QStringLiteral("font-size: 11px; color: #757575; background: transparent; border: none;"));
        // The labels cover the button's middle; without this, a click on one might not reach the
        // button.
        for (QLabel *l : {mark, label, sub}) l->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(mark, 0, Qt::AlignHCenter);
        layout->addSpacing(8);
        layout->addWidget(label, 0, Qt::AlignHCenter);
        layout->addSpacing(2);
        layout->addWidget(sub);
        // Copies the handler, since `tile` is only a reference and may be gone by the time of a
        // click.
        connect(this, &QPushButton::clicked, this, [onTap = tile.onTap] {
            if (onTap) onTap();
        });
    }

    // QPushButton would measure its own text and icon, which are not set here, so both hints come
    // from the layout that holds the labels.
    QSize sizeHint() const override { return layout()->sizeHint(); }
    QSize minimumSizeHint() const override { return layout()->minimumSize(); }
};

// The bar at the top of the sheet.
class Handle final : public QWidget {
public:
    explicit Handle(QWidget *parent) : QWidget(parent) {
        setObjectName(QStringLiteral("source_picker_handle"));
        setFixedSize(36, 4);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xE0, 0xE0, 0xE0));
        // The radius of 2 is half the height of 4, which makes the ends of the bar fully round.
        p.drawRoundedRect(rect(), 2, 2);
    }
};

// Measures the top-level window and not the widget, so a narrow column in a wide window still gets
// the dialog. A null context counts as not desktop.
bool isDesktopWindow(QWidget *context) {
    const QWidget *window = context ? context->window() : nullptr;
    return window && window->width() >= breakpoints::desktop;
}

ModalSheet *present(QWidget *context, SourcePickerSheet *panel, bool dialog) {
    ModalSheet::Options options;
    if (dialog) {
        options.kind = ModalSheet::Kind::dialog;
        options.maxWidth = kDialogMaxWidth;
    } else {
        options.kind = ModalSheet::Kind::bottomSheet;
    }
    return ModalSheet::show(context, panel, options);
}

// Keeps `onPick` (and what its coroutine captures) alive until the pick is over.
QCoro::Task<> runPick(OnPickSource onPick, PickerSource source) {
    auto picking = onPick(source);
    co_await std::move(picking);
}

QCoro::Task<> pickThenClose(OnPickSource onPick, PickerSource source, QPointer<ModalSheet> sheet) {
    // The exception is kept until after the catch block, so the sheet closes on success and
    // failure alike before the failure goes on to whoever awaits this task.
    std::exception_ptr failure;
    try {
        auto picking = onPick(source);
        co_await std::move(picking);
    } catch (...) {
        failure = std::current_exception();
    }
    // The sheet may be destroyed while the pick runs; the QPointer is then null and there is
    // nothing left to close.
    if (sheet) sheet->closeWith();
    if (failure) std::rethrow_exception(failure);
}

} // namespace

SourcePickerSheet::SourcePickerSheet(QString title, QString subtitle, bool isDialog, QList<SourceTile> tiles,
                                     QWidget *parent)
    : QWidget(parent), isDialog_(isDialog) {
    setObjectName(QStringLiteral("SourcePickerSheet"));
    auto *layout = new QVBoxLayout(this);
    // The bottom sheet has a smaller top margin because the handle comes first: 8, the handle's 4
    // and a gap of 16 put the title 28 pixels down, against 16 in a dialog.
    layout->setContentsMargins(16, isDialog ? 16 : 8, 16, 16);
    layout->setSpacing(0);
    if (!isDialog) {
        layout->addWidget(new Handle(this), 0, Qt::AlignHCenter);
        layout->addSpacing(16);
    }
    auto *titleLabel = new QLabel(title, this);
    titleLabel->setObjectName(QStringLiteral("source_picker_title"));
    QFont bold = titleLabel->font();
    bold.setBold(true);
    titleLabel->setFont(bold);
    layout->addWidget(titleLabel, 0, Qt::AlignHCenter);
    layout->addSpacing(4);
    auto *subtitleLabel = new QLabel(subtitle, this);
    subtitleLabel->setObjectName(QStringLiteral("source_picker_subtitle"));
    subtitleLabel->setAlignment(Qt::AlignCenter);
    subtitleLabel->setWordWrap(true);
    subtitleLabel->setStyleSheet(QStringLiteral("font-size: 12px; color: #757575;"));
    layout->addWidget(subtitleLabel);
    layout->addSpacing(20);
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    // Object names count from zero in list order, so the first tile is `source_tile_0`. The equal
    // stretch shares the row's spare width evenly.
    for (qsizetype i = 0; i < tiles.size(); ++i) {
        auto *tile = new SourceTileButton(tiles.at(i), this);
        tile->setObjectName(QStringLiteral("source_tile_%1").arg(i));
        row->addWidget(tile, 1);
        tileWidgets_ << tile;
    }
    layout->addLayout(row);
    layout->addSpacing(8);
}

QCoro::Task<> showImageSourceModal(QWidget *context, OnPickSource onPick) {
    const bool dialog = isDesktopWindow(context);
    // The handlers are copied into the tiles before the sheet exists, so the copies share one
    // pointer that is filled in afterwards. The QPointer inside turns null when the sheet is
    // destroyed.
    auto guard = std::make_shared<QPointer<ModalSheet>>();
    // Both tiles hand on the gallery: the camera tile does what the gallery tile does.
    const auto choose = [guard, dialog, onPick] {
        QPointer<ModalSheet> sheet = *guard;
        // A tap on a sheet that is already closing stops here, so it cannot start a second pick.
        if (!sheet || sheet->isClosing()) return;
        // The dialog stays open while the pick runs and closes after it; the bottom sheet is
        // closed first and the pick starts then.
        if (dialog) {
            const OnPickSource pick = onPick;
            detached(pickThenClose(pick, PickerSource::gallery, sheet), "[UploadControl]");
        } else {
            // Closing may delete this tile and the lambda holding `onPick`: keep a copy.
            const OnPickSource pick = onPick;
            sheet->closeWith();
            if (pick) detached(runPick(pick, PickerSource::gallery), "[UploadControl]");
        }
    };
    auto *panel = new SourcePickerSheet(
        sharedText("shared_widgets.upload.add_images", "Add Images"),
        sharedText("shared_widgets.upload.supported_images", "Supports JPEG, PNG, WebP formats"), dialog,
        {{kPhotoLibrary, sharedText("shared_widgets.upload.gallery", "Gallery"),
          sharedText("shared_widgets.upload.up_to_images", "Up to 5 images"), choose},
         {kCamera, sharedText("shared_widgets.upload.camera", "Camera"),
          sharedText("shared_widgets.upload.take_photo", "Take a photo"), choose}});
    *guard = present(context, panel, dialog);
    // Waits for the sheet and not for the pick: in the bottom sheet case the detached pick may
    // still be running when this coroutine ends.
    auto closing = (*guard)->result();
    co_await std::move(closing);
}

QCoro::Task<std::optional<PickerSource>> showVideoSourceSheet(QWidget *context, int maxMb, bool replacing) {
    const bool dialog = isDesktopWindow(context);
    auto guard = std::make_shared<QPointer<ModalSheet>>();
    const auto choose = [guard] {
        if (*guard) (*guard)->closeWith(static_cast<int>(PickerSource::gallery));
    };
    auto *panel = new SourcePickerSheet(
        replacing ? sharedText("shared_widgets.upload.replace_video", "Replace Video")
                  : sharedText("shared_widgets.upload.add_video", "Add Video"),
        sharedText("shared_widgets.upload.video_specs", "MP4, MOV, AVI • Max {max_mb}MB • Max 5 minutes",
                   {{QStringLiteral("max_mb"), maxMb}}),
        dialog,
        {{kVideoLibrary, sharedText("shared_widgets.upload.gallery", "Gallery"),
          sharedText("shared_widgets.upload.pick_from_library", "Pick from library"), choose},
         {kVideoCamera, sharedText("shared_widgets.upload.camera", "Camera"),
          sharedText("shared_widgets.upload.record_video", "Record new video"), choose}});
    *guard = present(context, panel, dialog);
    auto closing = (*guard)->result();
    const QVariant result = co_await std::move(closing);
    // Checked before the conversion, because an invalid QVariant turns into 0 and a dismissed
    // sheet could then pass for a chosen source.
    if (!result.isValid()) co_return std::nullopt;
    co_return static_cast<PickerSource>(result.toInt());
}

#include "moc_source_picker_sheet.cpp"
