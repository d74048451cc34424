#include "core/utils/khmer_normalizer.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr char32_t kCoeng = 0x17D2;
constexpr char32_t kRobat = 0x17CC;
constexpr char32_t kBa = 0x1794;
constexpr char32_t kRo = 0x179A;
constexpr char32_t kDa = 0x178A;
constexpr char32_t kTa = 0x178F;
constexpr char32_t kZwnj = 0x200C;
constexpr char32_t kZwj = 0x200D;
constexpr char32_t kMuusikatoan = 0x17C9;
constexpr char32_t kTriisap = 0x17CA;
constexpr char32_t kSignU = 0x17BB;
constexpr char32_t kDottedCircle = 0x25CC;

// Sort rank of a code point inside a syllable.
enum Rank : std::uint8_t {
    Other = 0,
    Base = 1,
    RobatRank = 2,
    CoengRank = 3,
    Shifter = 4,
    NonJoiner = 5,
    PreBaseVowel = 6,
    BelowVowel = 7,
    AboveVowel = 8,
    PostVowel = 9,
    Sign = 10,
    FinalSign = 11,
    Joiner = 12,
};
constexpr int kRankCount = 13;

constexpr Rank khmerBlockRank(char32_t c) {
    if (c <= 0x17A2) return Base;
    if (c <= 0x17A4) return Other;
    if (c <= 0x17B3) return Base;
    if (c <= 0x17B5) return Other;
    if (c == 0x17B6) return PostVowel;
    if (c <= 0x17BA) return AboveVowel;
    if (c <= 0x17BD) return BelowVowel;
    if (c <= 0x17C5) return PreBaseVowel;
    if (c == 0x17C6) return Sign;
    if (c <= 0x17C8) return FinalSign;
    if (c <= 0x17CA) return Shifter;
    if (c == 0x17CB) return Sign;
    if (c == kRobat) return RobatRank;
    if (c <= 0x17D1) return Sign;
    if (c == kCoeng) return CoengRank;
    if (c == 0x17D3) return Sign;
    if (c <= 0x17DC) return Other;
    if (c == 0x17DD) return Sign;
    return Other; // digits and the rest of the block
}

constexpr auto kBlockRanks = [] {
    std::array<Rank, 0x80> table{};
    for (char32_t c = 0; c < 0x80; ++c) table[c] = khmerBlockRank(0x1780 + c);
    return table;
}();

inline Rank rankOf(char32_t c) {
    if (c - 0x1780 < 0x80) return kBlockRanks[c - 0x1780];
    if (c == kZwnj) return NonJoiner;
    if (c == kZwj) return Joiner;
    return Other;
}

// What a syllable holds that some rewrite step acts on. A syllable in rank order with none of
// them comes out unchanged, so it is copied without decoding.
enum Trigger : std::uint8_t {
    HasInvisible = 1u << 0,
    HasOe = 1u << 1, // U+17BE
    HasE = 1u << 2,  // U+17C1
    HasSignU = 1u << 3,
    HasShifterFollower = 1u << 4, // a code point that may stand after U for the shifter rule
    // Inside a syllable RO and DA only stand right after COENG (or after ZWJ, which triggers
    // everything anyway), so their presence is what the subscript rewrites look for.
    HasRoOrDa = 1u << 5,
};
constexpr unsigned kAllTriggers = (1u << 6) - 1;

constexpr std::uint8_t khmerBlockTriggers(char32_t c) {
    switch (c) {
    case 0x17BE: return HasOe;
    case 0x17C1: return HasE;
    case kSignU: return HasSignU;
    case 0x17B6:
    case 0x17B7:
    case 0x17B8:
    case 0x17B9:
    case 0x17BA:
    case 0x17BF:
    case 0x17D0:
    case 0x17DD: return HasShifterFollower;
    case kRo:
    case kDa: return HasRoOrDa;
    default: return 0;
    }
}

