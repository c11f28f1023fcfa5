// Auxiliary library: argument checks and messages, buffers, file loading through the file layer.
#include "core/script/lib_aux.h"

#include <cctype>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/base/file.h"
#include "core/base/file_bounds.h"
#include "core/base/whole_file.h"
#include "core/script/state.h"
#include "core/script/table.h"

// ---- errors and argument checks ----

int luaL_argerror(lua_State *L, int narg, const char *extramsg) {
  // Level 0 is the running C function; without that frame no function name or method flag can be
  // read, so the bare argument number is reported.
  lua_Debug ar;
  if (!lua_getstack(L, 0, &ar)) return luaL_error(L, "bad argument #%d (%s)", narg, extramsg);
  lua_getinfo(L, "n", &ar);
  // In a method call such as obj:f(x), obj is argument 1, so x, passed as narg 2, is reported as
  // #1 and narg 1 blames self.
  if (ar.namewhat && strcmp(ar.namewhat, "method") == 0) {
    narg--;  // the receiver does not count
    if (narg == 0)
      return luaL_error(L, "calling `%s' on bad self (%s)", ar.name ? ar.name : "?", extramsg);
  }
  return luaL_error(L, "bad argument #%d to `%s' (%s)", narg, ar.name ? ar.name : "?", extramsg);
}

int luaL_typerror(lua_State *L, int narg, const char *tname) {
  // The message stays on the stack, which does not matter because luaL_argerror raises and never
  // returns.
  const char *msg = lua_pushfstring(L, "%s expected, got %s", tname, lua_typename(L, lua_type(L, narg)));
  return luaL_argerror(L, narg, msg);
}

static void tag_error(lua_State *L, int narg, int tag) { luaL_typerror(L, narg, lua_typename(L, tag)); }

// Level 1 is the caller of the running function. An empty string is pushed when there is no such
// frame or no line, so luaL_error always has exactly two strings to concatenate.
void luaL_where(lua_State *L, int level) {
  lua_Debug ar;
  if (lua_getstack(L, level, &ar)) {
    lua_getinfo(L, "Sl", &ar);
    if (ar.currentline > 0) {
      lua_pushfstring(L, "%s:%d: ", ar.short_src, ar.currentline);
      return;
    }
  }
  lua_pushliteral(L, "");
}

// Returns only in form: lua_error raises, and the int return lets C functions write `return
// luaL_error(...)`.
int luaL_error(lua_State *L, const char *fmt, ...) {
  va_list argp;
  va_start(argp, fmt);
  luaL_where(L, 1);
  lua_pushvfstring(L, fmt, argp);
  va_end(argp);
  lua_concat(L, 2);
  return lua_error(L);
}

void luaL_checkstack(lua_State *L, int space, const char *mes) {
  if (!lua_checkstack(L, space)) luaL_error(L, "stack overflow (%s)", mes);
}

void luaL_checktype(lua_State *L, int narg, int t) {
  if (lua_type(L, narg) != t) tag_error(L, narg, t);
}

void luaL_checkany(lua_State *L, int narg) {
  if (lua_type(L, narg) == LUA_TNONE) luaL_argerror(L, narg, "value expected");
}

const char *luaL_checklstring(lua_State *L, int narg, size_t *len) {
  const char *s = lua_tostring(L, narg);
  if (!s) tag_error(L, narg, LUA_TSTRING);
  // The length is written only for a string, because tag_error raises before this line otherwise.
  if (len) *len = lua_strlen(L, narg);
  return s;
}

const char *luaL_optlstring(lua_State *L, int narg, const char *def, size_t *len) {
  if (lua_isnoneornil(L, narg)) {
    // A null default gives length 0, not a strlen of null.
    if (len) *len = def ? strlen(def) : 0;
    return def;
  }
  return luaL_checklstring(L, narg, len);
}

const lua_WChar *luaL_checkwstring(lua_State *L, int narg, size_t *len) {
  const lua_WChar *s = lua_towstring(L, narg);
  if (!s) luaL_typerror(L, narg, "wstring");
  if (len) *len = lua_strlen(L, narg);
  return s;
}

lua_Number luaL_checknumber(lua_State *L, int narg) {
  lua_Number d = lua_tonumber(L, narg);
  // lua_tonumber yields 0 both for a real zero and for a non-number, so the type test runs only in
  // that ambiguous case.
  if (d == 0 && !lua_isnumber(L, narg)) tag_error(L, narg, LUA_TNUMBER);
  return d;
}

