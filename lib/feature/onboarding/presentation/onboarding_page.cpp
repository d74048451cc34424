/*
 * Runs a swipeable tour in which the pager's position drives nearly everything else. Drags and
 * animations both end in StepPager::setPosition, which builds or drops pages and then reports to
 * OnboardingPage::onPosition. That shifts the illustrations and, once the rounded position names
 * another step, lets onStepChanged update the background, Skip, dots, action button and side
 * panel. A separate endless animation feeds one loop value to the illustrations on screen, and the
 * page remembers it so that pages built later join in phase. The window width decides whether each
 * step carries its own illustration or a side panel shows it for all steps.
 */
#include "feature/onboarding/presentation/onboarding_page.h"

#include "core/di/service_locator.h"
#include "core/i18n/i18n.h"
#include "core/platform/plugin_registry.h"
#include "core/platform/preferences.h"
#include "core/routing/navigator.h"
#include "core/state/detached.h"
#include "feature/onboarding/data/onboarding_service.h"
#include "feature/onboarding/presentation/onboarding_illustrations.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEasingCurve>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>
#include <functional>
#include <map>

namespace onboarding {

namespace {

const QColor kOnboardingAccent(0xFF, 0xA2, 0x05);

// The strings are translation keys, not texts. They are looked up again on each retranslate, which
// is how a language change reaches pages that are already built.
struct Step {
    const char *title;
    const char *subtitle;
    std::array<const char *, 3> bullets;
    QColor top, bottom;
    IllustrationKind kind;
};

// The array index is the step number used by the pager, dots and colours. ContentCard keeps a
// reference to its entry, so the table has to outlive the pages, which the function-local static
// ensures. A table with fewer than stepCount entries would still compile and leave null keys at
// its end.
const std::array<Step, OnboardingPage::stepCount> &steps() {
    static const std::array<Step, OnboardingPage::stepCount> table{{
        {"onboarding.steps.store.title",
         "onboarding.steps.store.subtitle",
         {"onboarding.steps.store.bullets.manage", "onboarding.steps.store.bullets.orders",
          "onboarding.steps.store.bullets.brand"},
         kOnboardingAccent,
         kOnboardingAccent,
         IllustrationKind::store},
        {"onboarding.steps.products.title",
         "onboarding.steps.products.subtitle",
         {"onboarding.steps.products.bullets.editor", "onboarding.steps.products.bullets.variants",
          "onboarding.steps.products.bullets.uploads"},
         kOnboardingAccent,
         kOnboardingAccent,
         IllustrationKind::products},
        {"onboarding.steps.analytics.title",
         "onboarding.steps.analytics.subtitle",
         {"onboarding.steps.analytics.bullets.revenue", "onboarding.steps.analytics.bullets.customers",
          "onboarding.steps.analytics.bullets.promotions"},
         kOnboardingAccent,
         kOnboardingAccent,
         IllustrationKind::analytics},
        {"onboarding.steps.team.title",
         "onboarding.steps.team.subtitle",
         {"onboarding.steps.team.bullets.roles", "onboarding.steps.team.bullets.invite",
          "onboarding.steps.team.bullets.activity"},
         kOnboardingAccent,
         kOnboardingAccent,
         IllustrationKind::team},
    }};
    return table;
}

QString tr18(const char *key, const QVariantMap &args = {}) { return i18n(QString::fromLatin1(key), args); }

// The desktop's "no animations" setting reaches Qt as its general UI effects switch.
bool animationsOff() { return !QApplication::isEffectEnabled(Qt::UI_General); }
// With effects off, animations still run, but for one millisecond. Their handlers therefore
// deliver the end value in the usual way, and callers need no second path that sets the final
// state.
int duration(int ms) { return animationsOff() ? 1 : ms; }

// Cuts a window out of a longer animation: value is rescaled so that from becomes 0 and to becomes
// 1, clamped, then eased. For 0.41 in the window 0.22 to 0.60 the local progress is 0.5, which
// OutQuad turns into 0.75. The two bounds must differ. The eased result is not clamped, so
// OutElastic may go past 1.
double interval(double value, double from, double to, QEasingCurve::Type curve) {
    const double local = std::clamp((value - from) / (to - from), 0.0, 1.0);
    return QEasingCurve(curve).valueForProgress(local);
}

// Mixes each channel linearly, alpha included: f = 0 gives a and f = 1 gives b. Halfway from white
// at alpha 0.35 to opaque white the alpha is 0.675. f is not clamped here, so callers keep it
// within 0..1.
QColor blend(const QColor &a, const QColor &b, double f) {
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * f), float(a.greenF() + (b.greenF() - a.greenF()) * f),
                            float(a.blueF() + (b.blueF() - a.blueF()) * f), float(a.alphaF() + (b.alphaF() - a.alphaF()) * f));
}

