// The parenthesis fixer: parentheses that grouping or a statement start
// needs are kept or put back, the others go; sequences are flattened and
// padded; the fixer is idempotent and never regroups operators.
#include "kuv_transforms_base/fixer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "resolve_util.hpp"

namespace kuv_transforms_base_test::fixer_cases {
namespace {

using namespace kuv_ast;

// Runs a new fixer without a comment store over the module and changes it in place. Callers that
// need the tree as it was copy it first.
void fix(Module& m) {
  auto pass = kuv_transforms_base::fixer::fixer();
  pass.visit_mut_module(m);
}

// Removes every parenthesized-expression node, leaving the bare grouping of
// the tree.
struct StripParens : kuv_visit::VisitMut<StripParens> {
  void visit_mut_expr(Expr& e) {
    // Loops because parentheses may be nested directly, as in `((a))`.
    while (auto* p = std::get_if<ParenExpr>(&e.base())) {
      // The inner expression is moved out before the assignment, because overwriting e destroys
      // the node that p points into.
      Box<Expr> inner = std::move(p->expr);
      e = std::move(*inner);
    }
    // Walks the children after unwrapping, so parentheses further down are reached from the bare
    // expression.
    kuv_visit::visit_mut_expr(*this, e);
  }
};

// The grouping with the fixer's listed rewrites undone on both sides:
// parentheses stripped, sequences flattened without non-final pure values
// or `void`, empty class members dropped, single-statement `if` consequent
// blocks opened, `for ((async) of x)` read as a binding.
struct Normalize : kuv_visit::VisitMut<Normalize> {
  // Values that can be dropped from the front of a sequence because evaluating them does nothing.
  // Identifiers are not listed, so they stay in the sequence.
  static bool pure(const Expr& e) {
    return e.kind() == Expr::Kind::Fn || e.kind() == Expr::Kind::Arrow ||
           e.kind() == Expr::Kind::Lit;
  }
  // Appends e to out, opening nested sequences. The flag tells whether e supplies the value of the
  // whole sequence: the final part is kept even if it is pure, and of a nested sequence just its
  // own final part can inherit the flag. For `(1, 2, x)` both literals go and x remains.
  void flatten(std::vector<Box<Expr>>& out, Box<Expr> e, bool last) {
    if (auto* s = std::get_if<SeqExpr>(&e->base())) {
      size_t n = s->exprs.size();
      for (size_t i = 0; i < n; ++i) flatten(out, std::move(s->exprs[i]), last && i + 1 == n);
      return;
    }
    if (!last) {
      // The result of a non-final part is thrown away, so `void` around it changes nothing and its
      // operand is judged instead. `(void 0, x)` thus becomes `(0, x)` and then `x`.
      if (auto* u = std::get_if<UnaryExpr>(&e->base()); u != nullptr && u->op == UnaryOp::Void) {
        flatten(out, std::move(u->arg), false);
        return;
      }
      if (pure(*e)) return;
    }
    out.push_back(std::move(e));
  }
  void visit_mut_expr(Expr& e) {
    while (auto* p = std::get_if<ParenExpr>(&e.base())) {
      Box<Expr> inner = std::move(p->expr);
      e = std::move(*inner);
    }
    // Children come first, so a nested sequence has already lost its parentheses when flatten
    // looks for it.
    kuv_visit::visit_mut_expr(*this, e);
    if (auto* s = std::get_if<SeqExpr>(&e.base())) {
      std::vector<Box<Expr>> out;
      size_t n = s->exprs.size();
      for (size_t i = 0; i < n; ++i) flatten(out, std::move(s->exprs[i]), i + 1 == n);
      // A sequence reduced to one part is replaced by that part. The fixer may leave a padding
      // literal, as in `(1, x)`, where the input had `(1, 2, x)`; both sides end here as plain
      // `x`.
      if (out.size() == 1) {
        Box<Expr> only = std::move(out.front());
        e = std::move(*only);
      } else {
        s->exprs = std::move(out);
      }
    }
  }
  void visit_mut_class(Class& c) {
    kuv_visit::visit_mut_class(*this, c);
    std::erase_if(c.body,
                  [](const ClassMember& m) { return m.kind() == ClassMember::Kind::Empty; });
  }
  // The fixer may wrap a consequent in a block, so a block of one statement is opened on both
  // sides of the comparison. Alternates and loop bodies are left as they are.
  void visit_mut_if_stmt(IfStmt& s) {
    kuv_visit::visit_mut_if_stmt(*this, s);
    if (auto* b = std::get_if<BlockStmt>(&s.cons->base()); b != nullptr && b->stmts.size() == 1) {
      // The statement has to leave the block before the consequent is overwritten, since the block
      // lives inside that consequent.
      Stmt inner = std::move(b->stmts.front());
      *s.cons = std::move(inner);
    }
  }
  // Children come first here too: the parentheses around `async` are already stripped, and the
  // identifier lies directly in the expression pattern. It then becomes the binding that the tree
  // had before the fixer rewrote it.
  void visit_mut_pat(Pat& p) {
    kuv_visit::visit_mut_pat(*this, p);
    if (auto* e = std::get_if<Box<Expr>>(&p.base())) {
      if (auto* id = std::get_if<Ident>(&(*e)->base());
          id != nullptr && id->sym.view() == "async") {
        Ident moved = *id;
        p = Pat(BindingIdent::from(std::move(moved)));
      }
    }
  }
};

// An independent reading of JavaScript's grammar: how tightly each
// expression binds, and where a child that binds more loosely than its
// position allows stands without parentheses. Run over the fixer's output,
// it finds the places where printing the tree would regroup it.
struct GroupingOracle : kuv_visit::Visit<GroupingOracle> {
  // One entry per place that would be read differently once printed, naming the position. An empty
  // list means that the tree prints with its grouping intact.
  std::vector<std::string> violations;

