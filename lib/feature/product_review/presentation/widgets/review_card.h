#pragma once

#include "feature/product_review/domain/product_review.h"

#include <QDateTime>
#include <QFrame>
#include <QString>

#include <functional>
#include <optional>

class QPushButton;
class QToolButton;

namespace product_review {

// One customer review in the inbox: product, reviewer, stars, text, photos, counts and the
// store's reply. It calls back for every action and changes nothing itself.
class ReviewCard final : public QFrame {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> onReply;
        std::function<void()> onEditReply;
        std::function<void()> onDeleteReply;
        std::function<void(const QString &)> onOpenImage;
    };

    ReviewCard(ProductReview review, Actions actions, QWidget *parent = nullptr);

    const ProductReview &review() const { return review_; }
    // Null when the review has a reply.
    QPushButton *replyButton() const { return replyButton_; }
    // The reply bubble's menu button; null without a reply.
    QToolButton *replyMenuButton() const { return menuButton_; }

    // "just now", "5m ago", "3h ago", "2d ago", "1mo ago", "1y ago"; empty for no moment.
    static QString timeAgo(const std::optional<QDateTime> &time, const QDateTime &now = QDateTime::currentDateTime());
    // The clock every card reads; tests fix it.
    static void setNowForTesting(std::optional<QDateTime> now);

private:
    void build();
    QWidget *productRow();
    QWidget *reviewerHeader(const QString &time);
    QWidget *metricsRow();
    QWidget *replyBubble(const QString &time);
    static QDateTime now();

    ProductReview review_;
    Actions actions_;
    QPushButton *replyButton_ = nullptr;
    QToolButton *menuButton_ = nullptr;
};

} // namespace product_review
