/*
 * Gives the OCI scalar types, opaque handle tags, constants and function-pointer types the Oracle
 * session works with, and gathers one pointer per entry point in Api. ResolveApi fills those
 * pointers by exported name through any lookup, such as a loaded library's symbol search. A caller
 * resolves first and calls an Api pointer only once ResolveApi has returned empty, since a freshly
 * made Api holds only nulls. CreateSession then builds a session over that Api.
 */
#pragma once
// The few declarations of the Oracle Call Interface (OCI) that our session uses, written from the
// interface's public documentation: its scalar types, opaque handles, the constants we pass or
// read, and the signatures of the entry points. The client library is loaded at run time, so
// these are function types whose addresses come from the loaded library, never link-time
// imports.

#include <QString>

#include <cstddef>
#include <memory>
#include <type_traits>

// Only declared here: CreateSession returns it through unique_ptr, so callers that use or destroy
// the session need the full class.
class IOracleSession;

namespace oci {

using sword = int;
using ub1 = unsigned char;
using ub2 = unsigned short;
using sb2 = short;
using ub4 = unsigned int;
using sb4 = int;
using oraub8 = unsigned long long;
using OraText = unsigned char;

// Declared and never defined: OCI code handles them only through pointers the library hands out,
// so they cannot be sized or dereferenced here.
struct OCIEnv;
struct OCIError;
struct OCISvcCtx;
struct OCIStmt;
struct OCIBind;
struct OCIDefine;
struct OCIParam;
struct OCILobLocator;
struct OCISnapshot;

// Return codes.
inline constexpr sword OCI_SUCCESS = 0;
// The call worked but left a diagnostic record in the error handle.
inline constexpr sword OCI_SUCCESS_WITH_INFO = 1;
// A fetch past the last row returns this rather than an error.
inline constexpr sword OCI_NO_DATA = 100;
// The details of a failure are read from the error handle with ErrorGet.
inline constexpr sword OCI_ERROR = -1;
inline constexpr sword OCI_INVALID_HANDLE = -2;

// The plain mode for calls that take a mode or flags argument.
inline constexpr ub4 OCI_DEFAULT = 0;
// Handle and descriptor types.
inline constexpr ub4 OCI_HTYPE_ENV = 1;
inline constexpr ub4 OCI_HTYPE_ERROR = 2;
inline constexpr ub4 OCI_HTYPE_SVCCTX = 3;
inline constexpr ub4 OCI_HTYPE_STMT = 4;
// Descriptor types go to DescriptorAlloc and DescriptorFree, handle types to HandleAlloc and
// HandleFree; the type passed on free must match the one allocated.
inline constexpr ub4 OCI_DTYPE_LOB = 50;
// ParamGet hands out parameter descriptors of this type, freed with DescriptorFree.
inline constexpr ub4 OCI_DTYPE_PARAM = 53;
// Attributes.
inline constexpr ub4 OCI_ATTR_DATA_SIZE = 1;
inline constexpr ub4 OCI_ATTR_DATA_TYPE = 2;
inline constexpr ub4 OCI_ATTR_NAME = 4;
// Read from an executed statement, this gives the number of select-list columns.
inline constexpr ub4 OCI_ATTR_PARAM_COUNT = 18;
// Its value is a ub2, the type of the statement-type constants below.
inline constexpr ub4 OCI_ATTR_STMT_TYPE = 24;
// Statement types (OCI_ATTR_STMT_TYPE).
inline constexpr ub2 OCI_STMT_SELECT = 1;
inline constexpr ub2 OCI_STMT_CREATE = 5;
inline constexpr ub2 OCI_STMT_DROP = 6;
inline constexpr ub2 OCI_STMT_ALTER = 7;
// External data types.
inline constexpr ub2 SQLT_CHR = 1;
inline constexpr ub2 SQLT_LNG = 8;
inline constexpr ub2 SQLT_BIN = 23;
inline constexpr ub2 SQLT_LBI = 24;
inline constexpr ub2 SQLT_CLOB = 112;
inline constexpr ub2 SQLT_BLOB = 113;
inline constexpr ub4 OCI_NTV_SYNTAX = 1;
// Orientation for StmtFetch2, typed ub2 like that parameter; OCI_NTV_SYNTAX above is the language
// argument of StmtPrepare2.
inline constexpr ub2 OCI_FETCH_NEXT = 2;
// The piece argument of LobRead2 for reading a whole amount in one call.
inline constexpr ub1 OCI_ONE_PIECE = 0;
// The character set form of a CLOB read: the database character set.
inline constexpr ub1 SQLCS_IMPLICIT = 1;
// The character set id of AL32UTF8.
inline constexpr ub2 OCI_AL32UTF8 = 873;

using OCIEnvNlsCreateFn = sword(OCIEnv** envhpp, ub4 mode, void* ctxp, void* (*malocfp)(void*, size_t),
                                void* (*ralocfp)(void*, void*, size_t), void (*mfreefp)(void*, void*),
                                size_t xtramemsz, void** usrmempp, ub2 charset, ub2 ncharset);
using OCIHandleAllocFn = sword(const void* parenth, void** hndlpp, ub4 type, size_t xtramemSz, void** usrmempp);
using OCIHandleFreeFn = sword(void* hndlp, ub4 type);
using OCIDescriptorAllocFn = sword(const void* parenth, void** descpp, ub4 type, size_t xtramemSz, void** usrmempp);
using OCIDescriptorFreeFn = sword(void* descp, ub4 type);
using OCILogon2Fn = sword(OCIEnv* envhp, OCIError* errhp, OCISvcCtx** svchp, const OraText* username, ub4 unameLen,
                          const OraText* password, ub4 passwdLen, const OraText* dbname, ub4 dbnameLen, ub4 mode);
using OCILogoffFn = sword(OCISvcCtx* svchp, OCIError* errhp);
using OCIStmtPrepare2Fn = sword(OCISvcCtx* svchp, OCIStmt** stmthp, OCIError* errhp, const OraText* stmttext,
                                ub4 stmtLen, const OraText* key, ub4 keylen, ub4 language, ub4 mode);
using OCIStmtReleaseFn = sword(OCIStmt* stmthp, OCIError* errhp, const OraText* key, ub4 keylen, ub4 mode);
using OCIStmtExecuteFn = sword(OCISvcCtx* svchp, OCIStmt* stmtp, OCIError* errhp, ub4 iters, ub4 rowoff,
                               const OCISnapshot* snapIn, OCISnapshot* snapOut, ub4 mode);
using OCIStmtFetch2Fn = sword(OCIStmt* stmthp, OCIError* errhp, ub4 nrows, ub2 orientation, sb4 scrollOffset, ub4 mode);
using OCIBindByNameFn = sword(OCIStmt* stmtp, OCIBind** bindpp, OCIError* errhp, const OraText* placeholder,
                              sb4 placehLen, void* valuep, sb4 valueSz, ub2 dty, void* indp, ub2* alenp, ub2* rcodep,
                              ub4 maxarrLen, ub4* curelep, ub4 mode);
using OCIDefineByPosFn = sword(OCIStmt* stmtp, OCIDefine** defnpp, OCIError* errhp, ub4 position, void* valuep,
                               sb4 valueSz, ub2 dty, void* indp, ub2* rlenp, ub2* rcodep, ub4 mode);
using OCIParamGetFn = sword(const void* hndlp, ub4 htype, OCIError* errhp, void** parmdpp, ub4 pos);
using OCIAttrGetFn = sword(const void* trgthndlp, ub4 trghndltyp, void* attributep, ub4* sizep, ub4 attrtype,
                           OCIError* errhp);
using OCITransCommitFn = sword(OCISvcCtx* svchp, OCIError* errhp, ub4 flags);
using OCITransRollbackFn = sword(OCISvcCtx* svchp, OCIError* errhp, ub4 flags);
using OCIErrorGetFn = sword(void* hndlp, ub4 recordno, OraText* sqlstate, sb4* errcodep, OraText* bufp, ub4 bufsiz,
                            ub4 type);
using OCIClientVersionFn = void(sword* major, sword* minor, sword* update, sword* patch, sword* port);
using OCIServerVersionFn = sword(void* hndlp, OCIError* errhp, OraText* bufp, ub4 bufsz, ub1 hndltype);
using OCILobGetLength2Fn = sword(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp, oraub8* lenp);
using OCILobRead2Fn = sword(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp, oraub8* byteAmtp,
                            oraub8* charAmtp, oraub8 offset, void* bufp, oraub8 bufl, ub1 piece, void* ctxp,
                            sb4 (*cbfp)(void* ctxp, const void* bufp, oraub8 lenp, ub1 piecep, void** changedBufpp,
                                        oraub8* changedLenp),
                            ub2 csid, ub1 csfrm);

// The entry points, resolved from the loaded client library.
struct Api {
  // Every pointer starts null; the charset and ncharset arguments of EnvNlsCreate take ids such as
  // OCI_AL32UTF8.
  OCIEnvNlsCreateFn* EnvNlsCreate = nullptr;
  OCIHandleAllocFn* HandleAlloc = nullptr;
  OCIHandleFreeFn* HandleFree = nullptr;
  OCIDescriptorAllocFn* DescriptorAlloc = nullptr;
  OCIDescriptorFreeFn* DescriptorFree = nullptr;
  OCILogon2Fn* Logon2 = nullptr;
  OCILogoffFn* Logoff = nullptr;
  OCIStmtPrepare2Fn* StmtPrepare2 = nullptr;
  OCIStmtReleaseFn* StmtRelease = nullptr;
  OCIStmtExecuteFn* StmtExecute = nullptr;
  OCIStmtFetch2Fn* StmtFetch2 = nullptr;
  OCIBindByNameFn* BindByName = nullptr;
  OCIDefineByPosFn* DefineByPos = nullptr;
  OCIParamGetFn* ParamGet = nullptr;
  OCIAttrGetFn* AttrGet = nullptr;
  OCITransCommitFn* TransCommit = nullptr;
  OCITransRollbackFn* TransRollback = nullptr;
  OCIErrorGetFn* ErrorGet = nullptr;
  OCIServerVersionFn* ServerVersion = nullptr;
  // The one entry that returns no status code and needs no handle.
  OCIClientVersionFn* ClientVersion = nullptr;
  OCILobGetLength2Fn* LobGetLength2 = nullptr;
  // byteAmtp and charAmtp are in-out: the amount asked for goes in and the amount read comes back.
  OCILobRead2Fn* LobRead2 = nullptr;
};

// Resolves every entry point of the Api through the lookup; the name of the first one missing, or
// empty when all were found.
template <typename Lookup>
QString ResolveApi(Api& api, Lookup&& lookup) {
  // entry is a reference to a field of api, so the cast target is deduced per field; for Logon2,
  // remove_reference_t gives OCILogon2Fn* and the looked-up address is stored there.
  const auto resolve = [&](auto*& entry, const char* name) {
    entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(lookup(name));
    return entry != nullptr;
  };
// Stringizing joins the prefix and the field name: ORL_OCI_RESOLVE(Logon2) looks up OCILogon2 and,
// when it is absent, returns that name, so each field is named as its symbol without OCI.
#define ORL_OCI_RESOLVE(name) \
  if (!resolve(api.name, "OCI" #name)) return QStringLiteral("OCI" #name);
  // Resolution stops at the first miss: fields before it keep their addresses, the missing one is
  // set null, and the fields after it keep whatever they held.
  ORL_OCI_RESOLVE(EnvNlsCreate)
  ORL_OCI_RESOLVE(HandleAlloc)
  ORL_OCI_RESOLVE(HandleFree)
  ORL_OCI_RESOLVE(DescriptorAlloc)
  ORL_OCI_RESOLVE(DescriptorFree)
  ORL_OCI_RESOLVE(Logon2)
  ORL_OCI_RESOLVE(Logoff)
  ORL_OCI_RESOLVE(StmtPrepare2)
  ORL_OCI_RESOLVE(StmtRelease)
  ORL_OCI_RESOLVE(StmtExecute)
  ORL_OCI_RESOLVE(StmtFetch2)
  ORL_OCI_RESOLVE(BindByName)
  ORL_OCI_RESOLVE(DefineByPos)
  ORL_OCI_RESOLVE(ParamGet)
  ORL_OCI_RESOLVE(AttrGet)
  ORL_OCI_RESOLVE(TransCommit)
  ORL_OCI_RESOLVE(TransRollback)
  ORL_OCI_RESOLVE(ErrorGet)
  ORL_OCI_RESOLVE(ServerVersion)
  ORL_OCI_RESOLVE(ClientVersion)
  ORL_OCI_RESOLVE(LobGetLength2)
  ORL_OCI_RESOLVE(LobRead2)
#undef ORL_OCI_RESOLVE
  return {};
}

// A session over the client whose entry points the Api holds.
std::unique_ptr<IOracleSession> CreateSession(const Api& api);

}  // namespace oci
