<?php
// Prepared SELECTs with parameters in PHP against a vordad:
// php php_prepared_client.php DSN DRIVER-STRING. PDO_ODBC fetches a
// prepared SELECT with SQLFetchScroll, the driver's rowset fetch;
// odbc_prepare describes every marker before binding. The last line printed is
// "php prepared: all checks passed".
error_reporting(E_ALL);
[$dsn, $driverString] = [$argv[1], $argv[2]];

function check($got, $expected, $what) {
    if ($got !== $expected) {
        fwrite(STDERR, "$what: got " . var_export($got, true) . ", expected " . var_export($expected, true) . "\n");
        exit(1);
    }
}

$pdo = new PDO("odbc:$dsn", "demo", "secret", [PDO::ATTR_ERRMODE => PDO::ERRMODE_EXCEPTION]);
$pdo->exec("CREATE TABLE php_prepared (id INTEGER, name VARCHAR(20))");
$insert = $pdo->prepare("INSERT INTO php_prepared VALUES (?, ?)");
foreach ([[1, "apple"], [2, "it's"], [3, "pear"]] as $values)
    $insert->execute($values);

// Through the driver's own rowset fetch: PDO's default (if needed) brings
// in unixODBC's cursor library for a forward-only cursor, and that library
// crashes in SQLFetchScroll after an execution that ended in SQLParamData,
// which is how PDO_ODBC sends every parameter.
foreach ([PDO::ODBC_SQL_USE_DRIVER => "the driver"] as $use => $how) {
    $p = new PDO("odbc:$dsn", "demo", "secret",
        [PDO::ATTR_ERRMODE => PDO::ERRMODE_EXCEPTION, PDO::ODBC_ATTR_USE_CURSOR_LIBRARY => $use]);
    $st = $p->prepare("SELECT id, name FROM php_prepared WHERE id >= ? AND name <> ? ORDER BY id");
    $st->execute([2, "pear"]);
    check($st->fetchAll(PDO::FETCH_NUM), [["2", "it's"]], "PDO prepared SELECT through $how");
    $st->execute([1, "x"]);
    check(count($st->fetchAll()), 3, "the same SELECT again through $how");
}

$c = odbc_connect($dsn, "demo", "secret");
$s = odbc_prepare($c, "SELECT id, name FROM php_prepared WHERE id = ?");
check($s !== false, true, "odbc_prepare with a marker: " . odbc_errormsg($c));
check(odbc_execute($s, [3]), true, "odbc_execute with a value");
check(odbc_fetch_array($s), ["id" => "3", "name" => "pear"], "its row");
check(odbc_fetch_array($s), false, "its end");
$u = odbc_prepare($c, "UPDATE php_prepared SET name = ? WHERE id = ?");
check(odbc_execute($u, ["plum", 3]), true, "odbc_execute of an UPDATE");
check(odbc_num_rows($u), 1, "its row count");
odbc_close($c);
echo "php prepared: all checks passed\n";