constexpr auto kBlockTriggers = [] {
    std::array<std::uint8_t, 0x80> table{};
    for (char32_t c = 0; c < 0x80; ++c) table[c] = khmerBlockTriggers(0x1780 + c);
    return table;
}();

inline unsigned triggersOf(char32_t c) {
    if (c - 0x1780 < 0x80) return kBlockTriggers[c - 0x1780];
    return (c == kZwnj || c == kZwj) ? unsigned{HasInvisible} : 0u;
}

// Consonant sets of the shifter rule, as bit masks over U+1780..U+17B3.
constexpr std::uint64_t bits(char32_t first, char32_t last) {
    std::uint64_t mask = 0;
    for (char32_t c = first; c <= last; ++c) mask |= std::uint64_t{1} << (c - 0x1780);
    return mask;
}
constexpr std::uint64_t kBaseMask = bits(0x1780, 0x17A2) | bits(0x17A5, 0x17B3);
constexpr std::uint64_t kS1Mask = bits(0x1780, 0x1783) | bits(0x1785, 0x1788) | bits(0x178A, 0x178D) |
                                  bits(0x178F, 0x1792) | bits(0x1795, 0x1797) | bits(0x179E, 0x17A0) |
                                  bits(0x17A2, 0x17A2);
constexpr std::uint64_t kS2Mask = bits(0x1780, 0x1780) | bits(0x1784, 0x1784) | bits(0x178E, 0x178E) |
                                  bits(0x1793, 0x1794) | bits(0x1798, 0x179D) | bits(0x17A1, 0x17A1) |
                                  bits(0x17A3, 0x17B3);
constexpr std::uint64_t kNonBaMask = kBaseMask & ~bits(kBa, kBa);
constexpr std::uint64_t kNonRoMask = kBaseMask & ~bits(kRo, kRo);

inline bool inMask(std::uint64_t mask, char32_t c) {
    return c - 0x1780 <= 0x33 && ((mask >> (c - 0x1780)) & 1);
}
inline bool isS1(char32_t c) { return inMask(kS1Mask, c); }
inline bool isS2(char32_t c) { return inMask(kS2Mask, c); }
inline bool isNonBa(char32_t c) { return inMask(kNonBaMask, c); }
inline bool isNonRo(char32_t c) { return inMask(kNonRoMask, c); }
inline bool isAnyBase(char32_t c) { return inMask(kBaseMask, c) || c == kDottedCircle; }
inline bool isBa(char32_t c) { return c == kBa; }

// The longest cluster a pattern can match: BA, ROBAT and two subscript steps of up to four each.
constexpr int kMaxPatternSpan = 10;

// A read-only view of one syllable; positions past its end read as 0, which matches no set.
struct Syllable {
    const char32_t *s;
    int n;
    char32_t at(int j) const { return j < n ? s[j] : 0; }
    template <class Pred> bool coengThen(int q, Pred pred) const { return at(q) == kCoeng && pred(at(q + 1)); }
};

// Calls fn with each position right after the consonant at p and its optional ROBAT.
template <class Fn> bool afterConsonant(const Syllable &syl, int p, Fn fn) {
    if (fn(p + 1)) return true;
    return syl.at(p + 1) == kRobat && fn(p + 2);
}

bool strongReaches(const Syllable &syl, int p, int end) {
    const char32_t c = syl.s[p];
    const bool s1 = isS1(c);
    const bool nonBa = isNonBa(c);
    if (!s1 && !nonBa) return false;
    return afterConsonant(syl, p, [&](int q) {
        if (s1) {
            if (q == end) return true;
            if (syl.coengThen(q, isNonBa)) {
                if (q + 2 == end) return true;
                if (q + 4 == end && syl.coengThen(q + 2, isNonBa)) return true;
            }
        }
        if (nonBa && q + 2 <= end) {
            if (syl.coengThen(q, isS1)) {
                if (q + 2 == end) return true;
                if (q + 4 == end && syl.coengThen(q + 2, isNonBa)) return true;
            }
            if (q + 4 == end && syl.coengThen(q, isNonBa) && syl.coengThen(q + 2, isS1)) return true;
        }
        return false;
    });
}