// Replaces the colour's alpha instead of multiplying it. The colour is taken by value, so a shared
// constant such as the accent stays unchanged.
QColor withAlpha(QColor color, double a) {
    color.setAlphaF(float(std::clamp(a, 0.0, 1.0)));
    return color;
}

// Starts from the widget's own font, so the family is inherited. Sizes are in pixels because the
// layouts here use fixed pixel measures. A spacing of 0 leaves the inherited letter spacing alone.
QFont fontOf(const QWidget *w, int px, QFont::Weight weight, double spacing = 0) {
    QFont font = w->font();
    font.setPixelSize(px);
    font.setWeight(weight);
    if (spacing != 0) font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    return font;
}

// A widget at full opacity carries no effect at all, since a graphics effect makes Qt render the
// widget through an offscreen image. Passing nullptr to setGraphicsEffect also deletes the old
// effect, so a later fade has to create a new one.
void setOpacity(QWidget *w, double opacity) {
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(w->graphicsEffect());
    if (opacity >= 1) {
        if (effect) w->setGraphicsEffect(nullptr);
        return;
    }
    if (!effect) {
        effect = new QGraphicsOpacityEffect(w);
        w->setGraphicsEffect(effect);
    }
    effect->setOpacity(opacity);
}

// Draws an arrow 14 px wide and 12 px high around c. The save and restore keep the caller's pen
// and brush intact.
void paintArrow(QPainter &p, QPointF c, const QColor &color) {
    p.save();
    p.setPen(QPen(color, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawLine(c + QPointF(-7, 0), c + QPointF(7, 0));
    p.drawLine(c + QPointF(1, -6), c + QPointF(7, 0));
    p.drawLine(c + QPointF(1, 6), c + QPointF(7, 0));
    p.restore();
}

// A plain QLabel has no line-height setting, hence the paragraph markup. Escaping makes characters
// such as < and & in a translation show literally. The text is filled in last, so a "%1" inside it
// is not taken for a placeholder.
QString richText(const QString &text, int lineHeightPercent) {
    return QStringLiteral("<p style=\"line-height:%1%; margin:0\">%2</p>").arg(lineHeightPercent).arg(text.toHtmlEscaped());
}

// A bullet: the accent circle with a white tick, then its text.
class Bullet final : public QWidget {
public:
    Bullet(QWidget *parent) : QWidget(parent) {
        label_ = new QLabel(this);
        label_->setWordWrap(true);
        label_->setFont(fontOf(this, 14, QFont::Medium));
        QPalette pal = label_->palette();
        pal.setColor(QPalette::WindowText, withAlpha(Qt::white, 0.88));
        label_->setPalette(pal);
    }
    QLabel *label() const { return label_; }
    // The text column starts 34 px in, beyond the circle, and 22 px is the height the circle
    // needs. A label needing 17 px gives 22, one needing 40 px gives 40. ContentCard::relayout
    // relies on this to stack the bullets.
    int heightFor(int width) const { return std::max(22, label_->heightForWidth(width - 34)); }
    void place() { label_->setGeometry(34, 0, width() - 34, height()); }

protected:
    void resizeEvent(QResizeEvent *) override { place(); }
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // From 22 px height upwards the circle stays at the top, beside the first line of a
        // wrapped text; a lower bullet moves it up by half the shortfall. The 0.75 is half the pen
        // width, so the outline spans exactly 0 to 22 px (0.75 + 20.5 + 0.75).
        const QRectF dot(0.75, (std::min(height(), 22) - 22) / 2.0 + 0.75, 20.5, 20.5);
        p.setPen(QPen(withAlpha(kOnboardingAccent, 0.5), 1.5));
        p.setBrush(withAlpha(kOnboardingAccent, 0.3));
        p.drawEllipse(dot);
        QPainterPath tick;
        const QPointF c = dot.center();
        tick.moveTo(c + QPointF(-4.5, 0.2));
        tick.lineTo(c + QPointF(-1.2, 3.4));
        tick.lineTo(c + QPointF(4.8, -3.2));
        p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(tick);
    }

private:
    QLabel *label_;
};

// The translucent card with the step's texts; lays them out itself so the entrance can shift them.
class ContentCard final : public QWidget {
public:
    ContentCard(const Step &step, QWidget *parent) : QWidget(parent), step_(step) {
        setObjectName(QStringLiteral("contentCard"));
        title_ = new QLabel(this);
        title_->setObjectName(QStringLiteral("title"));
        title_->setWordWrap(true);
        title_->setFont(fontOf(this, 34, QFont::ExtraBold, -0.8));
        title_->setAccessibleName(QStringLiteral("heading"));
        subtitle_ = new QLabel(this);
        subtitle_->setObjectName(QStringLiteral("subtitle"));
        subtitle_->setWordWrap(true);
        subtitle_->setFont(fontOf(this, 15, QFont::Normal));
        for (auto *label : {title_, subtitle_}) {
            QPalette pal = label->palette();
            pal.setColor(QPalette::WindowText, withAlpha(Qt::white, label == title_ ? 1.0 : 0.82));
            label->setPalette(pal);
            label->setTextFormat(Qt::RichText);
        }
        // The second bound matches the three-element timing arrays in setEntrance, which are
        // indexed by bullet number.
        for (int i = 0; i < int(step_.bullets.size()) && i < 3; ++i) {
            auto *bullet = new Bullet(this);
            bullet->setObjectName(QStringLiteral("bullet%1").arg(i));
            bullets_.push_back(bullet);
        }
        // Has to come after the labels and bullets exist, because it fills all of them and then
        // measures them.
        retranslate();
    }

    // New texts wrap differently, so the stored geometry is out of date as soon as they are set;
    // relayout measures everything again.
    void retranslate() {
        title_->setText(richText(tr18(step_.title), 108));
        subtitle_->setText(richText(tr18(step_.subtitle), 155));
        for (size_t i = 0; i < bullets_.size(); ++i) bullets_[i]->label()->setText(tr18(step_.bullets[i]));
        relayout();
    }

    // Entrance value e in 0..1.
    void setEntrance(double e) {
        entrance_ = e;
        setOpacity(title_, interval(e, 0.22, 0.60, QEasingCurve::OutQuad));
        setOpacity(subtitle_, interval(e, 0.38, 0.72, QEasingCurve::OutQuad));
        // Staggered windows make the bullets appear one after another while the title is still
        // finishing. At e = 0.56 the first bullet is at local progress 0.25, so opacity 0.4375,
        // and the other two are still at 0. The last one is fully visible at e = 0.94.
        const double from[3] = {0.48, 0.56, 0.64}, to[3] = {0.80, 0.86, 0.94};
        for (size_t i = 0; i < bullets_.size(); ++i)
            setOpacity(bullets_[i], interval(e, from[i], to[i], QEasingCurve::OutQuad));
        // Opacity alone needs no layout, but the title's sideways offset is computed from
        // entrance_ in relayout.
        relayout();
    }

    void relayout() {
        // Leaves a margin of 28 px on each side. A card narrower than 56 px gets a text width of 0
        // instead of a negative one.
        const int inner = std::max(0, width() - 56);
        const double slide = 1 - interval(entrance_, 0.22, 0.60, QEasingCurve::OutCubic);
        int y = 30;
        const int titleHeight = title_->heightForWidth(inner);
        // The title slides in from the right by at most 5% of the text width. In a card 456 px
        // wide, inner is 400, so the title starts at x = 48 and settles at 28. Its width stays the
        // same throughout, so the line breaks do not change during the slide.
        title_->setGeometry(28 + int(std::round(0.05 * inner * slide)), y, inner, titleHeight);
        y += titleHeight + 12;
        const int subtitleHeight = subtitle_->heightForWidth(inner);
        subtitle_->setGeometry(28, y, inner, subtitleHeight);
        y += subtitleHeight + 24;
        for (auto *bullet : bullets_) {
            const int h = bullet->heightFor(inner);
            bullet->setGeometry(28, y, inner, h);
            y += h + 10;
        }
    }

protected:
    void resizeEvent(QResizeEvent *) override { relayout(); }
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The overhang equals the corner radius, so the widget clips the lower corners away and
        // the card looks rounded at the top only. The half-pixel insets put the 1 px outline on
        // pixel centres.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, 28);  // the bottom edge lies below the card
        p.setPen(QPen(withAlpha(Qt::white, 0.15), 1));
        p.setBrush(withAlpha(Qt::black, 0.28));
        p.drawRoundedRect(r, 28, 28);
    }

private:
    // Refers to an entry of the static table in steps(); the card does not own it, and a temporary
    // Step must not be passed in.
    const Step &step_;
    QLabel *title_;
    QLabel *subtitle_;
    std::vector<Bullet *> bullets_;
    double entrance_ = 1;
};

