// ConfigDSN: adding, changing and removing a data source of this driver.
#pragma once

namespace vordo {

// fRequest: ODBC_ADD_DSN, ODBC_CONFIG_DSN or ODBC_REMOVE_DSN. With a parent
// window the user edits the data source in dialog 101.
bool ConfigureDataSource(void* parent, unsigned fRequest, const char* driver, const char* attributes);

}  // namespace vordo
