// Load of one fetched value followed by its conversion, as a fetch does for
// every bound column of every row.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "wire/bigint_form.h"
#include "wire/packed_decimal.h"
#include "types/typed_value.h"

using namespace vordo;

namespace {

// length goes into the column description and data is what Load receives, so a new sample needs
// the two to agree.
struct Sample {
    int32_t sqlType;
    uint32_t length;
    std::vector<uint8_t> data;
};

// Takes the n lowest bytes of v, lowest first, whatever the byte order of the host: LE(2001, 2)
// gives D1 07.
std::vector<uint8_t> LE(uint64_t v, int n) {
    std::vector<uint8_t> b;
    for (int i = 0; i < n; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
    return b;
}

// The cast to uint32_t keeps the two's complement pattern before the value is widened, so -1234567
// becomes FFED2979 and is stored as 79 29 ED FF.
Sample IntegerSample() { return {SQL_INTEGER, 4, LE(uint32_t(-1234567), 4)}; }

Sample FloatSample() {
    // The bits of the double are copied rather than converted, since a plain cast to uint64_t
    // would leave just 12345.
    double v = 12345.678901;
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    return {SQL_FLOAT, 8, LE(bits, 8)};
}

Sample NumericSample() {
    PackedDecimal p;
    p.Parse("-98765.4321", nullptr);
    std::vector<uint8_t> b(PackedDecimal::kResultSize);
    p.EncodeResult(b.data());
    return {SQL_NUMERIC, 12, b};
}

// Six two-byte fields make 12 bytes and the four-byte number after them completes the 16 that the
// sample declares.
Sample TimestampSample() {
    std::vector<uint8_t> b;
    for (uint16_t field : {2001, 2, 3, 4, 5, 6}) {
        auto w = LE(field, 2);
        b.insert(b.end(), w.begin(), w.end());
    }
    auto f = LE(123456000, 4);
    b.insert(b.end(), f.begin(), f.end());
    return {SQL_TIMESTAMP, 16, b};
}

// The caller owns the returned value and deletes it.
TypedValue* Create(const Sample& sample) {
    ColumnDescription d;
    String empty;
    d.Set(empty, sample.length, 1, empty, 15, 4, empty, sample.sqlType, false);
    return CreateTypedValue(d);
}

// The sample is a template argument, so each one gets its own instantiation. Sample and value are
// made before the loop and stay out of the timing; an iteration covers just Load and the
// conversion.
template <Sample (*MakeSample)()>
void LoadToChar(benchmark::State& state) {
    Sample sample = MakeSample();
    TypedValue* value = Create(sample);
    char text[64];
    SQLLEN length;
    for (auto _ : state) {
        value->Load(sample.data.data(), uint32_t(sample.data.size()));
        benchmark::DoNotOptimize(value->ToChar(text, sizeof text, &length));
        // Makes the compiler treat the text as read, so that the writes into it are not dropped.
        benchmark::ClobberMemory();
    }
    delete value;
}

template <Sample (*MakeSample)()>
void LoadToLong(benchmark::State& state) {
    Sample sample = MakeSample();
    TypedValue* value = Create(sample);
    int32_t out;
    SQLLEN length;
    // Load is repeated in each pass although the bytes stay the same, because a fetch pays for
    // both steps on every row.
    for (auto _ : state) {
        value->Load(sample.data.data(), uint32_t(sample.data.size()));
        benchmark::DoNotOptimize(value->ToLong(&out, &length));
        benchmark::ClobberMemory();
    }
    delete value;
}

BENCHMARK_TEMPLATE(LoadToChar, IntegerSample)->Name("Integer/LoadToChar");
BENCHMARK_TEMPLATE(LoadToLong, IntegerSample)->Name("Integer/LoadToLong");
BENCHMARK_TEMPLATE(LoadToChar, FloatSample)->Name("Float/LoadToChar");
BENCHMARK_TEMPLATE(LoadToLong, FloatSample)->Name("Float/LoadToLong");
BENCHMARK_TEMPLATE(LoadToChar, NumericSample)->Name("Numeric/LoadToChar");
BENCHMARK_TEMPLATE(LoadToLong, NumericSample)->Name("Numeric/LoadToLong");
BENCHMARK_TEMPLATE(LoadToChar, TimestampSample)->Name("Timestamp/LoadToChar");
// A timestamp has no ToLong: the refusal is what a fetch costs then.
BENCHMARK_TEMPLATE(LoadToLong, TimestampSample)->Name("Timestamp/LoadToLong");

}  // namespace
