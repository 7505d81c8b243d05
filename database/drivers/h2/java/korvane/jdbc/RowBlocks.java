package korvane.jdbc;

import java.nio.BufferOverflowException;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.charset.StandardCharsets;
import java.sql.Connection;
import java.sql.PreparedStatement;
import java.sql.ResultSet;
import java.sql.SQLException;
import java.sql.Types;
import java.util.ArrayDeque;
import java.util.concurrent.LinkedBlockingQueue;
import java.util.concurrent.ThreadPoolExecutor;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.atomic.AtomicBoolean;

/**
 * Moves whole blocks of rows between the program and JDBC, so that the program crosses into the
 * VM once per block instead of once per value.
 *
 * A block is a buffer of the program's own memory (a direct buffer, native byte order) holding
 * rows one after the other, each row its values in column order, each value a tag byte and its
 * data:
 *   0 NULL
 *   1 INT     4 bytes
 *   2 DOUBLE  8 bytes
 *   3 TEXT    a 4-byte count of UTF-16 units, then the units
 *   4 BYTES   a 4-byte count of bytes, then the bytes
 *   5 SKIPPED a column the read leaves out (a BLOB the program fetches on demand)
 *   6 LATIN1  a text whose characters are all below 256: a 4-byte count, then one byte each
 * A block that is read starts with a header of three ints: the rows in the block, 1 when the
 * result has no row after the block, and the result's row number of the block's first row.
 *
 * A read can also run ahead (readAhead): the next block is read on a thread of this class while
 * the program works on the block before it. Writes can run behind (WriteBehind): a block of rows
 * and the commit after it run on that thread while the program prepares the next block.
 */
public final class RowBlocks {
  public static final byte NULL = 0;
  public static final byte INT = 1;
  public static final byte DOUBLE = 2;
  public static final byte TEXT = 3;
  public static final byte BYTES = 4;
  public static final byte SKIPPED = 5;
  public static final byte LATIN1 = 6;
  public static final int HEADER_BYTES = 12;

  private RowBlocks() {}

  // The thread of the reads ahead and the writes behind: one, so that they run one after the other
  // as the program asked for them; it ends after a few idle seconds and never keeps the VM from
  // ending.
  private static final ThreadPoolExecutor READER = readerThread();

  private static ThreadPoolExecutor readerThread() {
    final ThreadPoolExecutor executor = new ThreadPoolExecutor(1, 1, 5, TimeUnit.SECONDS, new LinkedBlockingQueue<>(),
        task -> {
          final Thread thread = new Thread(task, "korvane row blocks");
          thread.setDaemon(true);
          return thread;
        });
    executor.allowCoreThreadTimeOut(true);
    return executor;
  }

  /**
   * One block read on the reader thread, or on the program's thread where that comes first: a
   * read the reader thread has not begun when the program needs the block is taken back and run
   * there (on a busy machine the reader thread may wait long for a processor). Between readAhead
   * and the end of await the reader thread may own the result: the program touches neither it nor
   * the block, nor any other object of its connection. await, finish and cancel are the program's.
   */
  public static final class ReadAhead implements Runnable {
    private final ResultSet result;
    private final ByteBuffer block;
    private final int maxRows;
    private final int[] kinds;
    // Set by the first thread that takes the read: the reader thread to run it, or the program.
    private final AtomicBoolean taken = new AtomicBoolean();
    // The program took the read before it began and runs it in finish.
    private boolean deferred;
    private volatile boolean cancelled;
    private boolean done;
    private int rows;
    private Throwable failure;

    ReadAhead(ResultSet result, ByteBuffer block, int maxRows, int[] kinds) {
      this.result = result;
      this.block = block;
      this.maxRows = maxRows;
      this.kinds = kinds.clone();
    }

    @Override
    public void run() {
      if (taken.compareAndSet(false, true)) readNow();
    }

    private void readNow() {
      int read = 0;
      Throwable failed = null;
      try {
        read = read(result, block, maxRows, kinds, this);
      } catch (Throwable t) {
        failed = t;
      }
      synchronized (this) {
        rows = read;
        failure = failed;
        done = true;
        notifyAll();
      }
    }