// Ends of one "(COENG NonRo)? COENG B" step from q.
template <class Fn> bool subscriptStep(const Syllable &syl, int q, Fn fn) {
    if (syl.coengThen(q, isAnyBase) && fn(q + 2)) return true;
    return syl.coengThen(q, isNonRo) && syl.coengThen(q + 2, isAnyBase) && fn(q + 4);
}

bool weakReaches(const Syllable &syl, int p, int end) {
    const char32_t c = syl.s[p];
    const bool s2 = isS2(c);
    const bool ba = isBa(c);
    const bool anyBase = isAnyBase(c);
    if (!s2 && !ba && !anyBase) return false;
    return afterConsonant(syl, p, [&](int q) {
        if (s2) {
            if (q == end) return true;
            if (syl.coengThen(q, isS2)) {
                if (q + 2 == end) return true;
                if (q + 4 == end && syl.coengThen(q + 2, isS2)) return true;
            }
        }
        if (ba) {
            if (q == end) return true;
            const bool viaSteps = subscriptStep(syl, q, [&](int e1) {
                return e1 == end || (e1 < end && subscriptStep(syl, e1, [&](int e2) { return e2 == end; }));
            });
            if (viaSteps) return true;
        }
        if (anyBase && q + 4 == end) {
            if (syl.coengThen(q, isNonRo) && syl.coengThen(q + 2, isBa)) return true;
            if (syl.coengThen(q, isBa) && syl.coengThen(q + 2, isAnyBase)) return true;
        }
        return false;
    });
}

// True when some cluster starting before `end` ends exactly there.
bool clusterEndsAt(const Syllable &syl, int end, bool strong) {
    for (int k = std::max(0, end - kMaxPatternSpan); k < end; ++k) {
        if (strong ? strongReaches(syl, k, end) : weakReaches(syl, k, end)) return true;
    }
    return false;
}

inline bool isUpperForShifter(char32_t c) {
    return (c >= 0x17B7 && c <= 0x17BA) || c == 0x17BE || c == 0x17BF || c == 0x17D0 || c == 0x17DD;
}

// A vowel sign U written after a cluster of the given kind, with an upper vowel on top, stands
// for the shifter of that kind.
void applyShifter(char32_t *s, int n, bool strong) {
    const Syllable syl{s, n};
    const char32_t shifter = strong ? kTriisap : kMuusikatoan;
    for (int i = 0; i + 1 < n; ++i) {
        if (s[i] != kSignU) continue;
        const char32_t next = s[i + 1];
        if (!isUpperForShifter(next) && !(next == 0x17B6 && i + 2 < n && s[i + 2] == 0x17C6)) continue;
        bool closes = clusterEndsAt(syl, i, strong);
        if (!closes && i >= 1 && s[i - 1] >= 0x17C1 && s[i - 1] <= 0x17C5) closes = clusterEndsAt(syl, i - 1, strong);
        if (closes) s[i] = shifter;
    }
}

inline bool isInvisible(char32_t c) { return c == kZwnj || c == kZwj; }
inline bool isBelowVowel(char32_t c) { return c >= 0x17BB && c <= 0x17BD; }

// Each rewrite scans left to right without overlapping matches and never grows the syllable,
// so it works in place; returns the new length.
int dropInvisibleRuns(char32_t *s, int n) {
    int w = 0;
    for (int r = 0; r < n;) {
        if (!isInvisible(s[r])) {
            s[w++] = s[r++];
            continue;
        }
        while (r < n && isInvisible(s[r])) ++r;
        if (r < n && s[r] == kCoeng) s[w++] = kZwj;
    }
    return w;
}

int rewritePair(char32_t *s, int n, char32_t first, char32_t second, char32_t toFirst, char32_t toSecond) {
    int w = 0;
    for (int r = 0; r < n;) {
        if (s[r] == first && r + 1 < n && s[r + 1] == second) {
            s[w++] = toFirst;
            s[w++] = toSecond;
            r += 2;
        } else {
            s[w++] = s[r++];
        }
    }
    return w;
}

