// The data source keys that set how a connection behaves rather than where
// it goes or who logs in: ServerOrder, Extensions, ReadTimeout, Encrypt and
// TLSCAFile. Each is read from the data source's odbc.ini section, may be
// given again as a connection string keyword, and is forgotten when the
// connection ends, so that the next data source's own keys decide.
#pragma once

namespace vordo {

class Connection;

// Empties every setting.
void ForgetSettingKeys(Connection& conn);
// Reads each setting of data source dsn from odbc.ini (its default when
// absent); with onlyEmpty, only those not already set.
void ReadSettingKeys(Connection& conn, const char* dsn, bool onlyEmpty);
// Takes each setting the connection string names.
void ApplySettingKeywords(Connection& conn, const char* connStr);

}  // namespace vordo
