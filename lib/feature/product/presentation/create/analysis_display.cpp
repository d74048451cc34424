/*
 * Draws a photo analysis as two widgets: a checklist that turns a progress event into a
 * percentage, a bar and row states, and a card that rebuilds its body from an analysis result. In
 * the checklist, render reads the event, activeStep picks a row, rowStates spreads that over the
 * rows, and a row swaps its marker when its state changes. In the card, setResult stores the
 * result before rebuildBody reads it, and a language change runs the same rebuild. Marker size and
 * row gap are shared constants because markers and connecting lines are placed by hand, outside
 * the layouts.
 */
#include "feature/product/presentation/create/analysis_display.h"

#include "core/i18n/i18n.h"
#include "core/theme/app_theme.h"
#include "core/widgets/busy_spinner.h"
#include "core/widgets/icon_font.h"
#include "core/widgets/retranslate.h"
#include "feature/product/presentation/create/product_images_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace product {

namespace analysis_display_detail {

// Side of the square marker in pixels. The same number reserves the space left of a row's label,
// centres the connecting line and indents the message, so these move together.
constexpr int kStepMarker = 22;
// Kept as a bottom margin inside the row, not as layout spacing, so that the row itself can paint
// its connecting line through the gap.
constexpr int kStepRowGap = 12;

// A round tinted badge with a glyph in it.
QLabel *analysisBadge(QChar icon, const QColor &color, int size, QWidget *parent) {
    // The glyph is 12 px smaller than the badge, which leaves 6 px around it: a badge of 28 gets a
    // glyph of 16, one of 32 a glyph of 20.
    QLabel *label = createGlyphLabel(icon, color, size - 12, parent);
    label->setFixedSize(size, size);
    QColor fill = color;
    fill.setAlphaF(0.14f);
    // The fill is written as #AARRGGBB, since the plain name() would drop the alpha and give a
    // solid disc. Half the size as radius makes the square a circle.
    label->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: %2px; }").arg(fill.name(QColor::HexArgb)).arg(size / 2));
    return label;
}

QString analysisMutedColor() { return AppColorScheme::light().onSurfaceVariant.name(); }

// A text cut with an ellipsis after `lines` lines.
class AnalysisElidedText final : public QWidget {
public:
    // Line breaks become spaces, so wrapping depends on the width alone. The limit is raised to at
    // least 1, because heightForWidth clamps between 1 and lines_ and std::clamp needs a range
    // that is not reversed.
    AnalysisElidedText(QString text, int lines, QWidget *parent)
        : QWidget(parent), text_(std::move(text).replace(QLatin1Char('\n'), QLatin1Char(' '))), lines_(std::max(1, lines)) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        // Clicks pass through to whatever widget lies beneath the text.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // The width of 200 is only a starting point for layouts; the height that goes with it comes
    // from real wrapping at that width.
    QSize sizeHint() const override { return {200, heightForWidth(200)}; }
    // One line high and 40 wide, so a layout may squeeze the text far below its hint; painting
    // then elides it.
    QSize minimumSizeHint() const override { return {40, fontMetrics().lineSpacing()}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        // Text that wraps to 5 lines with a limit of 2 asks for 2 line heights, and text that
        // yields no line still asks for one.
        return std::clamp(int(lineStarts(width).size()), 1, lines_) * fontMetrics().lineSpacing();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setPen(palette().color(QPalette::WindowText));
        // Wrapped anew at the current width with the same helper that heightForWidth uses, so the
        // painted line count agrees with the height asked for at that width.
        const QList<int> starts = lineStarts(width());
        const QFontMetrics metrics = fontMetrics();
        const int shown = std::min(lines_, int(starts.size()));
        for (int i = 0; i < shown; ++i) {
            // The last line shown takes the rest of the text, cut to fit.
            const bool last = i == shown - 1;
            const QString line = last ? text_.mid(starts[i]) : text_.mid(starts[i], starts[i + 1] - starts[i]);
            // Trimming removes the space left at a wrap point, which would otherwise count towards
            // the width when the line is elided.
            p.drawText(QRect(0, i * metrics.lineSpacing(), width(), metrics.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter,
                       metrics.elidedText(line.trimmed(), Qt::ElideRight, width()));
        }
    }

private:
    // Lets QTextLayout break the text at the given width and returns the index in text_ at which
    // each line begins. Lines are made until the layout has no text left and hands back an invalid
    // one.
    QList<int> lineStarts(int width) const {
        QList<int> starts;
        QTextLayout layout(text_, font());
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // Must be set before the next createLine, because a line's width decides where the
            // following one starts. The floor of 1 covers a widget that has no width yet.
            line.setLineWidth(std::max(1, width));
            starts << line.textStart();
        }
        layout.endLayout();
        return starts;
    }

