#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QToolButton;

namespace app_config {

// One colour of the form as "#RRGGBB" text: a tile with its swatch that opens the picker sheet.
class ColorPickerField final : public QWidget {
    Q_OBJECT
public:
    ColorPickerField(QString label, bool optional, QWidget *parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString &text);
    bool isOptional() const { return optional_; }
    // The colour the sheet opens on: the field's valid colour, else #FFB300.
    QColor initialColor() const;
    // Null for a required field.
    QToolButton *clearButton() const { return clear_; }
    QLabel *valueLabel() const { return value_; }
    QLabel *labelLabel() const { return label_; }
    bool showsSwatch() const;

    // Opens the sheet and writes back the colour applied.
    void openPicker();

Q_SIGNALS:
    void textChanged(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void refresh();
    QString text_;
    bool optional_;
    QWidget *swatch_ = nullptr;
    QLabel *label_ = nullptr;
    QLabel *value_ = nullptr;
    QLabel *dropper_ = nullptr;
    QToolButton *clear_ = nullptr;
};

} // namespace app_config
