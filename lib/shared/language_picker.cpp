/*
 * Offers the interface languages as tiles and as a compact selector, and switches the application
 * when one is chosen. A click on the selector opens a sheet, or a dialog in a wide window, with a
 * tile for each offered language; a click on such a tile sets the language and closes the sheet
 * with its code. Tiles ask for the current language at each paint, while their texts are
 * translated again on LanguageChange events. Codes are brought to a canonical form before they are
 * compared, and flags come from an emoji font or, where there is none, are drawn by hand.
 */
#include "shared/language_picker.h"

#include "core/i18n/i18n.h"
#include "core/services/locale_service.h"
#include "core/theme/app_theme.h"
#include "core/widgets/breakpoints.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/overlay_host.h"

#include <QEvent>
#include <QFontDatabase>
#include <QHash>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {

// Deprecated language subtags of the IANA registry with their preferred values.
const QHash<QString, QString> &deprecatedLanguageCodes() {
    // Built once, on first use. The keys are lower case, so a code must be lowered before it is
    // looked up.
    static const QHash<QString, QString> table{
        {QStringLiteral("iw"), QStringLiteral("he")},   {QStringLiteral("in"), QStringLiteral("id")},
        {QStringLiteral("ji"), QStringLiteral("yi")},   {QStringLiteral("jw"), QStringLiteral("jv")},
        {QStringLiteral("mo"), QStringLiteral("ro")},   {QStringLiteral("aam"), QStringLiteral("aas")},
        {QStringLiteral("adp"), QStringLiteral("dz")},  {QStringLiteral("drh"), QStringLiteral("khk")},
        {QStringLiteral("drw"), QStringLiteral("prs")}, {QStringLiteral("tnf"), QStringLiteral("prs")},
        {QStringLiteral("kzj"), QStringLiteral("dtp")}, {QStringLiteral("ktr"), QStringLiteral("dtp")},
        {QStringLiteral("tdu"), QStringLiteral("dtp")}, {QStringLiteral("ppr"), QStringLiteral("lcq")},
        {QStringLiteral("tmp"), QStringLiteral("tyj")}, {QStringLiteral("uok"), QStringLiteral("ema")},
        {QStringLiteral("xia"), QStringLiteral("acn")}, {QStringLiteral("yma"), QStringLiteral("lrr")},
    };
    return table;
}

// Takes the first installed family with "Emoji" in its name and keeps the answer for the rest of
// the run, also when it is empty: a font added later is not noticed.
QString emojiFamily() {
    static const QString family = [] {
        const QStringList families = QFontDatabase::families();
        for (const QString &f : families)
            if (f.contains(QLatin1String("Emoji"), Qt::CaseInsensitive)) return f;
        return QString();
    }();
    return family;
}

// The box of a card tile's language code.
constexpr QSizeF kCodeBox(40, 32);

// Row tiles and the selector take their accent from the palette; card tiles use AppColorScheme
// instead.
QColor primaryOf(const QWidget *w) { return w->palette().color(QPalette::Highlight); }

// The points are shares of the box, so the tick scales with it while the pen keeps its width. In a
// box 22 wide its x runs from about 4 over 9 to 18.
void paintCheck(QPainter &p, const QRectF &box, const QColor &color) {
    QPainterPath tick;
    tick.moveTo(box.left() + box.width() * 0.18, box.top() + box.height() * 0.52);
    tick.lineTo(box.left() + box.width() * 0.42, box.top() + box.height() * 0.76);
    tick.lineTo(box.left() + box.width() * 0.84, box.top() + box.height() * 0.28);
    p.save();
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(color, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(tick);
    p.restore();
}

void paintChevronDown(QPainter &p, const QRectF &box, const QColor &color) {
    QPainterPath path;
    path.moveTo(box.left() + box.width() * 0.2, box.top() + box.height() * 0.35);
    path.lineTo(box.center().x(), box.top() + box.height() * 0.68);
    path.lineTo(box.right() - box.width() * 0.2, box.top() + box.height() * 0.35);
    p.save();
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(path);
    p.restore();
}

// Works on a copy, so the widget's own font stays as it was.
QFont sized(QFont font, int px, QFont::Weight weight) {
    font.setPixelSize(px);
    font.setWeight(weight);
    return font;
}

// A heading that keeps its key and not just its text, so it can be translated again when the
// language changes while it is on screen.
class TitleLabel final : public QLabel {
public:
    TitleLabel(QString key, QWidget *parent) : QLabel(parent), key_(std::move(key)) {
        setText(i18n(key_));
    }

protected:
    void changeEvent(QEvent *event) override {
        QLabel::changeEvent(event);
        if (event->type() == QEvent::LanguageChange) setText(i18n(key_));
    }

private:
    QString key_;
};

} // namespace

