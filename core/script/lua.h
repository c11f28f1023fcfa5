// The script engine's public C API: what native code may call on a script state.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#define LUA_VERSION "Lua 5.0.2"

// Option for multiple returns in lua_pcall and lua_call.
#define LUA_MULTRET (-1)

// Pseudo-indices.
#define LUA_REGISTRYINDEX (-10000)
#define LUA_GLOBALSINDEX (-10001)
#define lua_upvalueindex(i) (LUA_GLOBALSINDEX - (i))
// Read-only view of registry[n] (integer key) for n >= 1.
#define LUA_REFINDEXBASE (-40000)
#define lua_refindex(n) (LUA_REFINDEXBASE - (n))

// Error codes of lua_pcall, lua_load and lua_resume.
#define LUA_ERRRUN 1
#define LUA_ERRFILE 2
#define LUA_ERRSYNTAX 3
#define LUA_ERRMEM 4
#define LUA_ERRERR 5

typedef struct lua_State lua_State;
typedef int (*lua_CFunction)(lua_State *L);

// Functions that read/write blocks when loading/dumping chunks.
typedef const char *(*lua_Chunkreader)(lua_State *L, void *ud, size_t *sz);
typedef int (*lua_Chunkwriter)(lua_State *L, const void *p, size_t sz, void *ud);

// Basic types.
#define LUA_TNONE (-1)
#define LUA_TNIL 0
#define LUA_TBOOLEAN 1
#define LUA_TLIGHTUSERDATA 2
#define LUA_TNUMBER 3
#define LUA_TSTRING 4
#define LUA_TTABLE 5
#define LUA_TFUNCTION 6
#define LUA_TUSERDATA 7
#define LUA_TTHREAD 8
#define LUA_TWSTRING 9

// Minimum stack space available to a C function.
#define LUA_MINSTACK 20

typedef double lua_Number;
// One 16-bit unit of a wide string (UTF-16 code unit, unchecked).
typedef uint16_t lua_WChar;

// State manipulation.
lua_State *lua_open(void);
void lua_close(lua_State *L);
lua_State *lua_newthread(lua_State *L);
lua_CFunction lua_atpanic(lua_State *L, lua_CFunction panicf);

// Basic stack manipulation.
int lua_gettop(lua_State *L);
void lua_settop(lua_State *L, int idx);
void lua_pushvalue(lua_State *L, int idx);
void lua_remove(lua_State *L, int idx);
void lua_insert(lua_State *L, int idx);
void lua_replace(lua_State *L, int idx);
int lua_checkstack(lua_State *L, int sz);
void lua_xmove(lua_State *from, lua_State *to, int n);

// Access functions (stack -> C).
int lua_isnumber(lua_State *L, int idx);
int lua_isstring(lua_State *L, int idx);
int lua_iscfunction(lua_State *L, int idx);
int lua_isuserdata(lua_State *L, int idx);
int lua_type(lua_State *L, int idx);
const char *lua_typename(lua_State *L, int tp);

int lua_equal(lua_State *L, int idx1, int idx2);
int lua_rawequal(lua_State *L, int idx1, int idx2);
int lua_lessthan(lua_State *L, int idx1, int idx2);

lua_Number lua_tonumber(lua_State *L, int idx);
int lua_toboolean(lua_State *L, int idx);
const char *lua_tostring(lua_State *L, int idx);
size_t lua_strlen(lua_State *L, int idx);
lua_CFunction lua_tocfunction(lua_State *L, int idx);
void *lua_touserdata(lua_State *L, int idx);
lua_State *lua_tothread(lua_State *L, int idx);
const void *lua_topointer(lua_State *L, int idx);
const lua_WChar *lua_towstring(lua_State *L, int idx);

// Push functions (C -> stack).
void lua_pushnil(lua_State *L);
void lua_pushnumber(lua_State *L, lua_Number n);
void lua_pushlstring(lua_State *L, const char *s, size_t l);
// s (l bytes) repeated n times; a result too large for the state's budget fails before any of
// it is built.
void lua_pushrepeated(lua_State *L, const char *s, size_t l, size_t n);
void lua_pushstring(lua_State *L, const char *s);
const char *lua_pushvfstring(lua_State *L, const char *fmt, va_list argp);
const char *lua_pushfstring(lua_State *L, const char *fmt, ...);
void lua_pushcclosure(lua_State *L, lua_CFunction fn, int n);
void lua_pushboolean(lua_State *L, int b);
void lua_pushlightuserdata(lua_State *L, void *p);
void lua_pushlwstring(lua_State *L, const lua_WChar *s, size_t l);
// Marks the C function at idx as holding nothing that needs C++ unwinding (no objects with
// destructors, no try blocks) whenever it calls back into scripts or raises an error, so that
// an error may jump over it. Only for functions audited for that.
void lua_setnounwind(lua_State *L, int idx);
void lua_pushwstring(lua_State *L, const lua_WChar *s);

