/*
 * Draws and drives the sign-in page: identifier, branch choice, password and the button that sends
 * them to the bloc. Typing restarts a timer, whose end starts fetchUserStores; its answer fills
 * stores_, selectedStoreId_ and notRegistered_, and renderBranch and renderButton turn those
 * fields into what is seen. onLogin runs validate and then hands a LoginRequested to the bloc,
 * whose new states come back through react as another page, the store sheet or an error under a
 * field. A lookup answer counts only while its ticket from lookups_ is current, so changes to the
 * identifier must keep invalidating it.
 */
#include "feature/auth/presentation/login_page.h"

#include "core/errors/app_exception.h"
#include "core/i18n/i18n.h"
#include "core/routing/navigator.h"
#include "core/state/detached.h"
#include "core/widgets/animated_app_icon.h"
#include "core/widgets/custom_buttons.h"
#include "core/widgets/holder_scope.h"
#include "core/widgets/modal_sheet.h"
#include "feature/auth/domain/auth_repository.h"
#include "feature/auth/presentation/auth_bloc.h"
#include "feature/auth/presentation/forgot_password_page.h"
#include "feature/auth/presentation/otp_verification_pages.h"
#include "feature/auth/presentation/sign_in_road.h"
#include "feature/auth/presentation/store_selection_sheet.h"
#include "feature/auth/presentation/widgets/auth_layout.h"
#include "shared/language_picker.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QStylePainter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace auth {

namespace {

// HexArgb keeps the alpha channel, which the translucent style sheet colours need: a colour with
// alpha 102 gives a string that starts with #66. The plain name() would drop it and paint the
// colour opaque.
QString css(const QColor &color) { return color.name(QColor::HexArgb); }

QString text(const char *key) { return i18n(QString::fromLatin1(key)); }

// Shared by the whole process and copied into a page's timer when that page is built, so a later
// change does not reach a page that already exists.
int lookupPause = LoginPage::lookupPauseMs;

// The small spinner at the end of the identifier field while a lookup runs.
class LookupSpinner final : public QWidget {
public:
    // The angle grows by 8 degrees every 16 ms, so a full turn takes 360 / 8 = 45 ticks, or about
    // 0.72 s. fmod brings it back below 360, so it does not grow without limit during a long
    // lookup.
    explicit LookupSpinner(QWidget *parent = nullptr) : QWidget(parent) {
        setFixedSize(18, 18);
        timer_.setInterval(16);
        connect(&timer_, &QTimer::timeout, this, [this] {
            angle_ = std::fmod(angle_ + 8.0, 360.0);
            update();
        });
    }
    QSize sizeHint() const override { return {18, 18}; }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        paintSpinnerArc(painter, QRectF(rect()).adjusted(1, 1, -1, -1), authColorScheme(this).primary, 2.0, angle_);
    }
    // The timer follows the widget's visibility, so renderBranch only has to show or hide the
    // spinner and a hidden one causes no wake-ups or repaints.
    void showEvent(QShowEvent *) override { timer_.start(); }
    void hideEvent(QHideEvent *) override { timer_.stop(); }

private:
    QTimer timer_;
    double angle_ = 0.0;
};