    QString text_;
    int lines_;
};

// A thin bar filled to a fraction.
class ThinBar final : public QWidget {
public:
    // The height of 4 matches the corner radius of 2 used in painting, which gives fully round
    // ends.
    explicit ThinBar(QWidget *parent) : QWidget(parent) { setFixedHeight(4); }
    // Takes a fraction from 0 to 1 and does not clamp it; the checklist passes a percentage
    // already clamped to 0 … 100 and divided by 100. The repaint is only scheduled here.
    void set(double value, QColor color) {
        value_ = value;
        color_ = std::move(color);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(AppColorScheme::light().surfaceContainerHighest);
        p.drawRoundedRect(QRectF(rect()), 2, 2);
        // At zero the track stays bare; otherwise a bar 200 px wide with a value of 0.35 is filled
        // for 70 px.
        if (value_ <= 0) return;
        p.setBrush(color_);
        p.drawRoundedRect(QRectF(0, 0, width() * value_, height()), 2, 2);
    }

private:
    double value_ = 0.0;
    QColor color_;
};

// The marker of an active row: a spinner around the step's icon.
class ActiveMarker final : public QWidget {
public:
    ActiveMarker(QChar icon, QWidget *parent) : QWidget(parent) {
        setFixedSize(kStepMarker, kStepMarker);
        // Created before the glyph, so the glyph label is stacked above the spinner.
        auto *spinner = new BusySpinner(kStepMarker, AppColorScheme::light().primary, this);
        spinner->move(0, 0);
        QLabel *inner = createGlyphLabel(icon, AppColorScheme::light().primary, 12, this);
        // Centres the 12 px glyph in the 22 px marker: (22 - 12) / 2 gives an offset of 5 on both
        // axes.
        inner->move((kStepMarker - 12) / 2, (kStepMarker - 12) / 2);
    }
};

// The marker of the other states: drawn.
class PlainMarker final : public QWidget {
public:
    // The state is fixed for the marker's lifetime; a row that changes state replaces the whole
    // marker.
    explicit PlainMarker(StepState state, QWidget *parent) : QWidget(parent), state_(state) { setFixedSize(kStepMarker, kStepMarker); }

protected:
    void paintEvent(QPaintEvent *) override {
        const AppColorScheme c = AppColorScheme::light();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The circle is inset by 1 px because the 1.5 px outline reaches 0.75 px beyond its path
        // and would be clipped at the widget's edge.
        const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
        // A pending step is an empty ring and ends here; the states below get a filled disc with a
        // mark on it.
        if (state_ == StepState::pending) {
            p.setPen(QPen(c.outlineVariant, 1.5));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(box);
            return;
        }
        p.setPen(Qt::NoPen);
        p.setBrush(state_ == StepState::failed ? c.error : c.primary);
        p.drawEllipse(box);
        const QChar mark = state_ == StepState::failed ? create_glyph::priorityHigh : create_glyph::check;
        // The 12 px mark starts at 5, which leaves 5 px on each side of the 22 px marker.
        p.drawPixmap(QRect(5, 5, 12, 12), materialGlyphIcon(mark, Qt::white, 12).pixmap(12, 12));
    }

private:
    StepState state_;
};

