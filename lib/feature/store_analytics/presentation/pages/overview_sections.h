#pragma once

// The section scaffolding every panel of the overview page uses: title row, card, skeleton and
// error card, and the slot that shows one of them for its holder's state.

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QVBoxLayout;

namespace store_analytics::overview_detail {

QWidget *sectionHeader(const QString &title, QWidget *parent = nullptr);

// A white card with rounded corners and a soft shadow around its content.
class CardContainer : public QWidget {
    Q_OBJECT
public:
    explicit CardContainer(QWidget *parent = nullptr);
    QVBoxLayout *body() const { return body_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVBoxLayout *body_;
};

class SectionSkeleton final : public QWidget {
    Q_OBJECT
public:
    explicit SectionSkeleton(int height, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

class SectionError final : public CardContainer {
    Q_OBJECT
public:
    SectionError(const QString &message, std::function<void()> onRetry, QWidget *parent = nullptr);
    QString message() const;
    void setMessage(const QString &message);
    void retry();

private:
    QLabel *message_;
    std::function<void()> onRetry_;
};

// One line of text in a colour, cut with an ellipsis when it does not fit; takes its text's
// width when there is room and shrinks when there is none.
class ElidedText final : public QWidget {
public:
    ElidedText(QString text, QColor colour, int pixelSize, bool bold, QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString text_;
    QColor colour_;
};

// Holds one panel's current face; a new face replaces the old one.
class SectionSlot final : public QWidget {
    Q_OBJECT
public:
    explicit SectionSlot(QWidget *parent = nullptr);
    void setFace(QWidget *face);
    QWidget *face() const { return face_; }

private:
    QVBoxLayout *layout_;
    QWidget *face_ = nullptr;
};

} // namespace store_analytics::overview_detail
