/*
 * A search box that reports typed text through onChanged after a debounce. Typing goes through
 * onEdited(), which keeps the latest text and restarts a single-shot timer; firePending() delivers
 * it when the timer runs out. The clear button skips the wait and reports an empty string at once,
 * while Enter cancels a waiting delivery. Text set from code updates the field and the clear
 * button but is not reported.
 */
#include "core/widgets/app_search_text_field.h"

#include "core/widgets/icon_font.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>
#include <QToolButton>

namespace {
const QColor kGrey(0x9E, 0x9E, 0x9E);

// The keyboard's action key reads "search".
class SearchLineEdit final : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
    // Other queries must reach the base class, which answers input methods about the cursor and
    // the text.
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override {
        if (query == Qt::ImEnterKeyType) return int(Qt::EnterKeySearch);
        return QLineEdit::inputMethodQuery(query);
    }
};

// An empty family leaves the font-family rule out, so the mark keeps the normal font.
QString markStyle(int pixelSize, const QString &family) {
    return QStringLiteral("color: %1; font-size: %2px; background: transparent; border: none; padding: 0px;%3")
        .arg(kGrey.name())
        .arg(pixelSize)
        .arg(family.isEmpty() ? QString() : QStringLiteral(" font-family: \"%1\";").arg(family));
}
} // namespace

AppSearchTextField::AppSearchTextField(AppSearchTextFieldOptions options, QWidget *parent)
    : QWidget(parent), options_(std::move(options)) {
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(options_.padding);

    auto *box = new QFrame(this);
    box->setObjectName(QStringLiteral("searchFieldBox"));
    // The selector names this one frame because QLabel is a QFrame too; a plain QFrame rule would
    // also style the search mark.
    box->setStyleSheet(QStringLiteral("QFrame#searchFieldBox { background-color: white; border: none; border-radius: 12px; }"));
    outer->addWidget(box);

    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(8);

    // With no icon font available, ordinary text characters stand in for both glyphs.
    const QString material = materialIconFontFamily();
    auto *mark = new QLabel(material.isEmpty() ? QStringLiteral("⌕") : QString(icon_glyph::search), box);
    mark->setStyleSheet(markStyle(20, material));
    row->addWidget(mark);

    edit_ = new SearchLineEdit(box);
    edit_->setPlaceholderText(options_.hint);
    edit_->setFrame(false);
    edit_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0px; font-size: 14px; }"));
    QPalette hintPalette = edit_->palette();
    hintPalette.setColor(QPalette::PlaceholderText, kGrey);
    edit_->setPalette(hintPalette);
    row->addWidget(edit_, 1);

    clear_ = new QToolButton(box);
    clear_->setText(material.isEmpty() ? QStringLiteral("×") : QString(icon_glyph::clear));
    clear_->setStyleSheet(QStringLiteral("QToolButton { %1 }").arg(markStyle(18, material)));
    clear_->setCursor(Qt::PointingHandCursor);
    clear_->setAutoRaise(true);
    // Without focus of its own, a click on the button leaves the cursor in the field.
    clear_->setFocusPolicy(Qt::NoFocus);
    // The field starts empty and no textChanged has fired yet, so the button is hidden by hand.
    clear_->setVisible(false);
    row->addWidget(clear_);

    if (options_.trailing) {
        options_.trailing->setParent(box);
        row->addWidget(options_.trailing);
    }

    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, &AppSearchTextField::firePending);

    // textEdited fires for user input only, so setText() never triggers onChanged; textChanged
    // fires for both, which keeps the clear button right in either case.
    connect(edit_, &QLineEdit::textEdited, this, &AppSearchTextField::onEdited);
    connect(edit_, &QLineEdit::textChanged, this, [this](const QString &text) { clear_->setVisible(!text.isEmpty()); });
    connect(edit_, &QLineEdit::returnPressed, this, [this] { timer_->stop(); });
    connect(clear_, &QToolButton::clicked, this, &AppSearchTextField::onCleared);
}

AppSearchTextField::~AppSearchTextField() { timer_->stop(); }

QString AppSearchTextField::text() const { return edit_->text(); }

void AppSearchTextField::setText(const QString &text) { edit_->setText(text); }

void AppSearchTextField::onEdited(const QString &text) {
    if (options_.debounce.count() <= 0) {
        if (options_.onChanged) options_.onChanged(text);
        return;
    }
    // Each edit restarts the wait. With a debounce of 300 ms, keys at 0, 100 and 200 ms give one
    // call at 500 ms with the last text.
    pending_ = text;
    timer_->start(int(options_.debounce.count()));
}

void AppSearchTextField::onCleared() {
    // Stopped first, or text typed just before the click would be reported after the empty string.
    timer_->stop();
    edit_->clear();
    // Called directly because clear() does not emit textEdited.
    if (options_.onChanged) options_.onChanged(QString());
}

void AppSearchTextField::firePending() {
    // Also when the timeout was triggered by hand: the pending change is delivered once.
    timer_->stop();
    if (options_.onChanged) options_.onChanged(pending_);
}

void AppSearchTextField::paintEvent(QPaintEvent *) {
    QPainter p(this);
    // Fills the padding around the white box too. The fallback is taken from the active colour
    // group, so it does not change when the window loses focus.
    p.fillRect(rect(), options_.backgroundColor.value_or(palette().color(QPalette::Active, QPalette::Highlight)));
}

#include "moc_app_search_text_field.cpp"
