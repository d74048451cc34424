#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;
class QPushButton;
class QStackedLayout;
class QToolButton;

namespace order {

// The sheet that asks for a shipping photograph before an order is marked partially shipped.
// It gives nothing when dismissed, an empty list on skip and the one uploaded reference after
// a successful upload.
class ShippingImageUploadSheet final : public QWidget {
    Q_OBJECT
public:
    explicit ShippingImageUploadSheet(QWidget *parent = nullptr);

    static QCoro::Task<std::optional<QStringList>> show(QWidget *context);
    using QWidget::show;

    const QString &pickedPath() const { return picked_; }
    bool isUploading() const { return uploading_; }
    QPushButton *skipButton() const { return skip_; }
    QPushButton *confirmButton() const { return confirm_; }
    QPushButton *addButton() const { return add_; }
    QToolButton *removeButton() const { return remove_; }
    QPushButton *changeButton() const { return change_; }

    QCoro::Task<> pick();
    void removeImage();
    QCoro::Task<> confirm();

private:
    static QCoro::Task<> takeFromFileDialog(QPointer<ShippingImageUploadSheet> sheet);
    void refresh();

    QString picked_;
    bool uploading_ = false;
    QStackedLayout *preview_ = nullptr;
    QPushButton *add_ = nullptr;
    QLabel *image_ = nullptr;
    QToolButton *remove_ = nullptr;
    QPushButton *change_ = nullptr;
    QPushButton *skip_ = nullptr;
    QPushButton *confirm_ = nullptr;
};

} // namespace order
