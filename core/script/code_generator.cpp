// Code generator: emits instructions for the parser, keeping expressions undischarged as long
// as possible so that operands can be constants, registers can be reused and tests become jumps.
#include "core/script/code_generator.h"

#include "core/script/do.h"
#include "core/script/mem.h"
#include "core/script/table.h"

namespace {

// An expression has pending jumps exactly when its true and false lists differ; with both lists
// empty they are both NO_JUMP and compare equal.
bool HasJumps(const expdesc* e) { return e->t != e->f; }

// Jump lists are chained through the jumps themselves: each JMP's sBx offset points to the next
// jump of the list, and NO_JUMP ends it. The result is an absolute pc, e.g. a JMP at 10 with
// offset 3 leads to 14.
int GetJump(FuncState* fs, int pc) {
  int offset = GETARG_sBx(fs->f->code[pc]);
  return offset == NO_JUMP ? NO_JUMP : pc + 1 + offset;
}

// The offset is counted from the instruction after the jump, e.g. a jump at 10 to 4 stores -7; an
// offset beyond ±MAXARG_sBx stops compilation with a syntax error.
void FixJump(FuncState* fs, int pc, int dest) {
  Instruction* jmp = &fs->f->code[pc];
  int offset = dest - (pc + 1);
  if (offset > MAXARG_sBx || offset < -MAXARG_sBx)
    luaX_syntaxerror(fs->ls, "control structure too long");
  SETARG_sBx(*jmp, offset);
}

// The instruction that decides a jump: the test before it, when there is one.
Instruction* JumpControl(FuncState* fs, int pc) {
  // A test (OpModeT) is always followed by the JMP it may skip, so the test decides that jump; pc
  // >= 1 keeps the look-back inside the code array.
  Instruction* pi = &fs->f->code[pc];
  if (pc >= 1 && testOpMode(GET_OPCODE(*(pi - 1)), OpModeT)) return pi - 1;
  return pi;
}

// Whether some jump of the list needs a value produced (a test other than TEST with cond).
bool NeedValue(FuncState* fs, int list, int cond) {
  // Only a TEST whose C matches cond already leaves a value to copy; comparisons and bare jumps
  // carry no value, so any of them forces Exp2Reg to emit LOADBOOLs.
  for (; list != NO_JUMP; list = GetJump(fs, list)) {
    Instruction i = *JumpControl(fs, list);
    if (GET_OPCODE(i) != OP_TEST || GETARG_C(i) != cond) return true;
  }
  return false;
}

void PatchTestReg(Instruction* i, int reg) {
  // With NO_REG the copy target becomes the tested register B itself, so the TEST copies nothing
  // and only tests.
  if (reg == NO_REG) reg = GETARG_B(*i);
  SETARG_A(*i, reg);
}

// Patches every jump of the list: TEST jumps with condition 1 go to ttarget and copy their value
// into treg, those with condition 0 to ftarget/freg, every other jump to dtarget.
void PatchListAux(FuncState* fs, int list, int ttarget, int treg, int ftarget, int freg,
                  int dtarget) {
  // The next link is read first because FixJump overwrites the offset that holds it.
  while (list != NO_JUMP) {
    int next = GetJump(fs, list);
    Instruction* i = JumpControl(fs, list);
    if (GET_OPCODE(*i) != OP_TEST) {
      FixJump(fs, list, dtarget);
    } else if (GETARG_C(*i)) {
      PatchTestReg(i, treg);
      FixJump(fs, list, ttarget);
    } else {
      PatchTestReg(i, freg);
      FixJump(fs, list, ftarget);
    }
    list = next;
  }
}

void DischargeJpc(FuncState* fs) {
  // Every pending jump goes to the current pc, where the instruction being emitted will sit; jpc
  // is empty afterwards.
  PatchListAux(fs, fs->jpc, fs->pc, NO_REG, fs->pc, NO_REG, fs->pc);
  fs->jpc = NO_JUMP;
}

void FreeReg(FuncState* fs, int reg) {
  // Freeing is stack-like: only the top temporary is released, so callers free in reverse order of
  // reservation. Registers of active locals stay, and values at MAXSTACK or above (RK constant
  // indices) are ignored.
  if (reg >= fs->nactvar && reg < MAXSTACK) fs->freereg--;
}

void FreeExp(FuncState* fs, expdesc* e) {
  // Only VNONRELOC owns a register; the other kinds have nothing to release.
  if (e->k == VNONRELOC) FreeReg(fs, e->info);
}

int AddK(FuncState* fs, const TObject* key, const TObject* value) {
  // fs->h maps each constant to its index in f->k, so a repeated constant reuses its slot: the
  // second "x" gets the index the first one got.
  const TObject* idx = luaH_get(fs->h, key);
  if (ttisnumber(idx)) return static_cast<int>(nvalue(idx));
  Proto* f = fs->f;
  int oldsize = f->sizek;
  // The new index is recorded in the lookup table before the array grows, so the next lookup of
  // the same key finds it.
  TObject* slot = luaH_set(fs->L, fs->h, key);
  setnvalue(slot, static_cast<lua_Number>(fs->nk));
  // May grow sizek by more than one slot, hence the nil fill below; going past MAXARG_Bx entries
  // raises "constant table overflow".
  luaM_growvector(fs->L, f->k, fs->nk, f->sizek, TObject, MAXARG_Bx, "constant table overflow");
  while (oldsize < f->sizek) setnilvalue(&f->k[oldsize++]);  // the collector may look at them
  setobj(&f->k[fs->nk], value);
  return fs->nk++;
}

int NilK(FuncState* fs) {
  TObject k, v;
  setnilvalue(&v);
  sethvalue(&k, fs->h);  // nil cannot be a key: the table itself stands for it
  return AddK(fs, &k, &v);
}

// Emits a compare or test followed by its JMP and returns the JMP's pc, which is what jump lists
// hold.
int CondJump(FuncState* fs, OpCode op, int A, int B, int C) {
  luaK_codeABC(fs, op, A, B, C);
  return luaK_jump(fs);
}

// e->info of a VJMP is its jump's pc; flipping A of the controlling comparison makes it jump on
// the opposite outcome.
void InvertJump(FuncState* fs, expdesc* e) {
  Instruction* pc = JumpControl(fs, e->info);
  SETARG_A(*pc, !(GETARG_A(*pc)));
}

// Each LOADBOOL is marked a label so luaK_nil never merges a LOADNIL across it.
int CodeLabel(FuncState* fs, int A, int b, int jump) {
  luaK_getlabel(fs);  // these instructions may be jump targets
  return luaK_codeABC(fs, OP_LOADBOOL, A, b, jump);
}

// Afterwards e is VNONRELOC in reg, except VVOID and VJMP, which are returned untouched with no
// code emitted.
void Discharge2Reg(FuncState* fs, expdesc* e, int reg) {
  luaK_dischargevars(fs, e);
  switch (e->k) {
    case VNIL:
      luaK_nil(fs, reg, 1);
      break;
    case VFALSE:
    case VTRUE:
      luaK_codeABC(fs, OP_LOADBOOL, reg, e->k == VTRUE, 0);
      break;
    case VK:
      luaK_codeABx(fs, OP_LOADK, reg, e->info);
      break;
    case VRELOCABLE:
      // A relocatable instruction was emitted with A as 0; setting A now puts the result straight
      // into reg without a MOVE.
      SETARG_A(getcode(fs, e), reg);
      break;
    case VNONRELOC:
      if (reg != e->info) luaK_codeABC(fs, OP_MOVE, reg, e->info, 0);
      break;
    default:
      return;  // VVOID or VJMP: nothing to move
  }
  e->info = reg;
  e->k = VNONRELOC;
}

// A value already in a register stays there; anything else gets a fresh register on top.
void Discharge2AnyReg(FuncState* fs, expdesc* e) {
  if (e->k != VNONRELOC) {
    luaK_reserveregs(fs, 1);
    Discharge2Reg(fs, e, fs->freereg - 1);
  }
}

void Exp2Reg(FuncState* fs, expdesc* e, int reg) {
  Discharge2Reg(fs, e, reg);
  if (e->k == VJMP) luaK_concat(fs, &e->t, e->info);
  if (HasJumps(e)) {
    int pf = NO_JUMP;  // position of an eventual LOADBOOL false
    int pt = NO_JUMP;  // position of an eventual LOADBOOL true
    // LOADBOOL reg,0,1 loads false and skips the next instruction; LOADBOOL reg,1,0 loads true.
    // They are needed only if some jump carries no value of its own.
    if (NeedValue(fs, e->t, 1) || NeedValue(fs, e->f, 0)) {
      // For VJMP, falling through means the test was false, so control must run into the LOADBOOL
      // false; otherwise fj jumps over both, since the value is already in reg.
      int fj = e->k == VJMP ? NO_JUMP : luaK_jump(fs);
      pf = CodeLabel(fs, reg, 0, 1);
      pt = CodeLabel(fs, reg, 1, 0);
      luaK_patchtohere(fs, fj);
    }
    // Both paths meet here.
    int final = luaK_getlabel(fs);
    // Value-carrying TESTs on the false list copy into reg and go straight to final; every other
    // false jump loads false at pf. The true list below mirrors this with pt.
    PatchListAux(fs, e->f, pf, NO_REG, final, reg, pf);
    PatchListAux(fs, e->t, final, reg, pt, NO_REG, pt);
  }
  e->f = e->t = NO_JUMP;
  e->info = reg;
  e->k = VNONRELOC;
}

// Returns the pc of a jump taken when e's truth equals cond.
int JumpOnCond(FuncState* fs, expdesc* e, int cond) {
  if (e->k == VRELOCABLE) {
    Instruction ie = getcode(fs, e);
    if (GET_OPCODE(ie) == OP_NOT) {
      // A relocatable NOT is the last instruction emitted, so dropping pc removes it; e.g. `not x`
      // with cond 0 becomes TEST on x with C 1.
      fs->pc--;  // drop the NOT and test its operand the other way round
      return CondJump(fs, OP_TEST, NO_REG, GETARG_B(ie), !cond);
    }
  }
  Discharge2AnyReg(fs, e);
  // The register can be freed before the TEST because the TEST only reads it.
  FreeExp(fs, e);
  return CondJump(fs, OP_TEST, NO_REG, e->info, cond);
}

// Constants fold: nil and false become true, while other constants (VK, true) become false.
void CodeNot(FuncState* fs, expdesc* e) {
  luaK_dischargevars(fs, e);
  switch (e->k) {
    case VNIL:
    case VFALSE:
      e->k = VTRUE;
      break;
    case VK:
    case VTRUE:
      e->k = VFALSE;
      break;
    case VJMP:
      InvertJump(fs, e);
      break;
    case VRELOCABLE:
    case VNONRELOC:
      Discharge2AnyReg(fs, e);
      FreeExp(fs, e);
      e->info = luaK_codeABC(fs, OP_NOT, 0, e->info, 0);
      e->k = VRELOCABLE;
      break;
    default:
      break;
  }
  int temp = e->f;  // the true and false lists trade places
  e->f = e->t;
  e->t = temp;
}

// Arithmetic opcodes follow the same order as OPR_ADD..OPR_POW, so the opcode is found by offset.
// Comparisons become a VJMP: a compare and its jump.
void CodeBinOp(FuncState* fs, expdesc* res, BinOpr op, int o1, int o2) {
  if (op <= OPR_POW) {
    OpCode opc = static_cast<OpCode>(op - OPR_ADD + OP_ADD);
    res->info = luaK_codeABC(fs, opc, 0, o1, o2);
    res->k = VRELOCABLE;
    return;
  }
  // Indexed by op - OPR_NE in the order NE, EQ, LT, LE, GT, GE; NE uses EQ with cond 0, and GT and
  // GE reuse LT and LE with the operands swapped.
  static const OpCode kCompare[] = {OP_EQ, OP_EQ, OP_LT, OP_LE, OP_LT, OP_LE};
  int cond = 1;
  if (op >= OPR_GT) {  // a > b is b < a, a >= b is b <= a
    int temp = o1;
    o1 = o2;
    o2 = temp;
  } else if (op == OPR_NE) {
    cond = 0;
  }
  res->info = CondJump(fs, kCompare[op - OPR_NE], cond, o1, o2);
  res->k = VJMP;
}

}  // namespace

