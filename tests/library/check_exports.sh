#!/bin/sh
# The driver library exports only ODBC 2.0 entry points and the installer and
# dialog entry points: no ODBC 3 name, no W or A variant, no C++ symbol.
lib="$1"
allowed='^(SQL(AllocConnect|AllocEnv|AllocStmt|BindCol|BindParameter|BrowseConnect|Cancel|ColAttributes|ColumnPrivileges|Columns|Connect|DescribeCol|DescribeParam|Disconnect|DriverConnect|Error|ExecDirect|Execute|ExtendedFetch|Fetch|ForeignKeys|FreeConnect|FreeEnv|FreeStmt|GetConnectOption|GetCursorName|GetData|GetFunctions|GetInfo|GetStmtOption|GetTypeInfo|MoreResults|NativeSql|NumParams|NumResultCols|ParamData|ParamOptions|Prepare|PrimaryKeys|ProcedureColumns|Procedures|PutData|RowCount|SetConnectOption|SetCursorName|SetPos|SetScrollOptions|SetStmtOption|SpecialColumns|Statistics|TablePrivileges|Tables|Transact)|ConfigDSN|ConfigDlgProc|PswdDlgProc|LoadByOrdinal)$'
syms=$(nm -D --defined-only "$lib" | awk '$2 ~ /^[TDBW]$/ {print $3}')
bad=$(printf '%s\n' "$syms" | grep -Ev "$allowed")
if [ -n "$bad" ]; then
  echo "unexpected exported symbols:"; printf '%s\n' "$bad"; exit 1
fi
# The catalogs a server may serve are exported whether or not it does: the
# driver manager learns from SQLGetFunctions after connecting which ones work.
for name in SQLAllocEnv SQLPrimaryKeys SQLForeignKeys SQLProcedures SQLProcedureColumns SQLColumnPrivileges \
  SQLDescribeParam; do
  printf '%s\n' "$syms" | grep -q "^$name\$" || { echo "$name not exported"; exit 1; }
done
echo "exports ok: $(printf '%s\n' "$syms" | wc -l) symbols"
