// The per-row code of a fetch apart from the network: building and encoding
// the fetch request, decoding its four-value reply, and the API frame every
// exported call runs in.
#include <benchmark/benchmark.h>

#include <cstring>

#include "connect/environment.h"
#include "connect/handles.h"
#include "core/api_frame.h"
#include "wire/data_elements.h"
#include "wire/messages.h"

using namespace vordo;

namespace {

// The reply body of one fetched row: INTEGER, VARCHAR(40), NUMERIC(12,2)
// and TIMESTAMP values as the server encodes them.
struct FetchReply {
    FetchReply() {
        FetchRequest reply;
        reply.returnCode()->value = 0;
        FetchDataList& values = reply.fetchDataSet()->List();
        const uint8_t integer[4] = {42, 0, 0, 0};
        const char* text = "row 00000042 of the benchmark table";
        const uint8_t numeric[12] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x25, 0x1c, 2, 0};
        const uint8_t timestamp[16] = {0xe8, 0x07, 5, 0, 6, 0, 7, 0, 8, 0, 9, 0, 0, 0, 0, 0};
        struct {
            const void* data;
            uint32_t length;
        } columns[] = {{integer, 4}, {text, uint32_t(strlen(text))}, {numeric, 12}, {timestamp, 16}};
        uint16_t number = 1;
        for (auto& c : columns) {
            FetchDataElement* value = new FetchDataElement;
            value->Set(number++, c.data, c.length, false);
            values.Append(value);
        }
        int status = 0;
        reply.EncodeReply(status);
        length = reply.FrameLength();
        memcpy(bytes, reply.Frame() + kReplyPrefixSize, length);
    }
    uint8_t bytes[256];
    uint32_t length = 0;
};

void FetchRequestBuild(benchmark::State& state) {
    for (auto _ : state) {
        FetchRequest request;
        UInt16VectorElement* vector = request.columnNumberVector();
        vector->SetCount(4);
        for (uint16_t k = 0; k < 4; ++k)
            vector->SetAt(uint16_t(k + 1), k);
        request.SetStatementId(7);
        int status = 0;
        benchmark::DoNotOptimize(request.EncodeRequest(status));
        benchmark::ClobberMemory();
    }
}

// What a fetch does per row: a new message that decodes its reply.
void FetchReplyDecode(benchmark::State& state) {
    FetchReply reply;
    for (auto _ : state) {
        FetchRequest request;
        int status = 0;
        benchmark::DoNotOptimize(request.DecodeReply(reply.bytes, reply.length, status));
        benchmark::ClobberMemory();
    }
}

// The frame alone: lock, entry trace check, lookup, clearing, return trace.
void ApiFrame(benchmark::State& state) {
    SQLHENV henv = SQL_NULL_HENV;
    AllocEnv(&henv);
    for (auto _ : state) {
        SQLRETURN rc = ApiCall<Environment>(henv, Entry("SQLBench: henv=0x%08lx", Hex(henv)),
                                            [](Environment&) { return SQL_SUCCESS; });
        benchmark::DoNotOptimize(rc);
    }
    ApiCall<Environment>(henv, Entry("SQLFreeEnv: henv=0x%08lx", Hex(henv)),
                         [](Environment& env) { return FreeEnv(env); });
}

BENCHMARK(FetchRequestBuild)->Name("Request/BuildAndEncodeFetch");
BENCHMARK(FetchReplyDecode)->Name("Elements/DecodeFetchReply4");
BENCHMARK(ApiFrame)->Name("ApiFrame/EmptyCall");

}  // namespace
