/*
 * Turns a window width into the layout choices of the spin screens and builds the widgets and
 * colours they share. CoinResponsive sorts the width into desktop, tablet or mobile, and a small
 * template picks the content width and column choices for that class, so the breakpoints are not
 * kept here. The row checks the window again on show and resize, while the card and the stat tile
 * write palette colours into their style sheets once, in their constructors. The delete
 * confirmation is only configured here and then handed to showConfirmDialog.
 */
#include "feature/spin/presentation/spin_layout.h"

#include "core/i18n/i18n.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/icon_font.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>

namespace spin {

namespace spin_layout_detail {

// All three values share one type T, so a caller mixing a number with std::nullopt has to name T
// itself, as maxContentWidth does.
template <class T>
T byClass(int width, T desktop, T tablet, T mobile) {
    switch (CoinResponsive::widthClass(width)) {
    case CoinWidthClass::desktop: return desktop;
    case CoinWidthClass::tablet: return tablet;
    case CoinWidthClass::mobile: return mobile;
    }
    // Reached only for a value outside the three cases above; it then counts as mobile.
    return mobile;
}

// Style sheet text that keeps the alpha, which QColor::name() drops by default. Alpha is written
// as a fraction with three decimals, so 0.4 becomes "0.400".
QString rgba(const QColor &color) {
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(QString::number(color.alphaF(), 'f', 3));
}

QColor withAlpha(QColor color, double alpha) {
    color.setAlphaF(alpha);
    return color;
}

} // namespace spin_layout_detail

namespace sld = spin_layout_detail;

std::optional<int> SpinResponsive::maxContentWidth(int windowWidth) {
    return sld::byClass<std::optional<int>>(windowWidth, 1120, 720, std::nullopt);
}

bool SpinResponsive::useTwoColumnEditor(int windowWidth) { return sld::byClass(windowWidth, true, false, false); }
int SpinResponsive::gamesGridColumns(int windowWidth) { return sld::byClass(windowWidth, 2, 2, 1); }
bool SpinResponsive::isWide(int windowWidth) { return !CoinResponsive::isMobileForm(windowWidth); }

QMargins SpinResponsive::listPadding(int windowWidth, int bottom) {
    return CoinResponsive::listPadding(windowWidth, bottom);
}

QWidget *SpinResponsive::pageBody(QWidget *content, QWidget *parent) {
    // The function itself is passed, not a computed width, so the limit can be worked out again
    // for another window width.
    return CoinResponsive::boundedBody(content, &SpinResponsive::maxContentWidth, parent);
}

SpinResponsiveRow::SpinResponsiveRow(QList<QWidget *> children, int gap, QWidget *parent)
    : QWidget(parent), gap_(gap) {
    // Starts side by side to match stacked_ being false; relayout() relies on the two agreeing,
    // because it does nothing when the mode is unchanged.
    layout_ = new QBoxLayout(QBoxLayout::LeftToRight, this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(gap_);
    for (QWidget *child : children) {
        children_.append(child);
        layout_->addWidget(child, 1, Qt::AlignTop);
    }
}

void SpinResponsiveRow::relayout() {
    const bool stacked = !SpinResponsive::isWide(CoinResponsive::windowWidth(this));
    // Skips the layout work on resizes that stay in the same mode, and ends the round if changing
    // the direction causes another resize.
    if (stacked == stacked_) return;
    stacked_ = stacked;
    layout_->setDirection(stacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    // Side by side, AlignTop keeps a shorter child level with the top of its neighbour; stacked,
    // an empty alignment lets it fill its cell. A child deleted elsewhere has become null in its
    // QPointer and is passed over.
    for (const auto &child : children_)
        if (child) layout_->setAlignment(child, stacked ? Qt::Alignment() : Qt::AlignTop);
}

void SpinResponsiveRow::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    relayout();
}

void SpinResponsiveRow::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    relayout();
}

SpinCard::SpinCard(QWidget *child, QWidget *parent) : QFrame(parent) {
    setObjectName(QStringLiteral("spinCard"));
    const QColor outline = sld::withAlpha(palette().color(QPalette::Mid), 0.4);
    // The selector names this object, so the border and corners do not spread to frames inside the
    // card.
    setStyleSheet(QStringLiteral("QFrame#spinCard{background:%1;border:1px solid %2;border-radius:16px;}")
                      .arg(palette().color(QPalette::Base).name(), sld::rgba(outline)));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 14);
    if (child) layout->addWidget(child);
}

SpinRetry::SpinRetry(const QString &message, std::function<void()> onRetry, QWidget *parent) : QWidget(parent) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->addStretch(1);
    auto *icon = new QLabel(this);
    icon->setPixmap(materialGlyphIcon(QChar(0xE000), QColor(0xD6, 0x45, 0x45), 48).pixmap(48, 48));
    icon->setAlignment(Qt::AlignCenter);
    layout->addWidget(icon);
    layout->addSpacing(12);
    auto *text = new QLabel(message, this);
    text->setObjectName(QStringLiteral("spinRetryMessage"));
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    layout->addWidget(text);
    layout->addSpacing(16);
    retry_ = new QPushButton(i18n(QStringLiteral("common.retry")), this);
    retry_->setObjectName(QStringLiteral("spinRetryButton"));
    retry_->setProperty("variant", QStringLiteral("filled"));
    layout->addWidget(retry_, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    // The callback is moved into the connection and lives as long as it does; an empty one makes
    // the click do nothing.
    connect(retry_, &QPushButton::clicked, this, [onRetry = std::move(onRetry)] {
        if (onRetry) onRetry();
    });
}

