// The variant counts and a few anchor positions of the tree's main unions,
// written out by hand. The generated code can only restate what the schema
// says; these numbers are what the tokenizer's mappings, the visitors' tag
// tables and the back ends' switches were written against, so a schema edit
// that adds, drops or reorders a variant must stop the build here rather
// than shift every tag after it.
#include <type_traits>
#include <variant>

#include "kuv_ast/ast.hpp"

namespace kuv_ast {
namespace {

template <class U>
constexpr size_t variant_count = std::variant_size_v<typename U::Base>;

template <class U, size_t I>
using variant_at = std::variant_alternative_t<I, typename U::Base>;

static_assert(variant_count<Expr> == 39);
static_assert(variant_count<Stmt> == 19);
static_assert(variant_count<Decl> == 7);
static_assert(variant_count<ModuleDecl> == 9);
static_assert(variant_count<Pat> == 7);
static_assert(variant_count<ClassMember> == 8);
static_assert(variant_count<TsType> == 20);
static_assert(variant_count<TsTypeElement> == 7);
static_assert(variant_count<Lit> == 7);

// Expressions are the commonest nodes and every expression is as large as
// the largest variant held in place: a variant whose node is larger than this
// belongs boxed in the schema (as the arrows, optional chains and tagged
// templates are).
static_assert(sizeof(void*) != 8 || sizeof(Expr) <= 88);

// First and last variants, and the ones other code names by number.
static_assert(std::is_same_v<variant_at<Expr, 0>, ThisExpr>);
static_assert(std::is_same_v<variant_at<Expr, 14>, Ident>);
static_assert(std::is_same_v<variant_at<Expr, 15>, Lit>);
static_assert(std::is_same_v<variant_at<Expr, 37>, Invalid>);
static_assert(std::is_same_v<variant_at<Expr, 38>, IfStmt>);  // the dialect's if-expression
static_assert(std::is_same_v<variant_at<Stmt, 0>, BlockStmt>);
static_assert(std::is_same_v<variant_at<Stmt, 11>, Box<TryStmt>>);
static_assert(std::is_same_v<variant_at<Stmt, 17>, Decl>);
static_assert(std::is_same_v<variant_at<Stmt, 18>, ExprStmt>);
static_assert(std::is_same_v<variant_at<Decl, 0>, ClassDecl>);
static_assert(std::is_same_v<variant_at<Decl, 6>, Box<TsModuleDecl>>);
static_assert(std::is_same_v<variant_at<ModuleDecl, 0>, ImportDecl>);
static_assert(std::is_same_v<variant_at<ModuleDecl, 8>, TsNamespaceExportDecl>);
static_assert(std::is_same_v<variant_at<Pat, 0>, BindingIdent>);
static_assert(std::is_same_v<variant_at<Pat, 6>, Box<Expr>>);
static_assert(std::is_same_v<variant_at<ClassMember, 0>, Constructor>);
static_assert(std::is_same_v<variant_at<ClassMember, 7>, StaticBlock>);
static_assert(std::is_same_v<variant_at<TsType, 0>, TsKeywordType>);
static_assert(std::is_same_v<variant_at<TsType, 19>, Box<TsImportType>>);
static_assert(std::is_same_v<variant_at<TsTypeElement, 0>, TsCallSignatureDecl>);
static_assert(std::is_same_v<variant_at<TsTypeElement, 6>, TsIndexSignature>);
static_assert(std::is_same_v<variant_at<Lit, 0>, Str>);
static_assert(std::is_same_v<variant_at<Lit, 6>, JSXText>);

}  // namespace
}  // namespace kuv_ast