// The order matters: `LanguageSelector::shown` picks by position, with English at 0 and Khmer at
// 1.
const QList<LanguageOption> &offeredLanguages() {
    static const QList<LanguageOption> languages{
        {QStringLiteral("en"), QStringLiteral("\U0001F1EC\U0001F1E7"), QStringLiteral("language.english")},
        {QStringLiteral("km"), QStringLiteral("\U0001F1F0\U0001F1ED"), QStringLiteral("language.khmer")},
    };
    return languages;
}

QString canonicalLanguageCode(const QString &locale) {
    // Keeps what stands before the first hyphen or underscore: "km_KH" and "km-KH" both give "km",
    // and "IW" gives "he" through the table. A code the table does not know is returned in lower
    // case.
    const QString code = locale.section(QRegularExpression(QStringLiteral("[-_]")), 0, 0).toLower();
    return deprecatedLanguageCodes().value(code, code);
}

QString currentLanguageCode() { return canonicalLanguageCode(Localization::instance().languageCode()); }

// Translations and the locale service each get the language, so change it through here to keep the
// two in step.
void chooseLanguage(const QString &code) {
    Localization::instance().setLanguage(code);
    LocaleService::instance().updateLocale(QLocale(code));
}

// Changes pen, brush, font and clip, and so saves the painter first and restores it on both ways
// out. The rect must be at least one pixel high, because a font's pixel size has to be above 0.
void paintFlag(QPainter &p, const QRectF &rect, const LanguageOption &language) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QString emoji = emojiFamily();
    if (!emoji.isEmpty()) {
        QFont font(emoji);
        font.setPixelSize(int(rect.height()));
        p.setFont(font);
        p.drawText(rect, Qt::AlignCenter, language.flag);
        p.restore();
        return;
    }
    // Drawn flags, 3:2 (Khmer) and 2:1 (British) fitted into the rect's height.
    const double h = rect.height() * 0.8;
    // A code other than "km" gets the British flag. A rect 20 high gives a flag 16 high, 24 wide
    // for Khmer and 27.2 for British. The rect's width is not looked at, except to centre the
    // flag.
    const double w = language.code == QLatin1String("km") ? h * 1.5 : h * 1.7;
    const QRectF f(rect.center().x() - w / 2, rect.center().y() - h / 2, w, h);
    QPainterPath clip;
    clip.addRoundedRect(f, 2, 2);
    // Besides rounding the corners, the clip cuts off the ends of the thick diagonals, which reach
    // past the flag.
    p.setClipPath(clip);
    p.setPen(Qt::NoPen);
    if (language.code == QLatin1String("km")) {
        p.fillRect(f, QColor(0xFF032EA1));
        p.fillRect(QRectF(f.left(), f.top() + h / 4, w, h / 2), QColor(0xFFE00025));
        // The temple: a base and three towers, the middle one higher.
        p.setBrush(Qt::white);
        const double cx = f.center().x(), base = f.top() + h * 0.68;
        p.drawRect(QRectF(cx - w * 0.22, base - h * 0.08, w * 0.44, h * 0.08));
        // Each pair is a tower's shift from the centre, as a share of the width, and the place of
        // its tip, as a share of the height from the top; the smaller number is the higher tower.
        for (const auto &[dx, top] : {std::pair{-0.14, 0.42}, std::pair{0.0, 0.3}, std::pair{0.14, 0.42}}) {
            QPolygonF tower;
            tower << QPointF(cx + w * dx - w * 0.05, base - h * 0.08) << QPointF(cx + w * dx, f.top() + h * top)
                  << QPointF(cx + w * dx + w * 0.05, base - h * 0.08);
            p.drawPolygon(tower);
        }
    } else {
        p.fillRect(f, QColor(0xFF012169));
        p.setBrush(Qt::NoBrush);
        // The order makes the layers: white diagonals, thinner red ones on them, then the white
        // upright cross over both and its red core last.
        p.setPen(QPen(Qt::white, h * 0.2));
        p.drawLine(f.topLeft(), f.bottomRight());
        p.drawLine(f.bottomLeft(), f.topRight());
        p.setPen(QPen(QColor(0xFFC8102E), h * 0.07));
        p.drawLine(f.topLeft(), f.bottomRight());
        p.drawLine(f.bottomLeft(), f.topRight());
        p.setPen(Qt::NoPen);
        // The white bars are a third of the height and the red ones a fifth, which leaves a white
        // edge on both sides: at a height of 15, white is 5, red 3 and each edge 1.
        p.fillRect(QRectF(f.center().x() - h / 6, f.top(), h / 3, h), Qt::white);
        p.fillRect(QRectF(f.left(), f.center().y() - h / 6, w, h / 3), Qt::white);
        p.fillRect(QRectF(f.center().x() - h / 10, f.top(), h / 5, h), QColor(0xFFC8102E));
        p.fillRect(QRectF(f.left(), f.center().y() - h / 10, w, h / 5), QColor(0xFFC8102E));
    }
    p.restore();
}

