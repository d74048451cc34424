/*
 * Turns a JSON object of numbered fields into a compact byte record and back. encode checks and
 * sorts the keys, then hands each value to appendValue; decode walks the bytes through a Reader,
 * whose position moves forward with each read, and readValue picks the type by tag. appendValue
 * and readValue must stay mirror images, and both directions report bad input as FormatError.
 */
#include "core/services/field_record.h"

#include <nlohmann/json.hpp>

#include <QtEndian>

#include <cstring>
#include <map>

namespace field_record {

namespace {

// These numbers are written into the records, so changing one makes existing records unreadable or
// misread.
enum Tag : quint8 { kNull = 0, kFalse = 1, kTrue = 2, kInteger = 3, kDouble = 4, kText = 5 };

template <class T>
void appendLittleEndian(QByteArray &out, T value) {
    char bytes[sizeof(T)];
    qToLittleEndian(value, bytes);
    out.append(bytes, sizeof(T));
}

void appendValue(QByteArray &out, const Json &value, int field) {
    if (value.is_null()) {
        out.append(char(kNull));
    } else if (value.is_boolean()) {
        out.append(char(value.get<bool>() ? kTrue : kFalse));
    } else if (value.is_number_integer()) {
        // Integers and doubles have separate tags, so 1 and 1.0 keep their types through a round
        // trip.
        out.append(char(kInteger));
        appendLittleEndian<qint64>(out, value.get<qint64>());
    } else if (value.is_number_float()) {
        out.append(char(kDouble));
        quint64 bits = 0;
        const double number = value.get<double>();
        // Copying the bits instead of converting the number keeps the double exact.
        std::memcpy(&bits, &number, sizeof bits);
        appendLittleEndian<quint64>(out, bits);
    } else if (value.is_string()) {
        const auto &text = value.get_ref<const std::string &>();
        out.append(char(kText));
        // The length counts UTF-8 bytes, not characters: "é" is stored with length 2.
        appendLittleEndian<quint32>(out, static_cast<quint32>(text.size()));
        out.append(text.data(), static_cast<qsizetype>(text.size()));
    } else {
        throw FormatError("field " + std::to_string(field) + " holds a value a record cannot store");
    }
}

// Keeps a reference to the bytes, so the array must outlive the reader.
class Reader {
public:
    explicit Reader(const QByteArray &bytes) : bytes_(bytes) {}

    quint8 byte() {
        need(1);
        return static_cast<quint8>(bytes_.at(pos_++));
    }
    template <class T>
    T littleEndian() {
        need(sizeof(T));
        const T value = qFromLittleEndian<T>(bytes_.constData() + pos_);
        pos_ += sizeof(T);
        return value;
    }
    std::string text(quint32 size) {
        // Checked before the string is built, so a damaged length cannot cause a huge allocation.
        need(size);
        std::string out(bytes_.constData() + pos_, size);
        pos_ += size;
        return out;
    }
    bool atEnd() const { return pos_ == bytes_.size(); }

private:
    void need(qsizetype count) const {
        // Comparing with the bytes left avoids adding the count to the position, which could
        // overflow for a large count.
        if (bytes_.size() - pos_ < count) throw FormatError("the record ends early");
    }
    const QByteArray &bytes_;
    qsizetype pos_ = 0;
};

Json readValue(Reader &in) {
    switch (in.byte()) {
    case kNull: return nullptr;
    case kFalse: return false;
    case kTrue: return true;
    case kInteger: return in.littleEndian<qint64>();
    case kDouble: {
        const quint64 bits = in.littleEndian<quint64>();
        double number = 0;
        std::memcpy(&number, &bits, sizeof number);
        return number;
    }
    case kText: {
        const quint32 size = in.littleEndian<quint32>();
        return in.text(size);
    }
    default: throw FormatError("the record holds an unknown value tag");
    }
}

} // namespace

// For example, {"3": true, "0": 7} gives 13 bytes: the count 2, then field 0 with tag 3 and eight
// bytes, then field 3 with tag 2.
QByteArray encode(const Json &fields) {
    if (!fields.is_object()) throw FormatError("a record is an object of numbered fields");
    // Sorts by number; as text, "10" would come before "2". The pointers refer into `fields`,
    // which outlives the map.
    std::map<int, const Json *> ordered;
    for (const auto &[key, value] : fields.items()) {
        std::size_t used = 0;
        int number = -1;
        try {
            number = std::stoi(key, &used);
        } catch (const std::exception &) {
            number = -1;
        }
        // "12a" fails because only two of its three characters were used; an empty key fails by
        // the -1 alone, as its size equals `used`.
        if (used != key.size() || number < 0 || number > 255)
            throw FormatError("field key '" + key + "' is not a number from 0 to 255");
        ordered[number] = &value;
    }
    // The numbers 0 to 255 allow 256 fields, but the count byte would wrap to 0 there.
    if (ordered.size() > 255) throw FormatError("a record holds at most 255 fields");
    QByteArray out;
    out.append(char(ordered.size()));
    for (const auto &[number, value] : ordered) {
        out.append(char(number));
        appendValue(out, *value, number);
    }
    return out;
}

// An empty array fails on the count byte; a record without fields is the single byte 0. If a
// number occurs twice, the later value replaces the earlier one.
Json decode(const QByteArray &bytes) {
    Reader in(bytes);
    const int count = in.byte();
    Json fields = Json::object();
    for (int i = 0; i < count; ++i) {
        const int number = in.byte();
        fields[std::to_string(number)] = readValue(in);
    }
    if (!in.atEnd()) throw FormatError("the record has bytes after its last field");
    return fields;
}

} // namespace field_record
