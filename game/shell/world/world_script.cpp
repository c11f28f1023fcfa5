/*
 * Reaches the window script through the window manager and reads global tables and fields as
 * owned, possibly null wrappers. Functions and text run in that script, and every helper does
 * nothing without a script.
 */
#include "game/shell/world/world_script.h"

#include "core/script/lua_function.h"
#include "core/script/lua_table.h"
#include "core/windows/window_manager.h"
#include "core/windows/window_script.h"

namespace {

TWindowScript* Script() {
  TWindowManager* manager = TWindowManager::Get();
  return manager ? manager->GetScript() : nullptr;
}

}  // namespace

std::unique_ptr<TLuaTable> GlobalTable(const char* name) {
  TWindowScript* script = Script();
  return std::unique_ptr<TLuaTable>(script ? script->GetGlobalTable(name) : nullptr);
}

std::unique_ptr<TLuaTable> Field(const std::unique_ptr<TLuaTable>& table, const char* key) {
  return std::unique_ptr<TLuaTable>(table ? table->GetTable(key) : nullptr);
}

void RunScriptFunction(TLuaFunction& function) {
  TWindowScript* script = Script();
  // A function from another Lua state, or a call with no script, is dropped without running.
  if (!script || script->GetState() != function.GetState()) return;
  lua_State* L = script->GetState();
  // The stack top is saved before the push and restored at the end. This removes the function and
  // any results, whether the coroutine took the call or it was called here.
  int top = lua_gettop(L);
  function.Push();
  // A call the coroutine took is not made again, even when it failed there half-way.
  if (!script->OfferFunction().taken) function.Call();
  lua_settop(L, top);
}

void RunScriptText(TStr text) {
  if (TWindowScript* script = Script()) script->DoLuaString(text);
}
