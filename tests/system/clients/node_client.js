// Node's odbc package against a vordad: node node_client.js CONNECTION-STRING PART...
// Each PART is checked on a table of its own and prints "node PART: ok";
// the first failed check prints what it got and exits with 1:
//   rows          queries without parameters, rows and their column descriptions
//   transactions  beginTransaction, commit and rollback
//   parameters    connection.query with parameters
//   prepared      createStatement, prepare, bind, execute
//   fetchsize     a cursor fetching rowsets of fetchSize rows
//   unicode       non-ASCII texts as parameters, results and names (on
//                 the Unicode driver)
'use strict';
const assert = require('assert');
const odbc = require('odbc');

const [connectionString, ...parts] = process.argv.slice(2);

async function table(connection, name, rows) {
  await connection.query(`CREATE TABLE ${name} (id INTEGER, name VARCHAR(20))`);
  for (let i = 1; i <= rows; i++)
    await connection.query(`INSERT INTO ${name} VALUES (${i}, 'item ${i}')`);
}

const checks = {
  async rows(connection) {
    await table(connection, 'node_rows', 3);
    const rows = await connection.query('SELECT id, name FROM node_rows ORDER BY id');
    assert.deepStrictEqual(rows.map((r) => [r.id, r.name]), [[1, 'item 1'], [2, 'item 2'], [3, 'item 3']]);
    assert.deepStrictEqual(rows.columns.map((c) => c.name), ['id', 'name']);
    const empty = await connection.query('SELECT id FROM node_rows WHERE id > 3');
    assert.strictEqual(empty.length, 0);
    const update = await connection.query("UPDATE node_rows SET name = 'x' WHERE id >= 2");
    assert.strictEqual(update.count, 2);
    await assert.rejects(connection.query('SELECT * FROM no_such_table'), (error) => {
      assert.match(error.odbcErrors[0].message, /\[QTX\]\[Vorda ODBC Server\]/);
      assert.strictEqual(error.odbcErrors[0].state, '42S02');
      return true;
    });
  },

  async transactions(connection) {
    await table(connection, 'node_txn', 1);
    await connection.beginTransaction();
    await connection.query("INSERT INTO node_txn VALUES (2, 'kept')");
    await connection.commit();
    await connection.beginTransaction();
    await connection.query("INSERT INTO node_txn VALUES (3, 'undone')");
    await connection.rollback();
    const rows = await connection.query('SELECT id FROM node_txn ORDER BY id');
    assert.deepStrictEqual(rows.map((r) => r.id), [1, 2]);
  },

  async parameters(connection) {
    await table(connection, 'node_params', 3);
    await connection.query('INSERT INTO node_params VALUES (?, ?)', [4, 'h\u00e9llo']);
    const rows = await connection.query('SELECT id, name FROM node_params WHERE id >= ? ORDER BY id', [3]);
    assert.deepStrictEqual(rows.map((r) => [r.id, r.name]), [[3, 'item 3'], [4, 'h\u00e9llo']]);
  },

  async prepared(connection) {
    await table(connection, 'node_prepared', 0);
    const statement = await connection.createStatement();
    await statement.prepare('INSERT INTO node_prepared VALUES (?, ?)');
    for (const values of [[1, 'one'], [2, null]]) {
      await statement.bind(values);
      await statement.execute();
    }
    await statement.close();
    const select = await connection.createStatement();
    await select.prepare('SELECT id, name FROM node_prepared WHERE id <= ? ORDER BY id');
    await select.bind([2]);
    const rows = await select.execute();
    assert.deepStrictEqual(rows.map((r) => [r.id, r.name]), [[1, 'one'], [2, null]]);
    await select.close();
  },

  async fetchsize(connection) {
    await table(connection, 'node_fetch', 5);
    const cursor = await connection.query('SELECT id FROM node_fetch ORDER BY id', { cursor: true, fetchSize: 3 });
    const rowsets = [];
    while (!cursor.noData) {
      const rows = await cursor.fetch();
      if (rows.length)
        rowsets.push(rows.map((r) => r.id));
    }
    await cursor.close();
    assert.deepStrictEqual(rowsets, [[1, 2, 3], [4, 5]]);
  },
  async unicode(connection) {
    const texts = ['é', '日本語', 'Ωμέγα', '😀 emoji'];
    await connection.query('CREATE TABLE "node_表" (i INTEGER, "名前" VARCHAR(40))');
    for (let i = 0; i < texts.length; i++)
      await connection.query('INSERT INTO "node_表" VALUES (?, ?)', [i, texts[i]]);
    const rows = await connection.query('SELECT "名前" AS "ラベル😀" FROM "node_表" ORDER BY i');
    assert.deepStrictEqual(rows.map((r) => r['ラベル😀']), texts);
    assert.deepStrictEqual(rows.columns.map((c) => c.name), ['ラベル😀']);
    const found = await connection.query('SELECT COUNT(*) AS n FROM "node_表" WHERE "名前" = ?', ['😀 emoji']);
    assert.strictEqual(Number(found[0].n), 1);
    // The package cuts each UTF-16 unit of an error text to a byte itself
    // (pyodbc shows the same record whole): only its ASCII part is checked.
    await assert.rejects(connection.query('SELECT * FROM "missing_表"'), (error) => {
      assert.ok(error.odbcErrors.some((e) => e.message.includes('missing_')), JSON.stringify(error.odbcErrors));
      return true;
    });
  },
};

(async () => {
  for (const part of parts) {
    const connection = await odbc.connect(connectionString);
    try {
      await checks[part](connection);
      console.log(`node ${part}: ok`);
    } catch (error) {
      console.log(`node ${part}: FAILED`);
      console.log(error.stack || error);
      if (error.odbcErrors)
        console.log(JSON.stringify(error.odbcErrors));
      process.exitCode = 1;
    } finally {
      await connection.close();
    }
  }
})().catch((error) => {
  console.log(error.stack || error, error.odbcErrors ? JSON.stringify(error.odbcErrors) : '');
  process.exitCode = 1;
});
