#pragma once

#include "feature/pos/printing/product_label_config.h"

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

#include <string>
#include <vector>

// What the label driver tests share: a job read as lines, and a small product label.
namespace label_job_fixtures {

using Lines = std::vector<std::string>;

// The job as lines, checking that every line ends with a line feed.
inline Lines linesOf(const QByteArray &job) {
    EXPECT_TRUE(job.endsWith('\n'));
    Lines out;
    for (const QByteArray &line : job.chopped(job.endsWith('\n') ? 1 : 0).split('\n')) out.push_back(line.toStdString());
    return out;
}

inline pos::ProductLabelConfig label(pos::LabelSize size, double marginMm, pos::BarcodeLabelType type,
                                     const QString &data) {
    pos::ProductLabelConfig l;
    l.size = size;
    l.marginMm = marginMm;
    l.barcodeType = type;
    l.barcodeData = data;
    l.productName = QStringLiteral("Coffee");
    l.priceText = QStringLiteral("$1.50");
    return l;
}

} // namespace label_job_fixtures