// Colour of the line below a row, before StepRow::paintEvent thins it out. Active and done share
// the primary colour, so the line does not change when a step finishes.
QColor rowColor(StepState state) {
    const AppColorScheme c = AppColorScheme::light();
    switch (state) {
    case StepState::pending: return c.outlineVariant;
    case StepState::active: return c.primary;
    case StepState::done: return c.primary;
    case StepState::failed: return c.error;
    }
    // Reached only by a value that matches none of the cases, which then looks like a pending row.
    return c.outlineVariant;
}

} // namespace analysis_display_detail

using namespace analysis_display_detail;

// Puts FF in front and keeps the low 32 bits, so one path serves both lengths. "1E88E5" becomes
// FF1E88E5, which is opaque; "801E88E5" becomes FF801E88E5 and the mask cuts it back to 801E88E5.
// Only the first '#' is removed, wherever it stands.
QColor hexToColor(const QString &text) {
    QString digits = text;
    if (const qsizetype hash = digits.indexOf(QLatin1Char('#')); hash >= 0) digits.remove(hash, 1);
    bool ok = false;
    const qulonglong value = (QStringLiteral("FF") + digits).toULongLong(&ok, 16);
    // The parse also fails when the digits do not fit 64 bits, so overlong text ends up grey as
    // well.
    if (!ok) return QColor(0x9E, 0x9E, 0x9E);
    return QColor::fromRgba(QRgb(value & 0xFFFFFFFFull));
}

// The limits are inclusive and tested from the top: 70 is green, 69 falls through to orange, 39 to
// the error colour.
QColor confidenceBandColor(int confidence) {
    if (confidence >= 70) return QColor(0x43, 0xA0, 0x47);
    if (confidence >= 40) return QColor(0xF5, 0x7C, 0x00);
    return AppColorScheme::light().error;
}

// ---- StepRow ------------------------------------------------------------------------------------

StepRow::StepRow(QString labelKey, QChar icon, StepState state, bool isLast, QWidget *parent)
    : QWidget(parent), icon_(icon), state_(state), isLast_(isLast) {
    setObjectName(QStringLiteral("analysis_step_row"));
    auto *row = new QHBoxLayout(this);
    // The last row has no line to carry on downwards, so it gets no gap either.
    row->setContentsMargins(0, 0, 0, isLast_ ? 0 : kStepRowGap);
    row->setSpacing(10);
    label_ = new QLabel(this);
    setTranslatedText(label_, labelKey);
    // Room for the marker, which is not in the layout: restyle replaces it and puts it at the top
    // left corner by hand.
    row->addSpacing(kStepMarker);
    row->addWidget(label_, 1);
    // Comes last because it styles label_, and it also creates the first marker.
    restyle();
}

void StepRow::setState(StepState state) {
    // The checklist passes a state to each row on every render. Leaving early on an equal one
    // keeps the running spinner instead of restarting it with each progress event.
    if (state == state_) return;
    state_ = state;
    restyle();
}

// Applies state_ to the whole row: a fresh marker, the label's colour and weight, and a repaint
// for the line. Expects label_ to exist.
void StepRow::restyle() {
    // Null on the first call, where delete does nothing.
    delete marker_;
    if (state_ == StepState::active) marker_ = new ActiveMarker(icon_, this);
    else marker_ = new PlainMarker(state_, this);
    marker_->move(0, 0);
    // A child created after its parent became visible stays hidden until it is shown explicitly.
    marker_->show();
    const AppColorScheme c = AppColorScheme::light();
    QString color = c.onSurface.name();
    int weight = 400;
    switch (state_) {
    case StepState::pending: color = c.onSurfaceVariant.name(); break;
    case StepState::active: color = c.primary.name(); weight = 600; break;
    case StepState::done: weight = 500; break;
    case StepState::failed: color = c.error.name(); weight = 600; break;
    }
    label_->setStyleSheet(QStringLiteral("QLabel { color: %1; font-weight: %2; font-size: 13px; }").arg(color).arg(weight));
    // The layout knows nothing of the marker, so the label's minimum height is what keeps a row
    // from becoming shorter than it.
    label_->setMinimumHeight(kStepMarker);
    // The line's colour follows the state too, and paintEvent draws it.
    update();
}

