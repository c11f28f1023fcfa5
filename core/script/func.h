// Prototypes, closures and upvalues.
#pragma once

#include "core/script/object.h"

// Declares the creation, lookup, closing and freeing of prototypes, closures and upvalues. The
// size macros add n-1 slots to the struct, so n=3 gives sizeof(CClosure) plus 2*sizeof(TObject).
#define sizeCclosure(n) (cast(int, sizeof(CClosure)) + cast(int, sizeof(TObject) * ((n) - 1)))
#define sizeLclosure(n) (cast(int, sizeof(LClosure)) + cast(int, sizeof(TObject *) * ((n) - 1)))

Proto *luaF_newproto(lua_State *L);
Closure *luaF_newCclosure(lua_State *L, int nelems);
Closure *luaF_newLclosure(lua_State *L, int nelems, TObject *e);
// Returns the open upvalue already at `level' if there is one, so closures over one slot share it.
UpVal *luaF_findupval(lua_State *L, StkId level);
void luaF_close(lua_State *L, StkId level);
void luaF_freeproto(lua_State *L, Proto *f);
void luaF_freeclosure(lua_State *L, Closure *c);
const char *luaF_getlocalname(const Proto *func, int local_number, int pc);
