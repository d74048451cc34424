/*
 * Shows the editor of one spin game and turns clicks, typing and drags into calls on its cubit.
 * Each state the cubit emits goes to render, which picks the loading, retry or editor body and
 * rebuilds the editor's content around one lasting card of general fields. Those fields write
 * straight into the shared game without an emit, so typing causes no rebuild; they are filled
 * again only when the state holds a different game object. The coroutines at the end keep their
 * own hold on the cubit and check that the page still exists after each wait.
 */
#include "feature/spin/presentation/spin_game_editor_page.h"

#include "core/di/missing_service.h"
#include "core/di/service_locator.h"
#include "core/i18n/i18n.h"
#include "core/state/detached.h"
#include "core/utils/money_formatter.h"
#include "core/utils/typed_number.h"
#include "core/widgets/app_message.h"
#include "core/widgets/app_network_image.h"
#include "core/widgets/busy_spinner.h"
#include "core/widgets/custom_app_bar.h"
#include "core/widgets/custom_text_field.h"
#include "core/widgets/number_input.h"
#include "core/widgets/icon_font.h"
#include "core/widgets/modal_sheet.h"
#include "feature/spin/domain/spin_admin_repository.h"
#include "feature/spin/presentation/spin_item_editor_sheet.h"
#include "feature/spin/presentation/spin_layout.h"

#include <QCheckBox>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <cmath>

namespace spin {

namespace spin_editor_page_detail {

QString t(const char *key) { return i18n(QStringLiteral("spin_admin.") + QLatin1String(key)); }

const QColor kRed(0xD6, 0x45, 0x45);

// One editor function shared by all pages of the process, empty until a test sets it. editItem
// uses it when it is set and opens the real sheet otherwise.
SpinGameEditorPage::ItemEditor &itemEditorOverride() {
    static SpinGameEditorPage::ItemEditor editor;
    return editor;
}

QLabel *label(const QString &text, const QString &style, QWidget *parent) {
    auto *l = new QLabel(text, parent);
    // The common rules are appended to the given style, so a style passed in must be empty or end
    // with a semicolon.
    l->setStyleSheet(style + QStringLiteral("background:transparent;border:none;"));
    return l;
}

// 10 as "10", 2.5 as "2.5".
QString valueText(double value) {
    // The limit of 1e15 keeps the cast to qint64 in range. Larger whole numbers take the general
    // format below, as fractions do.
    if (value == std::floor(value) && std::fabs(value) < 1e15) return QString::number(qint64(value));
    return QString::number(value, 'g', 15);
}

// Takes a fraction, not a percentage: 0.125 becomes "12.5%".
QString shareText(double fraction) { return QString::number(fraction * 100.0, 'f', 1) + QLatin1Char('%'); }

QString typeLabel(const QString &type) { return i18n(QStringLiteral("spin_admin.type_") + type); }

// A text returned by an operation: "spin_admin." keys are translated, anything else shown as it is.
QString messageText(const QString &text) {
    return text.startsWith(QLatin1String("spin_admin.")) ? i18n(text) : text;
}

// The weight bar: one segment per counted slice, or an empty band.
class WeightBar final : public QWidget {
public:
    WeightBar(QList<QPair<double, QColor>> segments, QWidget *parent) : QWidget(parent), segments_(std::move(segments)) {
        setObjectName(QStringLiteral("spinWeightBar"));
        setFixedHeight(10);
    }
    const QList<QPair<double, QColor>> &segments() const { return segments_; }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        // Only the ends of the whole bar are rounded. The segments are plain rectangles, and the
        // clip cuts the first and last of them to the rounded outline.
        clip.addRoundedRect(rect(), 5, 5);
        painter.setClipPath(clip);
        painter.fillRect(rect(), QColor(0, 0, 0, 20));
        double x = 0;
        for (const auto &[share, color] : segments_) {
            // Each segment starts where the one before it ended: shares of 0.25 and 0.75 on a bar
            // 200 wide fill 0 to 50 and 50 to 200. With no segments only the pale band drawn above
            // remains.
            const double w = share * width();
            painter.fillRect(QRectF(x, 0, w, height()), color);
            x += w;
        }
    }

private:
    QList<QPair<double, QColor>> segments_;
};

// A thin bar filled to `share` in the primary colour.
QWidget *shareBar(double share, const QColor &color, QWidget *parent) {
    auto *track = new QFrame(parent);
    track->setFixedHeight(6);
    track->setStyleSheet(QStringLiteral("background:rgba(0,0,0,18);border-radius:3px;"));
    auto *row = new QHBoxLayout(track);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The share becomes a stretch factor out of 1000, so the layout keeps the proportion at any
    // width: 0.333 gives 333 for the fill and 667 for the rest. Values outside 0 to 1 are clamped.
    // At 0 no fill is added, and at 1000 no stretch is.
    const int filled = int(std::lround(std::clamp(share, 0.0, 1.0) * 1000));
    if (filled > 0) {
        auto *fill = new QFrame(track);
        fill->setStyleSheet(QStringLiteral("background:%1;border-radius:3px;").arg(color.name()));
        row->addWidget(fill, filled);
    }
    if (filled < 1000) row->addStretch(1000 - filled);
    return track;
}

// The slices, dragged only by their handles; a drop reports the old index and the target counted
// before the removal.
class ItemsList final : public QWidget {
public:
    using OnDrop = std::function<void(int, int)>;
    ItemsList(OnDrop onDrop, QWidget *parent) : QWidget(parent), onDrop_(std::move(onDrop)) {
        setObjectName(QStringLiteral("spinItemsList"));
        column_ = new QVBoxLayout(this);
        column_->setContentsMargins(0, 0, 0, 0);
        column_->setSpacing(8);
    }
    void addRow(QWidget *row, QWidget *handle) {
        column_->addWidget(row);
        // rows_ and handles_ are filled in step, so a handle's index is also the index of its row;
        // eventFilter relies on that.
        rows_.append(row);
        handle->installEventFilter(this);
        handles_.append(handle);
    }
    QList<QWidget *> rows() const { return rows_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        const int index = handles_.indexOf(static_cast<QWidget *>(watched));
        if (index < 0) return false;
        if (event->type() == QEvent::MouseButtonPress) {
            dragging_ = index;
            // Taking the press makes the handle the drag's source. Qt then sends the mouse events
            // to the pressed widget until the button is released, so the release arrives here even
            // when the pointer is over another row.
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease && dragging_ == index) {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            // The release position is relative to the handle and is mapped to the list, where the
            // row geometries are measured. The target is the number of rows whose centre lies
            // above that point. Among four rows, dragging the first to between the centres of the
            // third and fourth counts three, so 0 and 3 are reported, and the cubit's
            // reorderTarget turns that into position 2.
            const int y = handles_[index]->mapTo(this, mouse->position().toPoint()).y();
            int target = 0;
            for (QWidget *row : rows_)
                if (row->geometry().center().y() < y) ++target;
            if (target > index) target = std::max(target, index + 1);
            dragging_ = -1;
            // The gaps just before and just after the dragged row both leave it where it is, so
            // neither is reported. A plain click on a handle therefore sends no request.
            if (target != index && target != index + 1 && onDrop_) onDrop_(index, target);
            return true;
        }
        return false;
    }

private:
    OnDrop onDrop_;
    QVBoxLayout *column_ = nullptr;
    QList<QWidget *> rows_;
    QList<QWidget *> handles_;
    int dragging_ = -1;
};

} // namespace spin_editor_page_detail