    /** Waits until no thread reads for this block any more; a read not begun stays for finish. */
    public void await() {
      if (deferred || taken.compareAndSet(false, true)) {
        deferred = true;
        return;
      }
      waitUntilDone();
    }

    private synchronized void waitUntilDone() {
      boolean interrupted = false;
      while (!done) {
        try {
          wait();
        } catch (InterruptedException e) {
          interrupted = true;
        }
      }
      if (interrupted) Thread.currentThread().interrupt();
    }

    /** The outcome of readBlock for this block: its rows, or the exception of the read as it was. */
    public int finish() throws SQLException {
      if (deferred || taken.compareAndSet(false, true)) {
        deferred = false;
        readNow();
      }
      waitUntilDone();
      if (failure instanceof SQLException) throw (SQLException) failure;
      if (failure instanceof RuntimeException) throw (RuntimeException) failure;
      if (failure instanceof Error) throw (Error) failure;
      if (failure != null) throw new SQLException(failure);
      return rows;
    }

    /** Stops the read at the next row and waits for it; the block and the result's position are then of no use. */
    public void cancel() {
      cancelled = true;
      if (deferred || taken.compareAndSet(false, true)) {
        deferred = false;
        return;
      }
      waitUntilDone();
    }
  }

  /** Starts reading the block as readBlock would, on the reader thread; ReadAhead.finish gives the outcome. */
  public static ReadAhead readAhead(ResultSet result, ByteBuffer block, int maxRows, int[] kinds) {
    final ReadAhead read = new ReadAhead(result, block, maxRows, kinds);
    READER.execute(read);
    return read;
  }

  /**
   * Writes that run behind the program: blocks of rows (as executeBlock) and commits of a
   * connection, one after the other in the order given, on the thread of this class, or on the
   * program's thread where that thread has not begun them when the program waits for them (await).
   * A step that fails ends the work queued: the steps after it do not run (a commit never follows
   * a block that failed), nor do steps queued later, until finish has been asked and the failure
   * raised or dropped. While steps are queued the program touches neither their statements nor
   * their blocks, nor any other object of the connection; await, finish, raise and drop are the
   * program's.
   */
  public static final class WriteBehind {
    public static final int DONE = 0;
    public static final int BLOCK_FAILED = 1;
    public static final int COMMIT_FAILED = 2;

    private interface Work {
      void run() throws SQLException;
    }

    private static final class Step {
      final int failedAs;
      final Work work;

      Step(int failedAs, Work work) {
        this.failedAs = failedAs;
        this.work = work;
      }
    }

    // How long the thread waits busily for the program's next step once it has run out of steps:
    // the program hands in a block every few hundred microseconds, and a thread put to sleep and
    // woken for each one costs about as much as the block itself on a busy machine. How long the
    // program leaves the steps to the thread before it runs those not begun itself: it sleeps
    // meanwhile, as it waits for a queue of steps, which would cost a processor's time for
    // nothing if it waited busily.
    private static final long THREAD_SPIN_NANOS = 300_000;
    private static final long PROGRAM_WAIT_NANOS = 2_000_000;
    private static final long YIELD_AFTER_NANOS = 20_000;

    private final ArrayDeque<Step> steps = new ArrayDeque<>();
    // The steps queued and not begun, and whether a thread runs a step; read without the lock
    // while waiting busily, changed under it.
    private volatile int queued;
    private volatile boolean busy;
    // The thread of this class drains the queue or waits for the next step.
    private final AtomicBoolean draining = new AtomicBoolean();
    private int failed = DONE;
    private Throwable failure;

    /** Queues executeBlock of the block; the block's memory stays the program's until await has returned. */
    public void block(PreparedStatement statement, PreparedStatement groupStatement, int groupRows, ByteBuffer block,
        int length, int rows, int columns) {
      queue(new Step(BLOCK_FAILED,
          () -> executeBlock(statement, groupStatement, groupRows, block, length, rows, columns)));
    }

    /** Queues a commit of the connection after the steps before it. */
    public void commit(Connection connection) {
      queue(new Step(COMMIT_FAILED, connection::commit));
    }

    private void queue(Step step) {
      synchronized (this) {
        // After a failure nothing runs until the program has seen it.
        if (failed != DONE) return;
        steps.add(step);
        queued = steps.size();
      }
      if (draining.compareAndSet(false, true)) READER.execute(this::drain);
    }