// Every instruction passes through here. Pending jumps land on it first, and code and lineinfo
// grow in step so that lineinfo[pc] is the line of code[pc].
int luaK_code(FuncState* fs, Instruction i, int line) {
  Proto* f = fs->f;
  DischargeJpc(fs);  // pending jumps land here
  luaM_growvector(fs->L, f->code, fs->pc, f->sizecode, Instruction, MAX_INT, "code size overflow");
  f->code[fs->pc] = i;
  luaM_growvector(fs->L, f->lineinfo, fs->pc, f->sizelineinfo, int, MAX_INT, "code size overflow");
  f->lineinfo[fs->pc] = line;
  return fs->pc++;
}

int luaK_codeABC(FuncState* fs, OpCode o, int a, int b, int c) {
  return luaK_code(fs, CREATE_ABC(o, a, b, c), fs->ls->lastline);
}

int luaK_codeABx(FuncState* fs, OpCode o, int a, int bc) {
  return luaK_code(fs, CREATE_ABx(o, a, bc), fs->ls->lastline);
}

// Sets the line of the last instruction emitted.
void luaK_fixline(FuncState* fs, int line) { fs->f->lineinfo[fs->pc - 1] = line; }

// E.g. a previous LOADNIL 2..4 and a request from 5 with n 2: since 5 <= 4+1, B becomes 6 and no
// instruction is added. A range that starts below pfrom is not merged.
void luaK_nil(FuncState* fs, int from, int n) {
  // Extend a LOADNIL just before, unless a jump lands between the two.
  if (fs->pc > fs->lasttarget) {
    Instruction* previous = &fs->f->code[fs->pc - 1];
    if (GET_OPCODE(*previous) == OP_LOADNIL) {
      int pfrom = GETARG_A(*previous);
      int pto = GETARG_B(*previous);
      if (pfrom <= from && from <= pto + 1) {
        if (from + n - 1 > pto) SETARG_B(*previous, from + n - 1);
        return;
      }
    }
  }
  luaK_codeABC(fs, OP_LOADNIL, from, from + n - 1, 0);
}

