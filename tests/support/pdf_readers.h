#pragma once

// What readers nobody here wrote find in a PDF: poppler's pdftotext, pdffonts and pdftoppm, and
// ZXing on the rendered page.

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#ifndef ZX_USE_UTF8
#define ZX_USE_UTF8
#endif
#include <ZXing/ReadBarcode.h>

#include <gtest/gtest.h>

namespace pdf_readers {

// Khmer without a subscript sign (one with a vowel drawn before its consonant), with subscripts,
// and each next to Latin and digits: every one must come back from the file as written.
inline const QStringList &khmerSamples() {
    static const QStringList samples{QStringLiteral("តែបៃតង ខៀវ 330 ml"), QStringLiteral("សុខា ចាន់"),
                                     QStringLiteral("ខ្មែរ ស្រី"), QStringLiteral("ភ្នំពេញ Front 12")};
    return samples;
}

// The poppler tools are installed by scripts/setup; a missing one fails the test that needs it.
inline void requireTools() {
    for (const char *tool : {"pdftotext", "pdffonts", "pdftoppm"})
        ASSERT_FALSE(QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            << tool << " is missing: install poppler-utils";
}

inline QString run(const QString &program, const QStringList &arguments) {
    QProcess process;
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(120000)) << program.toStdString();
    EXPECT_EQ(process.exitCode(), 0) << program.toStdString() << ": " << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The file written into `dir` under `name`.
inline QString save(const QTemporaryDir &dir, const QString &name, const QByteArray &pdf) {
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(pdf);
    return path;
}

// pdftotext's reading order (what a search box or a copy reads); `layout` keeps the page's columns.
inline QString text(const QString &path, bool layout = false) {
    QStringList arguments{QStringLiteral("-enc"), QStringLiteral("UTF-8")};
    if (layout) arguments << QStringLiteral("-layout");
    return run(QStringLiteral("pdftotext"), arguments << path << QStringLiteral("-"));
}

// Every string of `expected` found exactly, in both of pdftotext's readings.
inline void expectTexts(const QString &path, const QStringList &expected) {
    for (const bool layout : {false, true}) {
        const QString read = text(path, layout);
        for (const QString &s : expected)
            EXPECT_TRUE(read.contains(s)) << (layout ? "-layout: " : "plain: ") << s.toStdString() << " missing in:\n"
                                          << read.toStdString();
    }
}

// The fonts pdffonts lists, and those of them not embedded.
struct Fonts {
    QStringList names;
    QStringList notEmbedded;
};
inline Fonts fonts(const QString &path) {
    Fonts out;
    const QStringList lines = run(QStringLiteral("pdffonts"), {path}).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Two heading lines, then one line per font: name, type, encoding, then emb sub uni.
    static const QRegularExpression row(QStringLiteral(R"(^(\S+)\s.*\s(yes|no)\s+(yes|no)\s+(yes|no)\s+\d+\s+\d+\s*$)"));
    for (const QString &line : lines.mid(2)) {
        const auto match = row.match(line);
        EXPECT_TRUE(match.hasMatch()) << line.toStdString();
        out.names << match.captured(1);
        if (match.captured(2) != QLatin1String("yes")) out.notEmbedded << match.captured(1);
    }
    return out;
}

// A page as pixels, with a white border so every symbol has its quiet zone.
inline QImage page(const QTemporaryDir &dir, const QString &path, int number = 1, int dpi = 300) {
    const QString base = dir.filePath(QStringLiteral("page-%1").arg(number));
    run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"), QString::number(number),
                                     QStringLiteral("-l"), QString::number(number), QStringLiteral("-png"),
                                     QStringLiteral("-singlefile"), path, base});
    const QImage rendered(base + QStringLiteral(".png"));
    EXPECT_FALSE(rendered.isNull()) << "pdftoppm wrote no page";
    QImage padded(rendered.width() + 400, rendered.height() + 400, QImage::Format_RGB32);
    padded.fill(Qt::white);
    QPainter(&padded).drawImage(200, 200, rendered);
    return padded.convertToFormat(QImage::Format_Grayscale8);
}

// The first symbol of `format` ZXing finds on the page: its text and error correction level,
// both empty when there is none.
struct Symbol {
    QString text;
    QString level;
};
inline Symbol symbol(const QImage &page, ZXing::BarcodeFormat format) {
    ZXing::DecodeHints hints;
    hints.setFormats(format);
    hints.setTryRotate(false);
    const ZXing::ImageView view(page.constBits(), page.width(), page.height(), ZXing::ImageFormat::Lum,
                                int(page.bytesPerLine()));
    const ZXing::Result result = ZXing::ReadBarcode(view, hints);
    if (!result.isValid()) return {};
    return {QString::fromStdString(result.text()), QString::fromStdString(result.ecLevel())};
}
inline QString decode(const QImage &page, ZXing::BarcodeFormat format) { return symbol(page, format).text; }

} // namespace pdf_readers
