#include "core/theme/app_theme.h"

#include "core/i18n/i18n.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QMutex>
#include <QPointer>
#include <QRecursiveMutex>
#include <QPainter>
#include <QPainterPath>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>

#include <array>
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>

namespace {

QColor rgb(QRgb argb) { return QColor::fromRgba(argb); }

QColor withOpacity(QColor color, double opacity) {
    color.setAlphaF(color.alphaF() * opacity);
    return color;
}

// `overlay` at `opacity` painted over an opaque `base`.
QColor blend(const QColor &base, const QColor &overlay, double opacity) {
    const auto mix = [opacity](double a, double b) { return a + (b - a) * opacity; };
    return QColor::fromRgbF(float(mix(base.redF(), overlay.redF())), float(mix(base.greenF(), overlay.greenF())),
                            float(mix(base.blueF(), overlay.blueF())), base.alphaF());
}

// ---------------------------------------------------------------------------------------------
// Type scale: the standard sizes, re-weighted and re-coloured.

struct TextMetrics {
    TextRole role;
    const char *name;
    int pixelSize;
    double lineHeight;
    int weight;
    double letterSpacing;
    bool onSurfaceVariant; // colour: on surface variant instead of on surface
};

constexpr std::array<TextMetrics, 15> kTextMetrics{{
    {TextRole::displayLarge, "displayLarge", 57, 64.0 / 57, 700, -1.0, false},
    {TextRole::displayMedium, "displayMedium", 45, 52.0 / 45, 700, -0.5, false},
    {TextRole::displaySmall, "displaySmall", 36, 44.0 / 36, 600, 0.0, false},
    {TextRole::headlineLarge, "headlineLarge", 32, 40.0 / 32, 700, 0.0, false},
    {TextRole::headlineMedium, "headlineMedium", 28, 36.0 / 28, 600, 0.0, false},
    {TextRole::headlineSmall, "headlineSmall", 24, 32.0 / 24, 600, 0.0, false},
    {TextRole::titleLarge, "titleLarge", 22, 28.0 / 22, 700, 0.1, false},
    {TextRole::titleMedium, "titleMedium", 16, 24.0 / 16, 600, 0.15, false},
    {TextRole::titleSmall, "titleSmall", 14, 20.0 / 14, 600, 0.1, false},
    {TextRole::bodyLarge, "bodyLarge", 16, 1.5, 400, 0.5, false},
    {TextRole::bodyMedium, "bodyMedium", 14, 1.5, 400, 0.25, true},
    {TextRole::bodySmall, "bodySmall", 12, 1.4, 400, 0.4, true},
    {TextRole::labelLarge, "labelLarge", 14, 20.0 / 14, 600, 0.4, true},
    {TextRole::labelMedium, "labelMedium", 12, 16.0 / 12, 600, 0.4, true},
    {TextRole::labelSmall, "labelSmall", 11, 16.0 / 11, 500, 0.5, true},
}};

const TextMetrics &metricsOf(TextRole role) { return kTextMetrics[static_cast<std::size_t>(role)]; }

// The families of the list that this machine has, in the list's order; the whole list when it has
// none of them, or before there is an application to ask. A family the font database lacks draws
// nothing, yet the first text measured with it costs a fontconfig sort over every installed font.
// Kept until the fonts change.
struct InstalledFamilies {
    QRecursiveMutex mutex;
    QStringList families;
    bool known = false;
    QPointer<QGuiApplication> watched;
};

InstalledFamilies &installedFamilies() {
    static InstalledFamilies state;
    return state;
}

void forgetInstalledFamilies() {
    InstalledFamilies &state = installedFamilies();
    const QMutexLocker lock(&state.mutex);
    state.known = false;
}

QStringList themeFamilies() {
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (!app) return AppTheme::fontFamilies();
    InstalledFamilies &state = installedFamilies();
    const QMutexLocker lock(&state.mutex);
    if (state.watched != app) {
        state.watched = app;
        state.known = false;
        QObject::connect(app, &QGuiApplication::fontDatabaseChanged, app, &forgetInstalledFamilies);
    }
    if (!state.known) {
        const QStringList installed = QFontDatabase::families();
        state.families.clear();
        for (const QString &family : AppTheme::fontFamilies())
            if (installed.contains(family, Qt::CaseInsensitive)) state.families.append(family);
        if (state.families.isEmpty()) state.families = AppTheme::fontFamilies();
        state.known = true;
    }
    return state.families;
}

QFont makeFont(int pixelSize, int weight, double letterSpacing = 0.0) {
    QFont font(themeFamilies());
    font.setPixelSize(pixelSize);
    font.setWeight(static_cast<QFont::Weight>(weight));
    if (letterSpacing != 0.0) font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return font;
}

// ---------------------------------------------------------------------------------------------
// Colours of the components that differ between the light and the dark theme.

struct Components {
    QColor inputFill, inputBorder, inputDisabledBorder;
    QColor card, cardBorder;
    QColor dialog, sheet, menu, menuBorder;
    QColor tooltip, tooltipText;
    QColor tabBar, tabSelected, tabUnselected, tabIndicator;
    QColor divider;
    QColor disabledText;
};

Components componentsOf(const AppColorScheme &c) {
    const bool dark = c.brightness == Brightness::dark;
    Components k;
    k.inputFill = dark ? c.surfaceContainerLow : c.surfaceContainerLowest;
    k.inputBorder = withOpacity(c.outlineVariant, dark ? 0.5 : 0.7);
    k.inputDisabledBorder = withOpacity(c.outlineVariant, 0.3);
    k.card = dark ? c.surfaceContainerLow : c.surfaceContainerLowest;
    k.cardBorder = withOpacity(c.outlineVariant, dark ? 0.35 : 0.6);
    k.dialog = dark ? c.surfaceContainerHigh : c.surface;
    k.sheet = dark ? c.surfaceContainerLow : c.surface;
    k.menu = dark ? c.surfaceContainerHigh : c.surface;
    k.menuBorder = withOpacity(c.outlineVariant, 0.4);
    k.tooltip = dark ? c.surfaceContainerHighest : rgb(0xFF2C2310);
    k.tooltipText = dark ? c.onSurface : rgb(0xFFF5E8CC);
    k.tabBar = dark ? c.surfaceContainer : c.primary; // the app bar's colour, which tab bars sit in
    k.tabSelected = dark ? c.primary : c.onPrimary;
    k.tabUnselected = dark ? c.onSurfaceVariant : withOpacity(c.onPrimary, 0.7);
    k.tabIndicator = dark ? c.primary : c.onPrimary;
    k.divider = withOpacity(c.outlineVariant, 0.6);
    k.disabledText = withOpacity(c.onSurface, 0.38);
    return k;
}

// ---------------------------------------------------------------------------------------------
// Style sheet text.

QString css(const QColor &color) { return color.name(QColor::HexArgb); }

// Style sheets draw no arrow in a restyled drop-down or step button without an image: the
// chevrons of each scheme's colour ship as files (1x and @2x) in the assets' images/theme folder,
// which the sheet names through this search-path prefix. Painting them at each start would load
// every image plug-in just to write a PNG.
const QString kImagePrefix = QStringLiteral("orvanetheme");

enum class Chevron { up, down };

QString chevronFile(Chevron direction, const QColor &color) {
    return QStringLiteral("chevron-%1-%2.png")
        .arg(direction == Chevron::up ? QStringLiteral("up") : QStringLiteral("down"), color.name(QColor::HexRgb).mid(1));
}

QString chevronUrl(Chevron direction, const QColor &color) {
    return QStringLiteral("url(%1:%2)").arg(kImagePrefix, chevronFile(direction, color));
}

QString px(int value) { return QString::number(value) + QStringLiteral("px"); }

class StyleSheet {
public:
    using Declarations = std::initializer_list<std::pair<const char *, QString>>;
    void rule(const QString &selector, Declarations declarations) {
        text_ += selector + QStringLiteral(" {");
        for (const auto &[property, value] : declarations)
            text_ += QLatin1Char(' ') + QLatin1String(property) + QStringLiteral(": ") + value + QLatin1Char(';');
        text_ += QStringLiteral(" }\n");
    }
    QString text() const { return text_; }

private:
    QString text_;
};

// Appends a state or attribute to every selector of a comma-separated list.
QString each(const QString &selectors, const QString &suffix) {
    QStringList parts = selectors.split(QLatin1Char(','));
    for (auto &part : parts) part = part.trimmed() + suffix;
    return parts.join(QStringLiteral(", "));
}

struct Border {
    QColor color = Qt::transparent;
    int width = 0;
};

struct ButtonSpec {
    QString selector; // the variant's selector
    QColor background, foreground;
    QColor disabledBackground, disabledForeground;
    QColor overlay;   // pressed (and hovered when overlayOnHover) tint
    double overlayOpacity;
    bool overlayOnHover;
    Border border, hoverBorder, pressedBorder, disabledBorder;
    int padH, padV, radius, fontSize, fontWeight;
    QColor checkedBackground = QColor(); // checkable chips
};

// Keeps a control's outer size when its border grows in a state.
QString padding(int padV, int padH, int border, int referenceBorder) {
    const int shift = referenceBorder - border;
    return px(padV + shift) + QLatin1Char(' ') + px(padH + shift);
}

QString borderText(const Border &b) {
    return b.width == 0 ? QStringLiteral("none") : px(b.width) + QStringLiteral(" solid ") + css(b.color);
}

void addButton(StyleSheet &sheet, const ButtonSpec &b) {
    const auto stateBackground = [&](double opacity) {
        // A transparent button shows the tint itself; an opaque one blends it in.
        return b.background.alpha() == 0 ? css(withOpacity(b.overlay, opacity))
                                         : css(blend(b.background, b.overlay, opacity));
    };
    const int ref = b.border.width;
    sheet.rule(b.selector, {{"background-color", css(b.background)},
                            {"color", css(b.foreground)},
                            {"border", borderText(b.border)},
                            {"border-radius", px(b.radius)},
                            {"padding", padding(b.padV, b.padH, b.border.width, ref)},
                            {"font-size", px(b.fontSize)},
                            {"font-weight", QString::number(b.fontWeight)}});
    if (b.checkedBackground.isValid())
        sheet.rule(each(b.selector, QStringLiteral(":checked")), {{"background-color", css(b.checkedBackground)}});
    const Border hover = b.hoverBorder.width ? b.hoverBorder : b.border;
    if (b.overlayOnHover)
        sheet.rule(each(b.selector, QStringLiteral(":hover")), {{"background-color", stateBackground(b.overlayOpacity)},
                                                           {"border", borderText(hover)},
                                                           {"padding", padding(b.padV, b.padH, hover.width, ref)}});
    const Border pressed = b.pressedBorder.width ? b.pressedBorder : b.border;
    sheet.rule(each(b.selector, QStringLiteral(":pressed")), {{"background-color", stateBackground(b.overlayOpacity)},
                                                         {"border", borderText(pressed)},
                                                         {"padding", padding(b.padV, b.padH, pressed.width, ref)}});
    const Border disabled = b.disabledBorder.width ? b.disabledBorder : b.border;
    sheet.rule(each(b.selector, QStringLiteral(":disabled")), {{"background-color", css(b.disabledBackground)},
                                                          {"color", css(b.disabledForeground)},
                                                          {"border", borderText(disabled)},
                                                          {"padding", padding(b.padV, b.padH, disabled.width, ref)}});
}

QString variant(const char *name) {
    return QStringLiteral("QPushButton[variant=\"%1\"]").arg(QLatin1String(name));
}

QString buildStyleSheet(const AppColorScheme &c, const Components &k) {
    StyleSheet s;
    const QColor none = Qt::transparent;

    // Buttons. Border widths are whole pixels in style sheets: 1.5 is drawn as 2.
    const std::array<ButtonSpec, 6> buttons{{
        {QStringLiteral("QPushButton, ") + variant("elevated"), c.primary, c.onPrimary, c.surfaceContainerHighest,
         withOpacity(c.onSurfaceVariant, 0.5), c.onPrimary, 0.12, false, {}, {}, {}, {}, 24, 14, 14, 14, 700},
        {variant("filled"), c.primaryContainer, c.onPrimaryContainer, c.surfaceContainerHighest, k.disabledText,
         c.onPrimaryContainer, 0.10, true, {}, {}, {}, {}, 24, 14, 14, 14, 700},
        {variant("outlined"), none, c.primary, none, k.disabledText, c.primary, 0.08, true,
         {withOpacity(c.primary, 0.7), 2}, {c.primary, 2}, {c.primary, 2}, {withOpacity(c.outlineVariant, 0.5), 1},
         24, 14, 14, 14, 700},
        {variant("text"), none, c.primary, none, k.disabledText, c.primary, 0.08, true, {}, {}, {}, {}, 16, 10, 14, 14,
         700},
        {variant("fab"), c.primary, c.onPrimary, c.surfaceContainerHighest, k.disabledText, c.onPrimary, 0.15, true,
         {}, {}, {}, {}, 16, 16, 18, 14, 700},
        {variant("chip"), c.surfaceContainerHighest, c.onSurfaceVariant, withOpacity(c.surfaceContainerHighest, 0.5),
         k.disabledText, c.onSurfaceVariant, 0.08, false, {withOpacity(c.outlineVariant, 0.7), 1}, {}, {}, {}, 10, 4,
         16, 12, 600, c.primaryContainer},
    }};
    for (const auto &button : buttons) addButton(s, button);

    // Input fields: 14 by 16 inside a 1-pixel border; a 2-pixel border takes one pixel of padding.
    const QString fields = QStringLiteral("QLineEdit, QTextEdit, QPlainTextEdit, QAbstractSpinBox, QComboBox");
    const auto fieldSelector = [&](const QString &suffix) { return each(fields, suffix); };
    s.rule(fields, {{"background-color", css(k.inputFill)},
                    {"color", css(c.onSurface)},
                    {"border", px(1) + QStringLiteral(" solid ") + css(k.inputBorder)},
                    {"border-radius", px(16)},
                    {"padding", padding(14, 16, 1, 1)},
                    {"selection-background-color", css(c.primary)},
                    {"selection-color", css(c.onPrimary)}});
    s.rule(fieldSelector(QStringLiteral(":focus")),
           {{"border", px(2) + QStringLiteral(" solid ") + css(c.primary)}, {"padding", padding(14, 16, 2, 1)}});
    s.rule(fieldSelector(QStringLiteral("[error=\"true\"]")),
           {{"border", px(1) + QStringLiteral(" solid ") + css(c.error)}, {"padding", padding(14, 16, 1, 1)}});
    s.rule(fieldSelector(QStringLiteral("[error=\"true\"]:focus")),
           {{"border", px(2) + QStringLiteral(" solid ") + css(c.error)}, {"padding", padding(14, 16, 2, 1)}});
    // Drop-down and step buttons sit inside the rounded field without boxes of their own.
    s.rule(QStringLiteral("QComboBox::drop-down"), {{"subcontrol-origin", QStringLiteral("padding")},
                                                    {"subcontrol-position", QStringLiteral("center right")},
                                                    {"width", px(32)},
                                                    {"border", QStringLiteral("none")},
                                                    {"background-color", css(none)}});
    s.rule(QStringLiteral("QAbstractSpinBox::up-button, QAbstractSpinBox::down-button"),
           {{"subcontrol-origin", QStringLiteral("border")},
            {"width", px(24)},
            {"border", QStringLiteral("none")},
            {"background-color", css(none)}});
    s.rule(QStringLiteral("QAbstractSpinBox::up-button"), {{"subcontrol-position", QStringLiteral("top right")},
                                                           {"margin", QStringLiteral("6px 6px 0px 0px")}});
    s.rule(QStringLiteral("QAbstractSpinBox::down-button"), {{"subcontrol-position", QStringLiteral("bottom right")},
                                                             {"margin", QStringLiteral("0px 6px 6px 0px")}});
    s.rule(QStringLiteral("QComboBox::down-arrow"),
           {{"image", chevronUrl(Chevron::down, c.onSurfaceVariant)}, {"width", px(12)}, {"height", px(12)}});
    s.rule(QStringLiteral("QAbstractSpinBox::up-arrow"),
           {{"image", chevronUrl(Chevron::up, c.onSurfaceVariant)}, {"width", px(10)}, {"height", px(10)}});
    s.rule(QStringLiteral("QAbstractSpinBox::down-arrow"),
           {{"image", chevronUrl(Chevron::down, c.onSurfaceVariant)}, {"width", px(10)}, {"height", px(10)}});
    s.rule(fieldSelector(QStringLiteral(":disabled")),
           {{"border", px(1) + QStringLiteral(" solid ") + css(k.inputDisabledBorder)}, {"color", css(k.disabledText)}});

    // Text roles for labels, and the error line under a field.
    for (const auto &metrics : kTextMetrics)
        s.rule(QStringLiteral("QLabel[textRole=\"%1\"]").arg(QLatin1String(metrics.name)),
               {{"font-size", px(metrics.pixelSize)},
                {"font-weight", QString::number(metrics.weight)},
                {"color", css(metrics.onSurfaceVariant ? c.onSurfaceVariant : c.onSurface)}});
    s.rule(QStringLiteral("QLabel[textRole=\"fieldError\"]"), {{"font-size", px(12)}, {"color", css(c.error)}});

    // Surfaces.
    s.rule(QStringLiteral("QFrame[card=\"true\"]"), {{"background-color", css(k.card)},
                                                     {"border", px(1) + QStringLiteral(" solid ") + css(k.cardBorder)},
                                                     {"border-radius", px(20)}});
    s.rule(QStringLiteral("QDialog"), {{"background-color", css(k.dialog)}});
    s.rule(QStringLiteral("QFrame[dialog=\"true\"]"),
           {{"background-color", css(k.dialog)}, {"border", QStringLiteral("none")}, {"border-radius", px(24)}});
    s.rule(QStringLiteral("QFrame[sheet=\"true\"]"), {{"background-color", css(k.sheet)},
                                                      {"border", QStringLiteral("none")},
                                                      {"border-top-left-radius", px(28)},
                                                      {"border-top-right-radius", px(28)}});

    // Menus and drop-down lists.
    const QString menuBorder = px(1) + QStringLiteral(" solid ") + css(k.menuBorder);
    s.rule(QStringLiteral("QMenu"), {{"background-color", css(k.menu)},
                                     {"border", menuBorder},
                                     {"border-radius", px(16)},
                                     {"padding", QStringLiteral("8px 0px")}});
    s.rule(QStringLiteral("QMenu::item"), {{"color", css(c.onSurface)},
                                           {"background-color", css(none)},
                                           {"padding", QStringLiteral("8px 16px")},
                                           {"font-size", px(14)}});
    s.rule(QStringLiteral("QMenu::item:selected"), {{"background-color", css(withOpacity(c.primary, 0.08))}});
    s.rule(QStringLiteral("QMenu::item:disabled"), {{"color", css(k.disabledText)}});
    s.rule(QStringLiteral("QMenu::separator"), {{"height", px(1)}, {"background-color", css(k.divider)},
                                                {"margin", QStringLiteral("4px 0px")}});
    s.rule(QStringLiteral("QComboBox QAbstractItemView"), {{"background-color", css(k.menu)},
                                                           {"color", css(c.onSurface)},
                                                           {"border", menuBorder},
                                                           {"selection-background-color", css(withOpacity(c.primary, 0.08))},
                                                           {"selection-color", css(c.onSurface)},
                                                           {"outline", QStringLiteral("0")}});

    // Tab bar: an underline indicator, no divider.
    s.rule(QStringLiteral("QTabWidget::pane"), {{"border", QStringLiteral("none")}});
    s.rule(QStringLiteral("QTabBar"), {{"background-color", css(k.tabBar)}});
    s.rule(QStringLiteral("QTabBar::tab"), {{"background-color", css(none)},
                                            {"color", css(k.tabUnselected)},
                                            {"border", QStringLiteral("none")},
                                            {"border-bottom", px(3) + QStringLiteral(" solid transparent")},
                                            {"padding", QStringLiteral("12px 16px")},
                                            {"font-size", px(14)},
                                            {"font-weight", QStringLiteral("500")}});
    s.rule(QStringLiteral("QTabBar::tab:hover"), {{"background-color", css(withOpacity(c.primary, 0.08))}});
    s.rule(QStringLiteral("QTabBar::tab:selected"),
           {{"color", css(k.tabSelected)},
            {"border-bottom", px(3) + QStringLiteral(" solid ") + css(k.tabIndicator)},
            {"font-weight", QStringLiteral("700")}});

    // List tiles: item views and custom tile frames.
    s.rule(QStringLiteral("QListView"), {{"background-color", css(none)}, {"border", QStringLiteral("none")},
                                         {"outline", QStringLiteral("0")}});
    s.rule(QStringLiteral("QListView::item, QFrame[listTile=\"true\"]"),
           {{"color", css(c.onSurface)},
            {"background-color", css(none)},
            {"border", QStringLiteral("none")},
            {"border-radius", px(12)},
            {"padding", QStringLiteral("4px 16px")}});
    s.rule(QStringLiteral("QListView::item:selected, QFrame[listTile=\"true\"][selected=\"true\"]"),
           {{"background-color", css(withOpacity(c.primaryContainer, 0.45))}, {"color", css(c.primary)}});

    // Check boxes and radios: the indicators are drawn by the theme's style; here only the text.
    s.rule(QStringLiteral("QCheckBox, QRadioButton"), {{"color", css(c.onSurface)}, {"spacing", px(8)}});
    s.rule(QStringLiteral("QCheckBox:disabled, QRadioButton:disabled"), {{"color", css(k.disabledText)}});

    // Progress bars: a 4-pixel line, no text.
    s.rule(QStringLiteral("QProgressBar"), {{"background-color", css(c.surfaceContainerHighest)},
                                            {"border", QStringLiteral("none")},
                                            {"border-radius", px(2)},
                                            {"color", css(none)}});
    s.rule(QStringLiteral("QProgressBar[orientation=\"1\"]"), {{"min-height", px(4)}, {"max-height", px(4)}});
    s.rule(QStringLiteral("QProgressBar[orientation=\"2\"]"), {{"min-width", px(4)}, {"max-width", px(4)}});
    s.rule(QStringLiteral("QProgressBar::chunk"), {{"background-color", css(c.primary)}, {"border-radius", px(2)}});

    // Sliders: a 4-pixel track, a 20-pixel round thumb.
    for (const auto &[orientation, across, along, margin] :
         std::array<std::array<const char *, 4>, 2>{{{"horizontal", "height", "width", "-8px 0px"},
                                                     {"vertical", "width", "height", "0px -8px"}}}) {
        const QString slider = QStringLiteral("QSlider::%1:") + QLatin1String(orientation);
        s.rule(slider.arg(QStringLiteral("groove")), {{across, px(4)},
                                                       {"background-color", css(c.surfaceContainerHighest)},
                                                       {"border-radius", px(2)}});
        s.rule(slider.arg(QStringLiteral("sub-page")), {{"background-color", css(c.primary)}, {"border-radius", px(2)}});
        s.rule(slider.arg(QStringLiteral("add-page")),
               {{"background-color", css(c.surfaceContainerHighest)}, {"border-radius", px(2)}});
        s.rule(slider.arg(QStringLiteral("handle")), {{"background-color", css(c.primary)},
                                                       {across, px(20)},
                                                       {along, px(20)},
                                                       {"margin", QLatin1String(margin)},
                                                       {"border-radius", px(10)}});
        s.rule(slider.arg(QStringLiteral("handle")) + QStringLiteral(":pressed"),
               {{"background-color", css(blend(c.primary, c.onPrimary, 0.12))}});
    }

    // Tool tips.
    s.rule(QStringLiteral("QToolTip"), {{"background-color", css(k.tooltip)},
                                        {"color", css(k.tooltipText)},
                                        {"border", QStringLiteral("none")},
                                        {"border-radius", px(8)},
                                        {"padding", QStringLiteral("6px 12px")},
                                        {"font-size", px(12)}});

    // Badges: a count pill 18 high, or a bare dot 8 wide.
    s.rule(QStringLiteral("QLabel[badge=\"true\"]"), {{"background-color", css(c.error)},
                                                      {"color", css(c.onError)},
                                                      {"font-size", px(11)},
                                                      {"font-weight", QStringLiteral("700")},
                                                      {"min-height", px(18)},
                                                      {"max-height", px(18)},
                                                      {"min-width", px(10)},
                                                      {"border-radius", px(9)},
                                                      {"padding", QStringLiteral("0px 4px")},
                                                      {"qproperty-alignment", QStringLiteral("AlignCenter")}});
    s.rule(QStringLiteral("QLabel[badge=\"small\"]"), {{"background-color", css(c.error)},
                                                       {"min-width", px(8)},
                                                       {"max-width", px(8)},
                                                       {"min-height", px(8)},
                                                       {"max-height", px(8)},
                                                       {"border-radius", px(4)},
                                                       {"padding", px(0)}});

    // Dividers.
    s.rule(QStringLiteral("QFrame[frameShape=\"4\"], QFrame[divider=\"true\"]"),
           {{"border", QStringLiteral("none")}, {"background-color", css(k.divider)}, {"max-height", px(1)},
            {"min-height", px(1)}});
    s.rule(QStringLiteral("QFrame[frameShape=\"5\"]"),
           {{"border", QStringLiteral("none")}, {"background-color", css(k.divider)}, {"max-width", px(1)},
            {"min-width", px(1)}});

    return s.text();
}

// ---------------------------------------------------------------------------------------------
// Palette.

QPalette buildPalette(const AppColorScheme &c, const Components &k) {
    QPalette p;
    const auto both = [&p](QPalette::ColorRole role, const QColor &color) {
        p.setColor(QPalette::All, role, color);
    };
    both(QPalette::Window, c.surface);
    both(QPalette::WindowText, c.onSurface);
    both(QPalette::Base, k.inputFill);
    both(QPalette::AlternateBase, c.surfaceContainerLow);
    both(QPalette::Text, c.onSurface);
    both(QPalette::PlaceholderText, withOpacity(c.onSurfaceVariant, 0.6));
    both(QPalette::Button, c.surfaceContainerHigh);
    both(QPalette::ButtonText, c.onSurface);
    both(QPalette::BrightText, c.error);
    both(QPalette::Highlight, c.primary);
    both(QPalette::HighlightedText, c.onPrimary);
    both(QPalette::Link, c.primary);
    both(QPalette::LinkVisited, c.tertiary);
    both(QPalette::ToolTipBase, k.tooltip);
    both(QPalette::ToolTipText, k.tooltipText);
    both(QPalette::Light, c.surfaceContainerLowest);
    both(QPalette::Midlight, c.surfaceContainerHigh);
    both(QPalette::Mid, c.outlineVariant);
    both(QPalette::Dark, c.outline);
    both(QPalette::Shadow, c.shadow);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, k.disabledText);
    p.setColor(QPalette::Disabled, QPalette::Button, c.surfaceContainerHighest);
    return p;
}

