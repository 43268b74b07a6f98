#!/bin/sh
# The Unicode driver exports exactly the narrow library's entry points, the
# wide forms of those that take or return text and the few ODBC 3 functions
# that make unixODBC treat it as an ODBC 3 driver: no other ODBC 3 name, no
# A variant, no C++ symbol, and every one the driver manager looks for.
lib="$1"
narrow='AllocConnect|AllocEnv|AllocStmt|BindCol|BindParameter|BrowseConnect|Cancel|ColAttributes|ColumnPrivileges|Columns|Connect|DescribeCol|DescribeParam|Disconnect|DriverConnect|Error|ExecDirect|Execute|ExtendedFetch|Fetch|ForeignKeys|FreeConnect|FreeEnv|FreeStmt|GetConnectOption|GetCursorName|GetData|GetFunctions|GetInfo|GetStmtOption|GetTypeInfo|MoreResults|NativeSql|NumParams|NumResultCols|ParamData|ParamOptions|Prepare|PrimaryKeys|ProcedureColumns|Procedures|PutData|RowCount|SetConnectOption|SetCursorName|SetPos|SetScrollOptions|SetStmtOption|SpecialColumns|Statistics|TablePrivileges|Tables|Transact'
wide='BrowseConnect|ColAttributes|ColumnPrivileges|Columns|Connect|DescribeCol|DriverConnect|Error|ExecDirect|ForeignKeys|GetConnectOption|GetCursorName|GetInfo|NativeSql|Prepare|PrimaryKeys|ProcedureColumns|Procedures|SetConnectOption|SetCursorName|SpecialColumns|Statistics|TablePrivileges|Tables'
odbc3='AllocHandle|FetchScroll|FreeHandle|GetStmtAttr|SetStmtAttr'
allowed="^(SQL($narrow)|SQL($wide)W|SQL($odbc3)|ConfigDSN|ConfigDSNW|ConfigDlgProc|PswdDlgProc|LoadByOrdinal)\$"
syms=$(nm -D --defined-only "$lib" | awk '$2 ~ /^[TDBW]$/ {print $3}')
bad=$(printf '%s\n' "$syms" | grep -Ev "$allowed")
if [ -n "$bad" ]; then
  echo "unexpected exported symbols:"; printf '%s\n' "$bad"; exit 1
fi
for name in $(printf '%s' "$narrow" | tr '|' ' '); do
  printf '%s\n' "$syms" | grep -qx "SQL$name" || { echo "SQL$name not exported"; exit 1; }
done
for name in $(printf '%s' "$wide" | tr '|' ' '); do
  printf '%s\n' "$syms" | grep -qx "SQL${name}W" || { echo "SQL${name}W not exported"; exit 1; }
done
for name in $(printf '%s' "$odbc3" | tr '|' ' '); do
  printf '%s\n' "$syms" | grep -qx "SQL$name" || { echo "SQL$name not exported"; exit 1; }
done
printf '%s\n' "$syms" | grep -qx 'ConfigDSNW' || { echo "ConfigDSNW not exported"; exit 1; }
echo "exports ok: $(printf '%s\n' "$syms" | wc -l) symbols"
