#pragma once

// How step 0 shows a photo analysis: a four-step checklist that follows the job, and a
// collapsible card with what the analysis detected. Both only draw; the card's one input is
// its expanded flag.

#include "feature/product/domain/analysis_progress.h"

#include <QChar>
#include <QColor>
#include <QFrame>
#include <QList>
#include <QStringList>
#include <QString>
#include <QWidget>

#include <array>
#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace product {

// The state of one checklist row.
enum class StepState { pending, active, done, failed };

// A colour text of the analysis ("#1E88E5", "801E88E5"): six digits come out opaque, eight keep
// their first two as alpha; text that is not hexadecimal gives grey #9E9E9E.
QColor hexToColor(const QString &text);
// Green from 70, orange from 40, else the error colour.
QColor confidenceBandColor(int confidence);

// One checklist row: a 22 px marker beside the label, and a line down to the next row.
class StepRow final : public QWidget {
    Q_OBJECT
public:
    StepRow(QString labelKey, QChar icon, StepState state, bool isLast, QWidget *parent = nullptr);

    void setState(StepState state);
    StepState state() const { return state_; }
    QLabel *label() const { return label_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void restyle();

    QChar icon_;
    StepState state_;
    bool isLast_;
    QWidget *marker_ = nullptr;
    QLabel *label_ = nullptr;
};

// The job's progress: a header with the percentage, a thin bar and the four step rows.
class AnalysisProgressChecklist final : public QWidget {
    Q_OBJECT
public:
    struct Step {
        const char *labelKey;
        QChar icon;
    };
    static const std::array<Step, 4> &steps();
    // The row the event is at; 4 (every row done) once completed.
    static int activeStep(const std::optional<AnalysisProgress> &event);
    static std::array<StepState, 4> rowStates(const std::optional<AnalysisProgress> &event);
    // The event's progress clamped to 0 … 100; 0 without one.
    static int percentOf(const std::optional<AnalysisProgress> &event);

    explicit AnalysisProgressChecklist(QWidget *parent = nullptr);

    void render(const std::optional<AnalysisProgress> &event, bool isAnalyzing);

    // "35%"; empty while not shown.
    QString percentText() const;
    double barValue() const { return barValue_; }
    QColor barColor() const { return barColor_; }
    QList<StepRow *> rows() const { return rows_; }
    // The event's message under the rows; empty when none is shown.
    QString messageText() const;

private:
    QLabel *percent_ = nullptr;
    QWidget *bar_ = nullptr;
    double barValue_ = 0.0;
    QColor barColor_;
    QList<StepRow *> rows_;
    QLabel *message_ = nullptr;
};

// A detected value: icon, "Label:" in a column of 70, the value cut at its lines, and a dot in
// the colour of the confidence.
class DetectedField final : public QWidget {
    Q_OBJECT
public:
    DetectedField(QChar icon, QString label, QString value, int confidence, int maxLines, QWidget *parent = nullptr);

    const QString &labelText() const { return label_; }
    const QString &value() const { return value_; }
    QColor dotColor() const { return dot_; }
    int maxLines() const { return maxLines_; }

private:
    QString label_;
    QString value_;
    QColor dot_;
    int maxLines_;
};

// What the analysis found, under a header that collapses and expands it. Starts expanded; a new
// result keeps the flag.
class AnalysisDetailsCard final : public QFrame {
    Q_OBJECT
public:
    static constexpr int kMaxTags = 6;
    static constexpr int kMaxColors = 5;

    explicit AnalysisDetailsCard(QWidget *parent = nullptr);

    void setResult(const ProductAnalysisResult &result);
    const std::optional<ProductAnalysisResult> &result() const { return result_; }

    bool isExpanded() const { return expanded_; }
    void toggle();

    QPushButton *header() const { return header_; }
    QString confidenceText() const;
    QColor bandColor() const { return band_; }
    QList<DetectedField *> fields() const;
    // The OCR box's text; empty when there is no box.
    const QString &ocrText() const { return ocr_; }
    // The colour swatches, in order: their tooltips and colours.
    QStringList swatchTips() const;
    QList<QColor> swatchColors() const;
    QString processedText() const;

private:
    void rebuildBody();
    void retranslate();

    std::optional<ProductAnalysisResult> result_;
    bool expanded_ = true;
    QColor band_;
    QPushButton *header_ = nullptr;
    QLabel *title_ = nullptr;
    QLabel *subtitle_ = nullptr;
    QLabel *pill_ = nullptr;
    QLabel *chevron_ = nullptr;
    QWidget *body_ = nullptr;
    QVBoxLayout *bodyLayout_ = nullptr;
    QString ocr_;
    QList<QLabel *> swatches_;  // children of body_, renewed with it
    QLabel *processed_ = nullptr;
};

} // namespace product
