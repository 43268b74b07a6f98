<?php
// PHP's odbc functions and PDO_ODBC against a vordad:
// php php_client.php DSN DRIVER-STRING. Every check fails loudly; the last
// line printed is "php: all checks passed".
error_reporting(E_ALL);
[$dsn, $driverString] = [$argv[1], $argv[2]];

function check($got, $expected, $what) {
    if ($got !== $expected) {
        fwrite(STDERR, "$what: got " . var_export($got, true) . ", expected " . var_export($expected, true) . "\n");
        exit(1);
    }
}

// The odbc functions, by data source.
$c = odbc_connect($dsn, "demo", "secret");
check($c !== false, true, "odbc_connect: " . odbc_errormsg());
check(odbc_exec($c, "CREATE TABLE php_items (id INTEGER, name VARCHAR(20), price NUMERIC(6,2), day DATE, "
    . "at TIMESTAMP, note LONGVARCHAR)") !== false, true, "create");
$r = odbc_exec($c, "INSERT INTO php_items VALUES (1, 'h\u{e9}llo', 0.5, '2024-01-02', '2024-01-02 03:04:05', NULL)");
check(odbc_num_rows($r), 1, "odbc_num_rows of an insert");
$long = str_repeat("abc", 20000);
odbc_exec($c, "INSERT INTO php_items VALUES (2, 'pear', 1.25, '2024-03-04', '2024-03-04 05:06:07', '$long')");

$r = odbc_exec($c, "SELECT id, name, price, day, at, note FROM php_items ORDER BY id");
check(odbc_num_fields($r), 6, "odbc_num_fields");
check(odbc_field_name($r, 2), "name", "odbc_field_name");
check(odbc_field_type($r, 2), "VARCHAR", "odbc_field_type");
odbc_longreadlen($r, 100000);
$row = odbc_fetch_array($r);
check($row, ["id" => "1", "name" => "h\u{e9}llo", "price" => "0.5", "day" => "2024-01-02",
    "at" => "2024-01-02 03:04:05", "note" => null], "first row");
$row = odbc_fetch_array($r);
check([$row["name"], $row["price"], strlen($row["note"]), $row["note"] === $long], ["pear", "1.25", 60000, true],
    "second row, its long text read in pieces");
check(odbc_fetch_array($r), false, "end of the result");

// Prepared statements run without markers and with them: odbc_prepare asks
// SQLDescribeParam of every marker before anything is bound.
$s = odbc_prepare($c, "UPDATE php_items SET price = 2 WHERE id = 2");
check(odbc_execute($s), true, "odbc_execute without markers");
check(odbc_num_rows($s), 1, "its row count");
$s = odbc_prepare($c, "SELECT name FROM php_items WHERE id = ?");
check($s !== false, true, "odbc_prepare with a marker: " . odbc_errormsg($c));
check(odbc_execute($s, [2]), true, "odbc_execute with a marker: " . odbc_errormsg($c));
check(odbc_result($s, 1), "pear", "the row of the marker's value");

// Errors: the first record, with the ODBC 2 SQLSTATE.
check(@odbc_exec($c, "SELECT * FROM no_such_table"), false, "a failing query");
check(odbc_error($c), "S0002", "SQLSTATE of a missing table");
check(strpos(odbc_errormsg($c), "[QTX][Vorda ODBC Server]") !== false, true, "message: " . odbc_errormsg($c));
odbc_close($c);

// By connection string (SQLDriverConnect).
$c = odbc_connect($driverString, "", "");
check($c !== false, true, "odbc_connect by string: " . odbc_errormsg());
check(odbc_result(odbc_exec($c, "SELECT COUNT(*) FROM php_items"), 1), "2", "count by string");
odbc_close($c);

// PDO_ODBC binds its parameters itself (as data at execution).
$pdo = new PDO("odbc:$dsn", "demo", "secret", [PDO::ATTR_ERRMODE => PDO::ERRMODE_EXCEPTION]);
$st = $pdo->prepare("INSERT INTO php_items (id, name, price, day) VALUES (?, ?, ?, ?)");
foreach ([[3, "plum", "2.50", "2024-05-06"], [4, "fig", "3", "2024-07-08"]] as $values) {
    $st->execute($values);
    check($st->rowCount(), 1, "PDO rowCount");
}
$st = $pdo->prepare("UPDATE php_items SET name = :name WHERE id = :id");
$st->execute([":name" => "apricot", ":id" => 3]);
$rows = $pdo->query("SELECT id, name, price, day FROM php_items WHERE id >= 3 ORDER BY id")->fetchAll(PDO::FETCH_NUM);
check($rows, [["3", "apricot", "2.5", "2024-05-06"], ["4", "fig", "3", "2024-07-08"]], "PDO rows");
try {
    $pdo->query("SELECT * FROM no_such_table");
    check(true, false, "PDO query of a missing table");
} catch (PDOException $e) {
    check($e->getCode(), "42S02", "PDO SQLSTATE");
    check(strpos($e->getMessage(), "no such table") !== false, true, "PDO message: " . $e->getMessage());
}
echo "php: all checks passed\n";