// ---------------------------------------------------------------------------------------------
// Fusion with the theme's check box and radio indicators (style sheets cannot draw a check mark
// without image files).

class ThemeStyle final : public QProxyStyle {
public:
    explicit ThemeStyle(const AppColorScheme &scheme)
        : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))), scheme_(scheme) {}

    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override {
        switch (metric) {
        case PM_IndicatorWidth:
        case PM_IndicatorHeight:
        case PM_ExclusiveIndicatorWidth:
        case PM_ExclusiveIndicatorHeight:
            return 18;
        default:
            return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override {
        if (element == PE_IndicatorCheckBox || element == PE_IndicatorItemViewItemCheck) {
            drawCheckBox(option, painter);
            return;
        }
        if (element == PE_IndicatorRadioButton) {
            drawRadio(option, painter);
            return;
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

private:
    QColor tone(const QStyleOption *option, const QColor &color) const {
        return option->state & State_Enabled ? color : withOpacity(scheme_.onSurface, 0.38);
    }

    void drawCheckBox(const QStyleOption *option, QPainter *painter) const {
        const QRectF box = QRectF(option->rect).adjusted(1, 1, -1, -1);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const bool on = option->state & State_On;
        const bool partial = option->state & State_NoChange;
        if (on || partial) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(tone(option, scheme_.primary));
            painter->drawRoundedRect(box, 4, 4);
            QPen mark(option->state & State_Enabled ? scheme_.onPrimary : scheme_.surface, 2.0);
            mark.setCapStyle(Qt::RoundCap);
            mark.setJoinStyle(Qt::RoundJoin);
            painter->setPen(mark);
            const double w = box.width(), h = box.height();
            if (partial) {
                painter->drawLine(QPointF(box.left() + w * 0.25, box.center().y()),
                                  QPointF(box.right() - w * 0.25, box.center().y()));
            } else {
                QPainterPath tick;
                tick.moveTo(box.left() + w * 0.22, box.top() + h * 0.52);
                tick.lineTo(box.left() + w * 0.42, box.top() + h * 0.72);
                tick.lineTo(box.left() + w * 0.78, box.top() + h * 0.30);
                painter->setBrush(Qt::NoBrush);
                painter->drawPath(tick);
            }
        } else {
            painter->setPen(QPen(tone(option, scheme_.outline), 1.5));
            painter->setBrush(Qt::NoBrush);
            painter->drawRoundedRect(box.adjusted(0.75, 0.75, -0.75, -0.75), 4, 4);
        }
        painter->restore();
    }

    void drawRadio(const QStyleOption *option, QPainter *painter) const {
        const QRectF box = QRectF(option->rect).adjusted(1, 1, -1, -1);
        const bool on = option->state & State_On;
        const QColor color = tone(option, on ? scheme_.primary : scheme_.outline);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(color, 2.0));
        painter->setBrush(Qt::NoBrush);
        painter->drawEllipse(box.adjusted(1, 1, -1, -1));
        if (on) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(color);
            const double r = box.width() * 0.25;
            painter->drawEllipse(box.center(), r, r);
        }
        painter->restore();
    }

    AppColorScheme scheme_;
};

} // namespace