// One step of the swipeable list: its illustration above its card (one column) or the card alone.
class StepPage final : public QWidget {
public:
    // Whether the page has an illustration is fixed here, which is why a change of layout rebuilds
    // the pages. The entrance starts on construction, so a step that was dropped and is swiped
    // back into view plays it again.
    StepPage(int index, bool withIllustration, double loopT, QWidget *parent) : QWidget(parent), index_(index) {
        setObjectName(QStringLiteral("step%1").arg(index));
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        if (withIllustration) {
            illustration_ = new IllustrationPanel(steps()[index].kind, this);
            illustration_->setLoopValue(loopT);
            layout->addWidget(illustration_, 5);
        }
        card_ = new ContentCard(steps()[index], this);
        layout->addWidget(card_, withIllustration ? 6 : 1);

        entrance_ = new QVariantAnimation(this);
        entrance_->setStartValue(0.0);
        entrance_->setEndValue(1.0);
        entrance_->setDuration(duration(950));
        QObject::connect(entrance_, &QVariantAnimation::valueChanged, this,
                         [this](const QVariant &v) { applyEntrance(v.toDouble()); });
        // The card's entrance_ defaults to 1, fully shown. Applying 0 first puts the page in its
        // starting state before it can be painted.
        applyEntrance(0);
        entrance_->start();
    }

