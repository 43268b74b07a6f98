#include "statements/statement.h"

#include "protocol/message.h"

namespace vordo {

void Statement::DiscardInFlight() {
    delete inFlight;
    inFlight = nullptr;
    pendingParameterSet = nullptr;
    currentParameter = nullptr;
}

Statement::~Statement() {
    DiscardInFlight();
    resultColumns.DeleteAll();
    parameters.DeleteAll();
    errors.DeleteAll();
    boundColumns.DeleteAll();
}

}  // namespace vordo