// The application logo in a 72 x 72 rounded square of the primary colour with a soft shadow,
// scaled by the page's logo animation.
class AppLogo final : public QWidget {
public:
    // The widget is 88 pixels wide for a 72 pixel square, which leaves 8 pixels on either side for
    // the shadow. The scale starts at 0, so nothing of the logo is seen until the page's animation
    // calls setScale.
    explicit AppLogo(QWidget *parent = nullptr) : QWidget(parent) {
        setObjectName(QStringLiteral("AppLogo"));
        setFixedSize(88, 88);
        image_ = QImage(assetsDirectory() + QStringLiteral("/images/app_icon.png"));
    }
    void setScale(double scale) {
        scale_ = scale;
        update();
    }
    double scale() const { return scale_; }

protected:
    void paintEvent(QPaintEvent *) override {
        const AppColorScheme &c = authColorScheme(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QPointF centre = QRectF(rect()).center();
        // Moving the origin to the centre before scaling makes the logo grow from its middle; the
        // shapes below are therefore given in coordinates around 0, such as -36 to 36 for the
        // square.
        painter.translate(centre);
        painter.scale(scale_, scale_);
        const QRectF square(-36, -36, 72, 72);
        // Soft shadow: a few widening translucent layers below the square.
        painter.setPen(Qt::NoPen);
        // The widest layer comes first: at i = 4 it reaches 6 pixels past the square on the left
        // and right, at i = 1 only 1.5. The thin tints add up where the layers overlap, so the
        // shadow is strongest near the square and fades outwards.
        for (int i = 4; i >= 1; --i) {
            painter.setBrush(authWithOpacity(c.primary, 0.05));
            painter.drawRoundedRect(square.translated(0, 3).adjusted(-i * 1.5, -i * 1.0, i * 1.5, i * 2.0), 20 + i, 20 + i);
        }
        painter.setBrush(c.primary);
        painter.drawRoundedRect(square, 20, 20);
        const QRectF inner(-24, -24, 48, 48);
        // A picture that could not be loaded leaves a null image; the ring is then painted in the
        // same 48 x 48 area, so the square is not left empty.
        if (!image_.isNull()) {
            painter.drawImage(inner, image_);
        } else {
            OrvaneRingPainter::paint(painter, inner, 1.0, AppIconAnimationPhase::entrance);
        }
    }

private:
    QImage image_;
    double scale_ = 0.0;
};

// The popup entries of the branch drop-down: the store name, elided, then its status chip.
class BranchDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The style draws the entry with its text cleared, which gives the background and the
    // selection or hover look without the name. paintEntry then adds the name and the chip on top;
    // leaving the text in would print the name twice. With no widget in the option the style step
    // is skipped and only the entry's content is painted.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        QStyleOptionViewItem base = option;
        initStyleOption(&base, index);
        base.text.clear();
        const QWidget *widget = option.widget;
        QStyle *style = widget ? widget->style() : nullptr;
        if (style) style->drawControl(QStyle::CE_ItemViewItem, &base, painter, widget);
        paintEntry(painter, option.rect.adjusted(10, 0, -10, 0), index.data(Qt::DisplayRole).toString(),
                   index.data(Qt::UserRole + 1).toString(), option.font, option.palette.color(QPalette::Text));
    }
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(std::max(size.height(), 40));
        return size;
    }

    // Name (elided to leave room for the chip) and the chip, left to right inside `area`.
    static void paintEntry(QPainter *painter, const QRect &area, const QString &name, const QString &status,
                           QFont font, const QColor &textColor) {
        // The painter belongs to the caller, which goes on using it, so font, pen, brush and
        // render hint are put back by restore at the end.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        QFont chipFont = font;
        chipFont.setPixelSize(10);
        chipFont.setBold(true);
        const QFontMetrics chipMetrics(chipFont);
        // The chip is as wide as its text plus 6 pixels on each side. For an area of 200 and a
        // status text 40 wide, the chip takes 52 and the name gets 200 - 52 - 8 = 140 before it is
        // elided. An empty status gives width 0 and no chip, and max keeps the room from going
        // negative in a very narrow field.
        const int chipWidth = status.isEmpty() ? 0 : chipMetrics.horizontalAdvance(status) + 12;
        const QFontMetrics metrics(font);
        const int room = std::max(0, area.width() - chipWidth - 8);
        const QString shown = metrics.elidedText(name, Qt::ElideRight, room);
        painter->setFont(font);
        painter->setPen(textColor);
        const int nameWidth = metrics.horizontalAdvance(shown);
        painter->drawText(QRect(area.left(), area.top(), nameWidth + 1, area.height()), Qt::AlignVCenter | Qt::AlignLeft,
                          shown);
        if (chipWidth > 0) {
            const QColor color = MiniStatusChip::colorFor(status);
            // The chip follows the end of the shown name rather than the right edge: a name 60
            // wide puts it 68 pixels from the left of the area.
            const QRectF chip(area.left() + nameWidth + 8, area.center().y() - 9, chipWidth, 18);
            painter->setPen(Qt::NoPen);
            painter->setBrush(authWithOpacity(color, 0.14));
            painter->drawRoundedRect(chip, 6, 6);
            painter->setFont(chipFont);
            painter->setPen(color);
            painter->drawText(chip, Qt::AlignCenter, status);
        }
        painter->restore();
    }
};

} // namespace

