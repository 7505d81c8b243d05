#pragma once
// The test controls of the fake Oracle client library (FakeOracleClient.cpp), which the tests load
// in place of the vendor's client: that cannot be installed on the test machines. The session
// under test reaches the fake only through the OCI entry points; the tests script and read it
// through these functions, resolved from the same loaded library.

extern "C" {
// Forgets every script, log entry and counter.
using FakeOciResetFn = void();
// The one login the fake accepts; other users or passwords fail with ORA-01017, another alias
// with ORA-12154.
using FakeOciSetLoginFn = void(const char* user, const char* password, const char* alias);
using FakeOciSetBannerFn = void(const char* banner);
// A column of the result every select gets: its name, its OCI data type (1 VARCHAR2, 2 NUMBER,
// 112 CLOB, 113 BLOB) and its size in bytes.
using FakeOciAddColumnFn = void(const char* name, int type, int size);
// A row of that result: one value per column (bytes and length), a null pointer for NULL.
using FakeOciAddRowFn = void(const char* const* values, const int* lengths, int count);
// A statement containing the text fails with the code and message.
using FakeOciFailStatementFn = void(const char* part, int code, const char* message);
// The statements run, in order, and the binds each ran with.
using FakeOciStatementCountFn = int();
using FakeOciStatementFn = const char*(int index);
// The captured value of a bind of a statement (null when not bound); its length, OCI type and
// whether its indicator said NULL.
using FakeOciBindFn = const char*(int index, const char* name, int* length, int* type, int* isNull);
using FakeOciBindCountFn = int(int index);
using FakeOciCountersFn = void(int* commits, int* rollbacks, int* logons, int* liveHandles, int* charset);
}
