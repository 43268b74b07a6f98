#include "statements/statement.h"

#include "protocol/messages.h"

namespace vordo {

void Statement::DiscardInFlight() {
    delete inFlight;
    inFlight = nullptr;
    pendingParameterSet = nullptr;
    currentParameter = nullptr;
}

Statement::~Statement() {
    DiscardInFlight();
    delete fetchRequest;
    resultColumns.DeleteAll();
    parameters.DeleteAll();
    errors.DeleteAll();
    boundColumns.DeleteAll();
}

}  // namespace vordo
