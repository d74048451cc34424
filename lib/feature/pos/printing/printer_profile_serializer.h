#pragma once

#include "feature/pos/printing/profile_export_format.h"

#include <qcoro/qcorotask.h>

namespace pos {

// Printer profiles to and from the bytes of an export file, in five formats. Holds no state.
// Reading never throws: every problem becomes an error or warning text beside what could be read.
// Imported profiles are data only; their addresses and device paths reach a printer only through
// the transports' own checks.
class PrinterProfileSerializer {
public:
    // Progress gets (profiles done ÷ count) × 0.9 after each profile (× 0.85 for binary), then 1.0.
    static QCoro::Task<ProfileEncodeResult> encode(QList<PrinterProfileEntity> profiles, ProfileExportFormat format,
                                                   ProfileProgress onProgress = {});
    // The format is recognised from the bytes, never from a file name; progress gets 1.0 once.
    static QCoro::Task<ProfileDecodeResult> decode(QByteArray bytes, ProfileProgress onProgress = {});
    static ProfileExportFormat detectFormat(const QByteArray &bytes);
    // CRC-32 of IEEE 802.3 and zlib; 0 for no bytes.
    static quint32 crc32(const QByteArray &bytes);

    // One writer and one reader per format; encode and decode choose among them.
    static ProfileEncodeResult encodeJson(const QList<PrinterProfileEntity> &profiles,
                                          const ProfileProgress &onProgress);
    static ProfileEncodeResult encodeCsv(const QList<PrinterProfileEntity> &profiles,
                                         const ProfileProgress &onProgress);
    static ProfileEncodeResult encodeXml(const QList<PrinterProfileEntity> &profiles,
                                         const ProfileProgress &onProgress);
    static ProfileEncodeResult encodeYaml(const QList<PrinterProfileEntity> &profiles,
                                          const ProfileProgress &onProgress);
    static ProfileEncodeResult encodeBinary(const QList<PrinterProfileEntity> &profiles,
                                            const ProfileProgress &onProgress);
    static ProfileDecodeResult decodeJson(const QByteArray &bytes);
    static ProfileDecodeResult decodeCsv(const QByteArray &bytes);
    static ProfileDecodeResult decodeXml(const QByteArray &bytes);
    static ProfileDecodeResult decodeYaml(const QByteArray &bytes);
    static ProfileDecodeResult decodeBinary(const QByteArray &bytes);
};

} // namespace pos
