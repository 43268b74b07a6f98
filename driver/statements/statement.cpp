#include "statements/statement.h"

namespace vordo {

void Statement::DiscardInFlight() {
    pendingParameterSet = nullptr;
    currentParameter = nullptr;
}

Statement::~Statement() {
    DiscardInFlight();
    errors.DeleteAll();
}

}  // namespace vordo