// -------------------------------------------------------------------------------------------------

AppColorScheme AppColorScheme::light() {
    AppColorScheme c;
    c.brightness = Brightness::light;
    c.primary = rgb(0xFFFBA205);
    c.onPrimary = rgb(0xFFFFFFFF);
    c.primaryContainer = rgb(0xFFFFE0A0);
    c.onPrimaryContainer = rgb(0xFF3D1E00);
    c.secondary = rgb(0xFF7C5C1E);
    c.onSecondary = rgb(0xFFFFFFFF);
    c.secondaryContainer = rgb(0xFFFFDEA0);
    c.onSecondaryContainer = rgb(0xFF271900);
    c.tertiary = rgb(0xFFB5622A);
    c.onTertiary = rgb(0xFFFFFFFF);
    c.tertiaryContainer = rgb(0xFFFFDCC4);
    c.onTertiaryContainer = rgb(0xFF3E1400);
    c.error = rgb(0xFFBA1A1A);
    c.onError = rgb(0xFFFFFFFF);
    c.errorContainer = rgb(0xFFFFDAD6);
    c.onErrorContainer = rgb(0xFF410002);
    c.surface = rgb(0xFFFFF8EE);
    c.onSurface = rgb(0xFF1E1400);
    c.surfaceContainerLowest = rgb(0xFFFFFFFF);
    c.surfaceContainerLow = rgb(0xFFFDF5E8);
    c.surfaceContainer = rgb(0xFFF9EFD8);
    c.surfaceContainerHigh = rgb(0xFFF4E8CE);
    c.surfaceContainerHighest = rgb(0xFFEEE0C4);
    c.onSurfaceVariant = rgb(0xFF4E3F2C);
    c.outline = rgb(0xFF9D7B4A);
    c.outlineVariant = rgb(0xFFD8C4A0);
    c.shadow = rgb(0xFF1A0A00);
    c.scrim = rgb(0xFF1A0A00);
    c.inverseSurface = rgb(0xFF352C1B);
    c.onInverseSurface = rgb(0xFFFBF0E0);
    c.inversePrimary = rgb(0xFFFFCC5C);
    c.surfaceTint = rgb(0xFFFBA205);
    return c;
}