namespace sep = spin_editor_page_detail;

// The function stays in place for pages created later as well, until another one is set. Setting
// an empty one brings the real sheet back.
void SpinGameEditorPage::setItemEditorForTests(ItemEditor editor) { sep::itemEditorOverride() = std::move(editor); }

SpinGameEditorPage::SpinGameEditorPage(QString gameId, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("spinGameEditorPage"));
    auto repository = sl.maybeGet<SpinAdminRepository>();
    // Without a repository the page shows only the notice and cubit_ stays unset. The destructor
    // and resizeEvent check for that before they use it.
    if (!repository) {
        showMissingService(this, sep::t("title"), "[SpinGameEditorPage]");
        return;
    }
    cubit_ = std::make_shared<SpinGameEditorCubit>(std::move(repository), std::move(gameId));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QPointer<SpinGameEditorPage> self(this);

    activeBox_ = new QWidget;
    auto *activeRow = new QHBoxLayout(activeBox_);
    activeRow->setContentsMargins(0, 0, 8, 0);
    activeLabel_ = new QLabel(activeBox_);
    activeLabel_->setObjectName(QStringLiteral("spinActiveLabel"));
    activeSwitch_ = new QCheckBox(activeBox_);
    activeSwitch_->setObjectName(QStringLiteral("spinActiveSwitch"));
    activeRow->addWidget(activeLabel_);
    activeRow->addWidget(activeSwitch_);
    // clicked is emitted for the user's action and not for setChecked, so showing a new state in
    // render does not send a toggle back to the server.
    connect(activeSwitch_, &QCheckBox::clicked, this, [self] {
        if (self) detached(self->toggleActive(), "[SpinGameEditorPage]");
    });
    appBar_ = new CustomAppBar(sep::t("title"), {activeBox_}, nullptr, this);
    column->addWidget(appBar_);

    // The order in which the bodies are added matters: render selects them by index, 0 for
    // loading, 1 for retry and 2 for the editor.
    body_ = new QStackedWidget(this);
    auto *loading = new QWidget(body_);
    (new QVBoxLayout(loading))->addWidget(new BusySpinner(36, spinPrimary(this), loading), 0, Qt::AlignCenter);
    body_->addWidget(loading);
    retryHolder_ = new QWidget(body_);
    // The layout installs itself on its parent; render reaches it later through
    // retryHolder_->layout().
    new QVBoxLayout(retryHolder_);
    body_->addWidget(retryHolder_);
    scroll_ = new QScrollArea(body_);
    scroll_->setObjectName(QStringLiteral("spinEditorScroll"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    body_->addWidget(scroll_);
    column->addWidget(body_, 1);

    fab_ = new QPushButton(materialGlyphIcon(QChar(0xE145), Qt::white, 18), sep::t("add_item"), this);
    fab_->setObjectName(QStringLiteral("spinAddItemFab"));
    fab_->setProperty("variant", QStringLiteral("fab"));
    fab_->hide();
    connect(fab_, &QPushButton::clicked, this, [self] {
        if (self) detached(self->editItem(-1), "[SpinGameEditorPage]");
    });

    // Listening begins before load is started, so its first emit is already drawn. The direct
    // render in between shows the starting state.
    cubit_->listen(this, [this](const SpinEditorState &, const SpinEditorState &now) { render(now); });
    render(cubit_->state());
    detached(cubit_->load(), "[SpinGameEditorPage]");
}

SpinGameEditorPage::~SpinGameEditorPage() {
    // After the close, operations that are still waiting see isClosed and end without another
    // emit. The cubit itself may outlive the page, because running coroutines and the fields'
    // callbacks hold it too.
    if (cubit_) cubit_->close();
}

int SpinGameEditorPage::shownBody() const { return body_ ? body_->currentIndex() : -1; }

// Gives null for an unknown key and also before the general card is built, so callers have to
// check the result.
CustomTextField *SpinGameEditorPage::field(const QString &key) const {
    for (const auto &[name, widget] : fields_)
        if (name == key) return widget;
    return nullptr;
}

// Runs once, on the first render that has a game. Later renders move the finished card into the
// new content, which keeps the text being typed and the messages under the fields.
void SpinGameEditorPage::buildGeneralCard() {
    QPointer<SpinGameEditorPage> self(this);
    auto cubit = cubit_;
    auto *inner = new QWidget;
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(sep::label(sep::t("general"), QStringLiteral("font-size:15px;font-weight:800;"), inner));
    fields_.clear();
    const auto textField = [&](const char *key, std::function<void(SpinGameDetail &, const QString &)> write,
                               std::function<std::optional<QString>(const QString &)> check = {}) {
        CustomTextFieldOptions options = spinDec(sep::t(key));
        options.validator = std::move(check);
        // The callback holds the cubit and looks the game up at each change. A pointer to the game
        // itself would go stale after a reload, and typing would then go into an object that is no
        // longer saved.
        options.onChanged = [cubit, write](const QString &text) {
            if (auto game = cubit->state().game) write(*game, text);
        };
        auto *widget = new CustomTextField(options, inner);
        widget->setObjectName(QStringLiteral("spinField_") + QLatin1String(key));
        fields_.append({QLatin1String(key), widget});
        return widget;
    };
    // Whole numbers read by the shared number input: text that is no such number stays as typed,
    // is refused under the field on save and never becomes 0.
    const auto numField = [&](const char *key, std::function<void(SpinGameDetail &, qint64)> write, bool negative = false,
                              std::function<std::optional<QString>(qint64)> rule2 = {}) {
        const TypedNumberRule rule{.allowNegative = negative, .decimals = 0};
        // Numbers are limited to the int range on both sides of zero: 2147483647 passes and
        // 2147483648 is refused, as is -2147483648.
        const auto tooLarge = [](const TypedNumber &read) { return read.value && std::abs(*read.value) > double(INT_MAX); };
        auto *widget = textField(
            key,
            [write, rule, tooLarge](SpinGameDetail &game, const QString &text) {
                const TypedNumber read = readTypedNumber(text, rule);
                // Text that is refused is not written, so the game keeps its last readable number
                // while the field shows what was typed. A reading with neither an error nor a
                // value counts as 0.
                if (!read.error && !tooLarge(read)) write(game, qint64(read.value.value_or(0.0)));
            },
            [rule, tooLarge, rule2](const QString &text) -> std::optional<QString> {
                const TypedNumber read = readTypedNumber(text, rule);
                if (read.error) return read.error;
                if (tooLarge(read)) return i18n(QStringLiteral("spin_admin.number_too_large"));
                // The extra rule sees only a number that was read and is in range, so it needs no
                // checks of its own for that.
                if (rule2) return rule2(qint64(read.value.value_or(0.0)));
                return std::nullopt;
            });
        // Attached to the line edit, where syncGeneralFields finds it again through
        // NumberInput::of.
        new NumberInput(widget->lineEdit(), rule);
        return widget;
    };
    column->addWidget(textField("name", [](SpinGameDetail &g, const QString &v) { g.name = v; }));
    column->addWidget(new SpinResponsiveRow(
        {textField("desc_en", [](SpinGameDetail &g, const QString &v) { g.descriptionEn = v; }),
         textField("desc_km", [](SpinGameDetail &g, const QString &v) { g.descriptionKm = v; })},
        12, inner));
    auto *enabledRow = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    titles->addWidget(sep::label(sep::t("enabled"), QStringLiteral("font-weight:600;"), inner));
    auto *hint = sep::label(sep::t("enabled_hint"), QStringLiteral("font-size:12px;color:%1;").arg(spinMutedText(this).name()), inner);
    hint->setWordWrap(true);
    titles->addWidget(hint);
    enabledRow->addLayout(titles, 1);
    enabledSwitch_ = new QCheckBox(inner);
    enabledSwitch_->setObjectName(QStringLiteral("spinEnabledSwitch"));
    connect(enabledSwitch_, &QCheckBox::toggled, this, [cubit](bool on) {
        // The comparison skips a mutate that would change nothing. Unlike typing, a real change
        // here goes through mutate and so emits, which renders the page again.
        if (cubit->state().game && cubit->state().game->isEnabled != on)
            cubit->mutate([on](SpinGameDetail &game) { game.isEnabled = on; });
    });
    enabledRow->addWidget(enabledSwitch_);
    column->addLayout(enabledRow);
    column->addWidget(new SpinResponsiveRow(
        {numField("cost_per_spin", [](SpinGameDetail &g, qint64 v) { g.costPerSpin = v; }),
         // The free spins are part of the day's spins: never more of them than the daily maximum.
         numField("free_per_day", [](SpinGameDetail &g, qint64 v) { g.freeSpinsPerDay = int(std::clamp<qint64>(v, 0, INT_MAX)); }, false,
                  [self](qint64 free) -> std::optional<QString> {
                      // The maximum is looked up when the check runs, since its field is created
                      // after this one. Its typed text is read rather than the game's value, so
                      // both fields are compared as the user sees them.
                      const CustomTextField *max = self ? self->field(QStringLiteral("max_per_day")) : nullptr;
                      if (!max) return std::nullopt;
                      const TypedNumber daily = readTypedNumber(max->text(), TypedNumberRule{.allowNegative = false, .decimals = 0});
                      // A maximum that cannot be read is reported by its own field, so no second
                      // message appears here.
                      if (daily.error || !daily.value) return std::nullopt;
                      // With a maximum of 5, 6 free spins are refused and 5 pass. With a maximum
                      // of 0 the limit is 10, so 10 pass and 11 are refused.
                      const double most = *daily.value == 0 ? 10 : *daily.value;  // 0 stands for the default
                      if (double(free) <= most) return std::nullopt;
                      return i18n(QStringLiteral("spin_admin.free_above_max"), {{QStringLiteral("max"), MoneyFormatter::formatNumber(most, 0)}});
                  })},
        12, inner));
    column->addWidget(new SpinResponsiveRow(
        {numField("max_per_day", [](SpinGameDetail &g, qint64 v) { g.maxSpinsPerDay = int(std::clamp<qint64>(v, 0, INT_MAX)); }),
         numField("priority", [](SpinGameDetail &g, qint64 v) { g.priority = int(std::clamp<qint64>(v, INT_MIN, INT_MAX)); }, true)},
        12, inner));
    for (const char *key : {"cost_per_spin", "free_per_day", "max_per_day", "priority"})
        if (auto *f = field(QLatin1String(key)); f && f->lineEdit()) f->lineEdit()->setInputMethodHints(Qt::ImhDigitsOnly);
    saveButton_ = new QPushButton(materialGlyphIcon(QChar(0xE161), Qt::white, 18), sep::t("save_settings"), inner);
    saveButton_->setObjectName(QStringLiteral("spinSaveSettings"));
    saveButton_->setProperty("variant", QStringLiteral("filled"));
    connect(saveButton_, &QPushButton::clicked, this, [self] {
        if (self) detached(self->save(), "[SpinGameEditorPage]");
    });
    column->addWidget(saveButton_);
    generalCard_ = new SpinCard(inner);
    generalCard_->setObjectName(QStringLiteral("spinGeneralCard"));
}

// The fields show the game as it now is (called when the game was replaced as a whole).
void SpinGameEditorPage::syncGeneralFields() {
    const auto game = cubit_->state().game;
    if (!game) return;
    const QPair<const char *, QString> values[] = {
        {"name", game->name},
        {"desc_en", game->descriptionEn},
        {"desc_km", game->descriptionKm},
    };
    // Only a text that differs is set, because setting a line edit's text moves its cursor to the
    // end. After a reload that kept the general edits the texts already match and are left alone.
    for (const auto &[key, value] : values)
        if (auto *f = field(QLatin1String(key)); f && f->text() != value) f->setText(value);
    // Numbers go through their inputs: what is being typed, or is no number yet, stays.
    const QPair<const char *, qint64> numbers[] = {
        {"cost_per_spin", game->costPerSpin},
        {"free_per_day", game->freeSpinsPerDay},
        {"max_per_day", game->maxSpinsPerDay},
        {"priority", game->priority},
    };
    for (const auto &[key, value] : numbers)
        if (auto *f = field(QLatin1String(key)); f && f->lineEdit())
            if (auto *input = NumberInput::of(f->lineEdit())) input->setValue(double(value));
    // The check box follows the game here and not the user, so its toggled signal is held back
    // until the function ends.
    const QSignalBlocker block(enabledSwitch_);
    enabledSwitch_->setChecked(game->isEnabled);
}

// Takes both kinds of text the cubit returns: a key is translated, and the text of a failure is
// shown as it came.
void SpinGameEditorPage::showFailure(const QString &text) { AppMessage::error(this, sep::messageText(text)); }

QWidget *SpinGameEditorPage::weightSummary(const SpinGameDetail &game) {
    auto *inner = new QWidget;
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto *row = new QHBoxLayout;
    row->addWidget(sep::label(sep::t("items"), QStringLiteral("font-weight:700;"), inner));
    row->addStretch(1);
    const qint64 total = game.totalWeight();
    auto *weight = sep::label(i18n(QStringLiteral("spin_admin.total_weight"), {{QStringLiteral("weight"), QString::number(total)}}),
                              QStringLiteral("color:%1;").arg(spinMutedText(this).name()), inner);
    weight->setObjectName(QStringLiteral("spinTotalWeight"));
    row->addWidget(weight);
    column->addLayout(row);
    QList<QPair<double, QColor>> segments;
    // Only enabled slices with a positive weight get a segment. With a total of 0 the list stays
    // empty and the bar shows just its band.
    if (total > 0)
        for (const auto &item : game.items)
            if (item.isEnabled && item.weight > 0) segments.append({game.probability(item), spinHex(item.color)});
    column->addWidget(new sep::WeightBar(segments, inner));
    auto *note = sep::label(sep::t("weights_normalized"), QStringLiteral("font-size:12px;color:%1;").arg(spinMutedText(this).name()), inner);
    note->setWordWrap(true);
    column->addWidget(note);
    return new SpinCard(inner);
}

// Built anew on each render from the game as it is then. The row buttons capture a position in the
// list rather than a slice, so this section has to be rebuilt whenever the items change; editItem
// and deleteItem check the position again before they use it.
QWidget *SpinGameEditorPage::itemsSection(const SpinEditorState &state) {
    QPointer<SpinGameEditorPage> self(this);
    const SpinGameDetail &game = *state.game;
    auto *inner = new QWidget;
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto *head = new QHBoxLayout;
    head->addWidget(sep::label(sep::t("items"), QStringLiteral("font-size:15px;font-weight:800;"), inner));
    head->addStretch(1);
    const int width = CoinResponsive::windowWidth(this);
    // A wide window gets the add button in the heading. In a narrow one render shows the floating
    // button instead, under the opposite condition, so just one of the two is offered.
    if (SpinResponsive::isWide(width)) {
        auto *add = new QPushButton(materialGlyphIcon(QChar(0xE145), spinPrimary(this), 18), sep::t("add_item"), inner);
        add->setObjectName(QStringLiteral("spinAddItemButton"));
        add->setProperty("variant", QStringLiteral("text"));
        connect(add, &QPushButton::clicked, this, [self] {
            if (self) detached(self->editItem(-1), "[SpinGameEditorPage]");
        });
        head->addWidget(add);
    }
    column->addLayout(head);
    if (game.items.isEmpty()) {
        auto *empty = sep::label(sep::t("no_items"), QString(), inner);
        empty->setObjectName(QStringLiteral("spinNoItems"));
        empty->setAlignment(Qt::AlignCenter);
        column->addWidget(empty);
        // The former list goes away with the old content, so the pointer must not keep naming it.
        itemsList_ = nullptr;
        return inner;
    }
    auto *list = new sep::ItemsList([self](int from, int to) {
        if (self) detached(self->reorder(from, to), "[SpinGameEditorPage]");
    }, inner);
    itemsList_ = list;
    // Below 400 the share and the two buttons move to a second line, which leaves the first to the
    // texts: 399 gives two lines and 400 gives one.
    const bool twoLines = !SpinResponsive::isWide(width) && width < 400;
    const QColor muted = spinMutedText(this);
    for (int i = 0; i < game.items.size(); ++i) {
        const SpinItemData &item = game.items[i];
        auto *row = new QWidget;
        // The id names the row, so it can be found whatever its position; a slice without an id is
        // named by its position instead.
        row->setObjectName(item.id ? *item.id : QStringLiteral("new_%1").arg(i));
        auto *lines = new QVBoxLayout(row);
        lines->setContentsMargins(0, 0, 0, 0);
        auto *first = new QHBoxLayout;
        first->setSpacing(10);
        auto *handle = new QLabel(row);
        handle->setObjectName(QStringLiteral("spinItemHandle"));
        handle->setPixmap(materialGlyphIcon(QChar(0xE25D), muted, 20).pixmap(20, 20));
        handle->setCursor(Qt::OpenHandCursor);
        first->addWidget(handle);
        if (item.imageUrl && !item.imageUrl->isEmpty()) {
            auto *image = new AppNetworkImage(*item.imageUrl, {.width = 36, .height = 36, .fit = ImageFit::cover}, row);
            image->setFixedSize(36, 36);
            first->addWidget(image);
        } else {
            const QColor color = spinHex(item.color);
            auto *dot = new QLabel(row);
            dot->setFixedSize(28, 28);
            dot->setAlignment(Qt::AlignCenter);
            // The colour is written with its alpha part, so a translucent slice colour stays
            // translucent in the dot.
            dot->setStyleSheet(QStringLiteral("background:%1;border-radius:14px;").arg(color.name(QColor::HexArgb)));
            if (item.isJackpot) dot->setPixmap(materialGlyphIcon(QChar(0xE838), Qt::white, 16).pixmap(16, 16));
            first->addWidget(dot);
        }
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *name = sep::label(item.labelEn.isEmpty() ? sep::t("item") : item.labelEn, QStringLiteral("font-weight:700;"), row);
        name->setObjectName(QStringLiteral("spinItemLabel"));
        // Ignoring the label's own width lets a long text be cut off instead of widening the row
        // and pushing the buttons out.
        name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        texts->addWidget(name);
        QString detail = sep::typeLabel(item.type);
        // A value of 0 or less is left out, so such a slice shows its type alone.
        if (item.value > 0) detail += QStringLiteral(" · ") + sep::valueText(item.value);
        auto *sub = sep::label(detail, QStringLiteral("font-size:12px;color:%1;").arg(muted.name()), row);
        sub->setObjectName(QStringLiteral("spinItemDetail"));
        sub->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        texts->addWidget(sub);
        first->addLayout(texts, 1);
        auto *trailing = new QHBoxLayout;
        auto *chip = sep::label(sep::shareText(game.probability(item)),
                                QStringLiteral("font-weight:700;color:%1;").arg(spinPrimary(this).name()), row);
        chip->setObjectName(QStringLiteral("spinItemShare"));
        trailing->addWidget(chip);
        auto *edit = new QToolButton(row);
        edit->setObjectName(QStringLiteral("spinItemEdit"));
        edit->setIcon(materialGlyphIcon(QChar(0xE3C9), muted, 18));
        edit->setAutoRaise(true);
        connect(edit, &QToolButton::clicked, this, [self, i] {
            if (self) detached(self->editItem(i), "[SpinGameEditorPage]");
        });
        trailing->addWidget(edit);
        auto *remove = new QToolButton(row);
        remove->setObjectName(QStringLiteral("spinItemDelete"));
        remove->setIcon(materialGlyphIcon(QChar(0xE872), sep::kRed, 18));
        remove->setAutoRaise(true);
        connect(remove, &QToolButton::clicked, this, [self, i] {
            if (self) detached(self->deleteItem(i), "[SpinGameEditorPage]");
        });
        trailing->addWidget(remove);
        lines->addLayout(first);
        if (twoLines) {
            // The stretch in front pushes the share and the buttons to the right edge of their own
            // line.
            trailing->insertStretch(0, 1);
            lines->addLayout(trailing);
        } else {
            first->addLayout(trailing);
        }
        auto *card = new SpinCard(row);
        card->setObjectName(QStringLiteral("spinItemCard"));
        if (!item.isEnabled) {
            // The effect fades the card with everything in it, so a disabled slice looks pale
            // while its buttons still work. The card takes ownership of the effect.
            auto *fade = new QGraphicsOpacityEffect(card);
            fade->setOpacity(0.5);
            card->setGraphicsEffect(fade);
        }
        list->addRow(card, handle);
    }
    column->addWidget(list);
    return inner;
}

QWidget *SpinGameEditorPage::distributionCard(const SpinStats &stats) {
    auto *inner = new QWidget;
    inner->setObjectName(QStringLiteral("spinDistribution"));
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    const QColor muted = spinMutedText(this);
    column->addWidget(sep::label(sep::t("distribution"), QStringLiteral("font-size:15px;font-weight:800;"), inner));
    column->addWidget(sep::label(sep::t("actual_outcomes"), QStringLiteral("font-size:12px;color:%1;").arg(muted.name()), inner));
    if (stats.rewardDistribution.isEmpty())
        column->addWidget(sep::label(sep::t("no_stats"), QStringLiteral("color:%1;").arg(muted.name()), inner));
    for (const auto &slice : stats.rewardDistribution) {
        // The share is taken of all spins, and a total of 0 gives 0 instead of a division by zero.
        // With 25 of 200 spins it is 0.125, shown as "12.5%" with an eighth of the bar filled.
        const double share = stats.totalSpins > 0 ? double(slice.count) / double(stats.totalSpins) : 0.0;
        auto *row = new QHBoxLayout;
        row->addWidget(sep::label(sep::typeLabel(slice.type), QString(), inner));
        row->addStretch(1);
        auto *figure = sep::label(QString::number(slice.count) + QStringLiteral("  ·  ") + sep::shareText(share),
                                  QStringLiteral("color:%1;").arg(muted.name()), inner);
        figure->setObjectName(QStringLiteral("spinDistributionFigure"));
        row->addWidget(figure);
        column->addLayout(row);
        column->addWidget(sep::shareBar(share, spinPrimary(this), inner));
    }
    return new SpinCard(inner);
}

// Draws the whole page from one state, and may be called again with the same one, as resizeEvent
// does. Loading and errors take over the body only while there is no game; once one is loaded the
// editor stays visible through later loads and failures, which reach the user as messages instead.
void SpinGameEditorPage::render(const SpinEditorState &state) {
    const int width = CoinResponsive::windowWidth(this);
    const bool hasGame = state.game != nullptr;
    activeBox_->setVisible(hasGame);
    fab_->setVisible(hasGame && !SpinResponsive::isWide(width));
    if (hasGame) {
        appBar_->setTitle(state.game->name);
        activeLabel_->setText(sep::t(state.game->isActive ? "live" : "off"));
        // The switch is set from the game, not by the user, so its signals are blocked meanwhile.
        // It is disabled while busyItems is set, which keeps a second toggle from starting before
        // the first has been answered.
        const QSignalBlocker block(activeSwitch_);
        activeSwitch_->setChecked(state.game->isActive);
        activeSwitch_->setEnabled(!state.busyItems);
    } else {
        appBar_->setTitle(sep::t("title"));
    }
    if (state.loading && !hasGame) {
        body_->setCurrentIndex(0);
        return;
    }
    if (state.error && !hasGame) {
        // The former retry widget is removed first, or repeated failures would stack several of
        // them in the holder.
        for (QWidget *old : retryHolder_->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) old->deleteLater();
        QPointer<SpinGameEditorPage> self(this);
        auto *retry = new SpinRetry(*state.error, [self] {
            if (self) detached(self->cubit_->load(), "[SpinGameEditorPage]");
        }, retryHolder_);
        retry->setObjectName(QStringLiteral("spinEditorRetry"));
        retryHolder_->layout()->addWidget(retry);
        body_->setCurrentIndex(1);
        return;
    }
    if (!hasGame) return;
    body_->setCurrentIndex(2);
    if (!generalCard_) buildGeneralCard();
    // Compares the object, not its contents. A replaced game is a new object and refills the
    // fields; an edit keeps the object and leaves them alone. The weak pointer does not keep an
    // old game alive, and once that game is gone it locks to null, which also counts as different.
    if (shownGame_.lock() != state.game) {
        shownGame_ = state.game;
        syncGeneralFields();
    }
    saveButton_->setEnabled(!state.savingGeneral);
    saveButton_->setIcon(state.savingGeneral ? QIcon() : materialGlyphIcon(QChar(0xE161), Qt::white, 18));

    twoColumn_ = SpinResponsive::useTwoColumnEditor(width);
    // Remembered so that resizeEvent can tell when the window has moved to another width class and
    // the layout has to be built again.
    builtWidthClass_ = int(CoinResponsive::widthClass(width));
    // The content is about to be replaced, which would lose the position; it is set again once the
    // new content is in place.
    const int scrollPos = scroll_->verticalScrollBar() ? scroll_->verticalScrollBar()->value() : 0;
    // Takes the general card out of the old content before that is deleted. Left inside, it would
    // be destroyed with its parent, and generalCard_ and the pointers in fields_ would dangle.
    generalCard_->setParent(nullptr);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("spinEditorContent"));
    if (twoColumn_) {
        auto *row = new QHBoxLayout(content);
        const int pad = CoinResponsive::pagePadding(width);
        row->setContentsMargins(pad, pad, pad, 110);
        row->setSpacing(16);
        auto *left = new QVBoxLayout;
        left->setSpacing(14);
        left->addWidget(generalCard_);
        left->addWidget(weightSummary(*state.game));
        if (state.stats) left->addWidget(distributionCard(*state.stats));
        left->addStretch(1);
        auto *right = new QVBoxLayout;
        right->addWidget(itemsSection(state));
        right->addStretch(1);
        row->addLayout(left, 5);
        row->addLayout(right, 6);
    } else {
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(SpinResponsive::listPadding(width, 110));
        column->setSpacing(14);
        column->addWidget(generalCard_);
        column->addWidget(weightSummary(*state.game));
        column->addWidget(itemsSection(state));
        if (state.stats) column->addWidget(distributionCard(*state.stats));
        column->addStretch(1);
    }
    // Changing a widget's parent hides it, so the card has to be shown again after its move.
    generalCard_->show();
    // Taken out before the new content is set, because setWidget deletes the widget it replaces at
    // once. deleteLater waits for the event loop, so a button or handle of the old content whose
    // event led to this render can finish handling it.
    QWidget *old = scroll_->takeWidget();
    scroll_->setWidget(SpinResponsive::pageBody(content));
    if (old) old->deleteLater();
    if (scroll_->verticalScrollBar()) scroll_->verticalScrollBar()->setValue(scrollPos);
    if (fab_->isVisible()) {
        // The floating button is in no layout, so it is sized and placed by hand, 16 from the
        // right and bottom edges: on a page of 400 by 800, a button of 120 by 48 goes to 264, 736.
        // Raising it keeps it above the scrolling body.
        fab_->adjustSize();
        fab_->move(this->width() - fab_->width() - 16, height() - fab_->height() - 16);
        fab_->raise();
    }
}