// ---------------------------------------------------------------------------------------------

StoreBranchDropdown::StoreBranchDropdown(QWidget *parent) : QComboBox(parent) {
    setObjectName(QStringLiteral("StoreBranchDropdown"));
    setItemDelegate(new BranchDelegate(this));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void StoreBranchDropdown::setStores(const QList<StoreInfo> &stores, const std::optional<QString> &selectedId) {
    // Signals must stay blocked while the list is rebuilt. Adding the first item to an empty combo
    // box makes it current, and the page's currentIndexChanged handler would then write that store
    // into selectedStoreId_, the very variable renderBranch passes here by reference, before the
    // last line has read it.
    const QSignalBlocker block(this);
    stores_ = stores;
    clear();
    for (const StoreInfo &store : stores) {
        // The id goes under Qt::UserRole, where findData and currentData look by default; the
        // status goes one role higher, where the delegate and paintEvent read it.
        addItem(store.name, store.id);
        setItemData(count() - 1, store.status, Qt::UserRole + 1);
    }
    // findData returns -1 for an id that is not in the list, so an unknown id leaves the box
    // without a selection, just as a missing one does.
    setCurrentIndex(selectedId ? findData(*selectedId) : -1);
}

std::optional<QString> StoreBranchDropdown::selectedId() const {
    if (currentIndex() < 0) return std::nullopt;
    return currentData().toString();
}

// The style draws the box itself with the text and icon emptied, and the closed field is then
// painted by hand, so that it shows name and chip through the same paintEntry as the popup.
// Without a selection the placeholder is drawn instead.
void StoreBranchDropdown::paintEvent(QPaintEvent *) {
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    option.currentText.clear();
    option.currentIcon = QIcon();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    const AppColorScheme &c = authColorScheme(this);
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    const QIcon symbol = materialGlyphIcon(auth_symbol::store, c.onSurfaceVariant, 20);
    // The symbol is 20 pixels wide with a gap of 8 after it, so the text moves 28 to the right.
    // For a field that starts at 10, the symbol stands at 12 and the text at 40; with no symbol
    // the text starts at 12.
    int left = field.left() + 2;
    if (!symbol.isNull()) {
        symbol.paint(&painter, QRect(left, field.center().y() - 10, 20, 20));
        left += 28;
    }
    const QRect area(left, field.top(), field.right() - left, field.height());
    if (currentIndex() < 0) {
        painter.setPen(c.onSurfaceVariant);
        painter.drawText(area, Qt::AlignVCenter | Qt::AlignLeft, placeholderText());
        return;
    }
    BranchDelegate::paintEntry(&painter, area, currentText(), currentData(Qt::UserRole + 1).toString(), font(),
                               c.onSurface);
}

// ---------------------------------------------------------------------------------------------

LoginPage::LoginPage(QWidget *parent) : QWidget(parent), bloc_(HolderScope::find<AuthBloc>(this)) {
    setObjectName(QStringLiteral("LoginPage"));
    auto *pageLayout = new QVBoxLayout(this);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    auto *background = new AuthSignInBackground(this);
    pageLayout->addWidget(background);
    auto *backgroundLayout = new QVBoxLayout(background);
    backgroundLayout->setContentsMargins(0, 0, 0, 0);

    auto *scroll = new QScrollArea(background);
    scroll->setObjectName(QStringLiteral("loginScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The content must grow with the viewport, because the two stretches around the panel centre
    // the form only when there is spare height. On a low window the stretches shrink to nothing
    // and the page scrolls.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(
        QStringLiteral("QScrollArea#loginScroll, QWidget#loginContent { background: transparent; }"));
    scroll->viewport()->setAutoFillBackground(false);
    backgroundLayout->addWidget(scroll);

    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("loginContent"));
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 24, 0, 24);
    auto *form = new QWidget;
    form->setObjectName(QStringLiteral("loginForm"));
    buildForm(form);
    contentLayout->addStretch(1);
    contentLayout->addWidget(new AuthResponsivePanel(form, content));
    contentLayout->addStretch(1);
    scroll->setWidget(content);

    // The timer is made after buildForm has connected onIdentifierChanged, which uses it without a
    // null check. That order holds because buildForm sets no text in the identifier field; filling
    // the field there would reach a null timer.
    lookupTimer_ = new QTimer(this);
    lookupTimer_->setSingleShot(true);
    lookupTimer_->setInterval(lookupPause);
    connect(lookupTimer_, &QTimer::timeout, this, [this] { detached(fetchUserStores(pendingLookup_), "[LoginPage]"); });

    logoAnimation_ = new QVariantAnimation(this);
    logoAnimation_->setDuration(800);
    logoAnimation_->setStartValue(0.0);
    logoAnimation_->setEndValue(1.0);
    logoAnimation_->setEasingCurve(QEasingCurve::OutElastic);
    // The cast relies on buildForm having put an AppLogo in logo_. The member is a plain QWidget
    // pointer because AppLogo is known only inside this source file.
    connect(logoAnimation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { static_cast<AppLogo *>(logo_)->setScale(value.toDouble()); });
    logoAnimation_->start();

    // The page also works without a bloc: the form is shown and checked, but onLogin sends nothing
    // and a store lookup ends like a failed one.
    if (bloc_) {
        // The button mirrors the sign-in state whether or not the page is on top.
        bloc_->listen(this, [this](const AuthState &, const AuthState &) { renderButton(); });
        followSignInRoad(this, bloc_, [this](const AuthState &state) { react(state); });
    }
    // buildForm creates most labels with empty text, so retranslate gives them their first words.
    // The two render calls then bring the branch area, spinner and button in line with the
    // starting state.
    retranslate();
    renderBranch();
    renderButton();
}

