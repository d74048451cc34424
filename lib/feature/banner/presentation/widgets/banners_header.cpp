/*
 * Builds the heading with its two filter chips and runs the picker that a chip tap opens. A tap
 * starts a pick coroutine, which turns the enumeration's values into labels, waits for the sheet
 * and hands the answer to the owner's callback. The pick does not change the chips itself: they
 * change when setFilters is called, so the owner has to feed an accepted choice back. Dismissed,
 * cleared and chosen are three separate outcomes, and each step from the sheet to the callback
 * keeps them apart.
 */
#include "feature/banner/presentation/widgets/banners_header.h"

#include "core/i18n/i18n.h"
#include "core/state/detached.h"
#include "core/widgets/breakpoints.h"
#include "core/widgets/icon_font.h"
#include "core/widgets/modal_sheet.h"
#include "feature/banner/presentation/widgets/banner_form_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace banner {

namespace {

constexpr int kChipFadeMs = 180;
constexpr const char *kHeaderLog = "[BannersHeader]";

QLabel *markLabel(QChar glyph, int pixelSize, QWidget *parent) {
    auto *label = new QLabel(QString(glyph), parent);
    QFont font(materialIconFontFamily());
    font.setPixelSize(pixelSize);
    label->setFont(font);
    // Mouse events pass through to the widget underneath, so a press on the glyph counts as a
    // press on its chip or row.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

// One row of the picker: a label, an optional leading mark and a check mark when selected.
QPushButton *pickerRow(const QString &text, bool selected, std::optional<QChar> leading, QWidget *parent) {
    auto *row = new QPushButton(parent);
    row->setCursor(Qt::PointingHandCursor);
    row->setFlat(true);
    row->setMinimumHeight(48);
    row->setProperty("selected", selected);
    row->setStyleSheet(QStringLiteral("QPushButton { text-align: left; border: none; padding: 0 20px; }"
                                      " QPushButton:hover { background: rgba(0,0,0,0.05); }"));
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(20, 0, 20, 0);
    if (leading) line->addWidget(markLabel(*leading, 20, row));
    // The text sits in a child label, not in the button's own text, so that the layout can place
    // marks on either side of it.
    auto *label = new QLabel(text, row);
    // entries() finds the text by this object name, so the two must change together.
    label->setObjectName(QStringLiteral("pickerRowText"));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    if (selected) label->setStyleSheet(QStringLiteral("font-weight: 700;"));
    line->addWidget(label, 1);
    // A row with a leading mark gets no check mark. The clear row is such a row and shows its
    // selection by bold text alone.
    if (selected && !leading) {
        auto *check = markLabel(glyph::check, 20, row);
        check->setObjectName(QStringLiteral("pickerRowCheck"));
        line->addWidget(check);
    }
    return row;
}

} // namespace

// --- FilterChip ---

FilterChip::FilterChip(QChar glyph, QWidget *parent) : QFrame(parent) {
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_TranslucentBackground);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 14, 6);
    row->setSpacing(6);
    mark_ = markLabel(glyph, 18, this);
    row->addWidget(mark_);
    text_ = new QLabel(this);
    text_->setObjectName(QStringLiteral("chipText"));
    text_->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(text_);
    fade_ = new QVariantAnimation(this);
    fade_->setDuration(kChipFadeMs);
    connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        fill_ = value.toDouble();
        update();
    });
    // Comes last because setValue uses both labels and the animation. With chosen_ still false and
    // no fade running, it takes the direct branch and animates nothing.
    setValue(QString(), false);
}

void FilterChip::setValue(const QString &text, bool chosen) {
    text_->setText(text);
    const QString colour = chosen ? QStringLiteral("#1565C0") : QStringLiteral("white");
    text_->setStyleSheet(QStringLiteral("color: %1; font-weight: 600; background: transparent;").arg(colour));
    mark_->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colour));
    // With the same state and no fade under way, the fill is set directly. During a fade the call
    // goes on below and restarts it towards the requested end, even if the state is unchanged.
    if (chosen == chosen_ && fade_->state() != QAbstractAnimation::Running) {
        fill_ = chosen ? 1.0 : 0.0;
        update();
        return;
    }
    chosen_ = chosen;
    fade_->stop();
    // The fade starts from the present fill, so a reversal does not jump: a chip released at 0.6
    // goes from 0.6 down to 0.0, again over the full duration.
    fade_->setStartValue(fill_);
    fade_->setEndValue(chosen ? 1.0 : 0.0);
    fade_->start();
}

QString FilterChip::text() const { return text_->text(); }

// A tap counts when the left button is released with the pointer still inside the chip, so
// dragging off before letting go cancels it. A chip without onTap does nothing.
void FilterChip::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap) onTap();
}