    // The next step to run, taken from the queue; null while a step runs or none is queued.
    private synchronized Step take() {
      if (busy || steps.isEmpty()) return null;
      busy = true;
      final Step step = steps.poll();
      queued = steps.size();
      return step;
    }

    private void drain() {
      for (;;) {
        for (Step step = take(); step != null; step = take()) run(step);
        if (spinForWork()) continue;
        draining.set(false);
        // A step queued after the last look would otherwise wait for the program's await.
        if (queued == 0 || !draining.compareAndSet(false, true)) return;
      }
    }

    // Waits busily for a step to take: true when there is one, false once nothing has been queued
    // or run for THREAD_SPIN_NANOS (a step the program runs itself keeps the wait going).
    private boolean spinForWork() {
      final long start = System.nanoTime();
      long idleSince = start;
      for (;;) {
        final long now = System.nanoTime();
        if (busy) {
          idleSince = now;
        } else {
          if (queued > 0) return true;
          if (now - idleSince > THREAD_SPIN_NANOS) return false;
        }
        pause(now - start);
      }
    }

    // The program waits up to nanos until no step runs, and until the thread of this class has
    // begun the step at the queue's head where it is awake for it (draining): taking the step over
    // from a thread about to run it would leave that thread idle for the rest. It sleeps, woken as
    // each step ends.
    private synchronized void waitForThread(long nanos) {
      final long start = System.nanoTime();
      boolean interrupted = false;
      while (busy || (!steps.isEmpty() && draining.get())) {
        final long left = nanos - (System.nanoTime() - start);
        if (left <= 0) break;
        try {
          wait(left / 1_000_000, (int) (left % 1_000_000));
        } catch (InterruptedException e) {
          interrupted = true;
        }
      }
      if (interrupted) Thread.currentThread().interrupt();
    }

    // A short wait keeps its processor; a longer one lets other threads run on it between looks,
    // so that on a busy machine it does not keep the thread it waits for from a processor.
    private static void pause(long waited) {
      if (waited < YIELD_AFTER_NANOS)
        Thread.onSpinWait();
      else
        Thread.yield();
    }

    private void run(Step step) {
      Throwable thrown = null;
      try {
        step.work.run();
      } catch (Throwable t) {
        thrown = t;
      }
      synchronized (this) {
        busy = false;
        if (thrown != null) {
          failed = step.failedAs;
          failure = thrown;
          steps.clear();
          queued = 0;
        }
        notifyAll();
      }
    }

    private void waitWhileBusy() {
      boolean interrupted = false;
      while (busy) {
        try {
          wait();
        } catch (InterruptedException e) {
          interrupted = true;
        }
      }
      if (interrupted) Thread.currentThread().interrupt();
    }

    /** Runs the steps the thread of this class has not begun and waits for the one it runs: afterwards no step runs. */
    public void await() {
      for (;;) {
        waitForThread(PROGRAM_WAIT_NANOS);
        final Step step;
        synchronized (this) {
          waitWhileBusy();
          if (steps.isEmpty()) return;
          busy = true;
          step = steps.poll();
          queued = steps.size();
        }
        run(step);
      }
    }

    /** As await, then the outcome: DONE, BLOCK_FAILED or COMMIT_FAILED; a failure stays for raise. */
    public int finish() {
      await();
      synchronized (this) {
        return failed;
      }
    }

    /** Throws the failure that finish reported, as it was, and forgets it. */
    public void raise() throws SQLException {
      final Throwable thrown;
      synchronized (this) {
        thrown = failure;
        failure = null;
        failed = DONE;
      }
      if (thrown instanceof SQLException) throw (SQLException) thrown;
      if (thrown instanceof RuntimeException) throw (RuntimeException) thrown;
      if (thrown instanceof Error) throw (Error) thrown;
      if (thrown != null) throw new SQLException(thrown);
    }

    /** Drops the steps not begun, waits for the one running and forgets any failure. */
    public void drop() {
      synchronized (this) {
        steps.clear();
        queued = 0;
        waitWhileBusy();
        failure = null;
        failed = DONE;
      }
    }
  }

