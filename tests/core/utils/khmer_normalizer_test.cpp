#include "core/utils/khmer_normalizer.h"

#include <QList>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// Code points used below.
constexpr char32_t KA = 0x1780, KHA = 0x1781, CA = 0x1785, CO = 0x1787, NGO = 0x1784, NYO = 0x1789,
                   DA = 0x178A, TA = 0x178F, NO = 0x1793, BA = 0x1794, PO = 0x1796, MO = 0x1798, RO = 0x179A,
                   SA = 0x179F;
constexpr char32_t COENG = 0x17D2, ROBAT = 0x17CC, MUUS = 0x17C9, TRII = 0x17CA, ZWNJ = 0x200C, ZWJ = 0x200D;

QString fromCodePoints(const std::u32string &cps) {
    return QString::fromUcs4(cps.data(), static_cast<qsizetype>(cps.size()));
}

std::string hex(const QString &text) {
    std::string out;
    for (char32_t cp : text.toUcs4()) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%s%04X", out.empty() ? "" : " ", static_cast<unsigned>(cp));
        out += buf;
    }
    return out.empty() ? "(empty)" : out;
}

struct KhmerCase {
    const char *name;
    std::u32string input;
    std::u32string expected;
};

class KhmerNormalizerTest : public ::testing::TestWithParam<KhmerCase> {};

TEST_P(KhmerNormalizerTest, Normalizes) {
    const QString result = normalizeKhmer(fromCodePoints(GetParam().input));
    EXPECT_EQ(hex(result), hex(fromCodePoints(GetParam().expected)));
}