LoginPage::~LoginPage() {
    // Timer and animation are children, deleted by the base class after this class's own members
    // are gone. They are stopped here, while the members their handlers use still exist.
    lookupTimer_->stop();
    logoAnimation_->stop();
}

void LoginPage::buildForm(QWidget *form) {
    const AppColorScheme &c = authColorScheme(this);
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Header: greeting on the left, logo on the right.
    auto *header = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    titles->setSpacing(4);
    hello_ = new QLabel(form);
    hello_->setObjectName(QStringLiteral("loginHello"));
    hello_->setWordWrap(true);
    hello_->setStyleSheet(QStringLiteral("QLabel { font-size: 30px; font-weight: 800; color: %1; }").arg(css(c.primary)));
    prompt_ = new QLabel(form);
    prompt_->setObjectName(QStringLiteral("loginPrompt"));
    prompt_->setWordWrap(true);
    prompt_->setStyleSheet(QStringLiteral("QLabel { font-size: 15px; color: %1; }").arg(css(c.onSurfaceVariant)));
    titles->addWidget(hello_);
    titles->addWidget(prompt_);
    header->addLayout(titles, 1);
    logo_ = new AppLogo(form);
    header->addWidget(logo_, 0, Qt::AlignTop);
    column->addLayout(header);
    column->addSpacing(24);

    // Identifier, with the lookup spinner at its end.
    identifierLabel_ = new AuthFieldLabel(QString(), form);
    column->addWidget(identifierLabel_);
    column->addSpacing(8);
    identifier_ = new QLineEdit(form);
    identifier_->setObjectName(QStringLiteral("identifierField"));
    lookupSpinner_ = new LookupSpinner;
    applyAuthFieldDecoration(identifier_, QString(), auth_symbol::person, lookupSpinner_);
    lookupSpinner_->hide();
    column->addWidget(identifier_);
    identifierError_ = new AuthFieldError(form);
    identifierError_->setObjectName(QStringLiteral("identifierError"));
    column->addWidget(identifierError_);

    // Branch display.
    branchArea_ = new QWidget(form);
    branchArea_->setObjectName(QStringLiteral("branchArea"));
    auto *branchColumn = new QVBoxLayout(branchArea_);
    branchColumn->setContentsMargins(0, 12, 0, 0);
    branchColumn->setSpacing(8);
    branchLabel_ = new AuthFieldLabel(QStringLiteral("Select Branch"), branchArea_);
    dropdown_ = new StoreBranchDropdown(branchArea_);
    applyAuthFieldDecoration(dropdown_, QStringLiteral("Choose a branch"));
    // Only a real choice is stored: index -1 is ignored, and setStores blocks the signal while it
    // refills the list. The stored id is the one onLogin sends.
    connect(dropdown_, &QComboBox::currentIndexChanged, this, [this](int) {
        if (dropdown_->currentIndex() >= 0) selectedStoreId_ = dropdown_->selectedId();
    });
    badge_ = new QFrame(branchArea_);
    badge_->setObjectName(QStringLiteral("SingleStoreBadge"));
    // The rule names the badge by its object name because QLabel is itself a QFrame; a bare QFrame
    // rule would draw the border round the labels inside as well.
    badge_->setStyleSheet(QStringLiteral("QFrame#SingleStoreBadge { background-color: %1; border: 1px solid %2; "
                                         "border-radius: 12px; }")
                              .arg(css(authWithOpacity(c.primaryContainer, 0.35)), css(authWithOpacity(c.primary, 0.4))));
    auto *badgeRow = new QHBoxLayout(badge_);
    badgeRow->setContentsMargins(12, 10, 12, 10);
    badgeRow->setSpacing(10);
    auto *storeSymbol = new QLabel(badge_);
    storeSymbol->setPixmap(materialGlyphIcon(auth_symbol::store, c.primary, 20).pixmap(20, 20));
    badgeName_ = new QLabel(badge_);
    badgeName_->setObjectName(QStringLiteral("singleStoreName"));
    badgeName_->setStyleSheet(QStringLiteral("QLabel { font-size: 14px; font-weight: 600; color: %1; background: transparent; "
                                             "border: none; }")
                                  .arg(css(c.onSurface)));
    auto *check = new QLabel(badge_);
    check->setPixmap(materialGlyphIcon(auth_symbol::checkCircle, c.primary, 20).pixmap(20, 20));
    for (QLabel *label : {storeSymbol, check}) label->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    badgeRow->addWidget(storeSymbol);
    badgeRow->addWidget(badgeName_, 1);
    badgeRow->addWidget(check);
    branchColumn->addWidget(branchLabel_);
    branchColumn->addWidget(dropdown_);
    branchColumn->addWidget(badge_);
    column->addWidget(branchArea_);
    column->addSpacing(16);

    // Password, with the eye button.
    passwordLabel_ = new AuthFieldLabel(QString(), form);
    column->addWidget(passwordLabel_);
    column->addSpacing(8);
    password_ = new QLineEdit(form);
    password_->setObjectName(QStringLiteral("passwordField"));
    password_->setEchoMode(QLineEdit::Password);
    eye_ = new QToolButton;
    eye_->setObjectName(QStringLiteral("passwordEye"));
    eye_->setCursor(Qt::PointingHandCursor);
    eye_->setAutoRaise(true);
    eye_->setIconSize(QSize(20, 20));
    eye_->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    applyAuthFieldDecoration(password_, QString(), auth_symbol::lock, eye_);
    column->addWidget(password_);
    passwordError_ = new AuthFieldError(form);
    passwordError_->setObjectName(QStringLiteral("passwordError"));
    column->addWidget(passwordError_);
    // The icon shows what a click will do: the open eye while the password is hidden, the crossed
    // one while it is readable. The colours are read again at each click, since c is a reference
    // local to buildForm.
    connect(eye_, &QToolButton::clicked, this, [this] {
        passwordHidden_ = !passwordHidden_;
        password_->setEchoMode(passwordHidden_ ? QLineEdit::Password : QLineEdit::Normal);
        const AppColorScheme &scheme = authColorScheme(this);
        eye_->setIcon(materialGlyphIcon(passwordHidden_ ? auth_symbol::visibility : auth_symbol::visibilityOff,
                                     scheme.onSurfaceVariant, 20));
    });
    eye_->setIcon(materialGlyphIcon(auth_symbol::visibility, c.onSurfaceVariant, 20));

    // Forgot password, right-aligned, then the sign-in button.
    auto *forgotRow = new QHBoxLayout;
    forgotRow->setContentsMargins(0, 6, 0, 6);
    forgotRow->addStretch(1);
    forgot_ = new QPushButton(form);
    forgot_->setObjectName(QStringLiteral("forgotPassword"));
    forgot_->setFlat(true);
    forgot_->setCursor(Qt::PointingHandCursor);
    forgot_->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; color: %1; font-size: 14px; "
                                          "font-weight: 600; padding: 6px 4px; }")
                               .arg(css(c.primary)));
    forgotRow->addWidget(forgot_);
    column->addLayout(forgotRow);
    column->addSpacing(8);
    login_ = new AuthPrimaryButton(QString(), form);
    login_->setObjectName(QStringLiteral("loginButton"));
    column->addWidget(login_);
    column->addSpacing(20);

    // The language selector, centred below the form.
    languageSlot_ = new QWidget(form);
    languageSlot_->setObjectName(QStringLiteral("languageSlot"));
    auto *languageRow = new QHBoxLayout(languageSlot_);
    languageRow->setContentsMargins(0, 0, 0, 0);
    languageRow->addStretch(1);
    languageRow->addWidget(new LanguageSelector(languageSlot_));
    languageRow->addStretch(1);
    column->addWidget(languageSlot_);

    connect(identifier_, &QLineEdit::textChanged, this, &LoginPage::onIdentifierChanged);
    // Enter in the first field moves on to the password instead of submitting; Enter in the
    // password field goes to onLogin, as the button does.
    connect(identifier_, &QLineEdit::returnPressed, password_, [this] { password_->setFocus(); });
    connect(password_, &QLineEdit::returnPressed, this, &LoginPage::onLogin);
    connect(login_, &QPushButton::clicked, this, &LoginPage::onLogin);
    connect(forgot_, &QPushButton::clicked, this, [this] {
        if (Navigator *navigator = Navigator::of(this))
            navigator->push(PageRoute{{QStringLiteral("/forgot-password"), {}},
                                      [](QWidget *parent) { return new ForgotPasswordPage(parent); }});
    });
}