    int index() const { return index_; }
    IllustrationPanel *illustration() const { return illustration_; }
    ContentCard *card() const { return card_; }

    // Spreads one progress value over the parts. The illustration is opaque at e = 0.38, has risen
    // from a tenth of its height below its place by 0.55, and grows from 0.72 to full size by
    // 0.65, overshooting on the way because of the elastic curve. The card applies its own windows
    // to the same e.
    void applyEntrance(double e) {
        if (illustration_) {
            illustration_->setEntrance(0.72 + 0.28 * interval(e, 0, 0.65, QEasingCurve::OutElastic),
                                       interval(e, 0, 0.38, QEasingCurve::OutQuad),
                                       0.1 * (1 - interval(e, 0, 0.55, QEasingCurve::OutCubic)));
        }
        card_->setEntrance(e);
    }

protected:
    void changeEvent(QEvent *event) override {
        QWidget::changeEvent(event);
        // OnboardingPage::retranslate leaves the step pages alone, so each page refreshes its own
        // card.
        if (event->type() == QEvent::LanguageChange) card_->retranslate();
    }

private:
    int index_;
    IllustrationPanel *illustration_ = nullptr;
    ContentCard *card_ = nullptr;
    QVariantAnimation *entrance_ = nullptr;
};

} // namespace

// The swipeable steps: one page per view, built while any part of it is in view and dropped after.
class StepPager final : public QWidget {
public:
    using Builder = std::function<QWidget *(int index, QWidget *parent)>;

    // Builds no pages yet. They appear once layoutPages runs with a width above zero, through a
    // resize, a rebuild or a move.
    StepPager(int count, Builder builder, QWidget *parent)
        : QWidget(parent), count_(count), builder_(std::move(builder)) {
        setObjectName(QStringLiteral("pager"));
        anim_ = new QVariantAnimation(this);
        QObject::connect(anim_, &QVariantAnimation::valueChanged, this,
                         [this](const QVariant &v) { setPosition(v.toDouble()); });
    }

    // Called after each setPosition, even if the position did not change, but not after a resize
    // or rebuild. It may be left empty.
    std::function<void(double)> onPosition;

    double position() const { return position_; }
    // Returns null for a step that is out of view, so callers must not expect each step to have a
    // page.
    QWidget *page(int index) const {
        auto it = pages_.find(index);
        return it == pages_.end() ? nullptr : it->second.data();
    }
    QList<QWidget *> livePages() const {
        QList<QWidget *> out;
        for (const auto &[i, page] : pages_)
            if (page) out.append(page);
        return out;
    }

    // The run starts at the present position, which may lie between steps. From 0.4 to step 1 it
    // covers 0.6 of the width in the full ms, not a whole page.
    void animateTo(int index, int ms, QEasingCurve::Type curve) {
        anim_->stop();
        anim_->setStartValue(position_);
        anim_->setEndValue(double(index));
        anim_->setDuration(std::max(1, ms));
        anim_->setEasingCurve(curve);
        anim_->start();
    }

    // Deletes the pages and builds the visible ones afresh through the builder, at an unchanged
    // position. Pointers to the old pages are invalid afterwards.
    void rebuild() {
        for (auto &[i, page] : pages_) delete page.data();
        pages_.clear();
        layoutPages();
    }

    // Drags and animations both change the position here, so the clamp keeps it within the first
    // and last step for each of them. Pages are laid out before the callback because onPosition
    // walks livePages() and must find the pages this move has just built.
    void setPosition(double position) {
        position_ = std::clamp(position, 0.0, double(count_ - 1));
        layoutPages();
        if (onPosition) onPosition(position_);
    }

protected:
    void resizeEvent(QResizeEvent *) override { layoutPages(); }

