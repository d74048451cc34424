#include "core/widgets/custom_app_bar.h"

#include "core/routing/navigator.h"
#include "core/widgets/icon_font.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {
constexpr int kToolbarHeight = 56;

QColor primaryOf(const QWidget *w) { return w->palette().color(QPalette::Active, QPalette::Highlight); }
QColor onPrimaryOf(const QWidget *w) { return w->palette().color(QPalette::Active, QPalette::HighlightedText); }

// The toolbar row: leading and actions at the ends, the title centred on the whole row and
// narrowed only as far as the ends need.
class ToolbarRow final : public QWidget {
public:
    ToolbarRow(QWidget *leading, QLabel *title, QWidget *actions, QWidget *parent)
        : QWidget(parent), leading_(leading), title_(title), actions_(actions) {
        setFixedHeight(kToolbarHeight);
        for (QWidget *w : {leading_, static_cast<QWidget *>(title_), actions_}) w->setParent(this);
    }

    QSize sizeHint() const override {
        return {leading_->sizeHint().width() + title_->sizeHint().width() + actions_->sizeHint().width() + 32,
                kToolbarHeight};
    }

    void relayout() {
        const int h = height();
        const QSize lead = preferred(leading_);
        leading_->setGeometry(4, (h - lead.height()) / 2, lead.width(), lead.height());
        const QSize act = preferred(actions_);
        actions_->setGeometry(width() - act.width() - 4, (h - act.height()) / 2, act.width(), act.height());
        const int left = leading_->geometry().right() + 1 + 16;
        const int right = actions_->geometry().left() - 16;
        const int wanted = title_->sizeHint().width();
        int x = (width() - wanted) / 2;
        int w = wanted;
        if (x < left) x = left;
        if (x + w > right) w = std::max(0, right - x);
        title_->setGeometry(x, 0, w, h);
    }

protected:
    void resizeEvent(QResizeEvent *) override { relayout(); }

private:
    static QSize preferred(const QWidget *w) {
        return w->sizeHint().expandedTo(w->minimumSize()).boundedTo(w->maximumSize());
    }

    QWidget *leading_;
    QLabel *title_;
    QWidget *actions_;
};
// Draws its glyph centred by the glyph's own outline: icon fonts sit far from the text line's centre.
class BackChevronButton final : public QToolButton {
public:
    using QToolButton::QToolButton;

    QColor color;

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (underMouse()) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(255, 255, 255, 30));
            p.drawEllipse(rect());
        }
        QFont glyphFont = font();
        const QString family = property("iconFamily").toString();
        if (!family.isEmpty()) glyphFont.setFamily(family);
        glyphFont.setPixelSize(family.isEmpty() ? 28 : 18);
        p.setFont(glyphFont);
        p.setPen(color);
        const QRectF glyph = QFontMetricsF(glyphFont).tightBoundingRect(text());
        const QPointF origin = QRectF(rect()).center() - glyph.center();
        p.drawText(origin, text());
    }
};
} // namespace

CustomAppBar::CustomAppBar(QString title, QList<QWidget *> actions, QWidget *bottom, QWidget *parent)
    : QWidget(parent) {
    back_ = new BackChevronButton();
    const QString fa = iconFontFamily();
    back_->setText(fa.isEmpty() ? QStringLiteral("‹") : QString(icon_glyph::chevronLeft));
    back_->setProperty("iconFamily", fa);
    back_->setAutoRaise(true);
    back_->setCursor(Qt::PointingHandCursor);
    back_->setFixedSize(48, 48);
    connect(back_, &QToolButton::clicked, this, [this] {
        if (auto *navigator = Navigator::of(this)) navigator->pop();
    });

    title_ = new QLabel(title);
    title_->setAlignment(Qt::AlignCenter);

    auto *actionBox = new QWidget();
    auto *actionRow = new QHBoxLayout(actionBox);
    actionRow->setContentsMargins(0, 0, 0, 0);
    actionRow->setSpacing(0);
    for (QWidget *action : actions)
        if (action) actionRow->addWidget(action);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new ToolbarRow(back_, title_, actionBox, this));
    if (bottom) column->addWidget(bottom);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    applyColors();
    updateBackButton();
}

void CustomAppBar::updateBackButton() {
    Navigator *navigator = Navigator::of(this);
    if (navigator != navigator_) {
        if (navigator_) disconnect(navigator_, nullptr, this, nullptr);
        navigator_ = navigator;
        if (navigator) connect(navigator, &Navigator::changed, this, &CustomAppBar::updateBackButton);
    }
    // Outside a navigator, or before the page has entered it, the chevron stays.
    bool leavable = true;
    if (navigator) {
        const QList<QWidget *> pages = navigator->pages();
        for (int i = 0; i < pages.size(); ++i)
            if (pages[i] == this || pages[i]->isAncestorOf(this)) {
                leavable = i > 0;
                break;
            }
    }
    back_->setVisible(leavable);
}

void CustomAppBar::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    updateBackButton();
}

void CustomAppBar::setTitle(const QString &title) {
    title_->setText(title);
    static_cast<ToolbarRow *>(title_->parentWidget())->relayout();
}

void CustomAppBar::applyColors() {
    const QString on = onPrimaryOf(this).name(QColor::HexArgb);
    title_->setStyleSheet(QStringLiteral("color: %1; font-size: 18px; font-weight: bold; background: transparent;").arg(on));
    static_cast<BackChevronButton *>(back_)->color = onPrimaryOf(this);
    back_->update();
}

void CustomAppBar::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) applyColors();
}

void CustomAppBar::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), primaryOf(this));
}

#include "moc_custom_app_bar.cpp"
