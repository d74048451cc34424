#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QSlider;

namespace promotion {

class FlashSaleCubit;

// The form that boosts one flash sale for some days at some priority. It hands both numbers to
// the holder and closes; the tab reports the outcome. `isDialog`: shown in a dialog (all corners
// round) rather than a bottom sheet (top corners round, a drag handle).
class BoostSheet final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMinDays = 1, kMaxDays = 30;
    static constexpr int kMinPriority = 1, kMaxPriority = 1000;

    BoostSheet(std::shared_ptr<FlashSaleCubit> stateHolder, QString flashSaleId, bool isDialog, QWidget *parent = nullptr);
    ~BoostSheet() override;

    bool isDialog() const { return isDialog_; }
    const QString &flashSaleId() const { return flashSaleId_; }
    int days() const { return days_; }
    int priority() const { return priority_; }

    QSlider *daysSlider() const { return daysSlider_; }
    QSlider *prioritySlider() const { return prioritySlider_; }
    QLineEdit *daysField() const { return daysField_; }
    QLineEdit *priorityField() const { return priorityField_; }
    QPushButton *submitButton() const { return submit_; }
    // The sliders' value labels, as their bubbles show them while dragged.
    QString daysValueText() const;
    QString priorityValueText() const;
    QString submitText() const;
    // Beside the days: that the boost would outlast the sale, with how many days fit; empty when
    // it fits or the sale's end is not known.
    QLabel *outlastsNote() const { return outlasts_; }

    // Closes the sheet, then starts the boost without waiting for it.
    void submit();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // `value` is a member of this sheet: the connections die with it.
    void bind(QSlider *slider, QLineEdit *field, int &value);
    void showValues();
    void showOutlasts();
    void placeBubble(QSlider *slider, QLabel *bubble, const QString &text);
    int topInset() const;  // room for the drag handle of a bottom sheet
    // What is wrong with a field's text in words: no number, or outside min..max; empty when fine.
    static QString fieldMessage(const QString &text, int min, int max);

    std::shared_ptr<FlashSaleCubit> stateHolder_;
    QString flashSaleId_;
    bool isDialog_ = false;
    int days_ = 3;
    int priority_ = 100;

    QScrollArea *scroll_ = nullptr;
    QWidget *content_ = nullptr;
    QSlider *daysSlider_ = nullptr;
    QSlider *prioritySlider_ = nullptr;
    QLineEdit *daysField_ = nullptr;
    QLineEdit *priorityField_ = nullptr;
    QLabel *daysBubble_ = nullptr;
    QLabel *priorityBubble_ = nullptr;
    QPushButton *submit_ = nullptr;
    QLabel *submitText_ = nullptr;
    QLabel *outlasts_ = nullptr;
    std::optional<QDateTime> saleEnd_;
    QHash<const QLineEdit *, QLabel *> messages_;  // each field's message line
};

} // namespace promotion
