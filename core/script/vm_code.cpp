// Translation of a prototype's standard code into the form the interpreter runs (vm_code.h).
#include "core/script/vm_code.h"

#include <algorithm>
#include <cstdint>

#include "core/script/mem.h"

namespace {

bool IsNumberK(const Proto *f, int rk) { return ISK(rk) && ttisnumber(&f->k[INDEXK(rk)]); }
bool IsStringK(const Proto *f, int rk) { return ISK(rk) && ttisstring(&f->k[INDEXK(rk)]); }

// An operation on two RK operands as its register/constant variant (first of three: RR, RK,
// KR), or the standard opcode when a constant is not a number or both are constants.
int TwoOperands(const Proto *f, Instruction i, int first) {
  int b = GETARG_B(i), c = GETARG_C(i);
  if (!ISK(b) && !ISK(c)) return first;
  if (!ISK(b) && IsNumberK(f, c)) return first + 1;
  if (IsNumberK(f, b) && !ISK(c)) return first + 2;
  return GET_OPCODE(i);
}

// A register or constant operand as a byte offset from the registers or the constants.
uint16_t Offset(int rk) { return static_cast<uint16_t>((ISK(rk) ? INDEXK(rk) : rk) * sizeof(TObject)); }

bool IsArithForm(const RunInstruction &r) { return r.op >= OPX_ADD_RR && r.op <= OPX_DIV_KR; }

// The operation and constant operands of an arithmetic form, for the chains.
uint8_t FormOf(int op) {
  int variant = (op - OPX_ADD_RR) % 3;  // RR, RK, KR
  return static_cast<uint8_t>((op - OPX_ADD_RR) / 3 | (variant == 1 ? FORM_KC : 0) | (variant == 2 ? FORM_KB : 0));
}

// Whether operand B (C) of an arithmetic form is the register at byte offset `a'.
bool BIsRegister(const RunInstruction &r, uint16_t a) { return !(r.form & FORM_KB) && r.b == a; }
bool CIsRegister(const RunInstruction &r, uint16_t a) { return !(r.form & FORM_KC) && r.c == a; }

// Whether the three forms from `first' make a pair chain: the third joins the first two
// results, which lie in different registers.
bool IsPair(const RunInstruction *first) {
  return IsArithForm(first[0]) && IsArithForm(first[1]) && IsArithForm(first[2]) && first[0].a != first[1].a &&
         BIsRegister(first[2], first[0].a) && CIsRegister(first[2], first[1].a);
}

// Marks chains along the code, none overlapping another. A pair is worth more than a chain
// into the next form (it keeps two results off the stack), so a form that begins a pair is
// not taken into the chain before it.
void MarkChains(RunInstruction *code, int size) {
  for (int pc = 0; pc + 1 < size; pc++) {
    RunInstruction &r = code[pc];
    if (!IsArithForm(r)) continue;
    RunChain chain = CHAIN_NONE;
    if (pc + 2 < size && IsPair(&r)) {
      chain = CHAIN_PAIR;
    } else if (IsArithForm(code[pc + 1]) && !(pc + 3 < size && IsPair(&code[pc + 1]))) {
      if (BIsRegister(code[pc + 1], r.a)) chain = CHAIN_INTO_B;
      else if (CIsRegister(code[pc + 1], r.a)) chain = CHAIN_INTO_C;
    }
    if (chain == CHAIN_NONE) continue;
    r.form |= chain << FORM_CHAINSHIFT;
    r.op = OPX_CHAIN;
    pc += chain == CHAIN_PAIR ? 2 : 1;
  }
}

// The number of locals active at `pc': they hold the registers below it, temporaries the
// others. -1 when the function carries no debug information to tell (a stripped chunk).
int ActiveLocals(const Proto *f, int pc) {
  if (f->sizelineinfo == 0) return -1;
  int n = 0;
  for (int v = 0; v < f->sizelocvars; v++) n += f->locvars[v].startpc <= pc && pc < f->locvars[v].endpc;
  return n;
}

// Marks table reads whose result is the next read's or write's key (vm_code.h). The second
// keeps its own opcode, so a jump that lands on it runs it alone.
void MarkIndexPairs(const Proto *f, RunInstruction *code) {
  for (int pc = 0; pc + 2 < f->sizecode; pc++) {
    RunInstruction &r = code[pc];
    const RunInstruction &next = code[pc + 1];
    if (r.op != OP_GETTABLE) continue;
    bool get = next.op == OP_GETTABLE && next.c == r.a;
    if (!get && !(next.op == OP_SETTABLE && next.b == r.a)) continue;
    // A local that the read gives its first value, or one of the code after, is no temporary.
    int key = GETARG_A(r.code), locals = std::max(ActiveLocals(f, pc + 1), ActiveLocals(f, pc + 2));
    bool temporary = (get && next.a == r.a) || (locals >= 0 && key >= locals);
    if (get) r.op = temporary ? OPX_INDEX_GET_T : OPX_INDEX_GET;
    else if (next.form & FORM_KC) r.op = temporary ? OPX_INDEX_SET_KT : OPX_INDEX_SET_K;
    else r.op = temporary ? OPX_INDEX_SET_T : OPX_INDEX_SET;
    pc++;
  }
}

}  // namespace