// Runs once at the end of the constructor and again on each language change, so a text set here
// needs no other update.
void LoginPage::retranslate() {
    hello_->setText(text("auth.login.hello"));
    prompt_->setText(text("auth.login.prompt"));
    identifierLabel_->setText(text("auth.login.identifier_label"));
    identifier_->setPlaceholderText(text("auth.login.identifier_hint"));
    passwordLabel_->setText(text("auth.login.password_label"));
    password_->setPlaceholderText(text("auth.login.password_hint"));
    forgot_->setText(text("auth.login.forgot_password"));
    login_->setLabel(text("auth.login.login_button"));
    // A shown wait follows the language when the server gave its words in both.
    if (serverError_ && serverErrorAboutPassword_ && !serverErrorEnglish_.isEmpty() && !serverErrorKhmer_.isEmpty()) {
        // The stored message is replaced along with the label, because validate reads serverError_
        // again. The code km selects the Khmer words; any other language gets the English ones.
        serverError_ = Localization::instance().languageCode() == QLatin1String("km") ? serverErrorKhmer_ : serverErrorEnglish_;
        if (!passwordError_->isHidden()) passwordError_->showError(*serverError_);
    }
}

void LoginPage::changeEvent(QEvent *event) {
    // hello_ is null until buildForm has run, and retranslate uses the labels without checking
    // them.
    if (event->type() == QEvent::LanguageChange && hello_) retranslate();
    QWidget::changeEvent(event);
}

