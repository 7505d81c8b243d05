// The plain-Java side of the H2 benchmarks, through JDBC on the same H2 jar, timed inside the VM.
// It runs a round whenever it reads a line with the round's number, so that the two sides take
// turns under the same load.
//   java -cp <h2.jar>:<classes> JdbcBench <empty folder> <rows>             (h2_bridge_bench.sh)
//   java -cp <h2.jar>:<classes> JdbcBench <empty folder> <rows> catalogue   (h2_driver_bench.sh)
// The first form does the bridge's work (single-row inserts and reads by key) and prints
// "<connect ms> <insert ms> <read ms>" per round. The second does the driver benchmark's work on
// a catalogue-like table of 7 columns -- bulk insert in JDBC batches of 1,000 rows, committed every
// 10,000 rows as the driver's "MaxTransactionRows" does, and the database closed, one full read on
// a new connection, H2's SCRIPT TO a file and RUNSCRIPT of it into a new database, and the bulk
// insert once more into a new database in one transaction, closed too -- and prints "<insert ms>
// <read ms> <script ms> <runscript ms> <insert in one ms> <insert ms without the close> <insert in
// one ms without the close>" per round.
import java.sql.Connection;
import java.sql.DriverManager;
import java.sql.PreparedStatement;
import java.sql.ResultSet;
import java.sql.Statement;

public final class JdbcBench {
  // The driver's URL settings, so that both sides store the same way.
  private static final String OPTIONS = ";MAX_LENGTH_INPLACE_LOB=131072;PAGE_SIZE=8192";
  private static final int TRANSACTION_ROWS = 10000;
  private static final int BATCH_ROWS = 1000;

  private static double ms(long start) {
    return (System.nanoTime() - start) / 1e6;
  }

  public static void main(String[] args) throws Exception {
    final String folder = args[0];
    final int rows = Integer.parseInt(args[1]);
    final boolean catalogue = args.length > 2 && args[2].equals("catalogue");
    final java.io.BufferedReader input = new java.io.BufferedReader(new java.io.InputStreamReader(System.in));
    for (String round = input.readLine(); round != null && !round.isEmpty(); round = input.readLine()) {
      if (catalogue)
        catalogueRound(folder, rows, round);
      else
        bridgeRound(folder, rows, round);
      System.out.flush();
    }
  }

  private static void bridgeRound(String folder, int rows, String round) throws Exception {
    long start = System.nanoTime();
    try (Connection connection = DriverManager.getConnection("jdbc:h2:" + folder + "/java" + round, "vq", "pw")) {
      final double connect = ms(start);
      try (Statement statement = connection.createStatement()) {
        statement.execute("create table T (ID int primary key, NAME varchar(40))");
      }
      start = System.nanoTime();
      try (PreparedStatement insert = connection.prepareStatement("insert into T values (?, ?)", 1004, 1007)) {
        for (int i = 0; i < rows; ++i) {
          insert.setInt(1, i);
          insert.setString(2, "Teil " + i);
          insert.executeUpdate();
        }
      }
      final double insert = ms(start);
      start = System.nanoTime();
      long length = 0;
      try (PreparedStatement select = connection.prepareStatement("select NAME from T where ID = ?", 1004, 1007)) {
        for (int i = 0; i < rows; ++i) {
          select.setInt(1, i);
          try (ResultSet result = select.executeQuery()) {
            result.next();
            length += result.getString(1).length();
          }
        }
      }
      final double read = ms(start);
      if (length == 0) throw new IllegalStateException("nothing read");
      System.out.printf("%.3f %.3f %.3f%n", connect, insert, read);
    }
  }

