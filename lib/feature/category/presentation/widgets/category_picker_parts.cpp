/*
 * Supplies the parts a category picker is put together from: a bloc of its own, the way its sheet
 * is presented, the small widgets of its header and rows, and the mapping from a bloc state to a
 * paging report. Most functions here build a widget and keep nothing afterwards. SearchPause and
 * TapRow do hold state: the first keeps a single delayed action that a newer one replaces, the
 * second a callback for taps and key presses.
 */
#include "feature/category/presentation/widgets/category_picker_parts.h"

#include "core/di/service_locator.h"
#include "core/i18n/i18n.h"
#include "core/network/api_client.h"
#include "core/services/auth_service.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_config.h"
#include "core/widgets/app_network_image.h"
#include "core/widgets/breakpoints.h"
#include "core/widgets/custom_text_field.h"
#include "core/widgets/easy_refresher.h"
#include "core/widgets/icon_font.h"
#include "core/widgets/list_state_views.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/one_line_label.h"
#include "core/widgets/refresh_clock.h"
#include "core/widgets/retranslate.h"
#include "feature/category/data/category_repository_impl.h"
#include "feature/category/presentation/category_bloc.h"
#include "feature/category/presentation/category_state.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace category::picker_parts {

// Takes the configuration from the first source that has one: the registered AppConfig, then the
// registered ApiClient, then AppConfig::load(). Each call builds a new client, repository and
// bloc, so a picker can close its bloc without closing one that is used elsewhere.
std::shared_ptr<CategoryBloc> ownCategoryBloc() {
    AppConfig config;
    if (auto stored = sl.maybeGet<AppConfig>())
        config = *stored;
    else if (auto shared = sl.maybeGet<ApiClient>())
        config = shared->config();
    else
        config = AppConfig::load();
    auto api = std::make_shared<ApiClient>(sl.get<AuthService>(), std::move(config));
    return std::make_shared<CategoryBloc>(std::make_shared<CategoryRepositoryImpl>(std::move(api)));
}

QCoro::Task<> presentPicker(QWidget *context, QWidget *content) {
    const QWidget *window = context->window();
    const bool desktop = windowClassFor(window->width()) == WindowClass::desktop;
    // Nine tenths of the window's height, cut to whole pixels: 800 gives 720. It is measured once,
    // on opening.
    content->setFixedHeight(int(window->height() * 0.9));
    ModalSheet::Options options{.scrollControlled = true};
    if (desktop) options = {.kind = ModalSheet::Kind::dialog, .maxWidth = kDesktopDialogWidth};
    QPointer<ModalSheet> sheet = ModalSheet::show(context, content, options);
    // Waits for the closing only and drops the sheet's value; a picker keeps its answer elsewhere.
    // Without a sheet the coroutine ends at once.
    if (sheet) co_await sheet->result();
}

QLabel *categoryGlyph(QChar glyph, int pixelSize, const QColor &color, QWidget *parent) {
    auto *label = new QLabel(parent);
    label->setAlignment(Qt::AlignCenter);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Without the icon font the label stays blank, since another font would draw a wrong or
    // missing character.
    if (!materialIconFontFamily().isEmpty()) {
        QFont font(materialIconFontFamily());
        font.setPixelSize(pixelSize);
        label->setFont(font);
        label->setText(QString(glyph));
    }
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color.name(QColor::HexArgb)));
    return label;
}

QWidget *categoryIcon(const CategoryModel &category, int side, bool cover, int cornerRadius, QWidget *parent) {
    const QColor mark = AppColorScheme::light().primary;
    QWidget *icon = nullptr;
    if (category.iconUrl && !category.iconUrl->isEmpty()) {
        AppNetworkImage::Options options;
        options.width = side;
        options.height = side;
        options.fit = cover ? ImageFit::cover : ImageFit::contain;
        // Multiplies before dividing, as 3 / 5 alone is 0 in whole numbers: a side of 40 gives a
        // glyph of 24. The placeholder and the error mark are two labels, because one widget
        // cannot serve in both places.
        options.placeholder = categoryGlyph(glyph::category, side * 3 / 5, mark, nullptr);
        options.errorWidget = categoryGlyph(glyph::category, side * 3 / 5, mark, nullptr);
        icon = new AppNetworkImage(*category.iconUrl, options, parent);
        if (cornerRadius > 0) icon->setStyleSheet(QStringLiteral("border-radius: %1px;").arg(cornerRadius));
    } else {
        icon = categoryGlyph(glyph::category, side * 3 / 5, mark, parent);
    }
    icon->setObjectName(QStringLiteral("category_icon"));
    icon->setFixedSize(side, side);
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    return icon;
}

QLabel *categoryPath(const CategoryModel &category, int pixelSize, QWidget *parent) {
    if (category.ancestorNames.isEmpty()) return nullptr;
    auto *path = new OneLineLabel(category.ancestorNames.join(QStringLiteral(" \u203A ")), parent);
    path->setObjectName(QStringLiteral("category_path"));
    path->setAttribute(Qt::WA_TransparentForMouseEvents);
    path->setStyleSheet(QStringLiteral("QLabel { font-size: %1px; color: %2; }")
                            .arg(pixelSize)
                            .arg(AppColorScheme::light().onSurfaceVariant.name()));
    return path;
}