    void mousePressEvent(QMouseEvent *event) override {
        if (event->button() != Qt::LeftButton) return;
        // A press during a page turn takes the strip over where it is, so dragStart_ can be a
        // fraction such as 1.4.
        anim_->stop();
        dragging_ = true;
        dragX_ = event->position().x();
        dragStart_ = position_;
        event->accept();
    }
    void mouseMoveEvent(QMouseEvent *event) override {
        if (!dragging_ || width() <= 0) return;
        // Moving left raises the position, one step per full width: with a width of 400, a drag
        // from x = 300 to x = 200 adds 0.25. The check above keeps a zero width out of the
        // division.
        setPosition(dragStart_ - (event->position().x() - dragX_) / width());
    }
    void mouseReleaseEvent(QMouseEvent *event) override {
        if (!dragging_) return;
        dragging_ = false;
        const double moved = position_ - dragStart_;
        const int from = int(std::round(dragStart_));
        // Starts from the nearest step and lets a short drag override it. From step 1 a move of
        // 0.25 ends at 1.25, which rounds to 1, but the threshold raises the target to 2; a move
        // of 0.15 falls back to 1. The max and min keep the target of a drag that already went
        // further. A press without movement also ends here and completes a turn it interrupted.
        int target = int(std::round(position_));
        // A fifth of the width is enough to turn the page.
        if (moved > 0.2) target = std::max(target, from + 1);
        if (moved < -0.2) target = std::min(target, from - 1);
        target = std::clamp(target, 0, count_ - 1);
        animateTo(target, duration(300), QEasingCurve::OutCubic);
    }

private:
    // Makes the set of live pages match the position. With a width of 400 and position 0.25, page
    // 0 sits at -100 and page 1 at 300, while page 2 at 700 is dropped or not built. A width of 0
    // drops them all.
    void layoutPages() {
        const int w = width(), h = height();
        for (int i = 0; i < count_; ++i) {
            const double x = (i - position_) * w;
            // The half pixel of tolerance avoids building a neighbour for a sliver too thin to
            // see, for instance from rounding at the end of a turn.
            const bool inView = w > 0 && x < w - 0.5 && x + w > 0.5;
            auto it = pages_.find(i);
            if (!inView) {
                if (it != pages_.end()) {
                    // The page goes at once, not through deleteLater, so nothing may hold a bare
                    // pointer to it across a move. Erasing is fine here because the loop counts
                    // step numbers and does not walk the map.
                    delete it->second.data();
                    pages_.erase(it);
                }
                continue;
            }
            QWidget *page = it == pages_.end() ? nullptr : it->second.data();
            if (!page) {
                page = builder_(i, this);
                pages_[i] = page;
                // A child added to a parent that is already visible stays hidden until it is shown
                // explicitly.
                page->show();
            }
            page->setGeometry(int(std::round(x)), 0, w, h);
        }
    }

    int count_;
    Builder builder_;
    // Keyed by step number. A QPointer turns null if its page is deleted elsewhere, and
    // layoutPages then builds a new one.
    std::map<int, QPointer<QWidget>> pages_;
    QVariantAnimation *anim_ = nullptr;
    double position_ = 0;
    bool dragging_ = false;
    double dragX_ = 0;
    double dragStart_ = 0;
};

// The Skip pill; fades out on the last step and then takes no taps.
class SkipPill final : public QAbstractButton {
public:
    explicit SkipPill(QWidget *parent) : QAbstractButton(parent) {
        setObjectName(QStringLiteral("skip"));
        setCursor(Qt::PointingHandCursor);
        fade_ = new QVariantAnimation(this);
        QObject::connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            opacity_ = v.toDouble();
            update();
        });
        retranslate();
    }
    double opacity() const { return opacity_; }
    // The pill is not hidden, so it keeps its place in the top bar. Disabling it stops clicks and
    // keyboard use at once, before the fade ends. The fade starts from the current opacity, so a
    // reversal at 0.4 goes back up from 0.4.
    void setShown(bool shown) {
        setEnabled(shown);
        setAttribute(Qt::WA_TransparentForMouseEvents, !shown);
        fade_->stop();
        fade_->setStartValue(opacity_);
        fade_->setEndValue(shown ? 1.0 : 0.0);
        fade_->setDuration(duration(260));
        fade_->start();
    }
    void retranslate() {
        setText(tr18("onboarding.skip"));
        setAccessibleName(tr18("onboarding.semantics.skip"));
        // The size hint depends on the text, so the layout has to ask for it again after a
        // language change.
        updateGeometry();
    }
    QSize sizeHint() const override {
        // Must measure with the same font that paintEvent draws with, or the text no longer fits.
        // The 32 px are 16 px of padding on each side.
        return {QFontMetrics(fontOf(this, 14, QFont::DemiBold)).horizontalAdvance(text()) + 32, 34};
    }

protected:
    void paintEvent(QPaintEvent *) override {
        if (opacity_ <= 0) return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setOpacity(opacity_);
        p.setPen(QPen(withAlpha(Qt::white, 0.3), 1));
        p.setBrush(withAlpha(Qt::white, isDown() ? 0.28 : underMouse() ? 0.22 : 0.16));
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
        p.setPen(Qt::white);
        p.setFont(fontOf(this, 14, QFont::DemiBold));
        p.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    QVariantAnimation *fade_;
    double opacity_ = 1;
};

