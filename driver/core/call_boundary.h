// What a call's work throws, caught before it reaches the application: the
// exported functions are called from C, which no exception may cross. The
// driver's own data paths do not throw (objects deriving from Allocated get
// null from new); this catches what the standard library and anything else
// might throw anyway.
#pragma once

#include <cstdint>
#include <cxxabi.h>
#include <new>

#include "core/diagnostics.h"

namespace vordo {

enum class Thrown : uint8_t { Nothing, Memory, Other };

// Runs step and names what it threw. A thread's cancellation
// (abi::__forced_unwind) is not an error of the call: it must unwind the
// thread to its end, through the C frames as well, and passes on.
template <class Step>
Thrown Catching(Step&& step) {
    try {
        step();
        return Thrown::Nothing;
    } catch (abi::__forced_unwind&) {
        throw;
    } catch (const std::bad_alloc&) {
        return Thrown::Memory;
    } catch (...) {
        return Thrown::Other;
    }
}

// The record of what a call threw: out of memory, or the internal error.
inline const Diag& ThrownDiag(Thrown thrown) { return thrown == Thrown::Memory ? diag::kMemory : diag::kInternal; }

}  // namespace vordo