// Paints the line from just under the marker to the row's lower edge, through the bottom margin,
// so it meets the next row. A 22 px label gives a row of 34, with the line running from 24 to 34
// at x = 11.
void StepRow::paintEvent(QPaintEvent *) {
    if (isLast_) return;
    QPainter p(this);
    QColor line = rowColor(state_);
    line.setAlphaF(0.3f);
    p.setPen(QPen(line, 2));
    p.drawLine(QPointF(kStepMarker / 2.0, kStepMarker + 2), QPointF(kStepMarker / 2.0, height()));
}

// ---- AnalysisProgressChecklist ------------------------------------------------------------------

const std::array<AnalysisProgressChecklist::Step, 4> &AnalysisProgressChecklist::steps() {
    // The order is the contract: activeStep returns indexes into this table, and the rows are
    // created from it in the same order.
    static const std::array<Step, 4> table{{
        {"product.create.analysis_progress.step_upload", create_glyph::cloudUpload},
        {"product.create.analysis_progress.step_analyze", create_glyph::imageSearch},
        {"product.create.analysis_progress.step_prepare", create_glyph::sparkle},
        {"product.create.analysis_progress.step_finalize", create_glyph::taskDone},
    }};
    return table;
}

// Translates a job stage into a row index; several stages share a row, such as vision and rag on
// row 1. Without an event the answer is 0, so the first row counts as active before anything has
// arrived.
int AnalysisProgressChecklist::activeStep(const std::optional<AnalysisProgress> &event) {
    if (!event) return 0;
    switch (event->stage) {
    case AnalysisStage::queued:
    case AnalysisStage::failed:
    case AnalysisStage::unknown: return 0;
    case AnalysisStage::preflight:
    case AnalysisStage::rag:
    case AnalysisStage::vision:
    case AnalysisStage::visionCached: return 1;
    case AnalysisStage::textEnhance:
    case AnalysisStage::singleStage: return 2;
    case AnalysisStage::dbMatch:
    case AnalysisStage::persist: return 3;
    // One past the last index, so in rowStates no row equals it and each row is below it, hence
    // done.
    case AnalysisStage::completed: return int(steps().size());
    }
    return 0;
}

// Rows before the active one are done, later ones pending, and the active one takes the failed
// state when the stage is failed. A vision event gives index 1, so the rows read done, active,
// pending, pending.
std::array<StepState, 4> AnalysisProgressChecklist::rowStates(const std::optional<AnalysisProgress> &event) {
    const int active = activeStep(event);
    const bool failed = event && event->stage == AnalysisStage::failed;
    std::array<StepState, 4> states{};
    for (int i = 0; i < int(states.size()); ++i) {
        if (i == active) states[std::size_t(i)] = failed ? StepState::failed : StepState::active;
        else states[std::size_t(i)] = i < active ? StepState::done : StepState::pending;
    }
    return states;
}

int AnalysisProgressChecklist::percentOf(const std::optional<AnalysisProgress> &event) {
    // An event may come without a progress value, which counts as 0 just like a missing event.
    return std::clamp(event && event->progress ? *event->progress : 0, 0, 100);
}