INSTANTIATE_TEST_SUITE_P(
    Table, KhmerNormalizerTest,
    ::testing::Values(
        // Reordering by rank, equal ranks keep their order.
        KhmerCase{"SubscriptMovesBeforeVowel", {KA, 0x17BB, COENG, TA}, {KA, COENG, TA, 0x17BB}},
        KhmerCase{"EveryRankInOrder",
                  {KA, 0x17C7, 0x17C6, 0x17B6, 0x17B7, 0x17BC, 0x17C2, COENG, TA, ROBAT},
                  {KA, ROBAT, COENG, TA, 0x17C2, 0x17BC, 0x17B7, 0x17B6, 0x17C6, 0x17C7}},
        KhmerCase{"SubscriptsKeepTheirOrder", {KA, 0x17B6, COENG, TA, COENG, MO}, {KA, COENG, TA, COENG, MO, 0x17B6}},
        KhmerCase{"EqualRanksKeepTheirOrder", {KA, 0x17B8, 0x17B7}, {KA, 0x17B8, 0x17B7}},
        KhmerCase{"IndependentVowelIsABase", {0x17A5, 0x17BB, COENG, TA}, {0x17A5, COENG, TA, 0x17BB}},

        // Subscript spellings.
        KhmerCase{"CoengRoLast", {KA, COENG, RO, COENG, TA}, {KA, COENG, TA, COENG, RO}},
        KhmerCase{"CoengRoLastAfterReordering", {KA, 0x17B6, COENG, RO, COENG, TA}, {KA, COENG, TA, COENG, RO, 0x17B6}},
        KhmerCase{"CoengDaBecomesCoengTa", {KA, COENG, DA}, {KA, COENG, TA}},
        KhmerCase{"BaseDaStays", {DA, 0x17B6}, {DA, 0x17B6}},
        KhmerCase{"CoengRoThenCoengDa", {KA, COENG, RO, COENG, DA}, {KA, COENG, TA, COENG, RO}},

        // Vowel rewrites.
        KhmerCase{"OeAaBecomesOoIi", {KA, 0x17BE, 0x17B6}, {KA, 0x17C4, 0x17B8}},
        KhmerCase{"EIiBecomesOe", {KA, 0x17C1, 0x17B8}, {KA, 0x17BE}},
        KhmerCase{"EBelowIiKeepsBelow", {KA, 0x17C1, 0x17BC, 0x17B8}, {KA, 0x17BE, 0x17BC}},
        KhmerCase{"EAaBecomesOo", {KA, 0x17C1, 0x17B6}, {KA, 0x17C4}},
        KhmerCase{"EBelowAaKeepsBelow", {KA, 0x17C1, 0x17BD, 0x17B6}, {KA, 0x17C4, 0x17BD}},
        KhmerCase{"ETypedAfterAa", {KA, 0x17B6, 0x17C1}, {KA, 0x17C4}},
        KhmerCase{"OeUBecomesUOe", {NYO, 0x17BE, 0x17BB}, {NYO, 0x17BB, 0x17BE}},
        // The U that the swap puts before OE then closes the cluster and turns into a shifter.
        KhmerCase{"OeUThenStrongShifter", {KA, 0x17BE, 0x17BB}, {KA, TRII, 0x17BE}},
        KhmerCase{"OeUThenWeakShifter", {NO, 0x17BE, 0x17BB}, {NO, MUUS, 0x17BE}},
        KhmerCase{"EUIiChain", {KA, 0x17C1, 0x17BB, 0x17B8}, {KA, TRII, 0x17BE}},
        // OE made from E + II is not merged with a following AA any more (that rewrite came first).
        KhmerCase{"RewritesRunOnce", {KA, 0x17C1, 0x17B8, 0x17B6}, {KA, 0x17BE, 0x17B6}},

        // Invisible marks.
        KhmerCase{"NonJoinersDropped", {KA, ZWNJ, ZWNJ, 0x17B6}, {KA, 0x17B6}},
        KhmerCase{"NonJoinerBeforeNextSyllableDropped", {KA, 0x17B6, ZWNJ, KHA}, {KA, 0x17B6, KHA}},
        KhmerCase{"JoinerBeforeCoengKept", {KA, ZWJ, COENG, TA}, {KA, ZWJ, COENG, TA}},
        KhmerCase{"JoinedSubscriptRanksLast", {KA, ZWJ, COENG, TA, 0x17B6}, {KA, 0x17B6, ZWJ, COENG, TA}},
        KhmerCase{"MixedRunBeforeCoengBecomesOneJoiner", {KA, ZWNJ, ZWJ, COENG, TA}, {KA, ZWJ, COENG, TA}},
        KhmerCase{"JoinerRunBeforeCoengBecomesOneJoiner", {KA, ZWJ, ZWJ, COENG, TA}, {KA, ZWJ, COENG, TA}},
        // A consonant after ZWJ ranks as a joiner: it joins the syllable before and loses its vowel
        // to it, and the ZWJ is dropped.
        KhmerCase{"ConsonantAfterJoinerJoinsSyllable", {KA, ZWJ, KHA, 0x17B6}, {KA, 0x17B6, KHA}},

        // Outside syllables nothing changes.
        KhmerCase{"LeadingJoinerAndCoengCopied", {ZWJ, COENG, KA}, {ZWJ, COENG, KA}},
        KhmerCase{"LeadingJoinerSwallowsTheBase", {ZWJ, KA, 0x17BB, COENG, TA}, {ZWJ, KA, 0x17BB, COENG, TA}},
        KhmerCase{"LeadingNonJoinerCopied", {ZWNJ, KA, 0x17B6}, {ZWNJ, KA, 0x17B6}},
        KhmerCase{"LeadingCoengCopied", {COENG, TA, 0x17BB}, {COENG, TA, 0x17BB}},
        KhmerCase{"LeadingVowelCopied", {0x17B6, KA, 0x17BB, COENG, TA}, {0x17B6, KA, COENG, TA, 0x17BB}},
        KhmerCase{"LatinAroundSyllable", {'A', KA, 0x17BB, COENG, TA, ' ', 'B'}, {'A', KA, COENG, TA, 0x17BB, ' ', 'B'}},
        KhmerCase{"EmojiEndsSyllable", {KA, 0x17BB, 0x1F600, COENG, TA}, {KA, 0x17BB, 0x1F600, COENG, TA}},
        KhmerCase{"KhmerDigitEndsSyllable", {KA, 0x17BB, 0x17E1, 0x17B8}, {KA, 0x17BB, 0x17E1, 0x17B8}},
        KhmerCase{"KhanEndsSyllable", {KA, 0x17BB, 0x17D4, COENG, TA}, {KA, 0x17BB, 0x17D4, COENG, TA}},
        KhmerCase{"DigitsUnchanged", {0x17E1, 0x17BB, 0x17E2, COENG, DA}, {0x17E1, 0x17BB, 0x17E2, COENG, DA}},
        KhmerCase{"IndependentVowelQaIsNoBase", {0x17A3, 0x17BB, COENG, TA}, {0x17A3, 0x17BB, COENG, TA}},
        KhmerCase{"LatinOnly", {'S', 'K', 'U', '-', '1', '2'}, {'S', 'K', 'U', '-', '1', '2'}},
        KhmerCase{"Empty", {}, {}},

        // Shifters.
        KhmerCase{"StrongShifter", {SA, 0x17BB, 0x17B8}, {SA, TRII, 0x17B8}},
        KhmerCase{"WeakShifter", {NO, 0x17BB, 0x17B8}, {NO, MUUS, 0x17B8}},
        KhmerCase{"StrongWinsForBothSeries", {KA, 0x17BB, 0x17B8}, {KA, TRII, 0x17B8}},
        KhmerCase{"NoUpperVowelNoShifter", {SA, 0x17BB}, {SA, 0x17BB}},
        KhmerCase{"SignAloneNoShifter", {SA, 0x17BB, 0x17C6}, {SA, 0x17BB, 0x17C6}},
        KhmerCase{"AaWithNikahitShifts", {SA, 0x17BB, 0x17B6, 0x17C6}, {SA, TRII, 0x17B6, 0x17C6}},
        KhmerCase{"AaAloneNoShifter", {SA, 0x17BB, 0x17B6}, {SA, 0x17BB, 0x17B6}},
        KhmerCase{"UpperTypedFirst", {SA, 0x17B8, 0x17BB}, {SA, TRII, 0x17B8}},
        KhmerCase{"SamyokSannyaShifts", {SA, 0x17BB, 0x17D0}, {SA, TRII, 0x17D0}},
        KhmerCase{"WeakBeforeI", {MO, 0x17BB, 0x17B7}, {MO, MUUS, 0x17B7}},
        KhmerCase{"WeakBeforeSign17DD", {NO, 0x17BB, 0x17DD}, {NO, MUUS, 0x17DD}},
        KhmerCase{"RobatInsideStrongCluster", {SA, ROBAT, 0x17BB, 0x17B8}, {SA, ROBAT, TRII, 0x17B8}},
        KhmerCase{"ClusterEndsBeforePreBaseVowel", {SA, 0x17C4, 0x17BB, 0x17B8}, {SA, 0x17C4, TRII, 0x17B8}},
        KhmerCase{"NeitherSeriesNoShifter", {NYO, 0x17BB, 0x17B8}, {NYO, 0x17BB, 0x17B8}},
        KhmerCase{"FirstSeriesWithSubscriptIsStrong", {KA, COENG, NYO, 0x17BB, 0x17B8}, {KA, COENG, NYO, TRII, 0x17B8}},
        KhmerCase{"BaWithSubscriptIsWeak", {BA, COENG, NYO, 0x17BB, 0x17B8}, {BA, COENG, NYO, MUUS, 0x17B8}},
        KhmerCase{"SecondSeriesWithOtherSubscriptNoShifter", {NO, COENG, NYO, 0x17BB, 0x17B8},
                  {NO, COENG, NYO, 0x17BB, 0x17B8}},
        KhmerCase{"SubscriptBaIsWeak", {SA, COENG, BA, 0x17BB, 0x17B8}, {SA, COENG, BA, MUUS, 0x17B8}},
        KhmerCase{"SubscriptSeriesDecides", {NO, COENG, SA, 0x17BB, 0x17B8}, {NO, COENG, SA, TRII, 0x17B8}},

        // Words.
        KhmerCase{"KhmerTypedVowelFirst", {KHA, 0x17C2, COENG, MO, RO}, {KHA, COENG, MO, 0x17C2, RO}},
        KhmerCase{"KhmerAlreadyCanonical", {KHA, COENG, MO, 0x17C2, RO}, {KHA, COENG, MO, 0x17C2, RO}},
        KhmerCase{"KampucheaTypedVowelFirst", {KA, MO, 0x17BB, COENG, PO, CO, 0x17B6},
                  {KA, MO, COENG, PO, 0x17BB, CO, 0x17B6}},
        KhmerCase{"SechkdeiWithCoengDa", {SA, 0x17C1, CA, KA, COENG, DA, 0x17B8}, {SA, 0x17C1, CA, KA, COENG, TA, 0x17B8}},
        KhmerCase{"StreiWithRoFirst", {SA, COENG, RO, COENG, TA, 0x17B8}, {SA, COENG, TA, COENG, RO, 0x17B8}},
        KhmerCase{"MaongShifterAfterVowel", {MO, 0x17C4, MUUS, NGO}, {MO, MUUS, 0x17C4, NGO}},
        KhmerCase{"Sentence", {KHA, 0x17C2, COENG, MO, RO, ' ', 0x17E1, 0x17E2, ' ', SA, 0x17BB, 0x17B8, 0x17D4},
                  {KHA, COENG, MO, 0x17C2, RO, ' ', 0x17E1, 0x17E2, ' ', SA, TRII, 0x17B8, 0x17D4}}),
    [](const ::testing::TestParamInfo<KhmerCase> &info) { return std::string(info.param.name); });