  /** The characters of one text on their way, grown as needed; one per call, so any thread may call. */
  private static final class Scratch {
    private char[] chars = new char[256];
    private byte[] bytes = new byte[256];

    char[] chars(int length) {
      if (chars.length < length) chars = new char[Math.max(length, chars.length * 2)];
      return chars;
    }

    byte[] bytes(int length) {
      if (bytes.length < length) bytes = new byte[Math.max(length, bytes.length * 2)];
      return bytes;
    }
  }

  /**
   * Binds the rows of the block groupRows at a time to groupStatement, whose parameters are the
   * values of groupRows rows one after the other (a multi-row INSERT), as one batch, and the rows
   * after the last whole group to statement, whose parameters are one row's values, as another;
   * runs them and returns the rows they changed. The engine runs one command per statement, and
   * per row the command costs more than the row itself. groupStatement may be null (groupRows
   * below 2): every row goes to statement; statement may be null where every row is in a group.
   * Both batches run; a failing one raises its exception after the other ran (so rows of the
   * other are written just as a one-row batch writes every row but the failing ones). A group
   * that fails leaves none of its rows.
   */
  public static int executeBlock(PreparedStatement statement, PreparedStatement groupStatement, int groupRows,
      ByteBuffer block, int length, int rows, int columns) throws SQLException {
    final ByteBuffer in = block.duplicate().order(ByteOrder.nativeOrder());
    in.limit(length);
    in.position(0);
    final Scratch scratch = new Scratch();
    final int grouped = groupStatement != null && groupRows > 1 ? rows / groupRows * groupRows : 0;
    if (grouped < rows && statement == null) throw new SQLException("No statement for the rows after the last group");
    // A block of one group and nothing after it (a caller's batch of rows) runs as one command:
    // the batch around it would only copy its parameters once more.
    if (grouped == groupRows && grouped == rows) {
      try {
        for (int offset = 0; offset < groupRows * columns; offset += columns)
          bindRow(groupStatement, offset, columns, in, scratch);
      } catch (RuntimeException | SQLException e) {
        groupStatement.clearParameters();
        throw e;
      }
      return Math.max(groupStatement.executeUpdate(), 0);
    }
    try {
      int row = 0;
      for (; row < grouped; row += groupRows) {
        for (int offset = 0; offset < groupRows * columns; offset += columns)
          bindRow(groupStatement, offset, columns, in, scratch);
        groupStatement.addBatch();
      }
      for (; row < rows; ++row) {
        bindRow(statement, 0, columns, in, scratch);
        statement.addBatch();
      }
    } catch (RuntimeException | SQLException e) {
      // Nothing of a block that could not be bound runs, now or with a later block.
      if (grouped > 0) groupStatement.clearBatch();
      if (statement != null) statement.clearBatch();
      throw e;
    }
    SQLException failure = null;
    int changed = 0;
    if (grouped > 0) {
      try {
        changed += runBatch(groupStatement);
      } catch (SQLException e) {
        failure = e;
      }
    }
    if (grouped < rows) {
      try {
        changed += runBatch(statement);
      } catch (SQLException e) {
        if (failure == null)
          failure = e;
        else
          failure.setNextException(e);
      }
    }
    if (failure != null) throw failure;
    return changed;
  }

  private static int runBatch(PreparedStatement statement) throws SQLException {
    int changed = 0;
    try {
      for (final int count : statement.executeBatch()) changed += Math.max(count, 0);
    } finally {
      statement.clearBatch();
    }
    return changed;
  }

