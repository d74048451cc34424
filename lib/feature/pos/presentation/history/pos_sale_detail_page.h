#pragma once

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QVBoxLayout;
class CustomAppBar;

namespace pos {

// One completed counter sale read straight from the server: status, total and time, who sold
// it where, the customer, the lines, the payment and the summary. Read-only; opened from a
// notification or the inbox.
class PosSaleDetailPage final : public QWidget {
    Q_OBJECT
public:
    PosSaleDetailPage(QString saleId, std::optional<QString> receiptNumber, QWidget *parent = nullptr);

    const QString &saleId() const { return saleId_; }
    const std::optional<QString> &receiptNumber() const { return receiptNumber_; }
    CustomAppBar *appBar() const { return appBar_; }

    // Asks for the sale again and shows the loading panel meanwhile.
    void reload();

Q_SIGNALS:
    // The latest request has been drawn (the sale, or the error panel).
    void settled();

private:
    QCoro::Task<> load(int generation);
    void showContent(QWidget *content);

    QString saleId_;
    std::optional<QString> receiptNumber_;
    CustomAppBar *appBar_ = nullptr;
    QVBoxLayout *layout_ = nullptr;
    QWidget *content_ = nullptr;
    int generation_ = 0;
};

} // namespace pos
