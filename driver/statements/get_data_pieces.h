// How far SQLGetData has handed out a long value of the current row. Long
// text and binary values are read in pieces by calling SQLGetData again on
// the same column; each call continues where the previous one stopped.
#pragma once

#include <cstdint>

namespace vordo {

class GetDataPieces {
public:
    GetDataPieces() = default;
    ~GetDataPieces() { Reset(); }
    GetDataPieces(const GetDataPieces&) = delete;
    GetDataPieces& operator=(const GetDataPieces&) = delete;

    // Called by every fetch and SQLGetData: nothing to do unless a value
    // is being read in pieces.
    void Reset() {
        if (column != 0 || whole)
            Clear();
    }
    bool Continues(uint16_t number, uint8_t conversion) const {
        return column != 0 && column == number && target == conversion;
    }

    uint16_t column = 0;    // 0: no value is being read in pieces
    uint8_t target = 0;     // the ConversionTarget of the sequence
    bool finished = false;  // the last piece has been delivered
    uint32_t offset = 0;    // bytes of the converted value delivered so far
    uint32_t total = 0;     // bytes of the whole converted value
    // The whole converted value, made once for the pieces after the first.
    uint8_t* whole = nullptr;

private:
    void Clear();
};

}  // namespace vordo