// The progress dots; each dot is a widget of its own so it can be announced.
class ProgressDots final : public QWidget {
public:
    explicit ProgressDots(QWidget *parent) : QWidget(parent) {
        setObjectName(QStringLiteral("dots"));
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(6);
        for (int i = 0; i < OnboardingPage::stepCount; ++i) {
            auto *dot = new QWidget(this);
            dot->setObjectName(QStringLiteral("dot%1").arg(i));
            // Matches the initial emphasis_, where the first dot is the current one, and the width
            // formula in apply: 8 + 18 = 26.
            dot->setFixedSize(i == 0 ? 26 : 8, 8);
            layout->addWidget(dot);
            dots_.push_back(dot);
        }
        layout->addStretch(1);
        anim_ = new QVariantAnimation(this);
        anim_->setStartValue(0.0);
        anim_->setEndValue(1.0);
        anim_->setEasingCurve(QEasingCurve::InOutQuad);
        QObject::connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) { apply(v.toDouble()); });
        retranslate();
    }

    // Remembers the step being left so that apply can shrink its dot while the new one grows. The
    // accessible names change at once and do not wait for the animation.
    void setCurrent(int current) {
        if (current == current_) return;
        from_ = current_;
        current_ = current;
        retranslate();
        anim_->stop();
        anim_->setDuration(duration(300));
        anim_->start();
    }
    // The current look of a dot: 0 a plain dot, 1 the current one.
    double emphasis(int i) const { return emphasis_[size_t(i)]; }

    void retranslate() {
        for (int i = 0; i < int(dots_.size()); ++i) {
            const QString suffix = i == current_ ? tr18("onboarding.semantics.current_suffix") : QString();
            dots_[size_t(i)]->setAccessibleName(tr18("onboarding.semantics.step", {{"step", i + 1}, {"suffix", suffix}}));
        }
    }

protected:
    // The dot widgets draw nothing themselves. They supply the geometry and the accessible names,
    // and the row paints all of them.
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        for (size_t i = 0; i < dots_.size(); ++i) {
            // The current dot is white: in the accent colour it would vanish into the accent background.
            p.setBrush(blend(withAlpha(Qt::white, 0.35), Qt::white, emphasis_[i]));
            p.drawRoundedRect(QRectF(dots_[i]->geometry()), 4, 4);
        }
    }

private:
    // Halfway from the first to the second dot both have emphasis 0.5 and are 17 px wide. Together
    // that is 34 px, the same as 26 + 8, so apart from rounding the row keeps its length.
    void apply(double f) {
        for (int i = 0; i < int(dots_.size()); ++i) {
            const double start = i == from_ ? 1.0 : 0.0, end = i == current_ ? 1.0 : 0.0;
            emphasis_[size_t(i)] = start + (end - start) * f;
            dots_[size_t(i)]->setFixedWidth(int(std::round(8 + 18 * emphasis_[size_t(i)])));
        }
        // Needed because the colours live in this widget; changing a dot's width does not by
        // itself repaint the row for a new emphasis.
        update();
    }

    std::vector<QWidget *> dots_;
    std::array<double, OnboardingPage::stepCount> emphasis_{1, 0, 0, 0};
    QVariantAnimation *anim_;
    int current_ = 0;
    int from_ = 0;
};

// Next (a white pill with an arrow) on steps 1 to 3; get-started (accent, text and arrow) on the last.
class ActionButton final : public QAbstractButton {
public:
    explicit ActionButton(QWidget *parent) : QAbstractButton(parent) {
        setObjectName(QStringLiteral("action"));
        setCursor(Qt::PointingHandCursor);
        setFixedSize(56, 52);
        anim_ = new QVariantAnimation(this);
        anim_->setEasingCurve(QEasingCurve::InOutQuad);
        QObject::connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            last_ = v.toDouble();
            // Width follows the same value as the colours: 56 px for the arrow alone, 114 px at
            // 0.5 and 172 px with the text.
            setFixedWidth(int(std::round(56 + (172 - 56) * last_)));
            update();
        });
        retranslate();
    }
    bool isLast() const { return isLast_; }
    // The text and the accessible name switch immediately, while the look follows last_. When
    // going back, the text is therefore empty from the start and paintEvent centres the arrow
    // right away.
    void setLast(bool last) {
        if (last == isLast_) return;
        isLast_ = last;
        retranslate();
        anim_->stop();
        anim_->setStartValue(last_);
        anim_->setEndValue(last ? 1.0 : 0.0);
        anim_->setDuration(duration(350));
        anim_->start();
    }
    void retranslate() {
        setText(isLast_ ? tr18("onboarding.get_started") : QString());
        setAccessibleName(tr18(isLast_ ? "onboarding.semantics.get_started" : "onboarding.semantics.next"));
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF body = QRectF(rect()).adjusted(3, 2, -3, -4);
        // The three layers overlap, so the shadow is darkest next to the button, about 14% black,
        // and fades to 5% at its rim. The 2 px offset makes it fall downwards.
        for (int i = 1; i <= 3; ++i) {  // soft shadow
            p.setPen(Qt::NoPen);
            p.setBrush(withAlpha(Qt::black, 0.05));
            p.drawRoundedRect(body.adjusted(-i, -i + 2, i, i + 2), 26 + i, 26 + i);
        }
        QColor fill = blend(Qt::white, kOnboardingAccent, last_);
        if (isDown()) fill = fill.darker(108);
        p.setBrush(fill);
        // A white rim keeps the accent button visible on the accent background.
        p.setPen(last_ > 0 ? QPen(withAlpha(Qt::white, 0.7 * last_), 1.5) : Qt::NoPen);
        p.drawRoundedRect(body, std::min(26.0, body.height() / 2), std::min(26.0, body.height() / 2));
        const QColor ink = blend(QColor(0x1C, 0x1B, 0x1F), Qt::white, last_);
        // The text waits until the button is wide enough, then fades in over the remaining 40% of
        // the run: at 0.8 its alpha is 0.5. The 40 px kept free on the right hold the arrow, which
        // reaches 31 px in from the edge.
        if (last_ > 0.6 && !text().isEmpty()) {
            p.setPen(withAlpha(ink, (last_ - 0.6) / 0.4));
            p.setFont(fontOf(this, 15, QFont::Bold));
            p.drawText(body.adjusted(20, 0, -40, 0), Qt::AlignVCenter | Qt::AlignLeft, text());
            paintArrow(p, QPointF(body.right() - 24, body.center().y()), ink);
        } else {
            paintArrow(p, body.center(), ink);
        }
    }