// --- LanguageTile ---

LanguageTile::LanguageTile(LanguageOption language, int flagSize, int cornerRadius, QWidget *parent)
    : LanguageTile(false, std::move(language), flagSize, cornerRadius, parent) {}

// A card shows the code in a box instead of a flag, so its flag size of 0 is not used; 14 is the
// corner radius.
LanguageTile *LanguageTile::card(LanguageOption language, QWidget *parent) {
    return new LanguageTile(true, std::move(language), 0, 14, parent);
}

// Both looks are built here, and `cardLook` decides which lead is measured and painted later.
LanguageTile::LanguageTile(bool cardLook, LanguageOption language, int flagSize, int cornerRadius, QWidget *parent)
    : QAbstractButton(parent), language_(std::move(language)), card_(cardLook), flagSize_(flagSize), cornerRadius_(cornerRadius) {
    setObjectName(QStringLiteral("LanguageTile_") + language_.code);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // Makes Qt repaint when the pointer enters or leaves; the hover colours depend on that.
    setAttribute(Qt::WA_Hover);
    setText(i18n(language_.titleKey));
    setAccessibleName(text());
}

// Both sides are made canonical, so a tile for "he" would also match a current "iw".
bool LanguageTile::isCurrent() const { return canonicalLanguageCode(language_.code) == currentLanguageCode(); }

// The sums follow `paintEvent` from left to right: margin, lead, gap, name, gap, check mark,
// margin. Room for the check is kept also when it is not drawn, so choosing a language does not
// call for a wider tile on its account. A card with a name 60 wide asks for 16 + 40 + 14 + 60 + 14
// + 22 + 16 = 182.
QSize LanguageTile::sizeHint() const {
    const QFontMetrics fm(sized(font(), 16, QFont::Medium));
    const int name = fm.horizontalAdvance(text());
    if (card_) return {16 + int(kCodeBox.width()) + 14 + name + 14 + 22 + 16, 60};
    // With a flag size of 20 this reserves 40 for a flag painted 32 wide, and the height is 52, as
    // 20 + 28 is less.
    return {16 + flagSize_ * 2 + 12 + name + 12 + 22 + 16, std::max(52, flagSize_ + 28)};
}