// isHidden reads the widget's own flag, so the answer is right even while the page is not on
// screen, when isVisible would be false. The branch getters also test branchArea_, because that
// flag does not tell whether a parent is hidden.
QString LoginPage::identifierError() const { return identifierError_->isHidden() ? QString() : identifierError_->text(); }

QString LoginPage::passwordError() const { return passwordError_->isHidden() ? QString() : passwordError_->text(); }

bool LoginPage::showsBranchDropdown() const { return !branchArea_->isHidden() && !dropdown_->isHidden(); }

bool LoginPage::showsSingleStoreBadge() const { return !branchArea_->isHidden() && !badge_->isHidden(); }

QString LoginPage::singleStoreName() const { return showsSingleStoreBadge() ? badgeName_->text() : QString(); }

void LoginPage::setLookupPauseForTesting(int milliseconds) { lookupPause = milliseconds; }

bool LoginPage::isLookupPending() const { return lookupTimer_->isActive(); }

bool LoginPage::finishLookupPauseForTesting() {
    if (!lookupTimer_->isActive()) return false;
    // Stopping the timer first keeps it from starting the same lookup a second time.
    lookupTimer_->stop();
    detached(fetchUserStores(pendingLookup_), "[LoginPage]");
    return true;
}

// ---------------------------------------------------------------------------------------------