AppColorScheme AppColorScheme::dark() {
    AppColorScheme c;
    c.brightness = Brightness::dark;
    c.primary = rgb(0xFFFFB930);
    c.onPrimary = rgb(0xFF1C0900);
    c.primaryContainer = rgb(0xFF3D2800);
    c.onPrimaryContainer = rgb(0xFFFFD98A);
    c.secondary = rgb(0xFFCEA85C);
    c.onSecondary = rgb(0xFF1E1000);
    c.secondaryContainer = rgb(0xFF302000);
    c.onSecondaryContainer = rgb(0xFFEDD090);
    c.tertiary = rgb(0xFFD98870);
    c.onTertiary = rgb(0xFF2A1000);
    c.tertiaryContainer = rgb(0xFF461E00);
    c.onTertiaryContainer = rgb(0xFFFFCDB0);
    c.error = rgb(0xFFFFB4AB);
    c.onError = rgb(0xFF690005);
    c.errorContainer = rgb(0xFF93000A);
    c.onErrorContainer = rgb(0xFFFFDAD6);
    c.surface = rgb(0xFF131109);
    c.onSurface = rgb(0xFFEDE0CB);
    c.surfaceContainerLowest = rgb(0xFF0D0B07);
    c.surfaceContainerLow = rgb(0xFF1C1A12);
    c.surfaceContainer = rgb(0xFF242118);
    c.surfaceContainerHigh = rgb(0xFF2D2A20);
    c.surfaceContainerHighest = rgb(0xFF383429);
    c.onSurfaceVariant = rgb(0xFFB8A888);
    c.outline = rgb(0xFF7A6A52);
    c.outlineVariant = rgb(0xFF38312A);
    c.shadow = rgb(0xFF000000);
    c.scrim = rgb(0xFF000000);
    c.inverseSurface = rgb(0xFFEDE0CB);
    c.onInverseSurface = rgb(0xFF332A1C);
    c.inversePrimary = rgb(0xFF7A5000);
    c.surfaceTint = rgb(0xFFFFB930);
    return c;
}