// U+17C1, an optional below vowel, then `last` becomes `merged` followed by that below vowel.
int mergeWithE(char32_t *s, int n, char32_t last, char32_t merged) {
    int w = 0;
    for (int r = 0; r < n;) {
        if (s[r] == 0x17C1) {
            int j = r + 1;
            const char32_t below = (j < n && isBelowVowel(s[j])) ? s[j++] : 0;
            if (j < n && s[j] == last) {
                s[w++] = merged;
                if (below) s[w++] = below;
                r = j + 1;
                continue;
            }
        }
        s[w++] = s[r++];
    }
    return w;
}

// COENG RO COENG X becomes COENG X COENG RO.
void moveCoengRoLast(char32_t *s, int n) {
    for (int r = 0; r + 3 < n;) {
        if (s[r] == kCoeng && s[r + 1] == kRo && s[r + 2] == kCoeng && s[r + 3] >= 0x1780 && s[r + 3] <= 0x17B3) {
            s[r + 1] = s[r + 3];
            s[r + 3] = kRo;
            r += 4;
        } else {
            ++r;
        }
    }
}

void coengDaToTa(char32_t *s, int n) {
    for (int i = 0; i + 1 < n; ++i) {
        if (s[i] == kCoeng && s[i + 1] == kDa) s[i + 1] = kTa;
    }
}

inline bool needsRewrite(unsigned triggers) {
    if (triggers & (HasInvisible | HasOe | HasE | HasRoOrDa)) return true;
    return (triggers & (HasSignU | HasShifterFollower)) == (HasSignU | HasShifterFollower);
}

// Buffers reused for every syllable of one text.
class SyllableWriter {
public:
    SyllableWriter() {
        cps_.reserve(16);
        ranks_.reserve(16);
        sorted_.reserve(16);
    }

    // Rewrites the syllable src[0..n) (all BMP, src[0] its base) and writes it to out.
    QChar *rewrite(const QChar *src, int n, bool unsorted, unsigned triggers, QChar *out) {
        grow(cps_, n);
        for (int i = 0; i < n; ++i) cps_[i] = src[i].unicode();
        char32_t *s = cps_.data();
        if (unsorted) s = sortByRank(n);

        // Dropping invisible marks can bring a subscript pair together, so then every step runs.
        if (triggers & HasInvisible) triggers = kAllTriggers;
        int len = n;
        if (triggers & HasInvisible) len = dropInvisibleRuns(s, len);
        if (triggers & HasOe) len = rewritePair(s, len, 0x17BE, 0x17B6, 0x17C4, 0x17B8);
        if (triggers & HasE) {
            len = mergeWithE(s, len, 0x17B8, 0x17BE);
            len = mergeWithE(s, len, 0x17B6, 0x17C4);
        }
        if (triggers & (HasOe | HasE)) len = rewritePair(s, len, 0x17BE, 0x17BB, 0x17BB, 0x17BE);
        if ((triggers & HasSignU) && len >= 3) {
            applyShifter(s, len, true);
            applyShifter(s, len, false);
        }
        if (triggers & HasRoOrDa) {
            moveCoengRoLast(s, len);
            coengDaToTa(s, len);
        }
        for (int i = 0; i < len; ++i) *out++ = QChar(static_cast<char16_t>(s[i]));
        return out;
    }

private:
    // Counting sort: stable, and linear even for a base followed by thousands of marks.
    char32_t *sortByRank(int n) {
        grow(ranks_, n);
        ranks_[0] = Base;
        for (int i = 1; i < n; ++i) {
            Rank r = rankOf(cps_[i]);
            if ((cps_[i - 1] == kCoeng || cps_[i - 1] == kZwj) && (r == Base || r == CoengRank)) r = Rank(ranks_[i - 1]);
            ranks_[i] = r;
        }
        std::array<int, kRankCount> slot{};
        for (int i = 0; i < n; ++i) ++slot[ranks_[i]];
        int sum = 0;
        for (int &first : slot) {
            const int count = first;
            first = sum;
            sum += count;
        }
        grow(sorted_, n);
        for (int i = 0; i < n; ++i) sorted_[slot[ranks_[i]]++] = cps_[i];
        return sorted_.data();
    }