void LoginPage::onIdentifierChanged(const QString &value) {
    // A server refusal and the not-registered mark both belong to the old text. The mark keeps the
    // button off, so the button has to be rendered again once it is cleared.
    if (serverError_ || notRegistered_) {
        serverError_.reset();
        notRegistered_ = false;
        renderButton();
    }
    // Each change starts the pause afresh: with 600 ms and changes at 0, 300 and 500 ms, one
    // lookup starts at 1100 ms.
    lookupTimer_->stop();
    // An answer for an earlier text no longer describes this identifier.
    lookups_.invalidate();
    // A lookup still under way finds its ticket outdated and returns without touching the page, so
    // the running flag has to be cleared here or the spinner would stay on.
    lookupRunning_ = false;
    const QString identifier = value.trimmed();
    // With nothing but spaces there is nothing to look up: the stores are forgotten and the timer
    // stays stopped.
    if (identifier.isEmpty()) {
        stores_.clear();
        selectedStoreId_.reset();
        notRegistered_ = false;
        renderBranch();
        renderButton();
        return;
    }
    renderBranch();
    pendingLookup_ = identifier;
    lookupTimer_->start();
}

// The identifier is taken by value because the coroutine is suspended while it waits, and a
// reference to pendingLookup_ would change with the next typing. Old stores are cleared before the
// wait, so they are not shown beside the spinner for another identifier.
QCoro::Task<> LoginPage::fetchUserStores(QString identifier) {
    QPointer<LoginPage> self(this);
    const auto ticket = lookups_.next();
    lookupRunning_ = true;
    stores_.clear();
    selectedStoreId_.reset();
    notRegistered_ = false;
    renderBranch();
    renderButton();

    std::optional<UserStoresResult> result;
    try {
        if (bloc_) result = co_await bloc_->getUserStores(identifier);
    } catch (const std::exception &) {
        result.reset();
    }
    // The order matters: the page may have been destroyed during the wait, and self is then null,
    // so lookups_ may only be read after that test. An outdated ticket leaves the fields to the
    // newer text.
    if (!self || !lookups_.isCurrent(ticket)) co_return;
    lookupRunning_ = false;
    // No result covers both an exception and a missing bloc. It clears notRegistered_, so a failed
    // lookup does not turn the button off; only a definite answer that the user is not found does.
    if (!result) {
        qInfo() << "[LoginPage] store lookup failed; signing in stays possible without a store";
        stores_.clear();
        selectedStoreId_.reset();
        notRegistered_ = false;
    } else if (result->found) {
        stores_ = result->stores;
        // The first store is chosen in advance, so stores A and B give a drop-down that already
        // stands on A. A found user with an empty list gets no store id and no branch area.
        selectedStoreId_ = stores_.isEmpty() ? std::nullopt : std::optional<QString>(stores_.first().id);
        notRegistered_ = false;
    } else {
        notRegistered_ = true;
        stores_.clear();
        selectedStoreId_.reset();
    }
    renderBranch();
    renderButton();
}

// Rebuilds the branch area from stores_ alone: none hides it, one shows the badge, two or more
// show the label and drop-down. It can be called at any time, but the fields must be set first.
void LoginPage::renderBranch() {
    lookupSpinner_->setVisible(lookupRunning_);
    const bool several = stores_.size() >= 2;
    const bool one = stores_.size() == 1;
    branchArea_->setVisible(several || one);
    branchLabel_->setVisible(several);
    dropdown_->setVisible(several);
    badge_->setVisible(one);
    if (several) dropdown_->setStores(stores_, selectedStoreId_);
    if (one) badgeName_->setText(stores_.first().name);
}