int luaK_jump(FuncState* fs) {
  int jpc = fs->jpc;  // jumps pending here now lead to wherever this one goes
  // jpc is cleared before emitting so luaK_code does not patch these jumps onto the JMP itself.
  fs->jpc = NO_JUMP;
  // The new JMP starts as a one-jump list ending in NO_JUMP.
  int j = luaK_codeAsBx(fs, OP_JMP, 0, NO_JUMP);
  luaK_concat(fs, &j, jpc);
  return j;
}

// Recording lasttarget stops luaK_nil from merging across a point that a jump may reach.
int luaK_getlabel(FuncState* fs) {
  fs->lasttarget = fs->pc;
  return fs->pc;
}

// Jumps to the current pc go through jpc, because no instruction exists there yet to aim at.
void luaK_patchlist(FuncState* fs, int list, int target) {
  if (target == fs->pc)
    luaK_patchtohere(fs, list);
  else
    PatchListAux(fs, list, target, NO_REG, target, NO_REG, target);
}

// The list joins jpc and is patched when the next instruction is emitted.
void luaK_patchtohere(FuncState* fs, int list) {
  luaK_getlabel(fs);
  luaK_concat(fs, &fs->jpc, list);
}

// Appends l2 by walking l1 to its last jump and pointing that jump at the head of l2. An empty l2
// changes nothing; an empty l1 simply takes l2.
void luaK_concat(FuncState* fs, int* l1, int l2) {
  if (l2 == NO_JUMP) return;
  if (*l1 == NO_JUMP) {
    *l1 = l2;
    return;
  }
  int list = *l1;
  int next;
  while ((next = GetJump(fs, list)) != NO_JUMP) list = next;
  FixJump(fs, list, l2);
}