lua_Number luaL_optnumber(lua_State *L, int narg, lua_Number def) {
  if (lua_isnoneornil(L, narg)) return def;
  return luaL_checknumber(L, narg);
}

// On success only the field is left on the stack (the metatable is removed). On a miss, whether
// there is no metatable or no field, nothing is left.
int luaL_getmetafield(lua_State *L, int obj, const char *event) {
  if (!lua_getmetatable(L, obj)) return 0;
  lua_pushstring(L, event);
  lua_rawget(L, -2);
  if (lua_isnil(L, -1)) {
    lua_pop(L, 2);
    return 0;
  }
  lua_remove(L, -2);
  return 1;
}

int luaL_callmeta(lua_State *L, int obj, const char *event) {
  // A relative index is made absolute because pushing the metafield would shift it. Pseudo-indices
  // are left alone; e.g. with top 3, obj -1 becomes 3.
  if (obj < 0 && obj > LUA_REGISTRYINDEX) obj = lua_gettop(L) + obj + 1;
  if (!luaL_getmetafield(L, obj, event)) return 0;
  lua_pushvalue(L, obj);
  lua_call(L, 1, 1);
  return 1;
}

// Expects nup upvalues on top. With a name, the global table of that name (created when nil) is
// slipped below them; without one, the caller must already have the target table just below the
// upvalues.
void luaL_openlib(lua_State *L, const char *libname, const luaL_reg *l, int nup) {
  if (libname) {
    lua_pushstring(L, libname);
    lua_gettable(L, LUA_GLOBALSINDEX);
    if (lua_isnil(L, -1)) {
      lua_pop(L, 1);
      lua_newtable(L);
      lua_pushstring(L, libname);
      lua_pushvalue(L, -2);
      lua_settable(L, LUA_GLOBALSINDEX);
    }
    lua_insert(L, -(nup + 1));  // the table goes below the upvalues
  }
  for (; l->name; l++) {
    lua_pushstring(L, l->name);
    // After the name is pushed, the first upvalue sits at -(nup+1), and each push moves the next
    // one to that index. With nup 2: T,u1,u2,name gives u1, then T,u1,u2,name,u1 gives u2.
    for (int i = 0; i < nup; i++) lua_pushvalue(L, -(nup + 1));
    lua_pushcclosure(L, l->func, nup);
    // With name and closure above the nup upvalues, the table is at -(nup+3).
    lua_settable(L, -(nup + 3));
  }
  // Only the upvalues are dropped; the library table stays on top.
  lua_pop(L, nup);
}

// ---- table sizes ----

// Registry key of the weak table of sizes set by luaL_setn on tables without a number "n".
static char sizes_key;

// Leaves the weak sizes table on the stack. The address of sizes_key is a light userdata key that
// no other registry entry can share.
static void push_sizes(lua_State *L) {
  lua_pushlightuserdata(L, &sizes_key);
  lua_rawget(L, LUA_REGISTRYINDEX);
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushvalue(L, -1);
    lua_setmetatable(L, -2);  // its own metatable, weak in its keys
    lua_pushliteral(L, "__mode");
    lua_pushliteral(L, "k");
    lua_rawset(L, -3);
    lua_pushlightuserdata(L, &sizes_key);
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
  }
  // Caches the table pointer so the fast paths of luaL_setn and luaL_getn can skip the registry
  // look-up.
  G(L)->sizes = hvalue(L->top - 1);
}

// Top 5 and index -2 give 4; registry and global pseudo-indices pass through unchanged.
static int abs_index(lua_State *L, int i) {
  return (i > 0 || i <= LUA_REGISTRYINDEX) ? i : lua_gettop(L) + i + 1;
}

// The table at a stack index (positive after abs_index), else NULL: the sizes are read and
// written in place, without the interning and the stack traffic of the calls above.
static Table *table_at(lua_State *L, int t) {
  // Stack index 1 is L->base, hence t - 1. Indices past the top give NULL, which sends the caller
  // to the slower API path.
  if (t <= 0 || L->base + (t - 1) >= L->top || !ttistable(L->base + (t - 1))) return NULL;
  return hvalue(L->base + (t - 1));
}

// The weak table of sizes, when it exists. Only push_sizes sets its registry entry.
static Table *sizes_table(lua_State *L) { return G(L)->sizes; }