SpinStatTile::SpinStatTile(const QString &label, const QString &value, QChar icon, std::optional<QColor> accent,
                           QWidget *parent)
    : QFrame(parent) {
    setObjectName(QStringLiteral("spinStatTile"));
    const QColor primary = spinPrimary(this);
    // The fill is much fainter than the border: 0.12 * 0.35 gives an alpha of 0.042 against 0.12.
    setStyleSheet(QStringLiteral("QFrame#spinStatTile{background:%1;border:1px solid %2;border-radius:14px;}")
                      .arg(sld::rgba(sld::withAlpha(primary, 0.12 * 0.35)), sld::rgba(sld::withAlpha(primary, 0.12))));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(4);
    auto *glyph = new QLabel(this);
    // The accent colours the icon only; the box keeps the primary tint either way.
    glyph->setPixmap(materialGlyphIcon(icon, accent.value_or(primary), 20).pixmap(20, 20));
    layout->addWidget(glyph);
    value_ = new QLabel(value, this);
    value_->setObjectName(QStringLiteral("spinStatValue"));
    value_->setStyleSheet(QStringLiteral("font-size:16px;font-weight:700;background:transparent;border:none;"));
    layout->addWidget(value_);
    auto *caption = new QLabel(label, this);
    caption->setStyleSheet(QStringLiteral("font-size:11.5px;color:%1;background:transparent;border:none;")
                               .arg(spinMutedText(this).name()));
    caption->setWordWrap(true);
    layout->addWidget(caption);
    layout->addStretch(1);
}

ModalSheet *spinConfirmDelete(QWidget *context, const QString &name, const QString &title, const QString &message) {
    ConfirmDialogOptions options;
    options.objectName = name;
    // The texts are captured by value, so the builders stay usable after this function has
    // returned. Each label is created under the parent the builder is given.
    options.title = [title](QWidget *parent) { return new QLabel(title, parent); };
    options.message = [message](QWidget *parent) {
        auto *label = new QLabel(message, parent);
        label->setWordWrap(true);
        return label;
    };
    options.cancelText = i18n(QStringLiteral("common.cancel"));
    options.confirmText = i18n(QStringLiteral("common.delete"));
    options.cancelName = name + QStringLiteral("Cancel");
    options.confirmName = name + QStringLiteral("Confirm");
    options.confirmColor = QColor(0xD6, 0x45, 0x45);
    options.onConfirmColor = Qt::white;
    return showConfirmDialog(context, options);
}

QColor spinHex(const QString &code) {
    QString digits = code;
    digits.remove(QLatin1Char('#'));
    digits = digits.trimmed();
    // Runs after the '#' and outer spaces are gone, so the size counts digits only. Six digits
    // have no alpha and get an opaque one in front: "#00FF00" becomes "FF00FF00".
    if (digits.size() == 6) digits.prepend(QStringLiteral("FF"));
    bool ok = false;
    const qulonglong number = digits.toULongLong(&ok, 16);
    // Empty text or a non-hex character fails the parse and gives the amber 0xFFFFB300.
    const quint32 argb = ok ? quint32(number & 0xFFFFFFFFULL) : 0xFFFFB300U;
    // fromRgba keeps the alpha byte, which the QColor(QRgb) constructor would ignore.
    return QColor::fromRgba(argb);
}

bool spinIsDark(const QColor &color) {
    // A weighted sum of the stored channel values, with no gamma step and alpha ignored. Pure red
    // gives 0.2126 and is dark; the amber FFB300 gives about 0.2126 + 0.7152 * 0.702 = 0.715 and
    // is not.
    const double luminance = 0.2126 * color.redF() + 0.7152 * color.greenF() + 0.0722 * color.blueF();
    return luminance < 0.5;
}

// Sets the label alone; everything else stays at the defaults of CustomTextFieldOptions.
CustomTextFieldOptions spinDec(const QString &label) {
    CustomTextFieldOptions options;
    options.label = label;
    return options;
}

QColor spinPrimary(const QWidget *widget) { return widget->palette().color(QPalette::Highlight); }
QColor spinOnPrimary(const QWidget *widget) { return widget->palette().color(QPalette::HighlightedText); }

QColor spinMutedText(const QWidget *widget) {
    const QColor muted = widget->palette().color(QPalette::PlaceholderText);
    return muted.isValid() ? muted : widget->palette().color(QPalette::WindowText);
}

// Translucent, so the visible shade depends on what lies behind it, and a style sheet needs the
// alpha written out, as rgba() does.
QColor spinPrimaryContainer(const QWidget *widget) { return sld::withAlpha(spinPrimary(widget), 0.12); }

} // namespace spin
