#pragma once

#include "core/utils/json.h"

#include <QByteArray>

#include <stdexcept>

// The box store's field-numbered record layout: one byte with the number of fields, then for each
// field one byte with its number and the value in a typed encoding (a tag byte, then the value:
// null, false, true, a little-endian 64-bit integer, a little-endian IEEE double, or a UTF-8 text
// after its little-endian 32-bit length).
//
// In memory a record is a JSON object whose keys are the field numbers in decimal.
namespace field_record {

class FormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Writes the fields in ascending number order. Throws FormatError for a key that is not a number
// 0..255 or a value that is not null, boolean, integer, double or text.
QByteArray encode(const Json &fields);

// Reads a record written by `encode`; fields may come in any order. Throws FormatError on a record
// that ends early, has bytes left over or holds an unknown value tag.
Json decode(const QByteArray &bytes);

} // namespace field_record