// Paints a background just while the tile is pressed, hovered or focused; otherwise what lies
// behind shows through. The flag's box is returned so that the name can start after it.
QRectF LanguageTile::paintRowLead(QPainter &p) {
    if (isDown() || underMouse() || hasFocus()) {
        QColor overlay = primaryOf(this);
        overlay.setAlphaF(isDown() ? 0.12 : 0.08);
        p.setPen(Qt::NoPen);
        p.setBrush(overlay);
        p.drawRoundedRect(QRectF(rect()), cornerRadius_, cornerRadius_);
    }
    const QRectF flag(16, (height() - flagSize_) / 2.0, flagSize_ * 1.6, flagSize_);
    paintFlag(p, flag, language_);
    return flag;
}

// The fill is settled in steps: the current language has its own colour, hover or focus changes
// the other cards alone, and pressing darkens whichever came out. Returns the code's box, as
// `paintRowLead` does the flag's.
QRectF LanguageTile::paintCardLead(QPainter &p, bool current) {
    const AppColorScheme colors = AppColorScheme::light();
    QColor fill = current ? colors.primaryContainer : colors.surfaceContainerLow;
    if (!current && (underMouse() || hasFocus())) fill = colors.surfaceContainerHigh;
    if (isDown()) fill = fill.darker(104);
    p.setBrush(fill);
    p.setPen(QPen(current ? colors.primary : colors.outlineVariant, current ? 1.5 : 1));
    // Moved in by half a pixel, because the outline is centred on the path and its outer half
    // would otherwise be cut off at the widget's edge.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius_, cornerRadius_);

    const QRectF box(QPointF(16, (height() - kCodeBox.height()) / 2.0), kCodeBox);
    p.setPen(Qt::NoPen);
    p.setBrush(current ? colors.primary : colors.surfaceContainerHighest);
    p.drawRoundedRect(box, 8, 8);
    p.setPen(current ? colors.onPrimary : colors.onSurfaceVariant);
    p.setFont(sized(font(), 13, QFont::Bold));
    p.drawText(box, Qt::AlignCenter, language_.code.toUpper());
    return box;
}

void LanguageTile::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool current = isCurrent();
    // Comes first because the lead painters leave their own pen, brush and font behind; the name
    // sets its font and pen afterwards.
    const QRectF lead = card_ ? paintCardLead(p, current) : paintRowLead(p);

    const int gap = card_ ? 14 : 12;
    const double checkSize = 22;
    const QRectF check(width() - 16 - checkSize, (height() - checkSize) / 2.0, checkSize, checkSize);
    p.setFont(sized(font(), 16, current ? QFont::DemiBold : QFont::Medium));
    p.setPen(card_ ? AppColorScheme::light().onSurface : palette().color(QPalette::WindowText));
    // The space between the lead and the check mark, less a gap on each side. In a row tile 200
    // wide with a flag size of 20, the flag ends at 48 and the check starts at 162, so the name
    // gets 60 to 150.
    const QRectF textRect(lead.right() + gap, 0, check.left() - gap - lead.right() - gap, height());
    const QString name = card_ ? p.fontMetrics().elidedText(text(), Qt::ElideRight, int(textRect.width())) : text();
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, name);
    if (current) paintCheck(p, check, card_ ? AppColorScheme::light().primary : primaryOf(this));
}

// The translated name may differ in width, so the layout is told as well. The repaint also moves
// the check mark, since the current language is read while painting.
void LanguageTile::changeEvent(QEvent *event) {
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        setText(i18n(language_.titleKey));
        setAccessibleName(text());
        updateGeometry();
        update();
    }
}

// --- LanguageSelector ---