// Only raises the high-water mark in maxstacksize; freereg is left alone. Reaching MAXSTACK is a
// syntax error.
void luaK_checkstack(FuncState* fs, int n) {
  int newstack = fs->freereg + n;
  if (newstack > fs->f->maxstacksize) {
    if (newstack >= MAXSTACK) luaX_syntaxerror(fs->ls, "function or expression too complex");
    fs->f->maxstacksize = static_cast<lu_byte>(newstack);
  }
}

void luaK_reserveregs(FuncState* fs, int n) {
  luaK_checkstack(fs, n);
  fs->freereg += n;
}

// The value serves as its own key in the constant lookup table.
int luaK_stringK(FuncState* fs, TString* s) {
  TObject o;
  setanystrvalue(&o, s);
  return AddK(fs, &o, &o);
}

int luaK_numberK(FuncState* fs, lua_Number r) {
  TObject o;
  setnvalue(&o, r);
  return AddK(fs, &o, &o);
}

// Field C holds the result count plus one. With exactly one result, the value sits in the call's
// base register A, so the call becomes VNONRELOC there.
void luaK_setcallreturns(FuncState* fs, expdesc* e, int nresults) {
  if (e->k == VCALL) {
    SETARG_C(getcode(fs, e), nresults + 1);
    if (nresults == 1) {
      e->k = VNONRELOC;
      e->info = GETARG_A(getcode(fs, e));
    }
  }
}