// The slot of the table at `key' in the sizes, nil when absent. Insertions and removals go to
// the same table over and over: the node found last is tried first.
static const TObject *size_of(lua_State *L, Table *sizes, const TObject *key) {
  // After a rehash the hint may point anywhere, so it is used only when in range and when the
  // node's key is this very table.
  int hint = G(L)->sizesHint;
  if (hint < sizenode(sizes)) {
    Node *n = gnode(sizes, hint);
    if (ttistable(gkey(n)) && hvalue(gkey(n)) == hvalue(key)) return gval(n);
  }
  const TObject *v = luaH_get(sizes, key);
  // An array-part slot has no node index, so only a found hash node updates the hint.
  if (v != &luaO_nilobject && !(v >= sizes->array && v < sizes->array + sizes->sizearray))
    G(L)->sizesHint = static_cast<int>(nodeofval(v) - sizes->node);
  return v;
}

// The size goes to the table's own number field "n" when one exists; otherwise it goes into the
// weak sizes table, keyed by the table.
void luaL_setn(lua_State *L, int t, int n) {
  t = abs_index(L, t);
  if (Table *h = table_at(L, t)) {
    TObject *field = const_cast<TObject *>(luaH_getstr(h, G(L)->nname));
    if (ttisnumber(field)) {
      TObject key;
      setsvalue(&key, G(L)->nname);
      setnvalue(luaH_set(L, h, &key), n);  // the slot exists: a plain store
      return;
    }
    Table *sizes = sizes_table(L);
    if (sizes == NULL) {
      push_sizes(L);  // makes it
      // Drops what push_sizes left on the stack; the pointer is now in G(L)->sizes.
      lua_pop(L, 1);
      sizes = sizes_table(L);
    }
    // The key is the stack slot holding the table itself.
    TObject *slot = const_cast<TObject *>(size_of(L, sizes, L->base + (t - 1)));
    if (slot == &luaO_nilobject) slot = luaH_set(L, sizes, L->base + (t - 1));
    else sizes->flags = 0;  // as luaH_set leaves it
    setnvalue(slot, n);
    return;
  }
  // API path for pseudo-indices or a non-table value, using raw accesses so no metamethods run.
  lua_pushliteral(L, "n");
  lua_rawget(L, t);
  if (lua_type(L, -1) == LUA_TNUMBER) {
    lua_pop(L, 1);
    lua_pushliteral(L, "n");
    lua_pushnumber(L, n);
    lua_rawset(L, t);
    return;
  }
  lua_pop(L, 1);
  // Stack is sizes, then table, then n; rawset into the sizes table, then pop it.
  push_sizes(L);
  lua_pushvalue(L, t);
  lua_pushnumber(L, n);
  lua_rawset(L, -3);
  lua_pop(L, 1);
}

// Tries three sources in order: a number field "n", then a size recorded by luaL_setn, then the
// table's own bound.
int luaL_getn(lua_State *L, int t) {
  t = abs_index(L, t);
  if (Table *h = table_at(L, t)) {
    const TObject *field = luaH_getstr(h, G(L)->nname);
    if (ttisnumber(field)) return SaturateToInt32(nvalue(field));
    // No sizes table means luaL_setn has never fallen back to it, so there is nothing to find.
    if (Table *sizes = sizes_table(L)) {
      const TObject *v = size_of(L, sizes, L->base + (t - 1));
      if (ttisnumber(v)) return SaturateToInt32(nvalue(v));
    }
    return luaH_bound(h);
  }
  lua_pushliteral(L, "n");
  lua_rawget(L, t);
  if (lua_type(L, -1) == LUA_TNUMBER) {
    int n = SaturateToInt32(lua_tonumber(L, -1));
    lua_pop(L, 1);
    return n;
  }
  lua_pop(L, 1);
  push_sizes(L);
  lua_pushvalue(L, t);
  lua_rawget(L, -2);
  if (lua_type(L, -1) == LUA_TNUMBER) {
    int n = SaturateToInt32(lua_tonumber(L, -1));
    lua_pop(L, 2);
    return n;
  }
  // Restores the entry height before asking lua_getn.
  lua_pop(L, 2);
  return lua_getn(L, t);
}

// ---- buffers ----