private:
    QVariantAnimation *anim_;
    double last_ = 0;
    bool isLast_ = false;
};

OnboardingPage::OnboardingPage(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("OnboardingPage"));
    // Both pairs start equal, so the first painting shows the first step's colours whatever the
    // fade value is.
    colors_ = previousColors_ = {steps()[0].top, steps()[0].bottom};

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto *top = new QHBoxLayout;
    top->setContentsMargins(20, 8, 20, 8);
    progress_ = new QLabel(this);
    progress_->setObjectName(QStringLiteral("progress"));
    progress_->setFont(fontOf(this, 14, QFont::DemiBold));
    QPalette white = progress_->palette();
    white.setColor(QPalette::WindowText, withAlpha(Qt::white, 0.9));
    progress_->setPalette(white);
    skip_ = new SkipPill(this);
    top->addWidget(progress_);
    top->addStretch(1);
    top->addWidget(skip_);
    root->addLayout(top);

    body_ = new QHBoxLayout;
    body_->setContentsMargins(0, 0, 0, 0);
    body_->setSpacing(0);
    pager_ = new StepPager(
        stepCount,
        [this](int index, QWidget *parent) -> QWidget * {
            // Runs each time a page comes into view, so twoPane_ and loopT_ are read as they are
            // then, not as they were in the constructor.
            auto *page = new StepPage(index, !twoPane_, loopT_, parent);
            // The factor moves an illustration a little further than its page: for step 1 at
            // position 0.5 the shift is 27.5 px to the right. During a move position_ still holds
            // the previous value here, and onPosition corrects it right afterwards. After a
            // rebuild no such call follows, so this line has to set the shift.
            if (page->illustration()) page->illustration()->setParallax((position_ - index) * -55);
            return page;
        },
        this);
    pager_->onPosition = [this](double position) { onPosition(position); };
    body_->addWidget(pager_, 1);
    root->addLayout(body_, 1);

    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(24, 14, 24, 14);
    dots_ = new ProgressDots(this);
    action_ = new ActionButton(this);
    bottom->addWidget(dots_, 0, Qt::AlignVCenter);
    bottom->addStretch(1);
    bottom->addWidget(action_, 0, Qt::AlignVCenter);
    root->addLayout(bottom);

    connect(skip_, &QAbstractButton::clicked, this, [this] { finish(); });
    connect(action_, &QAbstractButton::clicked, this, [this] { moveOn(); });

    background_ = new QVariantAnimation(this);
    background_->setStartValue(0.0);
    background_->setEndValue(1.0);
    background_->setEasingCurve(QEasingCurve::InOutQuad);
    connect(background_, &QVariantAnimation::valueChanged, this, [this] { update(); });

    // The illustrations breathe on a 4-second loop, forth and back; not shortened by the
    // no-animations setting.
    loop_ = new QVariantAnimation(this);
    loop_->setStartValue(0.0);
    loop_->setEndValue(1.0);
    loop_->setDuration(8000);
    loop_->setLoopCount(-1);
    connect(loop_, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        const double x = v.toDouble();
        // Folds the linear run into a rise and a fall: both 0.25 and 0.75 give 0.5. The run begins
        // and ends at 0, so the endless loop has no jump where it wraps round.
        const double phase = x <= 0.5 ? 2 * x : 2 - 2 * x;
        onLoop(QEasingCurve(QEasingCurve::InOutQuad).valueForProgress(phase));
    });
    loop_->start();

    // Comes last because it uses the progress label, pill, dots and button created above.
    retranslate();
}