// Turns a variable reference into a value. A local already sits in its register; upvalue, global
// and indexed reads emit a load whose A is set later.
void luaK_dischargevars(FuncState* fs, expdesc* e) {
  switch (e->k) {
    case VLOCAL:
      e->k = VNONRELOC;
      break;
    case VUPVAL:
      e->info = luaK_codeABC(fs, OP_GETUPVAL, 0, e->info, 0);
      e->k = VRELOCABLE;
      break;
    case VGLOBAL:
      e->info = luaK_codeABx(fs, OP_GETGLOBAL, 0, e->info);
      e->k = VRELOCABLE;
      break;
    case VINDEXED:
      // The key and table registers are freed in stack order before the GETTABLE, so its result
      // can reuse them; a constant key in aux is ignored by FreeReg.
      FreeReg(fs, e->aux);
      FreeReg(fs, e->info);
      e->info = luaK_codeABC(fs, OP_GETTABLE, 0, e->info, e->aux);
      e->k = VRELOCABLE;
      break;
    case VCALL:
      luaK_setcallreturns(fs, e, 1);
      break;
    default:
      break;
  }
}

// e's own register is freed before reserving, so a value already on top gets the same register
// back.
void luaK_exp2nextreg(FuncState* fs, expdesc* e) {
  luaK_dischargevars(fs, e);
  FreeExp(fs, e);
  luaK_reserveregs(fs, 1);
  Exp2Reg(fs, e, fs->freereg - 1);
}

// Returns the register holding e. A value with jumps that sits in a local's register is moved to a
// new one, so the LOADBOOLs cannot overwrite the local.
int luaK_exp2anyreg(FuncState* fs, expdesc* e) {
  luaK_dischargevars(fs, e);
  if (e->k == VNONRELOC) {
    if (!HasJumps(e)) return e->info;
    if (e->info >= fs->nactvar) {  // a temporary: the value can stay in it
      Exp2Reg(fs, e, e->info);
      return e->info;
    }
  }
  luaK_exp2nextreg(fs, e);
  return e->info;
}

