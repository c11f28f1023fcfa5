// The interpreter's own code form. Each prototype keeps its standard code (chunks, listings, the
// code checker and messages read it) and a copy made once when it is compiled or loaded, in
// which instructions whose operand kinds are known take specialised opcodes: no register or
// constant test, no type test of a number constant. The copy has one instruction for each
// standard one, so a pc is the same in both: it holds the standard word, the opcode to dispatch
// on, A as a byte offset into the registers, a specialised form's B and C as byte offsets into
// the registers or the constants, and a jump's offset (object.h, RunInstruction).
#pragma once

#include "core/script/object.h"
#include "core/script/opcodes.h"

// Specialised opcodes take the numbers the standard set leaves free. R: a register, K: a
// number constant (any constant key for GETTABLE and SETTABLE, a string for SELF). In the
// run-time code GETTABLE and SETTABLE themselves always have their key in a register, whose
// offset B or C carries like a specialised form's.
enum RunOpCode : uint8_t {
  OPX_ADD_RR = NUM_OPCODES,
  OPX_ADD_RK,
  OPX_ADD_KR,
  OPX_SUB_RR,
  OPX_SUB_RK,
  OPX_SUB_KR,
  OPX_MUL_RR,
  OPX_MUL_RK,
  OPX_MUL_KR,
  OPX_DIV_RR,
  OPX_DIV_RK,
  OPX_DIV_KR,
  OPX_LT_RR,
  OPX_LT_RK,
  OPX_LT_KR,
  OPX_LE_RR,
  OPX_LE_RK,
  OPX_LE_KR,
  OPX_GETTABLE_K,  // R(A) := R(B)[K(C)]
  OPX_SETTABLE_K,  // R(A)[K(B)] := RK(C)
  OPX_SELF_K,      // R(A+1) := R(B); R(A) := R(B)[K(C)], a string key
  // The first arithmetic form of a chain (`chain' below): runs it and the one or two after it
  // when every operand is a number, the results passed on in machine registers rather than
  // stored and read back (the latency of that trip bounds numeric loops); else it runs alone.
  OPX_CHAIN,
  // A GETTABLE whose result is the key of the GETTABLE (SETTABLE) right after it, as in
  // t[keys[i]]: the key is passed on in machine registers rather than stored and read back.
  // Either half that needs more than a raw read or write runs alone, the second from its own pc.
  // In the _T forms nothing reads the key's register after the pair (the read's result goes
  // there, or it is a temporary, above the function's active locals): the key is stored only
  // when the second half runs alone. _K: the value written is a constant.
  OPX_INDEX_GET,
  OPX_INDEX_GET_T,
  OPX_INDEX_SET,
  OPX_INDEX_SET_K,
  OPX_INDEX_SET_T,
  OPX_INDEX_SET_KT,
  // The comparisons with A 1: the jump after them is taken when the comparison holds (with A 0,
  // the forms above, when it fails).
  OPX_LT1_RR,
  OPX_LT1_RK,
  OPX_LT1_KR,
  OPX_LE1_RR,
  OPX_LE1_RK,
  OPX_LE1_KR,
  NUM_RUNOPCODES
};
static_assert(NUM_RUNOPCODES <= 256, "the opcode is a byte");

// RunInstruction::form of an arithmetic form: the operation in the low bits, and which of its
// operands are constants. A table write (SETTABLE and its K form) has FORM_KC when its value
// is a constant.
enum RunForm : uint8_t {
  FORM_ADD = 0,
  FORM_SUB = 1,
  FORM_MUL = 2,
  FORM_DIV = 3,
  FORM_OPMASK = 3,
  FORM_KB = 4,
  FORM_KC = 8,
  // The first form of a chain (OPX_CHAIN) keeps how the next take its result (RunChain) in its
  // two top bits.
  FORM_CHAINSHIFT = 6,
};

// How the forms after a chain's first (OPX_CHAIN) take its result, in the top bits of its
// form. The instructions after it keep their own forms: a jump that lands on one of them runs
// it alone.
enum RunChain : uint8_t {
  CHAIN_NONE = 0,
  CHAIN_INTO_B,  // the next form's B is this result
  CHAIN_INTO_C,  // the next form's C is this result
  CHAIN_PAIR,    // the next form is apart; the one after it joins the two results (B this, C next)
};

// Makes f->runcode from f->code (and the constants). Raises the memory error on failure.
void luaV_prepare(lua_State *L, Proto *f);