#define bufflen(B) ((size_t)((B)->p - (B)->buffer))
// Bytes still free in the fixed buffer.
#define bufffree(B) ((size_t)(LUAL_BUFFERSIZE - bufflen(B)))
// Cap on the number of string pieces the buffer keeps on the stack, so a long build stays within
// guaranteed stack space.
#define LIMIT (LUA_MINSTACK / 2)

// A valid pointer for pushing an empty wide result.
static const lua_WChar kNoUnits[1] = {0};

// Moves the buffered bytes onto the stack as a new piece; a wide buffer holds 2 bytes per unit,
// hence l / 2. Pushes nothing and returns 0 when empty, so no empty pieces pile up.
static int emptybuffer(luaL_Buffer *B) {
  size_t l = bufflen(B);
  if (l == 0) return 0;
  if (B->wide)
    lua_pushlwstring(B->L, reinterpret_cast<const lua_WChar *>(B->buffer), l / 2);
  else
    lua_pushlstring(B->L, B->buffer, l);
  B->p = B->buffer;
  B->lvl++;
  return 1;
}

// Joins pieces on the stack so that no more than LIMIT stay and shorter pieces join first.
static void adjuststack(luaL_Buffer *B) {
  // Pieces 100, 40 and 30 long (30 on top): 40 > 30 joins them into 70, then 100 is not shorter
  // than 70 and only 2 pieces would remain, so it stops with 100 and 70.
  if (B->lvl > 1) {
    lua_State *L = B->L;
    int toget = 1;
    size_t toplen = lua_strlen(L, -1);
    do {
      size_t l = lua_strlen(L, -(toget + 1));
      if (B->lvl - toget + 1 >= LIMIT || toplen > l) {
        toplen += l;
        toget++;
      } else {
        break;
      }
    } while (toget < B->lvl);
    lua_concat(L, toget);
    B->lvl = B->lvl - toget + 1;
  }
}

// Hands back the whole buffer; any bytes it held are first flushed to the stack.
char *luaL_prepbuffer(luaL_Buffer *B) {
  if (emptybuffer(B)) adjuststack(B);
  return B->buffer;
}

void luaL_addlstring(luaL_Buffer *B, const char *s, size_t l) {
  while (l--) luaL_putchar(B, *s++);
}

void luaL_addstring(luaL_Buffer *B, const char *s) { luaL_addlstring(B, s, strlen(s)); }

void luaL_addwlstring(luaL_Buffer *B, const lua_WChar *s, size_t l) {
  for (size_t i = 0; i < l; i++) {
    // Flushes when fewer than 2 bytes remain, so a unit never straddles two pieces. memcpy makes
    // no alignment assumption about the buffer.
    if (bufffree(B) < 2) luaL_prepbuffer(B);
    memcpy(B->p, &s[i], 2);
    B->p += 2;
  }
}

void luaL_pushresult(luaL_Buffer *B) {
  emptybuffer(B);
  // Nothing was ever added to a wide buffer. A narrow buffer in that state is left to lua_concat
  // with a count of 0.
  if (B->lvl == 0 && B->wide) {
    lua_pushlwstring(B->L, kNoUnits, 0);
    return;
  }
  lua_concat(B->L, B->lvl);
  // One piece, the result, now stands for the whole buffer.
  B->lvl = 1;
}

// Takes the string on top of the stack. For a wide buffer the length counts 16-bit units, so 5
// units need 10 bytes.
void luaL_addvalue(luaL_Buffer *B) {
  lua_State *L = B->L;
  size_t vl = lua_strlen(L, -1);
  size_t bytes = B->wide ? vl * 2 : vl;
  if (bytes <= bufffree(B)) {
    if (B->wide)
      memcpy(B->p, lua_towstring(L, -1), bytes);
    else
      memcpy(B->p, lua_tostring(L, -1), bytes);
    B->p += bytes;
    lua_pop(L, 1);
  } else {
    // Concatenation follows stack order, so earlier text must stay below the value.
    if (emptybuffer(B)) lua_insert(L, -2);  // the value goes above the flushed piece
    // The value itself becomes a piece.
    B->lvl++;
    adjuststack(B);
  }
}

// No pieces yet; text goes into the fixed buffer until it fills.
void luaL_buffinit(lua_State *L, luaL_Buffer *B) {
  B->L = L;
  B->p = B->buffer;
  B->lvl = 0;
  B->wide = 0;
}

void luaL_wbuffinit(lua_State *L, luaL_Buffer *B) {
  luaL_buffinit(L, B);
  B->wide = 1;
}