// Leaves constants unplaced unless pending jumps force them into a register.
void luaK_exp2val(FuncState* fs, expdesc* e) {
  if (HasJumps(e))
    luaK_exp2anyreg(fs, e);
  else
    luaK_dischargevars(fs, e);
}

// Constants whose index plus MAXSTACK fits in field C are encoded as index + MAXSTACK. nil gets
// such a slot through NilK; everything else falls back to a register.
int luaK_exp2RK(FuncState* fs, expdesc* e) {
  luaK_exp2val(fs, e);
  switch (e->k) {
    case VNIL:
      if (fs->nk + MAXSTACK <= MAXARG_C) {
        e->info = NilK(fs);
        e->k = VK;
        return e->info + MAXSTACK;
      }
      break;
    case VK:
      if (e->info + MAXSTACK <= MAXARG_C) return e->info + MAXSTACK;
      break;
    default:
      break;
  }
  return luaK_exp2anyreg(fs, e);  // not a constant in range: a register
}

void luaK_storevar(FuncState* fs, expdesc* var, expdesc* ex) {
  switch (var->k) {
    case VLOCAL:
      // ex's temporary is freed first, then its value is written straight into the local's
      // register.
      FreeExp(fs, ex);
      Exp2Reg(fs, ex, var->info);
      return;
    case VUPVAL: {
      int e = luaK_exp2anyreg(fs, ex);
      luaK_codeABC(fs, OP_SETUPVAL, e, var->info, 0);
      break;
    }
    case VGLOBAL: {
      int e = luaK_exp2anyreg(fs, ex);
      luaK_codeABx(fs, OP_SETGLOBAL, e, var->info);
      break;
    }
    case VINDEXED: {
      // SETTABLE takes its value as RK, so a constant needs no register.
      int e = luaK_exp2RK(fs, ex);
      luaK_codeABC(fs, OP_SETTABLE, var->info, var->aux, e);
      break;
    }
    default:
      break;  // the parser only stores into variables
  }
  FreeExp(fs, ex);
}

// SELF puts the method in func and the object in func+1, hence two registers; e is freed first so
// func can reuse the object's register.
void luaK_self(FuncState* fs, expdesc* e, expdesc* key) {
  luaK_exp2anyreg(fs, e);
  FreeExp(fs, e);
  int func = fs->freereg;
  luaK_reserveregs(fs, 2);
  luaK_codeABC(fs, OP_SELF, func, e->info, luaK_exp2RK(fs, key));
  FreeExp(fs, key);
  e->info = func;
  e->k = VNONRELOC;
}

// Falls through when e is true and adds a jump for false to e->f. Constants in VK count as true
// and never jump; false always jumps.
void luaK_goiftrue(FuncState* fs, expdesc* e) {
  int pc;
  luaK_dischargevars(fs, e);
  switch (e->k) {
    case VK:
    case VTRUE:
      pc = NO_JUMP;  // always true
      break;
    case VFALSE:
      pc = luaK_jump(fs);  // always jump
      break;
    case VJMP:
      // A VJMP jumps when its condition holds; inverting it makes it jump when the expression is
      // false.
      InvertJump(fs, e);
      pc = e->info;
      break;
    default:
      pc = JumpOnCond(fs, e, 0);
      break;
  }
  luaK_concat(fs, &e->f, pc);
}

void luaK_goiffalse(FuncState* fs, expdesc* e) {
  int pc;
  luaK_dischargevars(fs, e);
  switch (e->k) {
    case VNIL:
    case VFALSE:
      pc = NO_JUMP;  // always false
      break;
    case VTRUE:
      pc = luaK_jump(fs);  // always jump
      break;
    case VJMP:
      // A VJMP already jumps when true, so its jump goes onto e->t unchanged.
      pc = e->info;
      break;
    default:
      pc = JumpOnCond(fs, e, 1);
      break;
  }
  luaK_concat(fs, &e->t, pc);
}

