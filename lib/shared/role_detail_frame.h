#pragma once

#include "shared/role_detail_parts.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class CollapsingHeader;
class ModalSheet;
class QAction;
class QComboBox;
class QFormLayout;
class QLineEdit;
class QToolButton;
class QVBoxLayout;

// The page of one role: a header on the primary colour that collapses to its bar as the content
// scrolls (back control, a busy mark and the ⋮ menu with edit, assign permissions and delete), and
// under it the loading, error or loaded content the page fills in. The store owner's and the
// administrator's role pages derive from it and hold their own holder.
class RoleDetailFrame : public QWidget {
    Q_OBJECT
public:
    static constexpr int kBarExpanded = 160, kBarCollapsed = 56;

    CollapsingHeader *header() const { return header_; }
    QToolButton *menuButton() const { return menu_; }

    virtual void openEditDialog() = 0;
    virtual void openDeleteDialog() = 0;
    virtual QCoro::Task<> openAssignSheet() = 0;

Q_SIGNALS:
    void deleted();

protected:
    struct Options {
        const char *log;
        // Room under the last card.
        int bottomMargin;
        // The menu shows only with "manage" on this resource; none: always.
        std::optional<QString> menuResource;
    };
    RoleDetailFrame(Options options, QWidget *parent);

    // The retry of the error panel.
    virtual void reload() = 0;

    const char *log() const { return options_.log; }
    QLabel *titleLabel() const { return title_; }
    QAction *deleteAction() const { return deleteAction_; }
    QAction *deleteSeparator() const { return deleteSeparator_; }
    QWidget *content() const { return content_; }
    QVBoxLayout *contentLayout() const { return contentLayout_; }

    // The head for a state: the role's initial, name and code once loaded, the page's title before.
    // `titleText` is what the title shows once loaded.
    struct Identity {
        QString initial;
        QString titleText;
        QString code;
    };
    void renderHead(const std::optional<Identity> &identity, bool actionLoading);
    // The content replaced by the loading line or the error panel (a title above the message
    // where a key is given).
    void showLoading();
    void showError(const QString &message, const std::optional<QString> &titleKey, const QString &retryText);
    void clearContent();

    // The info card: heading, name, code and description (when there is one); the page adds the
    // rest to `column`.
    QFrame *infoCard(const QString &name, const QString &code, const std::optional<QString> &description,
                     QVBoxLayout *&column);
    // A labelled row whose value is `badge` at its start.
    QWidget *badgeRow(const QString &labelKey, QWidget *badge, QWidget *parent);
    // The permissions card: the head with the count and `assign`, then a tile per resource.
    template <class Data>
    QFrame *permissionsCard(const Data &data, QPushButton *assign) {
        QList<QWidget *> tiles;
        QFrame *frame = permissionsFrame(int(data.permissions.size()), assign);
        for (const auto &group : data.groups) tiles << role_detail_parts::groupTile(group, frame);
        addTiles(frame, tiles);
        return frame;
    }

    // The edit dialog's form: the name (with its error line) and the code; the page adds the
    // rest of the rows. `status` is a combo box of active and inactive starting on `current` (a
    // value that is neither is kept as it is).
    struct EditForm {
        QWidget *form = nullptr;
        QFormLayout *layout = nullptr;
        QLineEdit *name = nullptr;
        QLabel *nameError = nullptr;
        QLineEdit *code = nullptr;
    };
    EditForm editForm(const QString &name, const QString &code);
    QComboBox *statusField(QWidget *form, const QString &current);
    // Shows the form as the edit dialog; submit checks the name is there and hands it over trimmed.
    void showEditDialog(const EditForm &form, std::function<void(const QString &name)> onSubmit);
    // The delete question; the answer is a yes only through `closed` with true.
    QPointer<ModalSheet> askDelete(bool wrapMessage);

    // The success or error of an action as a message; a deletion also closes the page.
    void announceSuccess(const QString &messageKey, bool wasDelete);
    void announceError(const QString &message);

private:
    QFrame *permissionsFrame(int count, QPushButton *assign);
    void addTiles(QFrame *frame, const QList<QWidget *> &tiles);

    Options options_;
    CollapsingHeader *header_ = nullptr;
    QLabel *title_ = nullptr;
    QLabel *avatar_ = nullptr;
    QLabel *code_ = nullptr;
    QWidget *menuGuard_ = nullptr;
    QToolButton *menu_ = nullptr;
    QAction *deleteAction_ = nullptr;
    QAction *deleteSeparator_ = nullptr;
    QLabel *busy_ = nullptr;
    QWidget *content_ = nullptr;
    QVBoxLayout *contentLayout_ = nullptr;
};