void luaV_prepare(lua_State *L, Proto *f) {
  RunInstruction *out = luaM_newvector(L, f->sizecode, RunInstruction);
  static_assert(MAXARG_A * sizeof(TObject) <= UINT16_MAX && (MAXARG_B - MAXSTACK) * sizeof(TObject) <= UINT16_MAX,
                "operand offsets fit their fields");
  for (int pc = 0; pc < f->sizecode; pc++) {
    const Instruction i = f->code[pc];
    int op = GET_OPCODE(i);
    switch (op) {
      case OP_ADD: op = TwoOperands(f, i, OPX_ADD_RR); break;
      case OP_SUB: op = TwoOperands(f, i, OPX_SUB_RR); break;
      case OP_MUL: op = TwoOperands(f, i, OPX_MUL_RR); break;
      case OP_DIV: op = TwoOperands(f, i, OPX_DIV_RR); break;
      // A comparison's A is its jump's sense: 0 or 1 (else it keeps the standard opcode).
      case OP_LT:
        if (GETARG_A(i) <= 1) op = TwoOperands(f, i, GETARG_A(i) ? OPX_LT1_RR : OPX_LT_RR);
        break;
      case OP_LE:
        if (GETARG_A(i) <= 1) op = TwoOperands(f, i, GETARG_A(i) ? OPX_LE1_RR : OPX_LE_RR);
        break;
      // Every constant key takes the K form, so the standard opcode is left with register keys.
      case OP_GETTABLE:
        if (ISK(GETARG_C(i))) op = OPX_GETTABLE_K;
        break;
      case OP_SELF:
        if (IsStringK(f, GETARG_C(i))) op = OPX_SELF_K;
        break;
      case OP_SETTABLE:
        if (ISK(GETARG_B(i))) op = OPX_SETTABLE_K;
        break;
      default: break;
    }
    RunInstruction &r = out[pc];
    r.code = i;
    r.op = static_cast<uint8_t>(op);
    r.a = Offset(GETARG_A(i));
    r.b = r.c = 0;
    r.form = 0;
    r.jump = 0;
    if (op >= NUM_OPCODES || op == OP_GETTABLE || op == OP_SETTABLE) {
      r.b = Offset(GETARG_B(i));
      r.c = Offset(GETARG_C(i));
      if (IsArithForm(r)) r.form = FormOf(op);
      // A table write's value: a register or a constant.
      if (op == OP_SETTABLE || op == OPX_SETTABLE_K) r.form = ISK(GETARG_C(i)) ? FORM_KC : 0;
    } else if (op == OP_JMP || op == OP_FORLOOP || op == OP_TFORPREP) {
      r.jump = GETARG_sBx(i) * static_cast<int>(sizeof(RunInstruction));
    }
  }
  // Number constants carry their hints (object.h): a constant key or a for loop's step.
  for (int n = 0; n < f->sizek; n++) {
    if (ttisnumber(&f->k[n])) sethintednvalue(&f->k[n], nvalue(&f->k[n]));
  }
  MarkChains(out, f->sizecode);
  MarkIndexPairs(f, out);
  f->runcode = out;
}
