#pragma once

#include <QByteArray>

#include <any>
#include <typeindex>
#include <typeinfo>

// Turns one kind of stored record into bytes and back. Each kind has a type id that is written
// beside the bytes, so a box knows which adapter reads a row.
class RecordAdapter {
public:
    virtual ~RecordAdapter() = default;
    virtual int typeId() const = 0;
    // The C++ type of the records this adapter handles.
    virtual std::type_index recordType() const = 0;
    virtual QByteArray write(const std::any &record) const = 0;
    // Throws when the bytes are not a record of this kind.
    virtual std::any read(const QByteArray &bytes) const = 0;
};

// The usual way to write an adapter: name the record type, implement encode and decode.
template <class T>
class TypedRecordAdapter : public RecordAdapter {
public:
    std::type_index recordType() const final { return std::type_index(typeid(T)); }
    QByteArray write(const std::any &record) const final { return encode(std::any_cast<const T &>(record)); }
    std::any read(const QByteArray &bytes) const final { return std::any(decode(bytes)); }

protected:
    virtual QByteArray encode(const T &record) const = 0;
    virtual T decode(const QByteArray &bytes) const = 0;
};