// t must already be in a register (info); the key goes to aux as RK, and luaK_dischargevars emits
// the GETTABLE later.
void luaK_indexed(FuncState* fs, expdesc* t, expdesc* k) {
  t->aux = luaK_exp2RK(fs, k);
  t->k = VINDEXED;
}

void luaK_prefix(FuncState* fs, UnOpr op, expdesc* e) {
  // A negated numeric constant folds into a new constant instead of emitting UNM.
  if (op == OPR_MINUS) {
    luaK_exp2val(fs, e);
    if (e->k == VK && ttisnumber(&fs->f->k[e->info])) {
      e->info = luaK_numberK(fs, -nvalue(&fs->f->k[e->info]));
    } else {
      luaK_exp2anyreg(fs, e);
      FreeExp(fs, e);
      e->info = luaK_codeABC(fs, OP_UNM, 0, e->info, 0);
      e->k = VRELOCABLE;
    }
  } else {
    CodeNot(fs, e);
  }
}

void luaK_infix(FuncState* fs, BinOpr op, expdesc* v) {
  switch (op) {
    // Runs between the operands: for `and` the true path falls into the right operand, so the true
    // list is patched here and the false exits stay in v->f.
    case OPR_AND:
      luaK_goiftrue(fs, v);
      luaK_patchtohere(fs, v->t);
      v->t = NO_JUMP;
      break;
    case OPR_OR:
      luaK_goiffalse(fs, v);
      luaK_patchtohere(fs, v->f);
      v->f = NO_JUMP;
      break;
    case OPR_CONCAT:
      luaK_exp2nextreg(fs, v);  // operands of CONCAT must be consecutive registers
      break;
    default:
      // The left operand is fixed as RK now, before the right operand takes registers.
      luaK_exp2RK(fs, v);
      break;
  }
}

void luaK_posfix(FuncState* fs, BinOpr op, expdesc* e1, expdesc* e2) {
  switch (op) {
    case OPR_AND:
      luaK_dischargevars(fs, e2);
      // a and b: the false exits of both operands join, and the result otherwise becomes e2.
      luaK_concat(fs, &e1->f, e2->f);
      e1->k = e2->k;
      e1->info = e2->info;
      e1->aux = e2->aux;
      e1->t = e2->t;
      break;
    case OPR_OR:
      luaK_dischargevars(fs, e2);
      luaK_concat(fs, &e1->t, e2->t);
      e1->k = e2->k;
      e1->info = e2->info;
      e1->aux = e2->aux;
      e1->f = e2->f;
      break;
    case OPR_CONCAT:
      luaK_exp2val(fs, e2);
      if (e2->k == VRELOCABLE && GET_OPCODE(getcode(fs, e2)) == OP_CONCAT) {
        // a .. (b .. c): widen the right-hand CONCAT to start at a's register
        FreeExp(fs, e1);
        SETARG_B(getcode(fs, e2), e1->info);
        e1->k = e2->k;
        e1->info = e2->info;
      } else {
        luaK_exp2nextreg(fs, e2);
        FreeExp(fs, e2);
        FreeExp(fs, e1);
        e1->info = luaK_codeABC(fs, OP_CONCAT, 0, e1->info, e2->info);
        e1->k = VRELOCABLE;
      }
      break;
    default: {
      // Both operands become RK, then are freed in reverse order of reservation, e2 first.
      int o1 = luaK_exp2RK(fs, e1);
      int o2 = luaK_exp2RK(fs, e2);
      FreeExp(fs, e2);
      FreeExp(fs, e1);
      CodeBinOp(fs, e1, op, o1, o2);
      break;
    }
  }
}