// ---- loading ----

namespace {

struct BufferReader {
  const char *s;
  size_t size;
};

// Hands over the whole block on the first call, then zeroes the size so the next call ends the
// load. An empty block ends it at once.
const char *ReadBufferOnce(lua_State *, void *ud, size_t *size) {
  BufferReader *r = static_cast<BufferReader *>(ud);
  if (r->size == 0) return nullptr;
  *size = r->size;
  r->size = 0;
  return r->s;
}

int FileFailure(lua_State *L, int fnameindex, int err) {
  // The + 1 skips the '@' that luaL_loadfile put before the name.
  const char *filename = lua_tostring(L, fnameindex) + 1;
  // An errno left at 0 is reported as ENOENT.
  lua_pushfstring(L, "cannot read %s: %s", filename, strerror(err ? err : ENOENT));
  // Removes the chunk name, so only the message stays above the caller's stack.
  lua_remove(L, fnameindex);
  return LUA_ERRFILE;
}

}  // namespace

int luaL_loadfile(lua_State *L, const char *filename) {
  // Slot where the "@name" chunk name is pushed; it is removed on every path.
  int fnameindex = lua_gettop(L) + 1;
  lua_pushfstring(L, "@%s", filename);
  const char *what = "Script file";
  // Cleared so a failure reports the errno of this read and not an older one.
  errno = 0;
  std::vector<char> text;
  TBoundedRead read = ReadBoundedFile(filename, kMaxScriptFileBytes, what, &text, kFileReadText);
  // Text mode would drop carriage returns from a precompiled or UTF-16 chunk.
  int c = text.empty() ? EOF : (unsigned char)text[0];
  // A first byte that is neither blank nor printable (e.g. 0) makes the file be read again in
  // binary mode.
  if (c != EOF && !isspace(c) && !isprint(c)) {
    errno = 0;
    read = ReadBoundedFile(filename, kMaxScriptFileBytes, what, &text, kFileReadBinary);
  }
  if (read == TBoundedRead::kNotOpened) return FileFailure(L, fnameindex, errno);
  if (read == TBoundedRead::kTooLarge) {
    lua_pushfstring(L, "cannot read %s: it is larger than %d bytes", filename, (int)kMaxScriptFileBytes);
    lua_remove(L, fnameindex);
    return LUA_ERRFILE;
  }
  // `text` must outlive lua_load, which reads it through r.
  BufferReader r{text.data(), text.size()};
  int status = lua_load(L, ReadBufferOnce, &r, lua_tostring(L, -1));
  // Removes the chunk name, leaving either the compiled function or the error message.
  lua_remove(L, fnameindex);
  return status;
}

// A size of 0 loads an empty chunk, because the reader returns null at once.
int luaL_loadbuffer(lua_State *L, const char *buff, size_t size, const char *name) {
  BufferReader r{buff, size};
  return lua_load(L, ReadBufferOnce, &r, name);
}

static void callalert(lua_State *L, int status) {
  if (status == 0) return;
  lua_pushliteral(L, "_ALERT");
  lua_gettable(L, LUA_GLOBALSINDEX);
  // Moves the handler below the message so the message is its one argument.
  if (lua_isfunction(L, -1)) {
    lua_insert(L, -2);
    lua_call(L, 1, 0);
  } else {
    const char *msg = lua_tostring(L, -2);
    fprintf(stderr, "%s\n", msg ? msg : "(error object is not a string)");
    // Pops both the message and the non-function value fetched as _ALERT.
    lua_pop(L, 2);
  }
}

static int aux_do(lua_State *L, int status) {
  // On success all results stay on the stack; on failure the message is consumed by callalert.
  if (status == 0) status = lua_pcall(L, 0, LUA_MULTRET, 0);
  callalert(L, status);
  return status;
}

int lua_dobuffer(lua_State *L, const char *buff, size_t size, const char *name) {
  return aux_do(L, luaL_loadbuffer(L, buff, size, name));
}

// The whole source text serves as the chunk name.
int lua_dostring(lua_State *L, const char *str) { return lua_dobuffer(L, str, strlen(str), str); }

void OpenAllLibraries(lua_State *L) {
  int top = lua_gettop(L);
  luaopen_base(L);
  luaopen_string(L);
  luaopen_table(L);
  luaopen_math(L);
  // Drops whatever the openers left on the stack.
  lua_settop(L, top);
}
