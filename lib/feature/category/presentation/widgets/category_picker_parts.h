#pragma once

// What the two category pickers share: their own list holder, how they are put on screen, the
// search pause, the category mark and the sheet header.

#include "feature/category/domain/category_model.h"

#include "core/widgets/easy_refresher.h"

#include <QFrame>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class CustomTextField;
class ModalSheet;
class QLabel;
class QLayout;
class QScrollArea;
class QVBoxLayout;
class QToolButton;
class RefreshClock;

namespace category {

class CategoryBloc;
struct CategoryState;

namespace picker_parts {

inline constexpr int kSearchPauseMs = 500;
inline constexpr int kPageSize = 20;
inline constexpr int kDesktopDialogWidth = 640;

// A list holder over a repository on an API client of its own, built on the session's
// AuthService (the session's token renewal serves every client of the process).
std::shared_ptr<CategoryBloc> ownCategoryBloc();

// Desktop windows get a centred dialog, narrower ones a bottom sheet; either takes 90 % of the
// window's height.
// Completes once the picker has closed.
QCoro::Task<> presentPicker(QWidget *context, QWidget *content);

// The category's icon in a `side` square (covering it when `cover`, else fitted inside), or the
// category mark without an icon address or when the picture fails.
QWidget *categoryIcon(const CategoryModel &category, int side, bool cover, int cornerRadius, QWidget *parent);
QLabel *categoryGlyph(QChar glyph, int pixelSize, const QColor &color, QWidget *parent);

// The names above the category in its tree, root first ("Food & Drinks › Beverages"), on one
// muted line; null when the category sits at the top or the server sent no path.
QLabel *categoryPath(const CategoryModel &category, int pixelSize, QWidget *parent);

// The labelled search box both sheets put under their title; its label and hint follow the
// language.
CustomTextField *searchField(bool autofocus, std::function<void(const QString &)> onChanged, QWidget *parent);
// What the list frame is told after a new state, judged by the page the sheet's query is on.
enum class FrameReport { none, refreshCompleted, refreshFailed, loadCompleted, noMoreData, loadFailed };
FrameReport frameReport(const CategoryState &state, bool firstPage);

// The frame's refresh chip floats over the top right of its content: the first row starts this
// far down so that the chip never covers it.
int belowRefreshChip(const EasyRefresher *frame);

// The vertical list of rows inside the frame; `column` receives the rows' layout.
QScrollArea *rowList(QVBoxLayout *&column);

// The frame's requests for the next page and for the retry of a failed one go to the sheet.
template <class Sheet>
void followPaging(EasyRefresher *frame, Sheet *sheet) {
    QPointer<Sheet> self(sheet);
    frame->setOnLoad([self] {
        if (self) self->loadMore();
    });
    frame->setOnLoadRetry([self] {
        if (self) self->retryLoadMore();
    });
}

// A thin line between rows, indented from the start and the end.
QFrame *rowDivider(QWidget *parent, int startIndent = 0, int endIndent = 0);
// Takes every item out of `layout` and deletes their widgets later.
void clearLayout(QLayout *layout);
// Replaces what `slot` shows by an error panel with the server's `message`, else `fallbackKey`'s
// text in the language of the moment, and a retry.
void showErrorPanel(QWidget *slot, std::optional<QString> message, const QString &fallbackKey, std::function<void()> retry);
// A flat cross that closes the sheet holding `content` without an answer.
QToolButton *closeButton(QWidget *content);

// Restarts one pending callback on every keystroke; a pause of kSearchPauseMs lets it run.
class SearchPause {
public:
    explicit SearchPause(std::shared_ptr<RefreshClock> clock);
    ~SearchPause();
    SearchPause(const SearchPause &) = delete;
    SearchPause &operator=(const SearchPause &) = delete;

    void restart(std::function<void()> action);
    bool isPending() const { return *timer_ != 0; }

private:
    std::shared_ptr<RefreshClock> clock_;
    std::shared_ptr<int> timer_ = std::make_shared<int>(0);  // the pending id, 0 when none
};

// A row that runs `onTap` when clicked or when Return or Space reaches it.
class TapRow : public QFrame {
public:
    explicit TapRow(QWidget *parent = nullptr);
    std::function<void()> onTap;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};

namespace glyph {
inline constexpr QChar category{0xE574};
inline constexpr QChar checkCircle{0xE86C};
inline constexpr QChar dropDown{0xE5C5};
inline constexpr QChar close{0xE5CD};
inline constexpr QChar search{0xE8B6};
} // namespace glyph

} // namespace picker_parts
} // namespace category