void SpinGameEditorPage::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    if (!cubit_) return;
    // Most resizing is left to the layouts. A full render is needed when the width class changes,
    // and also while the floating button is visible, since its position is worked out only there.
    if (int(CoinResponsive::widthClass(CoinResponsive::windowWidth(this))) != builtWidthClass_ || fab_->isVisible())
        render(cubit_->state());
}

QCoro::Task<> SpinGameEditorPage::save() {
    QPointer<SpinGameEditorPage> self(this);
    // Every field shows its own message; nothing is saved while one is refused.
    bool typedOk = true;
    for (const auto &[name, widget] : fields_)
        if (widget && !widget->validate()) typedOk = false;
    if (!typedOk) co_return;
    // The local copy keeps the cubit usable if the page is destroyed during the wait. After it,
    // self has to be checked before a member or this is touched; the other coroutines below follow
    // the same order.
    auto cubit = cubit_;
    const auto failure = co_await cubit->saveGeneral();
    if (!self) co_return;
    if (failure) showFailure(*failure);
    else AppMessage::success(this, sep::t("saved"));
}

QCoro::Task<> SpinGameEditorPage::toggleActive() {
    QPointer<SpinGameEditorPage> self(this);
    auto cubit = cubit_;
    const auto failure = co_await cubit->toggleActive();
    if (!self) co_return;
    if (failure) {
        showFailure(*failure);
        // The click has already flipped the check box, so it is set back to what the game says.
        // This also covers a failure the cubit returned before emitting anything.
        render(cubit->state());
    }
}

