// Khmer normalisation of about 1 MB (UTF-8) of mixed receipt-like text: Khmer words with
// subscripts, vowels and shifters (some typed in a non-canonical order), Latin, digits and spaces,
// against the plainest pass that any normaliser makes (the floor): every code point decoded,
// looked up in a class table and written to a new string. BM_Normalize reports the ratio as a
// counter.
#include "core/utils/khmer_normalizer.h"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Words as they arrive from users and the server: canonical ones and typed variants.
const std::vector<std::u32string> &tokens() {
    static const std::vector<std::u32string> list = {
        U"\u1781\u17D2\u1798\u17C2\u179A",             // Khmer
        U"\u1781\u17C2\u17D2\u1798\u179A",             // the same, vowel typed before the subscript
        U"\u1780\u1798\u17D2\u1796\u17BB\u1787\u17B6", // Cambodia
        U"\u1780\u1798\u17BB\u17D2\u1796\u1787\u17B6", // the same, U typed first
        U"\u179F\u17D2\u179A\u17D2\u178F\u17B8",       // lady, coeng ro first
        U"\u179F\u17C1\u1785\u1780\u17D2\u178A\u17B8", // coeng da
        U"\u179F\u17BB\u17B8",                         // U written for the strong shifter
        U"\u1798\u17C9\u17C4\u1784",                   // hour
        U"\u1794\u17D2\u179A\u17B6\u17C6",             // five
        U"\u1797\u17B6\u179F\u17B6",                   // language
        U"\u179A\u17C0\u1793",                         // study
        U"\u1780\u17B6\u179A",                         // work
        U"\u178F\u1798\u17D2\u179B\u17C3",             // price
        U"\u17A2\u17D2\u1793\u1780",                   // person
        U"\u1793\u17BB\u17B8",                         // U written for the weak shifter
        U"\u17E1\u17E2\u17E3",                         // Khmer digits
        U"\u17D4",                                     // full stop
        U"SKU-1024",
        U"kg",
        U"$12.50",
        U"x2",
    };
    return list;
}

const QString &sampleText() {
    static const QString text = [] {
        std::u32string cps;
        std::uint32_t seed = 12345;
        std::size_t utf8Bytes = 0;
        const auto &list = tokens();
        while (utf8Bytes < (1u << 20)) {
            seed = seed * 1664525u + 1013904223u;
            const std::u32string &token = list[(seed >> 8) % list.size()];
            cps += token;
            cps += U' ';
            for (char32_t c : token) utf8Bytes += c < 0x80 ? 1 : 3;
            utf8Bytes += 1;
        }
        return QString::fromUcs4(cps.data(), static_cast<qsizetype>(cps.size()));
    }();
    return text;
}

double g_floorSecondsPerIteration = 0;

// A class per code point of the Khmer block, as a normaliser needs to tell bases from marks.
constexpr auto kKhmerClass = [] {
    std::array<std::uint8_t, 0x80> table{};
    for (unsigned c = 0; c < 0x80; ++c) table[c] = std::uint8_t(c <= 0x33 ? 1 : c <= 0x53 ? 2 : 3);
    return table;
}();

void BM_OnePassFloor(benchmark::State &state) {
    const QString &text = sampleText();
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state) {
        QString out(text.size(), Qt::Uninitialized);
        QChar *w = out.data();
        const QChar *in = text.constData();
        const QChar *end = in + text.size();
        unsigned classes = 0;
        while (in != end) {
            char32_t c = in->unicode();
            qsizetype units = 1;
            if (in->isHighSurrogate() && in + 1 != end && in[1].isLowSurrogate()) {
                c = QChar::surrogateToUcs4(in[0], in[1]);
                units = 2;
            }
            classes += c - 0x1780 < 0x80 ? kKhmerClass[c - 0x1780] : 0u;
            for (qsizetype k = 0; k < units; ++k) *w++ = *in++;
        }
        benchmark::DoNotOptimize(classes);
        benchmark::DoNotOptimize(out.constData());
        benchmark::ClobberMemory();
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
    g_floorSecondsPerIteration = elapsed.count() / static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * text.size() * 2);
}
BENCHMARK(BM_OnePassFloor)->Unit(benchmark::kMicrosecond);

void BM_Normalize(benchmark::State &state) {
    const QString &text = sampleText();
    if (normalizeKhmer(text) == text) {
        state.SkipWithError("the sample text has nothing to normalise");
        return;
    }
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state) {
        QString result = normalizeKhmer(text);
        benchmark::DoNotOptimize(result.constData());
        benchmark::ClobberMemory();
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
    const double perIteration = elapsed.count() / static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * text.size() * 2);
    if (g_floorSecondsPerIteration > 0) state.counters["ratio"] = perIteration / g_floorSecondsPerIteration;
}
BENCHMARK(BM_Normalize)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    const QString &text = sampleText();
    std::printf("text: %lld UTF-16 units, %.2f MB as UTF-8\n", static_cast<long long>(text.size()),
                text.toUtf8().size() / 1e6);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