AppTheme AppTheme::light() { return buildTheme(AppColorScheme::light()); }
AppTheme AppTheme::dark() { return buildTheme(AppColorScheme::dark()); }

AppTheme AppTheme::buildTheme(const AppColorScheme &scheme) {
    AppTheme theme;
    theme.scheme_ = scheme;
    const Components components = componentsOf(scheme);
    theme.palette_ = buildPalette(scheme, components);
    theme.styleSheet_ = buildStyleSheet(scheme, components);
    return theme;
}

QStringList AppTheme::fontFamilies() {
    return {QStringLiteral("KantumruyPro"),    QStringLiteral("Noto Sans Khmer"), QStringLiteral("NotoSansKhmer"),
            QStringLiteral("Khmer OS System"), QStringLiteral("Khmer OS"),        QStringLiteral("Khmer Sangam MN"),
            QStringLiteral("Noto Serif Khmer"), QStringLiteral("Arial Unicode MS")};
}

QFont AppTheme::font() { return makeFont(14, 400); }

TextStyle AppTheme::textStyle(TextRole role) const {
    const TextMetrics &metrics = metricsOf(role);
    return {makeFont(metrics.pixelSize, metrics.weight, metrics.letterSpacing),
            metrics.onSurfaceVariant ? scheme_.onSurfaceVariant : scheme_.onSurface, metrics.lineHeight};
}

QString AppTheme::textRoleName(TextRole role) { return QLatin1String(metricsOf(role).name); }

void AppTheme::apply(QApplication &app) const {
    const QDir fonts(assetsDirectory() + QStringLiteral("/fonts"));
    for (const QString &file : fonts.entryList({QStringLiteral("*.ttf"), QStringLiteral("*.otf")}, QDir::Files))
        QFontDatabase::addApplicationFont(fonts.filePath(file));
    forgetInstalledFamilies();
    QDir::setSearchPaths(kImagePrefix, {assetsDirectory() + QStringLiteral("/images/theme")});
    // The style first: changing it resets the palette.
    QApplication::setStyle(new ThemeStyle(scheme_));
    app.setPalette(palette_);
    app.setFont(font());
    app.setStyleSheet(styleSheet_);
}

QFont scaledFont(QFont font, double factor) {
    if (font.pixelSize() > 0) font.setPixelSize(std::max(1, int(std::lround(font.pixelSize() * factor))));
    else if (font.pointSizeF() > 0) font.setPointSizeF(font.pointSizeF() * factor);
    return font;
}