CustomTextField *searchField(bool autofocus, std::function<void(const QString &)> onChanged, QWidget *parent) {
    CustomTextFieldOptions options;
    options.label = i18n(QStringLiteral("category.selection.search_label"));
    options.hint = i18n(QStringLiteral("category.selection.search_hint"));
    options.prefix = categoryGlyph(glyph::search, 20, AppColorScheme::light().onSurfaceVariant, nullptr);
    options.onChanged = std::move(onChanged);
    options.autofocus = autofocus;
    auto *field = new CustomTextField(std::move(options), parent);
    field->setObjectName(QStringLiteral("category_search"));
    // What was typed stays; only the words around it change.
    onLanguageChange(field, [field] {
        field->setLabel(i18n(QStringLiteral("category.selection.search_label")));
        if (field->lineEdit()) field->lineEdit()->setPlaceholderText(i18n(QStringLiteral("category.selection.search_hint")));
    });
    return field;
}

// The page is looked at before hasReachedMax, so a first page that is also the last still counts
// as refreshCompleted. Loading and initial states report nothing, as no fetch has ended.
FrameReport frameReport(const CategoryState &state, bool firstPage) {
    if (state.status == CategoryStatus::success) {
        if (firstPage) return FrameReport::refreshCompleted;
        return state.hasReachedMax ? FrameReport::noMoreData : FrameReport::loadCompleted;
    }
    if (state.status == CategoryStatus::failure) return firstPage ? FrameReport::refreshFailed : FrameReport::loadFailed;
    return FrameReport::none;
}

// A chip 32 high gives 10 + 32 + 6 = 48.
int belowRefreshChip(const EasyRefresher *frame) {
    // The chip floats 10 below the frame's top; a gap of 6 keeps it off the first row.
    return 10 + frame->refreshChip()->sizeHint().height() + 6;
}

// Returns the scroll area without a parent, so the caller has to place it, and hands the inner
// column out through `column` for the rows. The content follows the width of the view, as there is
// no sideways bar.
QScrollArea *rowList(QVBoxLayout *&column) {
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("category_list"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget(scroll);
    column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    scroll->setWidget(content);
    return scroll;
}

QFrame *rowDivider(QWidget *parent, int startIndent, int endIndent) {
    auto *holder = new QFrame(parent);
    auto *line = new QHBoxLayout(holder);
    line->setContentsMargins(startIndent, 0, endIndent, 0);
    auto *rule = new QFrame(holder);
    rule->setFixedHeight(1);
    rule->setStyleSheet(QStringLiteral("background: %1;").arg(AppColorScheme::light().outlineVariant.name()));
    line->addWidget(rule);
    holder->setFixedHeight(1);
    return holder;
}

void clearLayout(QLayout *layout) {
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            // Deferred, because the caller may be inside a signal from one of these widgets. Until
            // the event loop deletes them they would stay visible, hence the hide() before.
            widget->deleteLater();
        }
        // takeAt() passes the item to the caller. Deleting it frees the layout's entry or stretch,
        // not the widget it pointed to.
        delete item;
    }
}

void showErrorPanel(QWidget *slot, std::optional<QString> message, const QString &fallbackKey, std::function<void()> retry) {
    clearLayout(slot->layout());
    // A function and not a fixed string, so the fallback is looked up in the current language each
    // time it is called; a message from the state is returned as it is.
    auto wording = [message = std::move(message), fallbackKey] { return message.value_or(i18n(fallbackKey)); };
    auto *panel = new ErrorView(std::move(wording), std::move(retry), slot);
    panel->setObjectName(QStringLiteral("category_error"));
    slot->layout()->addWidget(panel);
}

QToolButton *closeButton(QWidget *content) {
    auto *button = new QToolButton(content);
    button->setObjectName(QStringLiteral("close_button"));
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedSize(36, 36);
    button->setIcon(materialGlyphIcon(glyph::close, AppColorScheme::light().onSurface, 22));
    button->setIconSize(QSize(22, 22));
    QObject::connect(button, &QToolButton::clicked, content, [content] {
        // Closes without a value, and the picker's own answer is left as it was.
        if (auto *sheet = ModalSheet::of(content)) sheet->closeWith();
    });
    return button;
}

SearchPause::SearchPause(std::shared_ptr<RefreshClock> clock) : clock_(std::move(clock)) {}

// Cancels the waiting action; an id of 0 means that none is waiting.
SearchPause::~SearchPause() {
    if (*timer_) clock_->cancel(*timer_);
}

void SearchPause::restart(std::function<void()> action) {
    if (*timer_) clock_->cancel(*timer_);
    // Held weakly, so the scheduled call does not keep the id alive. If it fires after this object
    // is gone, lock() fails and the action is skipped.
    std::weak_ptr<int> pending = timer_;
    *timer_ = clock_->schedule(kSearchPauseMs, [pending, action = std::move(action)] {
        auto id = pending.lock();
        if (!id) return;
        *id = 0;
        // Runs after the id is set to 0, so an action that calls restart() does not cancel the
        // timer that has just fired.
        action();
    });
}

TapRow::TapRow(QWidget *parent) : QFrame(parent) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

void TapRow::mouseReleaseEvent(QMouseEvent *event) {
    QFrame::mouseReleaseEvent(event);
    // A release outside the row does not count, so a press can be taken back by dragging away.
    const bool inside = rect().contains(event->position().toPoint());
    if (event->button() == Qt::LeftButton && inside && onTap) onTap();
}

void TapRow::keyPressEvent(QKeyEvent *event) {
    const bool press = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space;
    // A key that a child leaves unhandled climbs to its parent; the focus check keeps such a key
    // from counting as a tap on the row.
    if (press && onTap && QApplication::focusWidget() == this) {
        onTap();
        return;
    }
    QFrame::keyPressEvent(event);
}

} // namespace category::picker_parts
