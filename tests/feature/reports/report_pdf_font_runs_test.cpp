#include "feature/reports/data/services/report_pdf_documents.h"
#include "support/async.h"
#include "support/pdf_readers.h"

#include <QHash>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

namespace report_pdf_font_runs_test {

using reports::ReportPdfDocuments;
using testing_support::await;

// How often each embedded font is chosen in the pages' text ("Tf" operators), by the font's
// name without its subset tag; each choice starts a run of glyphs drawn in that font.
QHash<QString, int> fontRuns(const QByteArray &pdf) {
    QHash<QByteArray, QString> fontOfObject;
    QList<QByteArray> streams;
    static const QRegularExpression object(QStringLiteral(R"((\d+) 0 obj\b(.*?)endobj)"),
                                           QRegularExpression::DotMatchesEverythingOption);
    const QString latin = QString::fromLatin1(pdf);
    for (auto it = object.globalMatch(latin); it.hasNext();) {
        const auto match = it.next();
        const QString body = match.captured(2);
        static const QRegularExpression baseFont(QStringLiteral(R"(/BaseFont\s*/(?:[A-Z]{6}\+)?([^\s/>\[]+))"));
        if (const auto font = baseFont.match(body); font.hasMatch() && body.contains(QLatin1String("/Type /Font")))
            fontOfObject.insert(match.captured(1).toLatin1(), font.captured(1));
        const qsizetype start = body.indexOf(QLatin1String("stream"));
        if (start < 0 || !body.contains(QLatin1String("/FlateDecode"))) continue;
        qsizetype from = start + 6;
        if (body.at(from) == QLatin1Char('\r')) ++from;
        if (body.at(from) == QLatin1Char('\n')) ++from;
        const QByteArray packed = body.mid(from, body.indexOf(QLatin1String("endstream"), from) - from).toLatin1();
        QByteArray sized(4, '\0');
        qToBigEndian<quint32>(quint32(packed.size() * 16), sized.data());
        streams << qUncompress(sized + packed);
    }
    QHash<QByteArray, QString> fontOfName;
    static const QRegularExpression resource(QStringLiteral(R"(/(f-\d+-\d+)\s+(\d+) 0 R)"));
    for (auto it = resource.globalMatch(latin); it.hasNext();) {
        const auto match = it.next();
        fontOfName.insert(match.captured(1).toLatin1(), fontOfObject.value(match.captured(2).toLatin1()));
    }
    QHash<QString, int> runs;
    static const QRegularExpression choice(QStringLiteral(R"(/(f-\d+-\d+)\s+[\d.]+\s+Tf)"));
    for (const QByteArray &stream : streams)
        for (auto it = choice.globalMatch(QString::fromLatin1(stream)); it.hasNext();)
            ++runs[fontOfName.value(it.next().captured(1).toLatin1(), QStringLiteral("?"))];
    return runs;
}

int runsOf(const QHash<QString, int> &runs, const QString &part) {
    int count = 0;
    for (auto it = runs.constBegin(); it != runs.constEnd(); ++it)
        if (it.key().contains(part)) count += it.value();
    return count;
}

// Latin cells of letters and digits (references, dates, amounts) and one Khmer name: the Latin
// text is set in the Latin face whole, so the Khmer face is chosen for the Khmer cell only.
TEST(ReportPdfFontRunsTest, LatinCellsStayInOneFaceAndKhmerKeepsTheKhmerFace) {
    pdf_readers::requireTools();
    QList<QStringList> rows;
    for (int n = 1; n <= 20; ++n)
        rows << QStringList{QStringLiteral("POS-1000%1").arg(n, 2, 10, QLatin1Char('0')), QStringLiteral("Counter %1").arg(n),
                            QStringLiteral("14/03/2025 09:%1").arg(n, 2, 10, QLatin1Char('0')),
                            QStringLiteral("%1.50").arg(n * 3), QStringLiteral("completed")};
    const QString khmer = QStringLiteral("ស្រីពៅ");
    rows[7][1] = khmer;
    const QByteArray pdf = await(ReportPdfDocuments::buildPdf(
        QStringLiteral("Sales Check"), {QStringLiteral("Reference"), QStringLiteral("Customer"), QStringLiteral("Date"),
                                        QStringLiteral("Total"), QStringLiteral("Status")},
        rows));

    const auto runs = fontRuns(pdf);
    ASSERT_FALSE(runs.isEmpty()) << "no font chosen in the pages' text";
    const int khmerRuns = runsOf(runs, QStringLiteral("Khmer"));
    int total = 0;
    for (const int count : runs) total += count;
    QString seen;
    for (auto it = runs.constBegin(); it != runs.constEnd(); ++it) seen += QStringLiteral("%1: %2\n").arg(it.key()).arg(it.value());
    EXPECT_GE(khmerRuns, 1) << seen.toStdString();
    EXPECT_LE(khmerRuns, 2) << "the Khmer face is chosen inside Latin cells:\n" << seen.toStdString();
    // A face is chosen again only where the text changes face: a handful for the 110 texts, where
    // a choice at each change between letters and digits makes about two a cell.
    EXPECT_LE(total, 20) << seen.toStdString();

    QTemporaryDir dir;
    const QString path = pdf_readers::save(dir, QStringLiteral("fonts.pdf"), pdf);
    EXPECT_FALSE(pdf_readers::fonts(path).names.filter(QStringLiteral("Khmer")).isEmpty());
    pdf_readers::expectTexts(path, {khmer, QStringLiteral("POS-100007"), QStringLiteral("14/03/2025 09:20"),
                                    QStringLiteral("60.50"), QStringLiteral("Counter 19")});
}

} // namespace report_pdf_font_runs_test