AnalysisProgressChecklist::AnalysisProgressChecklist(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("AnalysisProgressChecklist"));
    const AppColorScheme c = AppColorScheme::light();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(10);
    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(analysisBadge(create_glyph::sparkle, c.primary, 28, this));
    auto *title = new QLabel(this);
    title->setObjectName(QStringLiteral("analysis_progress_title"));
    title->setStyleSheet(QStringLiteral("QLabel { font-weight: 600; font-size: 14px; }"));
    setTranslatedText(title, QStringLiteral("product.create.analysis_progress.title"));
    header->addWidget(title, 1);
    percent_ = new QLabel(this);
    percent_->setObjectName(QStringLiteral("analysis_progress_percent"));
    percent_->setStyleSheet(QStringLiteral("QLabel { font-weight: 600; color: %1; }").arg(c.primary.name()));
    header->addWidget(percent_);
    column->addLayout(header);
    bar_ = new ThinBar(this);
    bar_->setObjectName(QStringLiteral("analysis_progress_bar"));
    column->addWidget(bar_);
    auto *rows = new QVBoxLayout;
    rows->setSpacing(0);
    for (std::size_t i = 0; i < steps().size(); ++i) {
        // The pending state is a placeholder; the render at the end of the constructor sets the
        // real ones.
        auto *row = new StepRow(QString::fromLatin1(steps()[i].labelKey), steps()[i].icon, StepState::pending,
                                i + 1 == steps().size(), this);
        rows->addWidget(row);
        // Same order as steps(), which lets render pair row i with state i.
        rows_ << row;
    }
    column->addLayout(rows);
    message_ = new QLabel(this);
    message_->setObjectName(QStringLiteral("analysis_progress_message"));
    message_->setWordWrap(true);
    // Indented past the marker column, so the message stands with the labels and not under the
    // markers.
    message_->setContentsMargins(kStepMarker + 10, 0, 0, 0);
    message_->setStyleSheet(QStringLiteral("QLabel { font-style: italic; font-size: 12px; color: %1; }").arg(analysisMutedColor()));
    column->addWidget(message_);
    // Puts the widget into its idle look: percentage and message hidden, bar empty, first row
    // active. It needs all the children built above.
    render(std::nullopt, false);
}

// Redraws everything from the event alone and keeps no memory of earlier ones, so events may be
// skipped or repeated.
void AnalysisProgressChecklist::render(const std::optional<AnalysisProgress> &event, bool isAnalyzing) {
    const int percent = percentOf(event);
    percent_->setText(QString::number(percent) + QLatin1Char('%'));
    // A zero is worth showing while a job runs, but not when idle.
    percent_->setVisible(isAnalyzing || percent > 0);
    const bool failed = event && event->stage == AnalysisStage::failed;
    barValue_ = percent / 100.0;
    barColor_ = failed ? AppColorScheme::light().error : AppColorScheme::light().primary;
    // bar_ is declared as a plain QWidget because ThinBar is known only in this source; the cast
    // holds since the constructor creates nothing else for it.
    static_cast<ThinBar *>(bar_)->set(barValue_, barColor_);
    const auto states = rowStates(event);
    // Both sides have one entry per step, so the index fits.
    for (int i = 0; i < rows_.size(); ++i) rows_[i]->setState(states[std::size_t(i)]);
    const QString message = event && event->message ? *event->message : QString();
    message_->setText(message);
    message_->setVisible(!message.isEmpty());
}

// Asks isHidden, not isVisible: the latter is also false while a parent is not on screen, which
// would make the text look empty before the window opens.
QString AnalysisProgressChecklist::percentText() const { return percent_->isHidden() ? QString() : percent_->text(); }

QString AnalysisProgressChecklist::messageText() const { return message_->isHidden() ? QString() : message_->text(); }

// ---- DetectedField ------------------------------------------------------------------------------

DetectedField::DetectedField(QChar icon, QString label, QString value, int confidence, int maxLines, QWidget *parent)
    : QWidget(parent), label_(std::move(label)), value_(std::move(value)), dot_(confidenceBandColor(confidence)),
      maxLines_(maxLines) {
    // From here on label_ and value_ are used, because the parameters were moved into them.
    setObjectName(QStringLiteral("DetectedField"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 2, 0, 2);
    row->setSpacing(8);
    row->addWidget(createGlyphLabel(icon, AppColorScheme::light().primary, 16, this), 0, Qt::AlignTop);
    auto *caption = new QLabel(label_ + QLatin1Char(':'), this);
    // A fixed caption width makes the values of stacked fields start at the same x.
    caption->setFixedWidth(70);
    caption->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: 12px; }").arg(analysisMutedColor()));
    row->addWidget(caption, 0, Qt::AlignTop);
    // Only the drawing is cut; value() still returns the full text.
    auto *text = new AnalysisElidedText(value_, maxLines_, this);
    text->setObjectName(QStringLiteral("detected_value"));
    row->addWidget(text, 1);
    auto *dot = new QLabel(this);
    dot->setFixedSize(6, 6);
    dot->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 3px; }").arg(dot_.name()));
    row->addWidget(dot, 0, Qt::AlignVCenter);
}

