#include "core/services/field_record.h"

#include <gtest/gtest.h>

namespace {

QByteArray bytes(std::initializer_list<int> values) {
    QByteArray out;
    for (int v : values) out.append(char(v));
    return out;
}

TEST(FieldRecord, WritesFieldsInNumberOrderWithTypedValues) {
    // Keys given out of order come out ascending; each value carries its tag.
    const Json record{{"3", true}, {"1", "Ab"}, {"0", nullptr}, {"2", qint64{-2}}, {"10", false}};
    const QByteArray expected = bytes({5,                                 // five fields
                                       0, 0,                              // 0: null
                                       1, 5, 2, 0, 0, 0, 'A', 'b',        // 1: text of 2 bytes
                                       2, 3, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,  // 2: integer -2
                                       3, 2,                              // 3: true
                                       10, 1});                           // 10: false
    EXPECT_EQ(field_record::encode(record), expected);

    // 1.0 as an IEEE double, little-endian.
    EXPECT_EQ(field_record::encode(Json{{"7", 1.0}}), bytes({1, 7, 4, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F}));
}

TEST(FieldRecord, ReadsBackWhatItWroteInAnyFieldOrder) {
    const Json audit{{"0", "log-1"}, {"1", "KHR"},  {"2", 4100.0},        {"3", 4125.5},
                     {"4", true},    {"5", "Dara"}, {"6", 1765800000123}, {"7", "ព្រឹក"}};
    EXPECT_EQ(field_record::decode(field_record::encode(audit)), audit);
    // A reader takes the pairs as they come.
    EXPECT_EQ(field_record::decode(bytes({2, 4, 2, 0, 0})), (Json{{"4", true}, {"0", nullptr}}));
    EXPECT_EQ(field_record::decode(bytes({0})), Json::object());
}

TEST(FieldRecord, RefusesBadRecordsAndValues) {
    struct Case {
        const char *name;
        QByteArray bytes;
    };
    const std::vector<Case> unreadable{
        {"empty", QByteArray()},
        {"fewer fields than counted", bytes({2, 0, 0})},
        {"text shorter than its length", bytes({1, 0, 5, 9, 0, 0, 0, 'a'})},
        {"integer cut short", bytes({1, 0, 3, 1, 2})},
        {"unknown tag", bytes({1, 0, 9})},
        {"bytes after the last field", bytes({1, 0, 0, 7})},
    };
    for (const auto &c : unreadable) EXPECT_THROW(field_record::decode(c.bytes), field_record::FormatError) << c.name;

    for (const Json &bad : {Json{{"rate", 1.0}}, Json{{"256", 1}}, Json{{"-1", 1}}, Json{{"1x", 1}},
                            Json{{"0", Json::array()}}, Json{{"0", Json::object()}}, Json::array()})
        EXPECT_THROW(field_record::encode(bad), field_record::FormatError) << bad.dump();
}

} // namespace