QCoro::Task<> SpinGameEditorPage::editItem(int index) {
    QPointer<SpinGameEditorPage> self(this);
    auto cubit = cubit_;
    const auto game = cubit->state().game;
    // A negative index passes this check on purpose: it stands for a new slice, as both add
    // buttons send -1.
    if (!game || index >= game->items.size()) co_return;
    const bool isNew = index < 0;
    // The editor works on a copy, so closing it without a result leaves the game as it was. The
    // copy carries the slice's id, by which upsertItem tells an update from an addition even if
    // the list has changed meanwhile.
    SpinItemData item = isNew ? SpinItemData::empty(int(game->items.size())) : game->items[index];
    const auto &override = sep::itemEditorOverride();
    std::optional<SpinItemData> edited =
        override ? co_await override(this, isNew, item) : co_await SpinItemEditorSheet::show(this, isNew, item);
    if (!self || !edited || cubit->isClosed()) co_return;
    const SpinItemChange change = co_await cubit->upsertItem(*edited);
    if (!self) co_return;
    if (change.error) {
        showFailure(*change.error);
        co_return;
    }
    AppMessage::success(this, sep::t(isNew ? "item_added" : "item_saved"));
    // The slice itself is saved at this point, so the success message stands and the failed reload
    // is added as a warning rather than shown as an error.
    if (change.reloadFailure)
        AppMessage::warning(this, i18n(QStringLiteral("spin_admin.reload_failed"), {{QStringLiteral("error"), *change.reloadFailure}}));
}