// ---- AnalysisDetailsCard ------------------------------------------------------------------------

AnalysisDetailsCard::AnalysisDetailsCard(QWidget *parent) : QFrame(parent) {
    setObjectName(QStringLiteral("AnalysisDetailsCard"));
    const AppColorScheme c = AppColorScheme::light();
    // The selector names this object because QLabel and the inner boxes are QFrames too; a bare
    // QFrame rule would draw the card's border around each of them.
    setStyleSheet(QStringLiteral("QFrame#AnalysisDetailsCard { background: %1; border: 1px solid %2; border-radius: 12px; }")
                      .arg(c.surfaceContainerLow.name(), c.outlineVariant.name()));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 8, 12, 12);
    column->setSpacing(8);

    // The whole header is one button with labels laid out on it, so a click anywhere on it toggles
    // the card.
    header_ = new QPushButton(this);
    header_->setObjectName(QStringLiteral("analysis_details_header"));
    header_->setCursor(Qt::PointingHandCursor);
    header_->setStyleSheet(QStringLiteral("QPushButton#analysis_details_header { background: transparent; border: none; text-align: left; }"));
    auto *row = new QHBoxLayout(header_);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(10);
    row->addWidget(analysisBadge(create_glyph::sparkle, c.primary, 32, header_));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    title_ = new QLabel(header_);
    title_->setStyleSheet(QStringLiteral("QLabel { font-weight: 700; font-size: 14px; }"));
    subtitle_ = new QLabel(header_);
    subtitle_->setStyleSheet(QStringLiteral("QLabel { font-size: 12px; color: %1; }").arg(analysisMutedColor()));
    texts->addWidget(title_);
    texts->addWidget(subtitle_);
    row->addLayout(texts, 1);
    pill_ = new QLabel(header_);
    pill_->setObjectName(QStringLiteral("analysis_confidence"));
    row->addWidget(pill_);
    chevron_ = new QLabel(header_);
    chevron_->setFixedSize(22, 22);
    row->addWidget(chevron_);
    // Lets clicks through to the button. It has to run after the labels exist, as it handles just
    // those found at this moment.
    for (QLabel *label : header_->findChildren<QLabel *>()) label->setAttribute(Qt::WA_TransparentForMouseEvents);
    // QPushButton derives its size hint from its own text and icon, not from a layout placed on
    // it, so the height has to be given here.
    header_->setMinimumHeight(48);
    connect(header_, &QPushButton::clicked, this, [this] { toggle(); });
    column->addWidget(header_);

    body_ = new QWidget(this);
    body_->setObjectName(QStringLiteral("analysis_details_body"));
    bodyLayout_ = new QVBoxLayout(body_);
    bodyLayout_->setContentsMargins(0, 0, 0, 0);
    bodyLayout_->setSpacing(6);
    column->addWidget(body_);
    onLanguageChange(this, [this] { retranslate(); });
    // Fills in the first texts and the chevron. It must follow the creation of body_ and
    // bodyLayout_, because it ends in rebuildBody.
    retranslate();
}

// An equal result changes nothing, which spares the body a rebuild on repeated updates. Otherwise
// the result is stored first, because confidenceText and rebuildBody read it from the member.
void AnalysisDetailsCard::setResult(const ProductAnalysisResult &result) {
    if (result_ == result) return;
    result_ = result;
    band_ = confidenceBandColor(result.confidence);
    pill_->setText(confidenceText());
    QColor fill = band_;
    fill.setAlphaF(0.15f);
    // The text takes the opaque band colour and the background the same colour at 15 percent,
    // written with its alpha.
    pill_->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 10px; padding: 2px 8px; font-weight: 700; }")
                             .arg(band_.name(), fill.name(QColor::HexArgb)));
    rebuildBody();
}

