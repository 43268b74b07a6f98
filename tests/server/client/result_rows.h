// A result set read whole through the protocol: its description and every
// row, each value as text (NULL as "NULL", numbers in decimal, character
// data without its terminator, other forms in hex).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "client/test_client.h"

namespace vtest {

struct ResultRows {
    int returnCode = 0;
    std::vector<std::string> names;
    std::vector<int> types;
    std::vector<int> nullability;
    std::vector<std::vector<std::string>> rows;

    // The values of one column by name, row after row.
    std::vector<std::string> Column(const std::string& name) const;
};

// Sends a request whose reply carries a result description and, when it
// succeeds, fetches every row of statement id.
ResultRows ReadResult(TestClient& client, vordo::CQMessage& request, uint32_t id);
// Fetches every remaining row of statement id, all columns of the types.
std::vector<std::vector<std::string>> FetchRows(TestClient& client, uint32_t id, const std::vector<int>& types);

std::string ValueText(int sqlType, const std::string& bytes, bool isNull);

}  // namespace vtest
