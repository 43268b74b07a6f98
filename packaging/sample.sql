-- The demo database: a small shop. Its tables use every column type that
-- vordad describes; dates and times are ISO texts.
-- Load with: sqlite3 sample.db < packaging/sample.sql
--        or: vordad --database sample.db --init packaging/sample.sql

PRAGMA foreign_keys = ON;

CREATE TABLE departments (
    id          SMALLINT PRIMARY KEY,
    code        CHAR(3) NOT NULL UNIQUE,
    name        VARCHAR(40) NOT NULL,
    floor       TINYINT,
    budget      DECIMAL(12,2)
);

CREATE TABLE employees (
    id          INTEGER PRIMARY KEY,
    department  SMALLINT NOT NULL REFERENCES departments(id),
    name        VARCHAR(60) NOT NULL,
    hired       DATE NOT NULL,
    starts_at   TIME,
    salary      NUMERIC(10,2),
    rating      REAL,
    active      BOOLEAN NOT NULL DEFAULT 1,
    badge       BINARY(4),
    notes       TEXT
);

CREATE TABLE products (
    id          INTEGER PRIMARY KEY,
    sku         CHAR(8) NOT NULL UNIQUE,
    name        VARCHAR(80) NOT NULL,
    price       NUMERIC(10,2) NOT NULL,
    weight_kg   DOUBLE,
    discount    FLOAT,
    in_stock    BIT NOT NULL DEFAULT 1,
    barcode     VARBINARY(16),
    photo       BLOB,
    description TEXT
);

CREATE TABLE orders (
    id          BIGINT PRIMARY KEY,
    taken_by    INTEGER NOT NULL REFERENCES employees(id),
    placed      TIMESTAMP NOT NULL,
    shipped     DATETIME,
    customer    VARCHAR(60) NOT NULL
);

CREATE TABLE order_lines (
    order_id    BIGINT NOT NULL REFERENCES orders(id),
    line        SMALLINT NOT NULL,
    product     INTEGER NOT NULL REFERENCES products(id),
    quantity    INTEGER NOT NULL CHECK (quantity > 0),
    unit_price  NUMERIC(10,2) NOT NULL,
    PRIMARY KEY (order_id, line)
);

INSERT INTO departments VALUES
    (1, 'ENG', 'Engineering', 3, 1250000.00),
    (2, 'SAL', 'Sales', 1, 480000.50),
    (3, 'OPS', 'Operations', 2, NULL);

INSERT INTO employees VALUES
    (1, 1, 'Ada Lovelace',    '2015-12-10', '09:00:00', 98000.00, 4.8, 1, x'0A0B0C0D', 'Team lead.'),
    (2, 1, 'Alan Turing',     '2017-06-23', '08:30:00', 91500.50, 4.6, 1, x'0A0B0C0E', NULL),
    (3, 2, 'Grace Hopper',    '2012-12-09', '10:15:00', 87000.00, 4.9, 1, x'0A0B0C0F', 'Knows every customer.'),
    (4, 2, 'José Martínez',   '2020-02-29', NULL,       52000.75, 3.9, 0, NULL,        'Left in 2023.'),
    (5, 3, 'Katherine Johnson','2019-08-26', '07:45:30', 76000.00, NULL, 1, x'0A0B0C10', NULL);

INSERT INTO products VALUES
    (1, 'KB-00001', 'Mechanical keyboard', 89.90, 1.1, 0.05, 1, x'04006381333931', NULL, 'Tenkeyless, brown switches.'),
    (2, 'MS-00002', 'Wireless mouse',      24.50, 0.09, NULL, 1, x'04006381333948', NULL, NULL),
    (3, 'MN-00003', '27" monitor',        329.00, 6.4, 0.1, 0, NULL, x'89504E470D0A1A0A', 'Photo is a PNG signature only.'),
    (4, 'CB-00004', 'USB-C cable (2 m)',    9.99, 0.05, NULL, 1, x'04006381333962', NULL, 'Längst verfügbar.');

INSERT INTO orders VALUES
    (9000000001, 3, '2024-03-01 10:15:00', '2024-03-02 16:00:00.5', 'ACME Corp.'),
    (9000000002, 4, '2024-03-05 14:40:12.25', NULL, 'Globex'),
    (9000000003, 3, '2024-04-11 09:05:00', '2024-04-11 17:30:00', 'Initech');

INSERT INTO order_lines VALUES
    (9000000001, 1, 1, 10, 85.00),
    (9000000001, 2, 2, 10, 24.50),
    (9000000002, 1, 3, 2, 329.00),
    (9000000003, 1, 4, 50, 8.99),
    (9000000003, 2, 1, 1, 89.90);
