# Perl DBI with DBD::ODBC against a vordad: perl perl_client.pl DSN
# DRIVER-STRING. Every check dies on failure; the last line printed is
# "perl: all checks passed".
use strict;
use warnings;
use DBI;

my ($dsn, $driver_string) = @ARGV;

sub check {
    my ($got, $expected, $what) = @_;
    $got = 'undef' unless defined $got;
    die "$what: got '$got', expected '$expected'\n" unless $got eq $expected;
}

my $dbh = DBI->connect("dbi:ODBC:$dsn", "demo", "secret", {RaiseError => 1, PrintError => 0, AutoCommit => 1});
$dbh->do("CREATE TABLE perl_items (id INTEGER, name VARCHAR(20), price NUMERIC(6,2), day DATE, note LONGVARCHAR)");

my $insert = $dbh->prepare("INSERT INTO perl_items VALUES (?, ?, ?, ?, ?)");
check($insert->{NUM_OF_PARAMS}, 5, "markers of the prepared insert");
check($insert->execute(1, "apple", "0.5", "2024-01-02", undef), 1, "rows of an insert");
check($insert->execute(2, "h\xc3\xa9llo", 1.25, "2024-03-04", "x" x 50000), 1, "rows of a second insert");
$insert->execute($_, "item $_", $_, "2024-05-06", undef) for 3 .. 5;

my $rows = $dbh->selectall_arrayref("SELECT id, name, price, day FROM perl_items WHERE id <= ? ORDER BY id", undef, 2);
check(join(";", map { join("|", @$_) } @$rows), "1|apple|0.5|2024-01-02;2|h\xc3\xa9llo|1.25|2024-03-04", "rows");

my $sth = $dbh->prepare("SELECT id, name FROM perl_items WHERE id >= ? ORDER BY id");
$sth->execute(3);
check(join(",", @{$sth->{NAME}}), "id,name", "column names");
my @ids;
while (my $r = $sth->fetchrow_hashref) { push @ids, $r->{id}; }
check("@ids", "3 4 5", "fetched ids");

$dbh->{LongReadLen} = 100000;
my ($note) = $dbh->selectrow_array("SELECT note FROM perl_items WHERE id = 2");
check(length($note), 50000, "long text");

check($dbh->do("DELETE FROM perl_items WHERE id > ?", undef, 3), 2, "rows of a delete");

# Errors: the SQLSTATE (mapped for an ODBC 3 application) and the message.
eval { $dbh->do("SELECT * FROM no_such_table") };
check($DBI::state, "42S02", "SQLSTATE of a missing table");
die "message: $DBI::errstr\n" unless $DBI::errstr =~ /\[QTX\]\[Vorda ODBC Server\]no such table/;

check($dbh->get_info(6), "libvordodbc.so", "SQL_DRIVER_NAME");
undef $_ for $sth, $insert;
$dbh->disconnect;

$dbh = DBI->connect("dbi:ODBC:$driver_string", undef, undef, {RaiseError => 1, PrintError => 0});
check(($dbh->selectrow_array("SELECT COUNT(*) FROM perl_items"))[0], 3, "count by connection string");
$dbh->disconnect;
print "perl: all checks passed\n";