void FilterChip::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the one-pixel border inside the widget, where it would otherwise
    // be cut at the edges. A radius of half the height gives fully round ends.
    const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = shape.height() / 2;
    // Translucent with a thin border when nothing is chosen, a solid fill when something is.
    QColor base(255, 255, 255, int(40 + fill_ * 215));
    // Fill and border move in opposite directions. At fill_ 0.0 the alphas are 40 and 140, at 0.5
    // they are 147 and 70, and at 1.0 they are 255 and 0, so the border is gone once the chip is
    // solid.
    painter.setBrush(base);
    painter.setPen(QPen(QColor(255, 255, 255, int(140 * (1.0 - fill_))), 1));
    painter.drawRoundedRect(shape, radius, radius);
}

// --- EnumPickerSheet ---

EnumPickerSheet::EnumPickerSheet(const QString &title, const QStringList &labels, int current, QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("EnumPickerSheet"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 16);
    column->setSpacing(0);
    auto *heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("pickerTitle"));
    heading->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: 700; padding: 8px 20px 12px 20px;"));
    column->addWidget(heading);

    QPointer<EnumPickerSheet> self(this);
    // A current index below zero means that no value is set, which makes clear the selected row.
    auto *clear = pickerRow(i18n(QStringLiteral("common.clear")), current < 0, glyph::clear, this);
    clear->setObjectName(QStringLiteral("pickerClear"));
    connect(clear, &QPushButton::clicked, this, [self] {
        if (self) self->choose(-1);
    });
    column->addWidget(clear);
    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color: #E0E0E0;"));
    column->addWidget(divider);
    for (int i = 0; i < labels.size(); ++i) {
        auto *row = pickerRow(labels.at(i), i == current, std::nullopt, this);
        row->setObjectName(QStringLiteral("pickerEntry%1").arg(i));
        // i is captured by value: it is the row's position in labels and the very index that ask()
        // returns for it.
        connect(row, &QPushButton::clicked, this, [self, i] {
            if (self) self->choose(i);
        });
        column->addWidget(row);
    }
}

// Reads the texts back from the row buttons. The heading is left out because it is a plain label,
// and clear comes first because its button was created first.
QStringList EnumPickerSheet::entries() const {
    QStringList out;
    for (auto *row : findChildren<QPushButton *>(QString(), Qt::FindDirectChildrenOnly))
        if (auto *label = row->findChild<QLabel *>(QStringLiteral("pickerRowText"))) out << label->text();
    return out;
}

// Keeps no choice of its own: the index goes to the enclosing sheet, whose result ask() is waiting
// for. Without an enclosing sheet the call does nothing.
void EnumPickerSheet::choose(int index) {
    if (ModalSheet *sheet = ModalSheet::of(this)) sheet->closeWith(index);
}

// The strings are taken by value so that the coroutine owns them across its suspension. context is
// used only before the wait, so this function does not touch it afterwards.
QCoro::Task<std::optional<int>> EnumPickerSheet::ask(QWidget *context, QString title, QStringList labels, int current) {
    auto *content = new EnumPickerSheet(title, labels, current);
    ModalSheet::Options options;
    // The window's width is looked at once, on opening; a later resize does not turn a sheet into
    // a dialog or back.
    if (windowClassFor(context->window()->width()) == WindowClass::desktop) {
        options.kind = ModalSheet::Kind::dialog;
        options.maxWidth = 420;
        options.cornerRadius = 20;
    } else {
        options.showDragHandle = true;
        options.scrollControlled = true;
    }
    ModalSheet *sheet = ModalSheet::show(context, content, options);
    auto waiting = sheet->result();
    const QVariant answer = co_await std::move(waiting);
    // A dismissal arrives as an invalid variant. Clear arrives as a valid -1, so the two cannot be
    // confused.
    if (!answer.isValid()) co_return std::nullopt;
    co_return answer.toInt();
}

namespace {

// The picker over `choices`: none when it was dismissed, else the chosen value (none for clear).
template <class E>
QCoro::Task<std::optional<std::optional<E>>> askForFilter(QWidget *context, QString titleKey, QList<E> choices,
                                                          std::optional<E> current, std::function<QString(E)> label) {
    // Labels keep the order of choices, because the answer is an index that is mapped back into
    // that list below.
    QStringList labels;
    for (E value : choices) labels << label(value);
    // A current value that is not among the choices gives indexOf -1 and so opens the picker with
    // clear selected, as if no filter were set.
    auto asking = EnumPickerSheet::ask(context, i18n(titleKey), labels, current ? int(choices.indexOf(*current)) : -1);
    const std::optional<int> answer = co_await std::move(asking);
    if (!answer) co_return std::nullopt;
    // The outer optional says whether there was an answer, the inner one holds the value. With
    // three choices, 1 gives the second one, while -1 gives a filled outer optional with an empty
    // inner one. The range check also protects the at() call below.
    if (*answer < 0 || *answer >= choices.size()) co_return std::optional<E>();
    co_return std::optional<E>(choices.at(*answer));
}

} // namespace

// --- BannersHeader ---