OnboardingPage::~OnboardingPage() = default;

// Stores the value for pages and side panels built between two ticks. The cast is valid because
// the builder given to the pager creates StepPage objects and nothing else.
void OnboardingPage::onLoop(double t) {
    loopT_ = t;
    if (sidePanel_) sidePanel_->setLoopValue(t);
    for (QWidget *page : pager_->livePages())
        if (auto *step = static_cast<StepPage *>(page); step->illustration()) step->illustration()->setLoopValue(t);
}

void OnboardingPage::onPosition(double position) {
    if (position != position_) {
        position_ = position;
        for (QWidget *page : pager_->livePages()) {
            auto *step = static_cast<StepPage *>(page);
            if (step->illustration()) step->illustration()->setParallax((position_ - step->index()) * -55);
        }
    }
    // The step changes at the halfway point, in mid-swipe: 1.49 is still step 1, 1.5 is step 2.
    // Dragging back across that point changes it back.
    const int nearest = std::clamp(int(std::round(position)), 0, stepCount - 1);
    if (nearest != current_) onStepChanged(nearest);
}

void OnboardingPage::onStepChanged(int step) {
    // Has to be copied before colors_ is overwritten, since the fade runs from the old pair to the
    // new one.
    previousColors_ = colors_;
    colors_ = {steps()[size_t(step)].top, steps()[size_t(step)].bottom};
    ++stepChanges_;
    // Must be set before retranslate, which derives the progress number from it.
    current_ = step;
    background_->stop();
    background_->setDuration(duration(500));
    background_->start();

    const bool last = step == stepCount - 1;
    skip_->setShown(!last);
    dots_->setCurrent(step);
    action_->setLast(last);
    if (sidePanel_) sidePanel_->setKind(steps()[size_t(step)].kind);
    retranslate();
}

// Only starts the page turn; current_ follows when the position passes the halfway point. A second
// press before that aims at the same step again, a press after it at the following one.
void OnboardingPage::moveOn() {
    const int next = current_ + 1;
    if (next >= stepCount) {
        finish();
        return;
    }
    pager_->animateTo(next, duration(420), QEasingCurve::InOutCubic);
}

void OnboardingPage::finish() {
    // Skip and the last step's button both end here. The flag keeps a second click from marking
    // the tour and navigating twice.
    if (finished_) return;
    finished_ = true;
    // The flag and the default printer profiles follow in the background; the tour does not wait.
    auto service = sl.isRegistered<OnboardingService>()
                       ? sl.get<OnboardingService>()
                       : std::make_shared<OnboardingService>(PluginRegistry::instance().find<Preferences>());
    detached(service->markSeen(), "[OnboardingPage]");
    auto *navigator = Navigator::of(this);
    // Without a navigator, or if another page is already on top, the route is left as it is.
    if (navigator && navigator->currentPage() == this) navigator->pushReplacementNamed(QStringLiteral("/login"));
}

void OnboardingPage::retranslate() {
    progress_->setText(tr18("onboarding.top.progress", {{"current", current_ + 1}, {"total", stepCount}}));
    skip_->retranslate();
    dots_->retranslate();
    action_->retranslate();
}

void OnboardingPage::applyLayout() {
    const bool twoPane = width() >= 600;
    // Returns only if the wanted layout equals the stored flag and the side panel's presence
    // agrees with that flag. Checking both lets the first call create a panel that the flag alone
    // would suggest is already there.
    if (twoPane == twoPane_ && (twoPane_ == !sidePanel_.isNull())) return;
    // The builder reads this flag, so it must be set before the rebuild below; otherwise the new
    // pages would have illustrations for the old layout.
    twoPane_ = twoPane;
    if (twoPane_) {
        sidePanel_ = new IllustrationPanel(steps()[size_t(current_)].kind, this);
        sidePanel_->setLoopValue(loopT_);
        // Goes in front of the pager with the same stretch, so the two share the width equally.
        body_->insertWidget(0, sidePanel_, 1);
    } else if (sidePanel_) {
        // Deleting the panel also takes it out of the layout. sidePanel_ turns null by itself,
        // which the checks in onLoop and onStepChanged rely on.
        delete sidePanel_.data();
    }
    pager_->rebuild();
}

void OnboardingPage::paintEvent(QPaintEvent *) {
    QPainter p(this);
    // When the fade is not running, the current step's colours are used in full. This covers the
    // time before the first step change, when the animation has not run yet.
    const double f = background_->state() == QAbstractAnimation::Running ? background_->currentValue().toDouble() : 1.0;
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, blend(previousColors_[0], colors_[0], f));
    gradient.setColorAt(1, blend(previousColors_[1], colors_[1], f));
    p.fillRect(rect(), gradient);
}

void OnboardingPage::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    applyLayout();
}

void OnboardingPage::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) retranslate();
}

} // namespace onboarding

#include "moc_onboarding_page.cpp"