LanguageSelector::LanguageSelector(QWidget *parent) : QAbstractButton(parent) {
    setObjectName(QStringLiteral("LanguageSelector"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    setText(i18n(shown().titleKey));
    setAccessibleName(text());
    // A fixed policy holds the widget at its size hint, so a new text changes its width through
    // `updateGeometry`.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [this] { LanguagePicker::show(this); });
}

const LanguageOption &LanguageSelector::shown() const {
    const auto &languages = offeredLanguages();
    // Whatever is not Khmer is shown as English, so a third offered language needs its own case
    // here.
    return currentLanguageCode() == QLatin1String("km") ? languages.at(1) : languages.at(0);
}

// Margin, flag, gap, text, gap, chevron, margin: a text 50 wide gives 128. `paintEvent` uses the
// same numbers, so change them together.
QSize LanguageSelector::sizeHint() const {
    const QFontMetrics fm(sized(font(), 14, QFont::Medium));
    return {12 + 26 + 8 + fm.horizontalAdvance(text()) + 6 + 16 + 10, 36};
}

void LanguageSelector::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = primaryOf(this);
    fill.setAlphaF(isDown() ? 0.14 : (underMouse() || hasFocus()) ? 0.1 : 0.05);
    p.setBrush(fill);
    QColor border = palette().color(QPalette::Mid);
    border.setAlphaF(0.7);
    p.setPen(QPen(border, 1));
    p.drawRoundedRect(r, 12, 12);

    paintFlag(p, QRectF(12, (height() - 16) / 2.0, 26, 16), shown());
    p.setFont(sized(font(), 14, QFont::Medium));
    const QColor textColor = palette().color(QPalette::WindowText);
    p.setPen(textColor);
    p.drawText(QRectF(12 + 26 + 8, 0, width() - (12 + 26 + 8) - 26, height()), Qt::AlignVCenter | Qt::AlignLeft,
               text());
    paintChevronDown(p, QRectF(width() - 10 - 16, (height() - 16) / 2.0, 16, 16), textColor);
}

// Here the language shown changes too, not just its translated name, so `shown` is asked again and
// the flag follows with the repaint.
void LanguageSelector::changeEvent(QEvent *event) {
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        setText(i18n(shown().titleKey));
        setAccessibleName(text());
        updateGeometry();
        update();
    }
}

// --- LanguagePicker ---

ModalSheet *LanguagePicker::show(QWidget *context) {
    // The width that decides the form is that of the overlay host, or of the window when there is
    // no host. With neither it counts as 0, which gives the sheet with a drag handle.
    const QWidget *area = OverlayHost::of(context);
    if (!area && context) area = context->window();
    const int windowWidth = area ? area->width() : 0;
    const bool dialog = windowWidth >= breakpoints::tablet;

    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("LanguagePicker"));
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(16, dialog ? 20 : 4, 16, 16);
    layout->setSpacing(4);
    auto *title = new TitleLabel(QStringLiteral("language.title"), content);
    title->setObjectName(QStringLiteral("title"));
    title->setFont(sized(title->font(), 18, QFont::Bold));
    title->setContentsMargins(8, 0, 8, 8);
    layout->addWidget(title);
    QList<LanguageTile *> tiles;
    for (const auto &language : offeredLanguages()) {
        auto *tile = new LanguageTile(language, 20, 12, content);
        layout->addWidget(tile);
        tiles.append(tile);
    }

    ModalSheet::Options options;
    if (dialog) {
        options.kind = ModalSheet::Kind::dialog;
        options.maxWidth = windowWidth >= breakpoints::desktop ? 420 : 360;
        options.cornerRadius = 20;
    } else {
        options.showDragHandle = true;
    }
    ModalSheet *sheet = ModalSheet::show(context, content, options);
    // Connected after the sheet is shown, because the handler needs it. The language is switched
    // before the sheet closes, so code that waits for the answer finds the new language in place.
    // The guarded pointer covers a sheet that is already gone by then.
    for (auto *tile : tiles) {
        QObject::connect(tile, &QAbstractButton::clicked, tile, [tile, sheet = QPointer<ModalSheet>(sheet)] {
            const QString code = tile->language().code;
            chooseLanguage(code);
            if (sheet) sheet->closeWith(code);
        });
    }
    return sheet;
}

#include "moc_language_picker.cpp"