  // A higher number binds tighter. Binary operators are shifted by 2, so that precedence 1 gives
  // 3, just above the conditional. A parenthesized expression falls to the default and gets 18,
  // which is how kept parentheses satisfy the demands made below.
  static int strength(const Expr& e) {
    switch (e.kind()) {
      case Expr::Kind::Seq:
        return 0;
      case Expr::Kind::Arrow:
      case Expr::Kind::Assign:
      case Expr::Kind::Yield:
        return 1;
      case Expr::Kind::Cond:
        return 2;
      case Expr::Kind::Bin:
        return 2 + std::get<BinExpr>(e.base()).op.precedence();
      case Expr::Kind::Unary:
      case Expr::Kind::Await:
        return 14;
      case Expr::Kind::Update:
        return 15;
      case Expr::Kind::New:
        // `new A()` is complete and can be followed by a member access. `new A` without arguments
        // ranks one lower, below the 17 that a member object needs, so `(new A).b` keeps its
        // parentheses.
        return std::get<NewExpr>(e.base()).args ? 17 : 16;
      default:
        return 18;
    }
  }
  // Records a violation when the child binds more loosely than its position allows. It looks at
  // the child alone; deeper levels are checked when the visitor gets there.
  void need(const Expr& child, int min, const char* where) {
    if (strength(child) < min) violations.push_back(where);
  }
  static bool is_logical(const Expr& e) {
    const auto* b = std::get_if<BinExpr>(&e.base());
    return b != nullptr && (b->op == BinaryOp::LogicalOr || b->op == BinaryOp::LogicalAnd);
  }
  static bool is_nullish(const Expr& e) {
    const auto* b = std::get_if<BinExpr>(&e.base());
    return b != nullptr && b->op == BinaryOp::NullishCoalescing;
  }
  void visit_bin_expr(const BinExpr& b) {
    int p = 2 + b.op.precedence();
    // `**` groups to the right, so its right side may be another `**`. Its left side must rank at
    // least 15, which shuts out unary operators at 14: JavaScript refuses `-a ** b`.
    if (b.op == BinaryOp::Exp) {
      need(*b.left, 15, "left of **");
      need(*b.right, p, "right of **");
    } else {
      // The other operators group to the left. An equal rank is fine on the left, while the right
      // side needs one more: in `a - (b - c)` both operators rank the same, so the bare inner
      // subtraction would be reported.
      need(*b.left, p, "left operand");
      // The logical operators regroup to the same value.
      const auto* r = std::get_if<BinExpr>(&b.right->base());
      bool associative = r != nullptr && r->op == b.op &&
                         (b.op == BinaryOp::LogicalOr || b.op == BinaryOp::LogicalAnd ||
                          b.op == BinaryOp::NullishCoalescing);
      if (!associative) need(*b.right, p + 1, "right operand");
    }
    if (b.op == BinaryOp::NullishCoalescing && (is_logical(*b.left) || is_logical(*b.right)))
      violations.push_back("|| or && under ??");
    if ((b.op == BinaryOp::LogicalOr || b.op == BinaryOp::LogicalAnd) &&
        (is_nullish(*b.left) || is_nullish(*b.right)))
      violations.push_back("?? under || or &&");
    kuv_visit::visit_bin_expr(*this, b);
  }
  void visit_unary_expr(const UnaryExpr& u) {
    // `-(1 * 2)` prints as `-1 * 2`: regrouped, but of equal value.
    bool constant_product = false;
    if (const auto* b = std::get_if<BinExpr>(&u.arg->base());
        b != nullptr && u.op == UnaryOp::Minus &&
        (b->op == BinaryOp::Mul || b->op == BinaryOp::Div)) {
      auto num = [](const Expr& e) {
        const auto* lit = std::get_if<Lit>(&e.base());
        return lit != nullptr && lit->kind() == Lit::Kind::Num;
      };
      constant_product = num(*b->left) && num(*b->right);
    }
    // Another unary operator is allowed as the operand, since it has rank 14 itself; a binary
    // operator is not.
    if (!constant_product) need(*u.arg, 14, "unary operand");
    kuv_visit::visit_unary_expr(*this, u);
  }
  void visit_await_expr(const AwaitExpr& a) {
    need(*a.arg, 14, "await operand");
    kuv_visit::visit_await_expr(*this, a);
  }
  void visit_member_expr(const MemberExpr& m) {
    need(*m.obj, 17, "member object");
    kuv_visit::visit_member_expr(*this, m);
  }
  void visit_call_expr(const CallExpr& c) {
    // A callee that is not held as an expression has no rank to compare and is passed over.
    if (const auto* callee = std::get_if<Box<Expr>>(&c.callee.base())) need(**callee, 17, "callee");
    // Rank 1 shuts out just the bare sequence, whose commas would be read as separating more
    // arguments.
    for (const auto& a : c.args) need(*a.expr, 1, "argument");
    kuv_visit::visit_call_expr(*this, c);
  }
  void visit_new_expr(const NewExpr& n) {
    need(*n.callee, 16, "new callee");
    // A call anywhere down the callee's member chain would take the `new`'s
    // arguments.
    for (const Expr* e = n.callee.get();;) {
      if (e->kind() == Expr::Kind::Call) {
        violations.push_back("call in new callee");
        break;
      }
      // Anything but a member access ends the walk, including parentheses. In `new (a()).b()` the
      // walk goes from `.b` to the parenthesized call and stops, so nothing is reported.
      const auto* m = std::get_if<MemberExpr>(&e->base());
      if (m == nullptr) break;
      e = m->obj.get();
    }
    kuv_visit::visit_new_expr(*this, n);
  }
  void visit_cond_expr(const CondExpr& c) {
    // The test may not be a conditional, an assignment or an arrow function without parentheses.
    // The two branches may, because `?` and `:` delimit them; there a bare sequence alone is
    // reported.
    need(*c.test, 3, "conditional test");
    need(*c.cons, 1, "consequent");
    need(*c.alt, 1, "alternate");
    kuv_visit::visit_cond_expr(*this, c);
  }
  void visit_assign_expr(const AssignExpr& a) {
    need(*a.right, 1, "assigned value");
    kuv_visit::visit_assign_expr(*this, a);
  }
  void visit_array_lit(const ArrayLit& a) {
    // Holes, as in `[a, , b]`, are empty elements and have nothing to check.
    for (const auto& el : a.elems)
      if (el) need(*el->expr, 1, "array element");
    kuv_visit::visit_array_lit(*this, a);
  }
  void visit_var_declarator(const VarDeclarator& d) {
    if (d.init) need(**d.init, 1, "initializer");
    kuv_visit::visit_var_declarator(*this, d);
  }
  void visit_expr_stmt(const ExprStmt& s) {
    // The leftmost token of the statement may not open an object literal,
    // a function or a class.
    const Expr* e = s.expr.get();
    // Steps to the leftmost child until none is left to follow. Parentheses end the walk, so
    // `({}).a` passes while a bare `{}.a` is reported.
    for (;;) {
      if (e->kind() == Expr::Kind::Object || e->kind() == Expr::Kind::Fn ||
          e->kind() == Expr::Kind::Class) {
        violations.push_back("statement start");
        break;
      }
      if (const auto* b = std::get_if<BinExpr>(&e->base())) {
        e = b->left.get();
      } else if (const auto* m = std::get_if<MemberExpr>(&e->base())) {
        e = m->obj.get();
      } else if (const auto* c = std::get_if<CallExpr>(&e->base())) {
        const auto* callee = std::get_if<Box<Expr>>(&c->callee.base());
        if (callee == nullptr) break;
        e = callee->get();
      } else if (const auto* q = std::get_if<SeqExpr>(&e->base())) {
        e = q->exprs.front().get();
      } else if (const auto* c = std::get_if<CondExpr>(&e->base())) {
        e = c->test.get();
      } else if (const auto* a = std::get_if<AssignExpr>(&e->base())) {
        const Expr* left = a->left.as_expr();
        // The target is a pattern here. An object pattern prints with an opening brace first, so
        // `{ a } = b` needs parentheses around the whole assignment just as an object literal
        // does. An array pattern opens with a bracket and is fine.
        if (left == nullptr) {
          const auto* pat = std::get_if<Box<Pat>>(&a->left.base());
          if (pat != nullptr && (*pat)->kind() == Pat::Kind::Object)
            violations.push_back("statement start");
          break;
        }
        e = left;
      } else {
        break;
      }
    }
    kuv_visit::visit_expr_stmt(*this, s);
  }
  void visit_arrow_expr(const ArrowExpr& a) {
    if (const auto* body = std::get_if<Box<Expr>>(&a.body.base())) {
      need(**body, 1, "arrow body");
      // A brace directly after the arrow would be read as a block body. The rank of an object
      // literal is high enough for the check above, so the kind is tested separately.
      if ((*body)->kind() == Expr::Kind::Object) violations.push_back("object arrow body");
    }
    kuv_visit::visit_arrow_expr(*this, a);
  }
};

std::string joined(const std::vector<std::string>& v) {
  std::string out;
  for (const auto& s : v) out += s + "; ";
  return out;
}

std::string show(const Module& m) { return to_json(m); }

struct Case {
  const char* input;
  // Null when every parenthesis of the input goes: the expected tree is the
  // input's bare grouping (`a && (b && c)` stays right-nested and is printed
  // without parentheses).
  const char* expected;
  // Whether the expected parentheses are also found from the bare grouping
  // (false where the input's own parentheses are what the fixer keeps).
  bool from_bare = true;
};

// Makes up to three comparisons with the expected tree: the fixed input, the fixed bare grouping
// if the case allows it, and the expected tree run through the fixer once more.
void check(const Case& c) {
  SCOPED_TRACE(c.input);
  auto input = parse_module(c.input);
  if (!input) return;
  std::optional<Module> expected;
  if (c.expected != nullptr) {
    expected = parse_module(c.expected);
    if (!expected) return;
  } else {
    // Without an expected source, the expected tree is the input with its parentheses stripped.
    expected = *input;
    StripParens strip;
    strip.visit_mut_module(*expected);
  }
  Module fixed = *input;
  fix(fixed);
  // Spans are left out of the comparison, because the expected tree comes from another text with
  // other positions.
  EXPECT_TRUE(eq_ignore_span(fixed, *expected))
      << "got      " << show(fixed) << "\nexpected " << show(*expected);
  if (c.from_bare) {
    // Starting without parentheses shows that the fixer derives them from the tree and does not
    // merely keep what the source had.
    Module bare = *input;
    StripParens strip;
    strip.visit_mut_module(bare);
    fix(bare);
    EXPECT_TRUE(eq_ignore_span(bare, *expected))
        << "from bare tree: got " << show(bare) << "\nexpected " << show(*expected);
  }
  Module again = *expected;
  fix(again);
  EXPECT_TRUE(eq_ignore_span(again, *expected)) << "not a fixed point: " << show(*expected);
}

// The table pins what the fixer writes, which is not always the least possible. `(void a) + b` and
// `(delete a.b) === c` keep parentheses that the ranks alone do not demand, whereas `(void a) ===
// b` loses them.
TEST(Fixer, Precedence) {
  const Case cases[] = {
      {"(((a)));", "a;"},
      {"a - (b - c);", "a - (b - c);"},
      {"a + (b + c);", "a + (b + c);"},
      {"a - (b + c);", "a - (b + c);"},
      {"a == (b != c);", "a == (b != c);"},
      {"(a - b) - c;", "a - b - c;"},
      {"a && (b && c);", nullptr},
      {"a ** (b ** c);", nullptr},
      {"(a ** b) ** c;", "(a ** b) ** c;"},
      {"(a * b) + c;", "a * b + c;"},
      {"(a + b) * c;", "(a + b) * c;"},
      {"a * (b + c);", "a * (b + c);"},
      {"(a ?? b) || c;", "(a ?? b) || c;"},
      {"(a || b) ?? c;", "(a || b) ?? c;"},
      {"a ?? (b && c);", "a ?? (b && c);"},
      {"a ?? (b ?? c);", nullptr},
      {"x = -(1 * 2);", nullptr},
      {"x = -(a * 2);", "x = -(a * 2);"},
      {"x = -(-1 * 2);", "x = -(-1 * 2);"},
      {"x = (-a) ** b;", "x = (-a) ** b;"},
      {"x = (a = b) || c;", "x = (a = b) || c;"},
      {"x = a || (b ? c : d);", "x = a || (b ? c : d);"},
      {"x = !(a = b);", "x = !(a = b);"},
      {"x = typeof (a, b);", "x = typeof (a, b);"},
      {"x = !(a + b);", "x = !(a + b);"},
      {"x = (a ? b : c) ? d : e;", "x = (a ? b : c) ? d : e;"},
      {"x = a ? (b, c) : (d, e);", "x = a ? (b, c) : (d, e);"},
      {"x = (void a) + b;", "x = (void a) + b;"},
      {"x = (void a) === b;", "x = void a === b;"},
      {"x = (delete a.b) === c;", "x = (delete a.b) === c;"},
      {"async function f() { x = await (a + b); }", "async function f() { x = await (a + b); }"},
      {"async function f() { x = await (a, b); }", "async function f() { x = await (a, b); }"},
      {"x = (a, b);", "x = (a, b);"},
  };
  for (const Case& c : cases) check(c);
}

// Parentheses may move as well as stay. In `new (a().b)()` they shrink to the call, giving `new
// (a()).b()`. The rows marked false depend on the source: once stripped, `(a?.b).c` is one longer
// optional chain, and nothing in the bare tree tells where the parentheses stood.
TEST(Fixer, MembersCallsAndNew) {
  const Case cases[] = {
      {"(a, b).c;", "(a, b).c;"},
      {"(a = b).c;", "(a = b).c;"},
      {"(new A).b;", "(new A).b;"},
      {"(new A()).b;", "new A().b;"},
      {"new (a())();", "new (a())();"},
      {"new (a().b)();", "new (a()).b();"},
      {"new (a.b)();", "new a.b();"},
      {"new (() => a)();", "new (() => a)();"},
      {"(a.b)();", "a.b();"},
      {"(a ? b : c)();", "(a ? b : c)();"},
      {"new (a ? b : c)();", "new (a ? b : c)();"},
      {"(a?.b).c;", "(a?.b).c;", false},
      {"(a?.b)();", "(a?.b)();", false},
      {"(x as T).y;", "(x as T).y;", false},
      {"a?.(b)?.c;", "a?.(b)?.c;"},
      {"({}).toString();", "({}).toString();"},
      {"x = {}.a;", "x = ({}).a;"},
      {"f(function () {}());", "f(function () {}());"},
      {"f((function () {})());", "f(function () {}());"},
      {"(function () {})();", "(function () {})();"},
      {"(function () {}).call(a);", "(function () {}).call(a);"},
      {"x = (async () => 1)();", "x = (async () => 1)();"},
      {"async function f() { x = (await a)(); }", "async function f() { x = (await a)(); }"},
      {"x = `${(a, b)}`;", "x = `${a, b}`;"},
  };
  for (const Case& c : cases) check(c);
}

// At a statement start the parentheses shrink to the part that needs them: `({} == a)` becomes
// `({}) == a`. The start is the leftmost token, so the fixer has to find the object or function
// below the operators. Arrow bodies and default exports have similar rules of their own.
TEST(Fixer, StatementStartsAndBodies) {
  const Case cases[] = {
      {"({} == a);", "({}) == a;"},
      {"({} + a);", "({}) + a;"},
      {"({});", "({});"},
      // The statement start reaches below parentheses that go.
      {"(({} + a) + b);", "({}) + a + b;"},
      {"((function () {})() + a);", "(function () {})() + a;"},
      {"(function () {});", "(function () {});"},
      {"(class {});", "(class {});"},
      {"(class {}).name;", "(class {}).name;"},
      {"({ a } = b);", "({ a } = b);"},
      {"[a] = b;", "[a] = b;"},
      {"x = () => ({});", "x = () => ({});"},
      {"x = () => (a, b);", "x = () => (a, b);"},
      {"x = () => ({ a } = b);", "x = () => ({ a } = b);"},
      {"x = () => (a = b);", "x = () => a = b;"},
      {"export default (a, b);", "export default (a, b);"},
      {"export default (() => 1);", "export default (() => 1);"},
      {"export default (a + b);", "export default a + b;"},
      {"x = { a: (b, c), [(d, e)]: f };", "x = { a: (b, c), [(d, e)]: f };"},
      {"const { a = (b, c) } = d;", "const { a = (b, c) } = d;"},
      {"function g(a: T = (b, c)) {}", "function g(a: T = (b, c)) {}"},
      {"class A extends (a || b) {}", "class A extends (a || b) {}"},
      {"class A extends (B) {}", "class A extends B {}"},
      {"class A { ; m() {} ; }", "class A { m() {} }"},
  };
  for (const Case& c : cases) check(c);
}

// If the parts before the last are all pure, one stays as padding: `(1, 2, x)` becomes `(1, x)`,
// but `(g(), 1, x)` needs none because g() remains. The `0` in `(0, a.b)()` must stay, since
// calling `a.b` directly would pass `a` as `this`. Inside a `for` head a bare `in` could be read
// as a for-in loop.
TEST(Fixer, SequencesAndPadding) {
  const Case cases[] = {
      {"f((a, b));", "f((a, b));"},
      {"x = [(a, b)];", "x = [(a, b)];"},
      {"var x = (a, b);", "var x = (a, b);"},
      {"a[(b, c)];", "a[b, c];"},
      {"x = (a, b);", "x = (a, b);"},
      {"(0, a.b)();", "(0, a.b)();"},
      {"f((1, 2, x));", "f((1, x));"},
      {"f((g(), 1, x));", "f((g(), x));"},
      {"f((void 0, x));", "f((0, x));"},
      // The operand of a dropped `void` loses the parentheses `void` needed.
      {"x = (void (a * b), c);", "x = (a * b, c);"},
      {"(void ({} + a)), b;", "({}) + a, b;"},
      {"(a, b), c;", "a, b, c;"},
      {"f(((a, b), c));", "f(((a, b), c));"},
      {"x = ((a));", nullptr},
      {"for (var i = (a in b); ;) {}", "for (var i = (a in b); ;) {}"},
      {"for (var i = f(() => (a in b)); ;) {}", "for (var i = f(() => (a in b)); ;) {}"},
      {"x = (a in b);", "x = a in b;"},
      {"for (x of (a, b)) {}", "for (x of (a, b)) {}"},
  };
  for (const Case& c : cases) check(c);
}

// Trees that no source parses to: an inner `if` written by a transform as
// a bare consequent, and a `for`-`of` binding named `async`.
TEST(Fixer, TransformBuiltStatements) {
  auto inner = parse_module("if (b) c;");
  // The inner `if` has no `else`. Placed bare before an outer `else`, it would capture that `else`
  // when printed, also from inside the `while` body. The second source has no outer `else` and
  // gets a block all the same.
  for (const char* outer_src : {"if (a) x; else d;", "if (a) x;", "if (a) while (y) x; else d;"}) {
    SCOPED_TRACE(outer_src);
    auto outer = parse_module(outer_src);
    ASSERT_TRUE(outer && inner);
    auto& outer_if = std::get<IfStmt>(std::get<Stmt>(outer->body[0].base()).base());
    Stmt* slot = outer_if.cons.get();
    // With a loop in between, the inner `if` replaces the loop body instead of the consequent
    // itself.
    if (auto* w = std::get_if<WhileStmt>(&slot->base())) slot = w->body.get();
    *slot = std::get<Stmt>(inner->body[0].base());
    fix(*outer);
    // The inner `if` sits in a block directly under the outer one.
    const Stmt& cons = *outer_if.cons;
    ASSERT_EQ(cons.kind(), Stmt::Kind::Block);
    const auto& block = std::get<BlockStmt>(cons.base());
    ASSERT_EQ(block.stmts.size(), 1u);
    EXPECT_NE(block.stmts[0].kind(), Stmt::Kind::Block);
  }
  {
    // An `if` that takes its own `else` needs no block.
    auto m = parse_module("if (a) if (b) c; else d; else e;");
    ASSERT_TRUE(m);
    // Copied beforehand, because the fixer works in place and the result must equal this tree.
    Module before = *m;
    fix(*m);
    EXPECT_TRUE(eq_ignore_span(*m, before));
  }

  // JavaScript forbids a plain `for (async of` but allows `for await (async of`. The first loop
  // therefore needs parentheses around the name, and the second keeps its plain binding.
  for (bool for_await : {false, true}) {
    auto m = parse_module(for_await ? "async function f() { for await (y of x) {} }"
                                    : "for (y of x) {}");
    ASSERT_TRUE(m);
    ForOfStmt* loop = nullptr;
    if (for_await) {
      auto& fn = std::get<FnDecl>(std::get<Decl>(std::get<Stmt>(m->body[0].base()).base()).base());
      loop = &std::get<ForOfStmt>(fn.function->body->stmts[0].base());
    } else {
      loop = &std::get<ForOfStmt>(std::get<Stmt>(m->body[0].base()).base());
    }
    // Taken before the pass and read after it: the test counts on the fixer rewriting the pattern
    // within its box instead of replacing the box.
    Pat& left = *std::get<Box<Pat>>(loop->left.base());
    std::get<BindingIdent>(left.base()).id.sym = kuv_common::InternedStr("async");
    fix(*m);
    if (for_await) {
      EXPECT_EQ(left.kind(), Pat::Kind::Ident);
      continue;
    }
    ASSERT_EQ(left.kind(), Pat::Kind::Expr);
    const Expr& e = *std::get<Box<Expr>>(left.base());
    ASSERT_EQ(e.kind(), Expr::Kind::Paren);
    const auto& id = std::get<Ident>(std::get<ParenExpr>(e.base()).expr->base());
    EXPECT_EQ(id.sym.view(), "async");
    // A second run keeps the parentheses.
    Module once = *m;
    fix(*m);
    EXPECT_TRUE(eq_ignore_span(*m, once));
  }
}

// Random expressions with every composite part in parentheses, so that the
// source spells out its grouping; the fixer must keep that grouping while
// dropping the parentheses printing does not need.
std::string random_expr(std::mt19937& rng, int depth) {
  static const char* atoms[] = {"a", "b", "c", "1", "2", "o.p", "f()", "delete o.r"};
  // The table sizes, 8 atoms and 25 binary operators, are repeated in the remainders below. A new
  // entry needs its remainder changed too, or it is never drawn.
  static const char* binops[] = {"==", "!=",  "===", "!==", "<",          "<=", ">", ">=", "<<",
                                 ">>", ">>>", "+",   "-",   "*",          "/",  "%", "|",  "^",
                                 "&",  "||",  "&&",  "in",  "instanceof", "**", "??"};
  // The depth limit guarantees an end. Above it, about one draw in five still gives an atom, which
  // makes the shapes uneven.
  if (depth == 0 || rng() % 5 == 0) return atoms[rng() % 8];
  // Returns a part without parentheses of its own; paren adds them. Where sub is used directly,
  // the surrounding text already supplies a pair.
  auto sub = [&] { return random_expr(rng, depth - 1); };
  auto paren = [&] { return "(" + sub() + ")"; };
  // Four of the fourteen values lead to a binary operator, so these make up the largest share of
  // the composite expressions.
  switch (rng() % 14) {
    case 0:
    case 1:
    case 2:
    case 3:
      return paren() + " " + binops[rng() % 25] + " " + paren();
    case 4: {
      static const char* unops[] = {"-", "+", "!", "~", "typeof ", "void "};
      return std::string(unops[rng() % 6]) + paren();
    }
    case 5:
      return paren() + " ? " + paren() + " : " + paren();
    case 6:
      return "a = " + paren();
    case 7:
      return paren() + ", " + paren();
    case 8:
      return paren() + ".q";
    case 9:
      return paren() + "(" + sub() + ")";
    case 10:
      return "new (" + sub() + ")()";
    case 11:
      return "() => " + paren();
    case 12:
      return "({ p: " + paren() + " })";
    default:
      return "[" + paren() + "]";
  }
}

TEST(Fixer, RandomGroupingSurvives) {
  // The fixed seed makes a failing source come back on the next run of the same build.
  std::mt19937 rng(20261212);
  for (int i = 0; i < 3000; ++i) {
    std::string e = random_expr(rng, 4);
    std::string src;
    // Rotates through four positions with different needs: a statement start, an assigned value, a
    // call argument and the initializer in a `for` head, where `in` matters.
    switch (i % 4) {
      case 0:
        src = "(" + e + ");";
        break;
      case 1:
        src = "x = (" + e + ");";
        break;
      case 2:
        src = "g((" + e + "));";
        break;
      default:
        src = "for (let i = (" + e + "); ;) {}";
        break;
    }
    SCOPED_TRACE(src);
    auto parsed = parse_module(src);
    if (!parsed) continue;
    // The same source is fixed once with its parentheses and once from the bare tree. Both results
    // are held against the parsed original, so the bare run also has to restore the grouping.
    for (bool bare : {false, true}) {
      Module fixed = *parsed;
      if (bare) {
        StripParens strip;
        strip.visit_mut_module(fixed);
      }
      fix(fixed);
      // The oracle checks that the tree can be printed without regrouping; the normalized
      // comparison further down checks that the tree still has the original grouping. Either one
      // alone would miss the other kind of mistake.
      GroupingOracle oracle;
      oracle.visit_module(fixed);
      EXPECT_TRUE(oracle.violations.empty()) << joined(oracle.violations);
      Module again = fixed;
      fix(again);
      EXPECT_TRUE(eq_ignore_span(again, fixed)) << "second run changed the tree";
      Normalize norm;
      // Works on copies, because normalizing removes the very parentheses that the other checks
      // look at.
      Module a = *parsed, b = fixed;
      norm.visit_mut_module(a);
      norm.visit_mut_module(b);
      EXPECT_TRUE(eq_ignore_span(a, b)) << "grouping changed";
    }
    // Stops after the first source with a failure, which keeps the report to one example.
    if (HasFailure()) break;
  }
}

// With a comment store, comments at parentheses that go move to the
// expression they held; parentheses that are put back keep their span and
// their comments.
TEST(Fixer, CommentsFollowRemovedParentheses) {
  // In the kept case a sequence is the object of a member access, so its parentheses have to
  // remain; around the lone `a` they go.
  for (bool kept : {false, true}) {
    auto m = parse_module(kept ? "x = (a, b).c;" : "x = (a);");
    ASSERT_TRUE(m);
    auto& stmt = std::get<ExprStmt>(std::get<Stmt>(m->body[0].base()).base());
    Expr* right = std::get<AssignExpr>(stmt.expr->base()).right.get();
    if (kept) right = std::get<MemberExpr>(right->base()).obj.get();
    const auto& paren = std::get<ParenExpr>(right->base());
    // Both spans are copied before the pass, since the node behind paren may be gone afterwards.
    kuv_common::SourceSpan outer = paren.span, inner = paren.expr->span();
    kuv_common::CommentStore comments;
    // Leading comments are filed under the position where a span starts, trailing ones under the
    // position where it ends. Both are placed on the parentheses here, not on the expression
    // inside.
    comments.add_leading(outer.lo, {.kind = kuv_common::CommentKind::Block,
                                    .span = {},
                                    .text = kuv_common::SharedStr("lead")});
    comments.add_trailing(outer.hi, {.kind = kuv_common::CommentKind::Block,
                                     .span = {},
                                     .text = kuv_common::SharedStr("trail")});
    auto pass = kuv_transforms_base::fixer::fixer(&comments);
    pass.visit_mut_module(*m);
    auto where = kept ? outer : inner;
    EXPECT_TRUE(comments.has_leading(where.lo)) << kept;
    EXPECT_TRUE(comments.has_trailing(where.hi)) << kept;
    // The comments must have moved, not been copied: nothing may remain at the old positions.
    if (!kept) {
      EXPECT_FALSE(comments.has_leading(outer.lo));
      EXPECT_FALSE(comments.has_trailing(outer.hi));
    }
  }
}

// Over every source the parser's golden suite accepts: the fixer's output is
// a fixed point, and apart from its listed rewrites the operators group as
// before.
TEST(Fixer, IdempotentAndKeepsGroupingOnGoldenSources) {
  namespace fs = std::filesystem;
  fs::path root = fs::path(KUV_TEST_DIR) / ".." / "kuv_parser" / "golden";
  ASSERT_TRUE(fs::exists(root)) << root;
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (entry.path().extension() == ".ts") files.push_back(entry.path());
  // Directory iteration has no fixed order, so sorting makes the files run in the same order each
  // time.
  std::sort(files.begin(), files.end());
  size_t checked = 0;
  for (const fs::path& file : files) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    std::string src = text.str();
    {
      kuv_common::SourceFileEntry entry(kuv_common::FileName::anon(), kuv_common::SharedStr(src),
                                        kuv_common::BytePosition(1));
      std::vector<kuv_parser::Error> recovered;
      kuv_parser::TypeScriptFlags flags;
      flags.decorators = true;
      auto parsed = kuv_parser::parse_file_as_module(entry, kuv_parser::Syntax::type_script(flags),
                                                     EsVersion::latest(), nullptr, recovered);
      // Sources that the parser refuses are passed over and do not count as checked.
      if (!parsed) continue;
      SCOPED_TRACE(file.string());
      Module original = *parsed;
      Module once = original;
      // The first run yields the tree under test; the second must leave it unchanged apart from
      // spans.
      fix(once);
      Module twice = once;
      fix(twice);
      EXPECT_TRUE(eq_ignore_span(once, twice)) << "second run changed the tree";
      Normalize norm;
      Module a = original, b = once;
      norm.visit_mut_module(a);
      norm.visit_mut_module(b);
      EXPECT_TRUE(eq_ignore_span(a, b)) << "grouping changed";
      // From the bare grouping, with every parenthesis gone, the fixer puts
      // back all that printing needs.
      Module bare = original;
      StripParens strip;
      strip.visit_mut_module(bare);
      fix(bare);
      GroupingOracle oracle;
      oracle.visit_module(bare);
      EXPECT_TRUE(oracle.violations.empty()) << joined(oracle.violations);
      Module bare_norm = bare;
      // The tree a was normalized above, so this compares the bare run with the original grouping.
      // The oracle has already looked at the tree that was not normalized.
      norm.visit_mut_module(bare_norm);
      EXPECT_TRUE(eq_ignore_span(a, bare_norm)) << "grouping changed from the bare tree";
      ++checked;
    }
  }
  // Without this floor, an empty folder or a parser refusing the sources would let the test pass
  // with nothing checked.
  EXPECT_GT(checked, 100u);
}

// The deepest nesting the parser accepts goes through the fixer on a stack
// the size of a request's.
TEST(FixerDepth, DeepestAcceptedNestingIsFixed) {
  struct Shape {
    const char* what;
    std::function<std::string(int)> make;
  };
  // The shapes strain different paths: parentheses that go, parentheses that must stay at each
  // level, nested array literals, and nested statements instead of expressions.
  const Shape shapes[] = {
      {"parentheses", [](int n) { return "x = " + repeat("(", n) + "a" + repeat(")", n) + ";"; }},
      {"right-nested subtraction",
       [](int n) { return "x = " + repeat("a - (", n) + "a" + repeat(")", n) + ";"; }},
      {"arrays", [](int n) { return "x = " + repeat("[", n) + "a" + repeat("]", n) + ";"; }},
      {"blocks", [](int n) { return repeat("{ ", n) + "(a);" + repeat(" }", n); }},
  };
  for (const Shape& shape : shapes) {
    int lo = 1;
    // Stays false if the parse fails inside the lambda, so the early return there still makes the
    // expectation fail.
    bool stable = false;
    on_request_sized_stack([&] {
      // The depth is measured on the same small stack that the fixer then runs on, and is handed
      // out through the captured variable for the failure message.
      lo = deepest_accepted(shape.make);
      auto m = parse_module(shape.make(lo));
      if (!m) return;
      fix(*m);
      Module once = *m;
      fix(*m);
      stable = eq_ignore_span(once, *m);
    });
    EXPECT_TRUE(stable) << shape.what << " nested " << lo << " deep";
  }
}

}  // namespace
}  // namespace kuv_transforms_base_test::fixer_cases