QCoro::Task<> SpinGameEditorPage::deleteItem(int index) {
    QPointer<SpinGameEditorPage> self(this);
    auto cubit = cubit_;
    const auto game = cubit->state().game;
    // A slice without an id cannot be named to the server, so nothing is asked or deleted for it.
    if (!game || index < 0 || index >= game->items.size() || !game->items[index].id) co_return;
    // The id is copied before the question is shown. The list may be reordered or reloaded while
    // the sheet is open, and the index could then mean another slice.
    const QString id = *game->items[index].id;
    QPointer<ModalSheet> sheet =
        spinConfirmDelete(this, QStringLiteral("spinDeleteItem"), sep::t("delete_item"), sep::t("delete_item_confirm"));
    const QVariant answer = co_await sheet->result();
    // Only an explicit true deletes. A sheet that ends with no value or a value of another type
    // counts as a no.
    if (!self || cubit->isClosed() || answer.typeId() != QMetaType::Bool || !answer.toBool()) co_return;
    const SpinItemChange change = co_await cubit->deleteItem(id);
    if (!self) co_return;
    if (change.error) showFailure(*change.error);
    else if (change.reloadFailure) showFailure(*change.reloadFailure);
}

QCoro::Task<> SpinGameEditorPage::reorder(int oldIndex, int newIndex) {
    QPointer<SpinGameEditorPage> self(this);
    auto cubit = cubit_;
    // The cubit moves the slice and emits before it waits, so the new order is drawn first. A text
    // comes back only when the reload after a refused reorder failed as well.
    const auto failure = co_await cubit->reorder(oldIndex, newIndex);
    if (self && failure) showFailure(*failure);
}

} // namespace spin