    // Buffers only grow, so a text costs a few allocations, not a few per syllable.
    template <class T> static void grow(std::vector<T> &buffer, int n) {
        if (buffer.size() < static_cast<std::size_t>(n)) buffer.resize(static_cast<std::size_t>(n) * 2);
    }

    std::vector<char32_t> cps_;
    std::vector<std::uint8_t> ranks_;
    std::vector<char32_t> sorted_;
};

inline bool inKhmerBlock(char16_t u) { return u >= 0x1780 && u <= 0x17FF; }

// Syllables and runs between them are short: a loop beats a call to memcpy.
inline QChar *copyUnits(const QChar *from, qsizetype count, QChar *out) {
    if (count > 16) {
        std::memcpy(out, from, static_cast<std::size_t>(count) * sizeof(QChar));
        return out + count;
    }
    for (qsizetype k = 0; k < count; ++k) *out++ = from[k];
    return out;
}

} // namespace

QString normalizeKhmer(const QString &text) {
    const QChar *in = text.constData();
    const qsizetype size = text.size();
    if (std::none_of(in, in + size, [](QChar c) { return inKhmerBlock(c.unicode()); })) return text;

    // The result is never longer: rewrites only merge or drop code points.
    QString result(size, Qt::Uninitialized);
    QChar *out = result.data();

    // Code points outside U+1780..U+17FF never start a syllable, and of them only a ZWJ changes
    // how the next code point ranks; supplementary code points (surrogate pairs) and even lone
    // surrogates all rank as other, so runs of them are copied unit by unit without decoding.
    char32_t prevCp = 0;
    Rank prevRank = Other;

    SyllableWriter writer;
    for (qsizetype i = 0; i < size;) {
        if (!inKhmerBlock(in[i].unicode())) {
            const qsizetype begin = i;
            while (i < size && !inKhmerBlock(in[i].unicode())) ++i;
            out = copyUnits(in + begin, i - begin, out);
            prevCp = in[i - 1].unicode();
            prevRank = rankOf(prevCp);
            continue;
        }
        const char16_t unit = in[i].unicode();
        Rank rank = rankOf(unit);
        if ((prevCp == kCoeng || prevCp == kZwj) && (rank == Base || rank == CoengRank)) rank = prevRank;
        prevCp = unit;
        prevRank = rank;
        if (rank != Base) {
            // A Khmer mark outside any syllable, or a consonant joined to one before it.
            *out++ = in[i++];
            continue;
        }

        // A syllable: its base and every following code point ranked neither other nor base.
        // Surrogates rank as other, so a syllable is always BMP.
        const qsizetype begin = i++;
        Rank last = Base;
        bool unsorted = false;
        unsigned triggers = 0;
        for (; i < size; ++i) {
            const char16_t c = in[i].unicode();
            Rank r = rankOf(c);
            if ((prevCp == kCoeng || prevCp == kZwj) && (r == Base || r == CoengRank)) r = prevRank;
            if (r == Other || r == Base) break;
            unsorted |= r < last;
            last = r;
            triggers |= triggersOf(c);
            prevCp = c;
            prevRank = r;
        }
        const int length = static_cast<int>(i - begin);
        if (!unsorted && !needsRewrite(triggers)) {
            out = copyUnits(in + begin, length, out);
        } else {
            out = writer.rewrite(in + begin, length, unsorted, triggers, out);
        }
    }
    result.truncate(out - result.constData());
    return result;
}

bool hasCoeng(const QString &text) { return text.contains(QChar(static_cast<char16_t>(kCoeng))); }