// Get functions (Lua -> stack).
void lua_gettable(lua_State *L, int idx);
void lua_rawget(lua_State *L, int idx);
void lua_rawgeti(lua_State *L, int idx, int n);
void lua_newtable(lua_State *L);
void *lua_newuserdata(lua_State *L, size_t sz);
void lua_boxpointer(lua_State *L, void *p);
int lua_getmetatable(lua_State *L, int objindex);
void lua_getfenv(lua_State *L, int idx);
void lua_gettypemetatable(lua_State *L, int tag);
int lua_getn(lua_State *L, int idx);

// Set functions (stack -> Lua).
void lua_settable(lua_State *L, int idx);
void lua_rawset(lua_State *L, int idx);
void lua_rawseti(lua_State *L, int idx, int n);
int lua_setmetatable(lua_State *L, int objindex);
int lua_setfenv(lua_State *L, int idx);
void lua_settypemetatable(lua_State *L, int tag);

// "Load" and "do" functions (load and run Lua code).
void lua_call(lua_State *L, int nargs, int nresults);
int lua_pcall(lua_State *L, int nargs, int nresults, int errfunc);
int lua_cpcall(lua_State *L, lua_CFunction func, void *ud);
int lua_load(lua_State *L, lua_Chunkreader reader, void *dt, const char *chunkname);
int lua_dump(lua_State *L, lua_Chunkwriter writer, void *data);

// Coroutine functions.
int lua_yield(lua_State *L, int nresults);
int lua_resume(lua_State *L, int narg);

// Garbage-collection functions (figures in kilobytes).
int lua_getgcthreshold(lua_State *L);
int lua_getgccount(lua_State *L);
void lua_setgcthreshold(lua_State *L, int newthreshold);

// Miscellaneous functions.
const char *lua_version(void);
int lua_error(lua_State *L);
int lua_next(lua_State *L, int idx);
void lua_concat(lua_State *L, int n);

// Some useful macros.
#define lua_pop(L, n) lua_settop(L, -(n)-1)
#define lua_register(L, n, f) (lua_pushstring(L, n), lua_pushcfunction(L, f), lua_settable(L, LUA_GLOBALSINDEX))
#define lua_pushcfunction(L, f) lua_pushcclosure(L, f, 0)
#define lua_isfunction(L, n) (lua_type(L, n) == LUA_TFUNCTION)
#define lua_istable(L, n) (lua_type(L, n) == LUA_TTABLE)
#define lua_islightuserdata(L, n) (lua_type(L, n) == LUA_TLIGHTUSERDATA)
#define lua_isnil(L, n) (lua_type(L, n) == LUA_TNIL)
#define lua_isboolean(L, n) (lua_type(L, n) == LUA_TBOOLEAN)
#define lua_iswstring(L, n) (lua_type(L, n) == LUA_TWSTRING)
#define lua_isnone(L, n) (lua_type(L, n) == LUA_TNONE)
#define lua_isnoneornil(L, n) (lua_type(L, n) <= 0)
#define lua_pushliteral(L, s) lua_pushlstring(L, "" s, (sizeof(s) / sizeof(char)) - 1)
#define lua_getregistry(L) lua_pushvalue(L, LUA_REGISTRYINDEX)

// Debug interface.
#define LUA_IDSIZE 60

struct lua_Debug {
  int event;
  const char *name;           // (n)
  const char *namewhat;       // (n) "global", "local", "field", "method"
  const char *what;           // (S) "Lua", "C", "main", "tail"
  const char *source;         // (S)
  int currentline;            // (l)
  int nups;                   // (u) number of upvalues
  int linedefined;            // (S)
  char short_src[LUA_IDSIZE]; // (S)
  // private part
  int i_ci;                   // active function
};

// An observer of the state's native functions, for measuring what scripts reach: told of each
// native set as a global (LUA_NATIVEBOUND, from lua_settable/lua_rawset on the globals: its name
// and the function's identity) and of each call of a native from a script (LUA_NATIVECALLED: the
// identity, and the global's name when the call named one, else null). Null (the default) turns
// it off; coroutines share their state's observer.
#define LUA_NATIVEBOUND 0
#define LUA_NATIVECALLED 1
typedef void (*lua_NativeObserver)(lua_State *L, int event, const char *name, const void *native);
void lua_setnativeobserver(lua_State *L, lua_NativeObserver observer);

int lua_getstack(lua_State *L, int level, lua_Debug *ar);
int lua_getinfo(lua_State *L, const char *what, lua_Debug *ar);
const char *lua_getlocal(lua_State *L, const lua_Debug *ar, int n);
const char *lua_setlocal(lua_State *L, const lua_Debug *ar, int n);
const char *lua_getupvalue(lua_State *L, int funcindex, int n);
const char *lua_setupvalue(lua_State *L, int funcindex, int n);
