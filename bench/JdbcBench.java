// The plain-Java side of the bridge benchmark (h2_bridge_bench.sh): the same work as the bridge's
// side, through JDBC on the same H2 jar, timed inside the VM. It runs a round whenever it reads a
// line with the round's number, so that the two sides take turns under the same load.
//   java -cp <h2.jar>:<classes> JdbcBench <empty folder> <rows>
// Prints one line per round: "<connect ms> <insert ms> <read ms>".
import java.sql.Connection;
import java.sql.DriverManager;
import java.sql.PreparedStatement;
import java.sql.ResultSet;
import java.sql.Statement;

public final class JdbcBench {
  private static double ms(long start) {
    return (System.nanoTime() - start) / 1e6;
  }

  public static void main(String[] args) throws Exception {
    final String folder = args[0];
    final int rows = Integer.parseInt(args[1]);
    final java.io.BufferedReader input = new java.io.BufferedReader(new java.io.InputStreamReader(System.in));
    for (String round = input.readLine(); round != null && !round.isEmpty(); round = input.readLine()) {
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
        System.out.flush();
      }
    }
  }
}