// Reads the current state from the bloc instead of taking it as an argument, so the lookup and the
// state listener can both call it. Loading and an unknown user each turn the button off.
void LoginPage::renderButton() {
    const bool loading = bloc_ && std::holds_alternative<AuthLoading>(bloc_->state());
    login_->setLoading(loading);
    login_->setEnabled(!loading && !notRegistered_);
}

// Checks both fields in one pass, so the user sees both problems at once. An empty field comes
// before a server message, and serverErrorAboutPassword_ decides which field that message goes
// under. Both fields are written on each call, with an empty message when nothing is wrong, so an
// earlier error does not stay behind.
bool LoginPage::validate() {
    QString identifierMessage;
    if (identifier_->text().isEmpty()) identifierMessage = text("auth.login.identifier_required");
    else if (notRegistered_) identifierMessage = QStringLiteral("User not registered");
    else if (serverError_ && !serverErrorAboutPassword_) identifierMessage = *serverError_;
    QString passwordMessage;
    if (password_->text().isEmpty()) passwordMessage = QStringLiteral("Please enter your password");
    else if (serverError_ && serverErrorAboutPassword_) passwordMessage = *serverError_;
    identifierError_->showError(identifierMessage);
    setAuthFieldError(identifier_, !identifierMessage.isEmpty());
    passwordError_->showError(passwordMessage);
    setAuthFieldError(password_, !passwordMessage.isEmpty());
    return identifierMessage.isEmpty() && passwordMessage.isEmpty();
}

// A disabled button does not stop Enter in the password field, so a request already under way is
// tested for here and a second one is not sent. serverError_ must be cleared before validate,
// which would otherwise report the last refusal again and block every new attempt.
void LoginPage::onLogin() {
    // Enter in the password field comes here too; the form check still runs while the identifier
    // is unknown, so the user sees why the button is off.
    if (bloc_ && std::holds_alternative<AuthLoading>(bloc_->state())) return;
    if (QWidget *focused = focusWidget()) focused->clearFocus();
    serverError_.reset();
    if (!validate() || !bloc_) return;
    // The identifier is trimmed just as for the lookup, while the password goes out exactly as
    // typed, since spaces may be part of it. The store id is empty when no store is known.
    bloc_->add(LoginRequested{identifier_->text().trimmed(), password_->text(), selectedStoreId_});
}

void LoginPage::react(const AuthState &state) {
    // While the store choice is open it follows the state; the page waits beneath it.
    if (sheet_) return;
    Navigator *navigator = Navigator::of(this);
    if (const auto *mfa = std::get_if<AuthMfaRequired>(&state)) {
        if (navigator) navigator->pushNamed(QStringLiteral("/mfa"), mfa->tempToken);
    } else if (const auto *otp = std::get_if<AuthOtpRequired>(&state)) {
        if (navigator)
            navigator->push(PageRoute{{QStringLiteral("/otp"), otp->identifier}, [identifier = otp->identifier](QWidget *parent) {
                                          // The identifier is copied into the factory, because otp
                                          // points into the state, which need not live as long as
                                          // the route.
                                          return new OtpVerificationPage(identifier, true, parent);
                                      }});
    } else if (const auto *choose = std::get_if<AuthStoreSelectRequired>(&state)) {
        openStoreSelection(*choose);
    } else if (const auto *failure = std::get_if<AuthFailure>(&state)) {
        // The message and its target must be stored before validate runs, as that is what puts
        // them under the right field. Both language versions are kept for retranslate.
        serverError_ = failure->message;
        serverErrorAboutPassword_ = failure->aboutPassword;
        serverErrorEnglish_ = failure->english;
        serverErrorKhmer_ = failure->khmer;
        validate();
    }
}

void LoginPage::openStoreSelection(const AuthStoreSelectRequired &state) {
    auto *content = new StoreSelectionSheet(state.stores, state.tempToken, bloc_);
    ModalSheet::Options options;
    options.kind = ModalSheet::Kind::bottomSheet;
    options.dismissible = false;
    options.dragToDismiss = false;
    options.showDragHandle = true;
    options.scrollControlled = true;
    sheetContent_ = content;
    // From here react returns early until the sheet is deleted and this QPointer becomes null by
    // itself, so the page needs no step of its own to resume following the states.
    sheet_ = ModalSheet::show(this, content, options);
}

} // namespace auth

#include "moc_login_page.cpp"