BannersHeader::BannersHeader(std::function<void(std::optional<BannerPlacement>)> onPlacement,
                             std::function<void(std::optional<BannerPlatform>)> onPlatform, QWidget *parent)
    : QWidget(parent), onPlacement_(std::move(onPlacement)), onPlatform_(std::move(onPlatform)) {
    setObjectName(QStringLiteral("BannersHeader"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 8, 20, 16);
    column->setSpacing(4);
    auto *title = new QLabel(i18n(QStringLiteral("banner.title")), this);
    title->setObjectName(QStringLiteral("bannersHeading"));
    title->setStyleSheet(QStringLiteral("color: white; font-size: 26px; font-weight: 800; background: transparent;"));
    column->addWidget(title);
    auto *subtitle = new QLabel(i18n(QStringLiteral("banner.subtitle")), this);
    subtitle->setObjectName(QStringLiteral("bannersSubheading"));
    subtitle->setWordWrap(true);
    subtitle->setStyleSheet(QStringLiteral("color: rgba(255,255,255,0.8); font-size: 13px; background: transparent;"));
    column->addWidget(subtitle);
    column->addSpacing(10);

    auto *chips = new QScrollArea(this);
    chips->setFrameShape(QFrame::NoFrame);
    // Lets the strip grow to the viewport's width, where its trailing stretch keeps the chips to
    // the left. When the chips need more room the area scrolls, with its bars hidden.
    chips->setWidgetResizable(true);
    chips->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chips->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chips->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; border: none; }"));
    chips->viewport()->setAutoFillBackground(false);
    auto *strip = new QWidget(chips);
    strip->setObjectName(QStringLiteral("bannerChipStrip"));
    strip->setAutoFillBackground(false);
    // The selector names the strip, so the transparent background is not inherited by the chips
    // inside it.
    strip->setStyleSheet(QStringLiteral("#bannerChipStrip { background: transparent; }"));
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    placementChip_ = new FilterChip(glyph::place, strip);
    placementChip_->setObjectName(QStringLiteral("placementChip"));
    platformChip_ = new FilterChip(glyph::devices, strip);
    platformChip_->setObjectName(QStringLiteral("platformChip"));
    row->addWidget(placementChip_);
    row->addWidget(platformChip_);
    row->addStretch(1);
    chips->setWidget(strip);
    // The area gets a fixed height taken from a chip, with 2 pixels to spare.
    chips->setFixedHeight(placementChip_->sizeHint().height() + 2);
    column->addWidget(chips);
    column->addStretch(1);

    QPointer<BannersHeader> self(this);
    // The tap handler cannot wait for a coroutine, so the pick is started through detached. The
    // guarded pointer keeps the handler from using a header that is gone.
    placementChip_->onTap = [self] {
        if (self) detached(self->pickPlacement(), kHeaderLog);
    };
    platformChip_->onTap = [self] {
        if (self) detached(self->pickPlatform(), kHeaderLog);
    };
    // Needs both chips to exist, hence its place at the end. It gives them their unfiltered labels
    // until the owner sets something else.
    setFilters(std::nullopt, std::nullopt);
}

// Stores the filters, which the next pick shows as current, and updates both chips. It does not
// invoke the callbacks, so an owner may call it from inside one without causing a loop.
void BannersHeader::setFilters(std::optional<BannerPlacement> placement, std::optional<BannerPlatform> platform) {
    placement_ = placement;
    platform_ = platform;
    placementChip_->setValue(placement ? placementLabel(*placement) : i18n(QStringLiteral("banner.all_placements")),
                             placement.has_value());
    // platformLabel takes the optional itself and so also supplies the text for no platform.
    platformChip_->setValue(platformLabel(platform), platform.has_value());
}

QCoro::Task<> BannersHeader::pickPlacement() {
    // The header can be destroyed while the sheet is open. After the wait its members are reached
    // only through this pointer.
    QPointer<BannersHeader> self(this);
    auto asking = askForFilter<BannerPlacement>(this, QStringLiteral("banner.placement_filter"), placementChoices(), placement_,
                                                &placementLabel);
    const auto answer = co_await std::move(asking);
    // A dismissal leaves answer empty and reports nothing; clear reports an empty optional.
    // placement_ stays as it was until setFilters is called.
    if (self && answer && self->onPlacement_) self->onPlacement_(*answer);
}

QCoro::Task<> BannersHeader::pickPlatform() {
    QPointer<BannersHeader> self(this);
    auto asking = askForFilter<BannerPlatform>(this, QStringLiteral("banner.platform_filter"), platformChoices(), platform_,
                                               [](BannerPlatform platform) { return platformLabel(platform); });
    const auto answer = co_await std::move(asking);
    // The same rule as for placements: no call after a dismissal, an empty optional for clear.
    if (self && answer && self->onPlatform_) self->onPlatform_(*answer);
}

} // namespace banner

#include "moc_banners_header.cpp"