  // Binds the next row of the block to the statement's parameters after the first `offset`.
  private static void bindRow(PreparedStatement statement, int offset, int columns, ByteBuffer in, Scratch scratch)
      throws SQLException {
    for (int column = offset + 1; column <= offset + columns; ++column) {
      final byte tag = in.get();
      switch (tag) {
        case NULL:
          statement.setNull(column, Types.VARCHAR);
          break;
        case INT:
          statement.setInt(column, in.getInt());
          break;
        case DOUBLE:
          statement.setDouble(column, in.getDouble());
          break;
        case TEXT: {
          final int count = in.getInt();
          final char[] chars = scratch.chars(count);
          in.asCharBuffer().get(chars, 0, count);
          in.position(in.position() + 2 * count);
          statement.setString(column, new String(chars, 0, count));
          break;
        }
        case LATIN1: {
          // One copy: the VM keeps such a text as these bytes.
          final int count = in.getInt();
          final byte[] bytes = scratch.bytes(count);
          in.get(bytes, 0, count);
          statement.setString(column, new String(bytes, 0, count, StandardCharsets.ISO_8859_1));
          break;
        }
        case BYTES: {
          final byte[] bytes = new byte[in.getInt()];
          in.get(bytes);
          statement.setBytes(column, bytes);
          break;
        }
        default:
          throw new SQLException("Unknown value tag " + tag + " in row block");
      }
    }
  }

  /**
   * Reads rows into the block, starting with the row the result stands on (which must be a row),
   * up to maxRows or as many as fit into the block; afterwards the result stands on the first row
   * not in the block, or after the last. kinds holds per column what to read: INT (getInt),
   * TEXT (getString), BYTES (getBytes) or SKIPPED. Returns the rows read, or -1 when not even the
   * first row fits (the block is too small for it).
   */
  public static int readBlock(ResultSet result, ByteBuffer block, int maxRows, int[] kinds) throws SQLException {
    return read(result, block, maxRows, kinds, null);
  }

  private static int read(ResultSet result, ByteBuffer block, int maxRows, int[] kinds, ReadAhead ahead)
      throws SQLException {
    final ByteBuffer out = block.duplicate().order(ByteOrder.nativeOrder());
    out.clear();
    out.position(HEADER_BYTES);
    final int firstRow = result.getRow();
    final Scratch scratch = new Scratch();
    int rows = 0;
    boolean end = false;
    while (rows < maxRows) {
      if (ahead != null && ahead.cancelled) break;
      final int start = out.position();
      try {
        writeRow(result, out, kinds, scratch);
      } catch (BufferOverflowException full) {
        out.position(start);
        if (rows == 0) return -1;
        break;
      }
      ++rows;
      if (!result.next()) {
        end = true;
        break;
      }
    }
    out.putInt(0, rows);
    out.putInt(4, end ? 1 : 0);
    out.putInt(8, firstRow);
    return rows;
  }

  private static void writeRow(ResultSet result, ByteBuffer out, int[] kinds, Scratch scratch) throws SQLException {
    for (int column = 1; column <= kinds.length; ++column) {
      switch (kinds[column - 1]) {
        case INT: {
          final int value = result.getInt(column);
          if (result.wasNull()) {
            out.put(NULL);
          } else {
            out.put(INT);
            out.putInt(value);
          }
          break;
        }
        case TEXT: {
          final String value = result.getString(column);
          if (value == null) {
            out.put(NULL);
            break;
          }
          final int count = value.length();
          if (isLatin1(value, count)) {
            if (out.remaining() < 5 + count) throw new BufferOverflowException();
            out.put(LATIN1);
            out.putInt(count);
            final byte[] bytes = scratch.bytes(count);
            latin1Bytes(value, count, bytes);
            out.put(bytes, 0, count);
            break;
          }
          if (out.remaining() < 5 + 2 * count) throw new BufferOverflowException();
          out.put(TEXT);
          out.putInt(count);
          final char[] chars = scratch.chars(count);
          value.getChars(0, count, chars, 0);
          out.asCharBuffer().put(chars, 0, count);
          out.position(out.position() + 2 * count);
          break;
        }
        case BYTES: {
          final byte[] value = result.getBytes(column);
          if (value == null) {
            out.put(NULL);
            break;
          }
          out.put(BYTES);
          out.putInt(value.length);
          out.put(value);
          break;
        }
        default:
          out.put(SKIPPED);
          break;
      }
    }
  }

  private static boolean isLatin1(String value, int count) {
    for (int i = 0; i < count; ++i)
      if (value.charAt(i) > 0xFF) return false;
    return true;
  }

  // The characters' low bytes, which for a text of isLatin1 are the characters themselves.
  @SuppressWarnings("deprecation")
  private static void latin1Bytes(String value, int count, byte[] bytes) {
    value.getBytes(0, count, bytes, 0);
  }
}