  private static void catalogueRound(String folder, int rows, String round) throws Exception {
    final String base = "jdbc:h2:split:" + folder + "/java" + round;
    final String script = folder + "/java" + round + ".sql";
    // The driver gives its write access back with its last commit, closing the database's files,
    // which writes what is left and compacts; an insert here ends the same way, so both sides'
    // figures hold the time until the rows are in the closed files.
    final double[] insert = insertAndClose(base + "/QXData" + OPTIONS, rows, TRANSACTION_ROWS);
    double read;
    double scriptTo;
    try (Connection connection = DriverManager.getConnection(base + "/QXData" + OPTIONS, "vq", "q7")) {
      long start = System.nanoTime();
      long length = 0;
      int count = 0;
      try (PreparedStatement select = connection.prepareStatement("select * from teil", 1004, 1007);
           ResultSet result = select.executeQuery()) {
        final int columns = result.getMetaData().getColumnCount();
        while (result.next()) {
          for (int c = 1; c <= columns; ++c) length += result.getString(c).length();
          ++count;
        }
      }
      read = ms(start);
      if (count != rows || length == 0) throw new IllegalStateException("read " + count + " rows");

      start = System.nanoTime();
      try (Statement statement = connection.createStatement()) {
        statement.execute("SCRIPT TO '" + script + "'");
      }
      scriptTo = ms(start);
    }
    final long start = System.nanoTime();
    try (Connection connection = DriverManager.getConnection(base + "b/QXData" + OPTIONS, "vq", "q7");
         Statement statement = connection.createStatement()) {
      statement.execute("RUNSCRIPT FROM '" + script + "'");
    }
    final double runScript = ms(start);
    final double[] insertInOne = insertAndClose(base + "c/QXData" + OPTIONS, rows, 0);
    System.out.printf("%.3f %.3f %.3f %.3f %.3f %.3f %.3f%n", insert[0], read, scriptTo, runScript, insertInOne[0],
                      insert[1], insertInOne[1]);
  }

  // insertRows on a new database, then the connection's close; returns the milliseconds of both
  // together and of the insert alone.
  private static double[] insertAndClose(String url, int rows, int transactionRows) throws Exception {
    final Connection connection = DriverManager.getConnection(url, "vq", "q7");
    double insert;
    try {
      insert = insertRows(connection, rows, transactionRows);
    } catch (Exception e) {
      connection.close();
      throw e;
    }
    final long start = System.nanoTime();
    connection.close();
    final double close = ms(start);
    return new double[] {insert + close, insert};
  }

  // "T" and the row number in 8 digits, built digit by digit: String.format parses its pattern on
  // every call, work the C++ side does not do for the same key.
  private static String key(int i) {
    final char[] key = {'T', '0', '0', '0', '0', '0', '0', '0', '0'};
    for (int p = key.length - 1, n = i; n > 0 && p > 0; n /= 10) key[p--] = (char) ('0' + n % 10);
    return new String(key);
  }

  // Creates the table and inserts the rows with the driver's statement in JDBC batches, committing
  // every transactionRows rows (0: once at the end); returns the milliseconds of the insert.
  private static double insertRows(Connection connection, int rows, int transactionRows) throws Exception {
    try (Statement statement = connection.createStatement()) {
      statement.execute("create table teil (teilnr nvarchar(20) not null DEFAULT ('') ,"
          + "benennung nvarchar(60) not null DEFAULT ('') ,menge int not null DEFAULT 0 ,"
          + "einheit nvarchar(5) not null DEFAULT ('') ,pos int not null DEFAULT 0 ,"
          + "bemerkung nvarchar(80) not null DEFAULT ('') ,t_stamp nvarchar(8) not null DEFAULT ('') ,"
          + " primary key(teilnr))");
    }
    final long start = System.nanoTime();
    connection.setAutoCommit(false);
    try (PreparedStatement statement = connection.prepareStatement(
             "insert into teil (teilnr,benennung,menge,einheit,pos,bemerkung,t_stamp) values (?,?,?,?,?,?,?)",
             1004, 1007)) {
      for (int i = 0; i < rows; ++i) {
        statement.setString(1, key(i));
        statement.setString(2, "Benennung des Teils " + i);
        statement.setInt(3, i % 100);
        statement.setString(4, "ST");
        statement.setInt(5, i % 1000);
        statement.setString(6, "Bemerkung " + i);
        statement.setString(7, "20261212");
        statement.addBatch();
        if ((i + 1) % BATCH_ROWS == 0) statement.executeBatch();
        if (transactionRows > 0 && (i + 1) % transactionRows == 0) connection.commit();
      }
      statement.executeBatch();
    }
    connection.commit();
    connection.setAutoCommit(true);
    return ms(start);
  }
}