QString AnalysisDetailsCard::confidenceText() const {
    return result_ ? QString::number(result_->confidence) + QLatin1Char('%') : QString();
}

// Only hides or shows the body; its widgets stay alive, so fields() and the swatch getters work
// while collapsed.
void AnalysisDetailsCard::toggle() {
    expanded_ = !expanded_;
    body_->setVisible(expanded_);
    chevron_->setPixmap(materialGlyphIcon(expanded_ ? create_glyph::expandLess : create_glyph::expandMore, AppColorScheme::light().onSurfaceVariant, 22)
                            .pixmap(22, 22));
}

// The body is rebuilt because its field captions are translated once, when they are created. The
// chevron is set here as well, which gives the card its first icon.
void AnalysisDetailsCard::retranslate() {
    title_->setText(i18n(QStringLiteral("product.create.analysis.title")));
    subtitle_->setText(i18n(QStringLiteral("product.create.analysis.subtitle")));
    chevron_->setPixmap(materialGlyphIcon(expanded_ ? create_glyph::expandLess : create_glyph::expandMore, AppColorScheme::light().onSurfaceVariant, 22)
                            .pixmap(22, 22));
    rebuildBody();
}

// Empties the body and fills it again from result_: divider, fields, recognised text, colours,
// processing time. Parts without data are left out.
void AnalysisDetailsCard::rebuildBody() {
    // takeAt hands over the layout item, and deleting an item does not delete its widget, so both
    // are deleted. It returns null once the layout is empty, which ends the loop.
    while (QLayoutItem *item = bodyLayout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // The swatches and processed_ were children just deleted, so the pointers are dropped before
    // the early return below can leave them dangling.
    ocr_.clear();
    swatches_.clear();
    processed_ = nullptr;
    body_->setVisible(expanded_);
    if (!result_) return;
    const ProductAnalysisResult &r = *result_;
    const AppColorScheme c = AppColorScheme::light();
    auto *divider = new QFrame(body_);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("QFrame { color: %1; }").arg(c.outlineVariant.name()));
    bodyLayout_->addWidget(divider);

    // Adds a row only for a value that is present and not empty. Each row gets the result's
    // overall confidence, so the dots within one card share a colour.
    const auto field = [&](QChar icon, const char *key, const std::optional<QString> &value, int lines) {
        if (!value || value->isEmpty()) return;
        bodyLayout_->addWidget(new DetectedField(icon, i18n(QString::fromLatin1(key)), *value, r.confidence, lines, body_));
    };
    const ProductAnalysisAutoFill &fill = r.autoFill;
    field(create_glyph::label, "product.create.analysis.field_name", fill.name, 1);
    field(create_glyph::verified, "product.create.analysis.field_brand", fill.brandName, 1);
    field(create_glyph::category, "product.create.analysis.field_category", fill.categoryName, 1);
    field(create_glyph::description, "product.create.analysis.field_description", fill.description, 2);
    // Tags are joined into one line; with 8 tags the first 6 appear, and mid copes with fewer.
    if (!fill.tags.isEmpty())
        field(create_glyph::tags, "product.create.analysis.field_tags", fill.tags.mid(0, kMaxTags).join(QStringLiteral(", ")), 1);

    if (r.extracted.ocrText && !r.extracted.ocrText->isEmpty()) {
        auto *box = new QFrame(body_);
        box->setObjectName(QStringLiteral("analysis_ocr_box"));
        box->setStyleSheet(QStringLiteral("QFrame#analysis_ocr_box { background: %1; border-radius: 8px; }").arg(c.surfaceContainerHigh.name()));
        auto *inner = new QVBoxLayout(box);
        inner->setContentsMargins(10, 8, 10, 8);
        inner->setSpacing(4);
        auto *heading = new QHBoxLayout;
        heading->setSpacing(6);
        heading->addWidget(createGlyphLabel(create_glyph::textFields, c.onSurfaceVariant, 14, box));
        auto *title = new QLabel(i18n(QStringLiteral("product.create.analysis.ocr_title")), box);
        title->setStyleSheet(QStringLiteral("QLabel { font-size: 12px; font-weight: 600; color: %1; }").arg(analysisMutedColor()));
        heading->addWidget(title, 1);
        inner->addLayout(heading);
        auto *text = new AnalysisElidedText(*r.extracted.ocrText, 2, box);
        text->setObjectName(QStringLiteral("analysis_ocr_text"));
        // Keeps the full text for ocrText(), while the widget shows at most two lines of it.
        // Without a box it stays empty from the clear above.
        ocr_ = *r.extracted.ocrText;
        inner->addWidget(text);
        bodyLayout_->addWidget(box);
    }

    if (!r.extracted.colors.isEmpty()) {
        auto *row = new QWidget(body_);
        row->setObjectName(QStringLiteral("analysis_colors"));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 2, 0, 2);
        line->setSpacing(8);
        line->addWidget(createGlyphLabel(create_glyph::palette, c.primary, 16, row));
        auto *caption = new QLabel(QStringLiteral("Dominant Colors"), row);
        caption->setStyleSheet(QStringLiteral("QLabel { font-size: 12px; color: %1; }").arg(analysisMutedColor()));
        line->addWidget(caption);
        // At most kMaxColors swatches are made, in the order of the result.
        for (const DetectedColor &color : r.extracted.colors.mid(0, kMaxColors)) {
            auto *swatch = new QLabel(row);
            swatch->setObjectName(QStringLiteral("analysis_swatch"));
            swatch->setFixedSize(24, 24);
            const QColor fillColor = hexToColor(color.hex);
            // Stored as a property so that swatchColors can read the colour back without parsing
            // the style sheet.
            swatch->setProperty("swatchColor", fillColor);
            swatch->setStyleSheet(QStringLiteral("QLabel { background: %1; border: 1px solid %2; border-radius: 12px; }")
                                      .arg(fillColor.name(QColor::HexArgb), c.outlineVariant.name()));
            // Rounds to a whole number, halves away from zero: 34.6 reads as 35% and 12.5 as 13%.
            swatch->setToolTip(color.name + QStringLiteral(" · ") + QString::number(std::lround(color.percentage)) + QLatin1Char('%'));
            line->addWidget(swatch);
            swatches_ << swatch;
        }
        // Takes up the spare width, so the swatches stay together on the left.
        line->addStretch(1);
        bodyLayout_->addWidget(row);
    }

    processed_ = new QLabel(QStringLiteral("Processed in ") + QString::number(r.processingTimeMs) + QStringLiteral("ms"), body_);
    processed_->setObjectName(QStringLiteral("analysis_processed"));
    processed_->setStyleSheet(QStringLiteral("QLabel { font-size: 11px; color: %1; }").arg(analysisMutedColor()));
    bodyLayout_->addWidget(processed_);
}

// Looked up on each call, so there is no list to renew when the body is rebuilt.
QList<DetectedField *> AnalysisDetailsCard::fields() const { return body_->findChildren<DetectedField *>(); }

QStringList AnalysisDetailsCard::swatchTips() const {
    QStringList tips;
    for (const QLabel *swatch : swatches_) tips << swatch->toolTip();
    return tips;
}

QList<QColor> AnalysisDetailsCard::swatchColors() const {
    QList<QColor> colors;
    for (const QLabel *swatch : swatches_) colors << swatch->property("swatchColor").value<QColor>();
    return colors;
}

// Empty until the first result, since processed_ is created only with one.
QString AnalysisDetailsCard::processedText() const { return processed_ ? processed_->text() : QString(); }

} // namespace product

#include "moc_analysis_display.cpp"