TEST(KhmerNormalizer, TextWithoutKhmerIsReturnedWithoutCopy) {
    const QString text = QStringLiteral("Jasmine rice 5 kg – ₭ 12,000");
    const QString result = normalizeKhmer(text);
    EXPECT_EQ(result, text);
    EXPECT_EQ(result.constData(), text.constData());
}

TEST(KhmerNormalizer, LoneSurrogatesSurvive) {
    const QChar units[] = {QChar(0xD800), QChar(char16_t(KA)), QChar(0x17BB), QChar(0xDC00), QChar(char16_t(COENG)),
                           QChar(char16_t(TA))};
    const QString text(units, 6);
    EXPECT_EQ(normalizeKhmer(text), text);
}

TEST(KhmerNormalizer, LongSyllableIsGroupedByRank) {
    // A base with many marks: the sort must stay stable and linear.
    std::u32string input{KA};
    for (int i = 0; i < 20000; ++i) input += {0x17B8, 0x17BB};
    std::u32string expected{KA};
    expected.append(20000, 0x17BB);
    expected.append(20000, 0x17B8);
    EXPECT_EQ(normalizeKhmer(fromCodePoints(input)), fromCodePoints(expected));
}

TEST(KhmerNormalizer, HasCoeng) {
    EXPECT_TRUE(hasCoeng(fromCodePoints({KA, COENG, TA})));
    EXPECT_FALSE(hasCoeng(fromCodePoints({KA, TA})));
    EXPECT_TRUE(hasCoeng(fromCodePoints({'A', 'B', COENG})));
    EXPECT_FALSE(hasCoeng(QString()));
}

} // namespace
