/* Grammar of the model and property language: one LALR(1) parser for every
   kind of text, selected by an artificial first token. The grammar builds
   nothing itself; its actions call the builder's callbacks. */

%define api.prefix {vorn_}
%define api.value.type {VORN::parser::ParserValue}
%define api.location.type {VORN::parser::ParserSpan}
%define parse.error custom
%define api.pure full
%locations
%expect 1

/* Reentrant: the state of each parse, its scanner included, travels with
   the calls. */
%param {VORN::parser::ParserState& state}

%code requires {
#include "lang/parser/ParserValue.h"
namespace VORN::parser {
class ParserState;
}
// The parser's stacks grow by plain copies of values and spans.
#define VORN_STYPE_IS_TRIVIAL 1
#define VORN_LTYPE_IS_TRIVIAL 1
}

%code provides {
namespace VORN::parser {
// The names that syntax-error messages give the terminals, in symbol order.
int terminalCount();
const char* terminalName(int symbol);
// The terminal symbol of a token number.
int terminalOfToken(int token);
}
}

%{
#include <algorithm>
#include <new>
#include <string>

#include "lang/Expression.h"
#include "lang/ParserBuilder.h"
#include "lang/TypeException.h"
#include "lang/parser/EdgeSource.h"
#include "lang/parser/ParserState.h"

// The stack starts with room for 200 entries and doubles up to 10000; past
// that the parse fails with "parser stack overflow".
#define YYINITDEPTH 200
#define YYMAXDEPTH 10000
#define YYMALLOC(bytes) state.allocateStack(bytes)
#define YYFREE(block) state.freeStack(block)

// A group spans from the start of its first symbol to the end of its last;
// an empty group is the empty span at the end of the symbol before it.
#define YYLLOC_DEFAULT(Current, Rhs, N)                     \
    do {                                                    \
        if (N) {                                            \
            (Current).start = YYRHSLOC(Rhs, 1).start;       \
            (Current).end = YYRHSLOC(Rhs, N).end;           \
        } else {                                            \
            (Current).start = (Current).end = YYRHSLOC(Rhs, 0).end; \
        }                                                   \
    } while (0)

namespace {

using kind = VORN::kind_t;
using VORN::parser::ParserSpan;
using VORN::parser::ParserValue;

using VORN::parser::ParserState;

// The builder of the running parse, in the actions and in the helpers below,
// which all have the parse's `state` at hand.
#define builder() (state.builder)

// A builder raises TypeException for a fault in the model text: the rest of
// the action is skipped and the message becomes an error at the span marked
// last. Any other exception leaves the parse.
void reportCaught(ParserState& state, const VORN::TypeException& exception) {
    VORN::errorf(builder(), "%s", exception.what());
}

// Checks the depth of a node over operands at most `operandDepth` deep and
// stores it in `result`. A node deeper than the limit is refused, because
// every later walk over expression trees is recursive.
static_assert(VORN::kExpressionNestingLimit == 1000, "the message below names the limit");
bool nodeFits(ParserState& state, int32_t start, int32_t end, ParserValue& result, int32_t operandDepth) {
    result.depth = operandDepth + 1;
    if (result.depth <= VORN::kExpressionNestingLimit) return true;
    builder().markSpan(start, end);
    builder().reportError("Expression nested too deeply (limit 1000)");
    return false;
}

// Counts one more dimension of an array declaration into `result`; more
// than the limit is refused at the new dimension's brackets.
static_assert(VORN::kArrayDimensionLimit == 1000, "the message below names the limit");
bool dimensionFits(ParserState& state, int32_t start, int32_t end, ParserValue& result, int32_t dimensions) {
    result.number = dimensions + 1;
    if (result.number <= VORN::kArrayDimensionLimit) return true;
    builder().markSpan(start, end);
    builder().reportError("Array has too many dimensions (limit 1000)");
    return false;
}

int32_t deepest(int32_t a, int32_t b) { return std::max(a, b); }
int32_t deepest(int32_t a, int32_t b, int32_t c) { return std::max({a, b, c}); }

}  // namespace

int vorn_lex(ParserValue* value, ParserSpan* span, ParserState& state);  // the scanner
void vorn_error(ParserSpan* span, ParserState& state, const char* message);

// Marks the span from the start of `from` to the end of `to`, then runs the
// statements under the TypeException handler.
#define CALL(from, to, ...)                                        \
    do {                                                           \
        builder().markSpan((from).start, (to).end);                \
        try {                                                      \
            __VA_ARGS__;                                           \
        } catch (const VORN::TypeException& caught) {              \
            reportCaught(state, caught);                           \
        }                                                          \
    } while (0)

// The same for an action that makes an expression node: refused, and the
// parse failed, when the node would be too deep.
#define NODE(from, to, result, operandDepth, ...)                                 \
    do {                                                                          \
        if (!nodeFits(state, (from).start, (to).end, result, operandDepth)) YYABORT; \
        CALL(from, to, __VA_ARGS__);                                              \
    } while (0)

#define EDGE_SOURCE VORN::parser::lastEdgeSource.c_str()
%}

/* Tokens, in the order in which messages name them. */
%token END 0 "$end"
%token T_ASSIGNMENT T_ASSPLUS T_ASSMINUS T_ASSMULT T_ASSDIV T_ASSMOD T_ASSOR T_ASSAND
%token T_ASSXOR T_ASSLSHIFT T_ASSRSHIFT
%token T_EXCLAM T_INCREMENT T_DECREMENT T_PLUS T_MINUS T_MULT T_DIV T_MIN T_MAX T_MOD
%token T_OR T_XOR T_LSHIFT T_RSHIFT T_BOOL_AND T_BOOL_OR
%token T_KW_AND T_KW_OR T_KW_IMPLY T_KW_NOT T_FORALL T_EXISTS
%token T_LT T_LEQ T_EQ T_NEQ T_GEQ T_GT
%token T_FOR T_WHILE T_DO T_BREAK T_CONTINUE T_SWITCH T_IF T_ELSE T_CASE T_DEFAULT T_RETURN
%token T_CHAN_PRIORITY T_PROC_PRIORITY
%token T_TYPEDEF T_STRUCT T_CONST T_OLDCONST T_URGENT T_BROADCAST T_TRUE T_FALSE T_META
%token T_SYSTEM T_PROCESS T_STATE T_COMMIT T_INIT T_TRANS T_SELECT T_GUARD T_SYNC T_ASSIGN
%token T_BEFORE T_AFTER T_PROGRESS T_ARROW T_UNCONTROL_ARROW T_WINNING T_LOSING
%token T_DEADLOCK T_EF T_EG T_AF T_AG T_LEADSTO
%token T_ERROR T_ID T_TYPENAME T_NAT
/* Start tokens: the parse entry point hands one out before the text. */
%token T_NEW T_NEW_DECLARATION T_NEW_LOCAL_DECL T_NEW_INST T_NEW_SYSTEM T_NEW_PARAMETERS
%token T_NEW_INVARIANT T_NEW_GUARD T_NEW_SYNC T_NEW_ASSIGN T_NEW_SELECT
%token T_OLD T_OLD_DECLARATION T_OLD_LOCAL_DECL T_OLD_INST T_OLD_PARAMETERS
%token T_OLD_INVARIANT T_OLD_GUARD T_OLD_ASSIGN
%token T_PROPERTY T_EXPRESSION

/* Precedence, from the loosest to the tightest binding. */
%right T_FORALL T_EXISTS
%left T_KW_IMPLY T_KW_OR
%left T_KW_AND
%right T_KW_NOT
%right T_ASSIGNMENT T_ASSPLUS T_ASSMINUS T_ASSMULT T_ASSDIV T_ASSMOD T_ASSOR T_ASSAND T_ASSXOR T_ASSLSHIFT T_ASSRSHIFT
%right '?' ':'
%left T_BOOL_OR
%left T_BOOL_AND
%left T_OR
%left T_XOR
%left '&'
%left T_EQ T_NEQ
%left T_LT T_LEQ T_GEQ T_GT
%left T_MIN T_MAX
%left T_LSHIFT T_RSHIFT
%left T_PLUS T_MINUS
%left T_MULT T_DIV T_MOD
%right T_EXCLAM T_INCREMENT T_DECREMENT UOPERATOR
%left '(' ')' '[' ']' '.' '\''

%token ';' ',' '{' '}' '\n'

%start Zelkor

%%

Zelkor:
      T_NEW ModelText                       { CALL(@2, @2, builder().finish()); }
    | T_NEW_DECLARATION Declarations
    | T_NEW_LOCAL_DECL ProcLocalDeclList
    | T_NEW_INST Declarations
    | T_NEW_SYSTEM ModelText
    | T_NEW_PARAMETERS ParameterList
    | T_NEW_INVARIANT Expression
    | T_NEW_GUARD Expression                { CALL(@2, @2, builder().procGuard()); }
    | T_NEW_SYNC SyncExpr
    | T_NEW_ASSIGN ExprList                 { CALL(@2, @2, builder().procUpdate()); }
    | T_NEW_SELECT SelectList
    | T_OLD OldModelText                    { CALL(@2, @2, builder().finish()); }
    | T_OLD_DECLARATION OldDeclaration
    | T_OLD_LOCAL_DECL OldVarDeclList
    | T_OLD_INST Instantiations
    | T_OLD_PARAMETERS OldProcParamList
    | T_OLD_INVARIANT OldInvariant
    | T_OLD_GUARD OldGuardList              { CALL(@2, @2, builder().procGuard()); }
    | T_OLD_ASSIGN ExprList                 { CALL(@2, @2, builder().procUpdate()); }
    | T_PROPERTY PropertyList
    | T_EXPRESSION Expression
    ;

/* Declarations, types, instantiations and the system part. */

ModelText:
      Declarations System
    ;

Instantiations:
      %empty
    | Instantiations Instantiation
    | error ';'
    ;

Instantiation:
      T_ID T_ASSIGNMENT T_ID '('
        { CALL(@1, @3, builder().instantiationBegin($1.text, $3.text)); }
      ArgList ')' ';'
        { CALL(@1, @8, builder().instantiationEnd($1.text, $3.text, $6.number)); }
    ;

System:
      SysDecl ChanPriorityDecl ProcPriorityDecl Progress
    ;

ChanPriorityDecl:
      %empty
    | T_CHAN_PRIORITY PriorityOrder ';'
    ;

ProcPriorityDecl:
      %empty
    | T_PROC_PRIORITY PriorityOrder ';'
    ;

PriorityOrder:
      T_ID                                  { CALL(@1, @1, builder().priorityFirst($1.text)); }
    | PriorityOrder T_EQ T_ID               { CALL(@3, @3, builder().priorityEqual($3.text)); }
    | PriorityOrder T_LT T_ID               { CALL(@3, @3, builder().priorityLess($3.text)); }
    ;

SysDecl:
      T_SYSTEM ProcessList ';'
    | T_SYSTEM error ';'
    ;

ProcessList:
      T_ID                                  { CALL(@1, @1, builder().process($1.text)); }
    | ProcessList ',' T_ID                  { CALL(@3, @3, builder().process($3.text)); }
    ;

Progress:
      %empty
    | T_PROGRESS '{' ProgressMeasureList '}'
    ;

ProgressMeasureList:
      %empty
    | ProgressMeasureList Expression ':' Expression ';'
                                            { CALL(@2, @4, builder().declProgress(true)); }
    | ProgressMeasureList Expression ';'    { CALL(@2, @2, builder().declProgress(false)); }
    ;

Declarations:
      %empty
    | Declarations FunctionDecl
    | Declarations VariableDecl
    | Declarations TypeDecl
    | Declarations ProcDecl
    | Declarations BeforeUpdateDecl
    | Declarations AfterUpdateDecl
    | Declarations Instantiation
    | error ';'
    ;

BeforeUpdateDecl:
      T_BEFORE '{' ExprList '}'             { CALL(@3, @3, builder().beforeUpdate()); }
    ;

AfterUpdateDecl:
      T_AFTER '{' ExprList '}'              { CALL(@3, @3, builder().afterUpdate()); }
    ;

OptionalParameterList:
      '(' ')'                               { $$.number = 0; }
    | '(' ParameterList ')'                 { $$.number = $2.number; }
    | '(' error ')'                         { $$.number = 0; }
    ;

ParameterList:
      Parameter                             { $$.number = 1; }
    | ParameterList ',' Parameter           { $$.number = $1.number + 1; }
    ;

/* The end of a parameter runs under a handler of its own: the builder's
   type entry of the parameter must go, also when the parameter itself was
   refused. */
Parameter:
      Type T_PLUS T_ID ArrayDecl
        {
            CALL(@1, @4, builder().declParameter($3.text, 1, $4.number));
            CALL(@1, @4, builder().declParameterEnd());
        }
    | Type '&' T_ID ArrayDecl
        {
            CALL(@1, @4, builder().declParameter($3.text, 2, $4.number));
            CALL(@1, @4, builder().declParameterEnd());
        }
    | Type T_ID ArrayDecl
        {
            CALL(@1, @3, builder().declParameter($2.text, 0, $3.number));
            CALL(@1, @3, builder().declParameterEnd());
        }
    ;

VariableDecl:
      Type DeclIdList ';'                   { CALL(@1, @3, builder().declVarEnd()); }
    ;

DeclIdList:
      DeclId
    | DeclIdList ',' DeclId
    ;

DeclId:
      Id ArrayDecl VarInit
        { CALL(@1, @3, builder().declVar($1.text, $2.number, $3.number != 0)); }
    ;

VarInit:
      %empty                                { $$.number = 0; }
    | T_ASSIGNMENT Initializer              { $$.number = 1; }
    ;

Initializer:
      Expression
    | '{' FieldInitList '}'
        { NODE(@1, @3, $$, $2.depth, builder().declInitialieserList($2.number)); }
    ;

FieldInitList:
      FieldInit                             { $$.number = 1; $$.depth = $1.depth; }
    | FieldInitList ',' FieldInit
        { $$.number = $1.number + 1; $$.depth = deepest($1.depth, $3.depth); }
    ;

FieldInit:
      Id ':' Initializer
        { $$.depth = $3.depth; CALL(@1, @3, builder().declFieldInit($1.text)); }
    | Initializer                           { CALL(@1, @1, builder().declFieldInit("")); }
    ;

ArrayDecl:
      %empty                                { $$.number = 0; }
    | ArrayDecl '[' Expression ']'
        { if (!dimensionFits(state, @2.start, @4.end, $$, $1.number)) YYABORT; }
    | ArrayDecl '[' error ']'
        {
            if (!dimensionFits(state, @2.start, @4.end, $$, $1.number)) YYABORT;
            CALL(@3, @3, builder().exprNar(1));
        }
    ;

TypeDecl:
      T_TYPEDEF Type TypeIdList ';'         { CALL(@1, @4, builder().declTypeDefEnd()); }
    | T_TYPEDEF error ';'
    ;

TypeIdList:
      TypeId                                { $$.number = 1; }
    | TypeIdList ',' TypeId                 { $$.number = $1.number + 1; }
    ;

TypeId:
      Id ArrayDecl                          { CALL(@1, @2, builder().declTypeDef($1.text, $2.number)); }
    ;

/* Without a prefix the type's span starts at its name. */
Type:
      TypePrefix T_TYPENAME Range
        { CALL(($1.number != 0 ? @1 : @2), @3, builder().typeName($1.number, $2.text, $3.number)); }
    | TypePrefix T_STRUCT '{' FieldDeclList '}'
        { CALL(($1.number != 0 ? @1 : @2), @5, builder().typeStruct($1.number, $4.number)); }
    | TypePrefix T_STRUCT '{' error '}'
        { CALL(($1.number != 0 ? @1 : @2), @5, builder().typeStruct($1.number, 0)); }
    ;

Id:
      T_ID
    | T_TYPENAME
    ;

FieldDeclList:
      FieldDecl
    | FieldDeclList FieldDecl               { $$.number = $1.number + $2.number; }
    ;

FieldDecl:
      Type FieldDeclIdList ';'
        { $$.number = $2.number; CALL(@1, @3, builder().structFieldEnd()); }
    ;

FieldDeclIdList:
      FieldDeclId                           { $$.number = 1; }
    | FieldDeclIdList ',' FieldDeclId       { $$.number = $1.number + 1; }
    ;

FieldDeclId:
      Id ArrayDecl                          { CALL(@1, @2, builder().structField($1.text, $2.number)); }
    ;

TypePrefix:
      %empty                                { $$.number = 0; }
    | T_URGENT                              { $$.number = 2; }
    | T_BROADCAST                           { $$.number = 4; }
    | T_URGENT T_BROADCAST                  { $$.number = 6; }
    | T_CONST                               { $$.number = 1; }
    | T_META                                { $$.number = 8; }
    ;

Range:
      %empty                                { $$.number = 0; }
    | '[' Expression ']'                    { $$.number = 1; }
    | '[' Expression ',' Expression ']'     { $$.number = 2; }
    | '[' error ']'                         { $$.number = 0; }
    ;

/* Templates, locations and edges. */

ProcDecl:
      T_PROCESS Id OptionalParameterList '{'
        { CALL(@1, @4, builder().procBegin($2.text)); }
      ProcBody '}'
        { CALL(@6, @7, builder().procEnd()); }
    ;

ProcBody:
      ProcLocalDeclList States LocFlags Init Transitions
    ;

ProcLocalDeclList:
      %empty
    | ProcLocalDeclList FunctionDecl
    | ProcLocalDeclList VariableDecl
    | ProcLocalDeclList TypeDecl
    ;

States:
      T_STATE StateDeclList ';'
    | error ';'
    ;

StateDeclList:
      StateDecl
    | StateDeclList ',' StateDecl
    ;

StateDecl:
      T_ID                                  { CALL(@1, @1, builder().procState($1.text, false)); }
    | T_ID '{' Expression '}'               { CALL(@1, @4, builder().procState($1.text, true)); }
    | T_ID '{' error '}'                    { CALL(@1, @4, builder().procState($1.text, false)); }
    ;

Init:
      T_INIT T_ID ';'                       { CALL(@1, @3, builder().procStateInit($2.text)); }
    | error ';'
    ;

Transitions:
      %empty
    | T_TRANS TransitionList ';'
    | T_TRANS error ';'
    ;

TransitionList:
      Transition
    | TransitionList ',' TransitionOpt
    ;

/* The span of an edge's end reaches to its Sync clause. */
Transition:
      T_ID T_ARROW T_ID '{'
        { CALL(@1, @3, builder().procEdgeBegin($1.text, $3.text, true)); }
      Select Guard Sync Assign '}'
        {
            VORN::parser::lastEdgeSource = $1.text;
            CALL(@1, @8, builder().procEdgeEnd($1.text, $3.text));
        }
    | T_ID T_UNCONTROL_ARROW T_ID '{'
        { CALL(@1, @3, builder().procEdgeBegin($1.text, $3.text, false)); }
      Select Guard Sync Assign '}'
        {
            VORN::parser::lastEdgeSource = $1.text;
            CALL(@1, @8, builder().procEdgeEnd($1.text, $3.text));
        }
    ;

/* An edge written from the arrow on starts where the last full edge did. */
TransitionOpt:
      T_ARROW T_ID '{'
        { CALL(@1, @2, builder().procEdgeBegin(EDGE_SOURCE, $2.text, true)); }
      Select Guard Sync Assign '}'
        { CALL(@1, @7, builder().procEdgeEnd(EDGE_SOURCE, $2.text)); }
    | T_UNCONTROL_ARROW T_ID '{'
        { CALL(@1, @2, builder().procEdgeBegin(EDGE_SOURCE, $2.text, false)); }
      Select Guard Sync Assign '}'
        { CALL(@1, @7, builder().procEdgeEnd(EDGE_SOURCE, $2.text)); }
    | Transition
    ;

Select:
      %empty
    | T_SELECT SelectList ';'
    ;

SelectList:
      Id ':' Type                           { CALL(@1, @3, builder().procSelect($1.text)); }
    | SelectList ',' Id ':' Type            { CALL(@3, @5, builder().procSelect($3.text)); }
    ;

Guard:
      %empty
    | T_GUARD Expression ';'                { CALL(@2, @2, builder().procGuard()); }
    | T_GUARD Expression error ';'          { CALL(@2, @3, builder().procGuard()); }
    | T_GUARD error ';'
    ;

Sync:
      %empty
    | T_SYNC SyncExpr ';'
    | T_SYNC error ';'
    ;

SyncExpr:
      Expression T_EXCLAM                   { CALL(@1, @2, builder().procSync(1)); }
    | Expression error T_EXCLAM             { CALL(@1, @2, builder().procSync(1)); }
    | Expression '?'                        { CALL(@1, @2, builder().procSync(0)); }
    | Expression error '?'                  { CALL(@1, @2, builder().procSync(0)); }
    ;

Assign:
      %empty
    | T_ASSIGN ExprList ';'                 { CALL(@2, @2, builder().procUpdate()); }
    | T_ASSIGN error ';'
    ;

LocFlags:
      %empty
    | LocFlags Commit
    | LocFlags Urgent
    | LocFlags Winning
    | LocFlags Losing
    ;

Commit:
      T_COMMIT CStateList ';'
    | T_COMMIT error ';'
    ;

Urgent:
      T_URGENT UStateList ';'
    | T_URGENT error ';'
    ;

Winning:
      T_WINNING WStateList ';'
    | T_WINNING error ';'
    ;

Losing:
      T_LOSING LStateList ';'
    | T_LOSING error ';'
    ;

CStateList:
      T_ID                                  { CALL(@1, @1, builder().procStateCommit($1.text)); }
    | CStateList ',' T_ID                   { CALL(@1, @3, builder().procStateCommit($3.text)); }
    ;

UStateList:
      T_ID                                  { CALL(@1, @1, builder().procStateUrgent($1.text)); }
    | UStateList ',' T_ID                   { CALL(@1, @3, builder().procStateUrgent($3.text)); }
    ;

WStateList:
      T_ID                                  { CALL(@1, @1, builder().procStateWinning($1.text)); }
    | WStateList ',' T_ID                   { CALL(@1, @3, builder().procStateWinning($3.text)); }
    ;

LStateList:
      T_ID                                  { CALL(@1, @1, builder().procStateLosing($1.text)); }
    | LStateList ',' T_ID                   { CALL(@1, @3, builder().procStateLosing($3.text)); }
    ;

/* Functions and statements. */

FunctionDecl:
      Type Id OptionalParameterList '{'
        { CALL(@1, @2, builder().declFuncBegin($2.text)); }
      BlockLocalDeclList StatementList '}'
        { CALL(@8, @8, builder().declFuncEnd()); }
    ;

Block:
      '{'
        { CALL(@1, @1, builder().blockOpen()); }
      BlockLocalDeclList StatementList '}'
        { CALL(@2, @4, builder().blockClose()); }
    ;

BlockLocalDeclList:
      %empty
    | BlockLocalDeclList VariableDecl
    | BlockLocalDeclList TypeDecl
    ;

StatementList:
      %empty
    | StatementList Statement
    | StatementList error ';'
    ;

Statement:
      Block
    | ';'                                   { CALL(@1, @1, builder().emptyStatement()); }
    | Expression ';'                        { CALL(@1, @2, builder().exprStatement()); }
    | T_FOR '(' ExprList ';' ExprList ';' ExprList ')'
        { CALL(@1, @8, builder().forBegin()); }
      Statement
        { CALL(@9, @9, builder().forEnd()); }
    | T_FOR '(' Id ':' Type ')'
        { CALL(@1, @6, builder().iterationBegin($3.text)); }
      Statement
        { CALL(@7, @7, builder().iterationEnd($3.text)); }
    | T_FOR '(' error ')' Statement
    | T_WHILE '('
        { CALL(@1, @2, builder().whileBegin()); }
      ExprList ')' Statement
        { CALL(@3, @4, builder().whileEnd()); }
    | T_WHILE '(' error ')' Statement
    | T_DO
        { CALL(@1, @1, builder().doWhileBegin()); }
      Statement T_WHILE '(' ExprList ')' ';'
        { CALL(@2, @7, builder().doWhileEnd()); }
    | T_IF '('
        { CALL(@1, @2, builder().ifBegin()); }
      ExprList ')' Statement ElsePart
    | T_BREAK ';'                           { CALL(@1, @2, builder().breakStatement()); }
    | T_CONTINUE ';'                        { CALL(@1, @2, builder().continueStatement()); }
    | T_SWITCH '(' ExprList ')'
        { CALL(@1, @4, builder().switchStatement()); }
      '{' SwitchCaseList '}'
        { CALL(@5, @7, builder().switchEnd()); }
    | T_RETURN Expression ';'               { CALL(@1, @3, builder().returnStatement(true)); }
    | T_RETURN ';'                          { CALL(@1, @2, builder().returnStatement(false)); }
    ;

/* An else belongs to the nearest open if: the one conflict of the grammar,
   resolved by shifting. */
ElsePart:
      %empty                                { CALL(ParserSpan(0, 0), ParserSpan(0, 0), builder().ifEnd(false)); }
    | T_ELSE
        { CALL(@1, @1, builder().ifElse()); }
      Statement
        { CALL(@2, @2, builder().ifEnd(true)); }
    ;

SwitchCaseList:
      SwitchCase
    | SwitchCaseList SwitchCase
    ;

SwitchCase:
      T_CASE Expression ':'
        { CALL(@1, @3, builder().caseBegin()); }
      StatementList
        { CALL(@4, @4, builder().caseEnd()); }
    | T_CASE error ':'
        { CALL(@1, @3, builder().caseBegin()); }
      StatementList
        { CALL(@4, @4, builder().caseEnd()); }
    | T_DEFAULT ':'
        { CALL(@1, @2, builder().defaultBegin()); }
      StatementList
        { CALL(@3, @3, builder().defaultEnd()); }
    | T_DEFAULT error ':'
        { CALL(@1, @3, builder().defaultBegin()); }
      StatementList
        { CALL(@4, @4, builder().defaultEnd()); }
    ;

/* Expressions and properties. Every expression carries the depth of the tree
   it makes; leaves have depth 1. */

ExprList:
      Expression
    | ExprList ',' Expression
        { NODE(@1, @3, $$, deepest($1.depth, $3.depth), builder().exprComma()); }
    ;

Expression:
      T_FALSE                   { $$.depth = 1; CALL(@1, @1, builder().exprFalse()); }
    | T_TRUE                    { $$.depth = 1; CALL(@1, @1, builder().exprTrue()); }
    | T_NAT                     { $$.depth = 1; CALL(@1, @1, builder().exprNar($1.number)); }
    | T_ID                      { $$.depth = 1; CALL(@1, @1, builder().exprId($1.text)); }
    | Expression '(' CallBegin ArgList ')'
        { NODE(@1, @5, $$, deepest($1.depth, $4.depth), builder().exprCallEnd($4.number)); }
    | Expression '(' CallBegin error ')'
        { NODE(@1, @5, $$, $1.depth, builder().exprCallEnd(0)); }
    | Expression '[' Expression ']'
        { NODE(@1, @4, $$, deepest($1.depth, $3.depth), builder().exprArray()); }
    /* The indexed expression stays with the builder below the false put in
       place of the indexing; the depth keeps counting it. */
    | Expression '[' error ']'  { $$.depth = $1.depth; CALL(@1, @4, builder().exprFalse()); }
    | '(' Expression ')'        { $$ = $2; }
    | '(' error ')'             { $$.depth = 1; CALL(@1, @3, builder().exprFalse()); }
    | Expression T_INCREMENT
        { NODE(@1, @2, $$, $1.depth, builder().exprPostIncrement()); }
    | T_INCREMENT Expression
        { NODE(@1, @2, $$, $2.depth, builder().exprPreIncrement()); }
    | Expression T_DECREMENT
        { NODE(@1, @2, $$, $1.depth, builder().exprPostDecrement()); }
    | T_DECREMENT Expression
        { NODE(@1, @2, $$, $2.depth, builder().exprPreDecrement()); }
    | UnaryOp Expression %prec UOPERATOR
        { NODE(@1, @2, $$, $2.depth, builder().exprUnary($1.number)); }
    | Expression T_LT Expression      { NODE(@1, @3, $$, deepest($1.depth, $3.depth), builder().exprBinary(kind::LT)); }
    | Expression T_LEQ Expression     { NODE(@1, @3, $$, deepest($1.depth, $3.depth), builder().exprBinary(kind::LEQ)); }
    | Expression T_EQ Expression      { NODE(@1, @3, $$, deepest($1.depth, $3.depth), builder().exprBinary(kind::EQ)); }
    | Expression T_NEQ Expression     { NODE(@1, @3, $$, deepest($1.depth, $3.depth), builder().exprBinary(kind::NEQ)); }
    | Expression T_GT Expression      { NODE(@1, @3, $$, deepest($1.depth, $3.depth), builder().exprBinary(kind::GT)); }
    | Expression T_GEQ Expression     { NODE(@1, @3, $$, deepest($1.depth, $3.depth), builder().exprBinary(kind::GEQ)); }
    | Expression T_PLUS Expression    { NODE(@1, @3, $$, deepest($1.depth, $3.depth), builder().exprBinary(kind::PLUS)); }
    | Expression T_MINUS Expression   { NODE(@1, @3, $$, deepest($1.depth, $3.depth), builder().exprBinary(kind::MINUS)); }
    | Expression T_MULT Expression    { NODE(@1, @3, $$, deepest($1.depth, $3.depth), builder().exprBinary(kind::MULT)); }
    | Expression T_DIV Expression     { NODE(@1, @3, $$, deepest($1.depth, $3.depth), builder().exprBinary(kind::DIV)); }
    | Expression T_MOD Expression     { NODE(@1, @3, $$, deepest($1.depth, $3.depth), builder().exprBinary(kind::MOD)); }
    | Expression '&' Expression       { NODE(@1, @3, $$, deepest($1.depth, $3.depth), builder().exprBinary(kind::BIT_AND)); }
    | Expression T_OR Expression      { NODE(@1, @3, $$, deepest($1.depth, $3.depth), builder().exprBinary(kind::BIT_OR)); }
    | Expression T_XOR Expression     { NODE(@1, @3, $$, deepest($1.depth, $3.depth), builder().exprBinary(kind::BIT_XOR)); }
    | Expression T_LSHIFT Expression  { NODE(@1, @3, $$, deepest($1.depth, $3.depth), builder().exprBinary(kind::BIT_LSHIFT)); }
    | Expression T_RSHIFT Expression  { NODE(@1, @3, $$, deepest($1.depth, $3.depth), builder().exprBinary(kind::BIT_RSHIFT)); }
    | Expression T_BOOL_AND Expression { NODE(@1, @3, $$, deepest($1.depth, $3.depth), builder().exprBinary(kind::AND)); }
    | Expression T_BOOL_OR Expression { NODE(@1, @3, $$, deepest($1.depth, $3.depth), builder().exprBinary(kind::OR)); }
    | Expression T_MIN Expression     { NODE(@1, @3, $$, deepest($1.depth, $3.depth), builder().exprBinary(kind::MIN)); }
    | Expression T_MAX Expression     { NODE(@1, @3, $$, deepest($1.depth, $3.depth), builder().exprBinary(kind::MAX)); }
    | Expression '?' Expression ':' Expression
        { NODE(@1, @5, $$, deepest($1.depth, $3.depth, $5.depth), builder().exprInlineIf()); }
    | Expression '.' T_ID
        { NODE(@1, @3, $$, $1.depth, builder().exprDot($3.text)); }
    | Expression '\''
        { NODE(@1, @2, $$, $1.depth, builder().exprUnary(kind::RATE)); }
    | T_DEADLOCK                { $$.depth = 1; CALL(@1, @1, builder().exprDeadlock()); }
    /* a imply b is made as (not a) or b; the or gets the empty span at the
       end of the word imply. */
    | Expression T_KW_IMPLY
        { NODE(@1, @1, $$, $1.depth, builder().exprUnary(kind::NOT)); }
      Expression
        { NODE(@3, @3, $$, deepest($3.depth, $4.depth), builder().exprBinary(kind::OR)); }
    | Expression T_KW_AND Expression  { NODE(@1, @3, $$, deepest($1.depth, $3.depth), builder().exprBinary(kind::AND)); }
    | Expression T_KW_OR Expression   { NODE(@1, @3, $$, deepest($1.depth, $3.depth), builder().exprBinary(kind::OR)); }
    | T_KW_NOT Expression
        { NODE(@1, @2, $$, $2.depth, builder().exprUnary(kind::NOT)); }
    /* The bound name is announced before the body, so that the body's names
       resolve to it; the body reaches as far right as possible. */
    | T_FORALL '(' Id ':' Type ')'
        { CALL(@1, @6, builder().exprForAllBegin($3.text)); }
      Expression %prec T_FORALL
        { NODE(@8, @8, $$, deepest(1, $8.depth), builder().exprForAllEnd($3.text)); }
    | T_EXISTS '(' Id ':' Type ')'
        { CALL(@1, @6, builder().exprExistsBegin($3.text)); }
      Expression %prec T_EXISTS
        { NODE(@8, @8, $$, deepest(1, $8.depth), builder().exprExistsEnd($3.text)); }
    | Assignment
    ;

/* One marker for both call alternatives, so that a bad argument list can
   still reach the error alternative. */
CallBegin:
      %empty                    { CALL(@-1, @0, builder().exprCallBegin()); }
    ;

Assignment:
      Expression AssignOp Expression %prec T_ASSIGNMENT
        { NODE(@1, @3, $$, deepest($1.depth, $3.depth), builder().exprAssignment($2.number)); }
    ;

AssignOp:
      T_ASSIGNMENT              { $$.number = kind::ASSIGN; }
    | T_ASSPLUS                 { $$.number = kind::ASSPLUS; }
    | T_ASSMINUS                { $$.number = kind::ASSMINUS; }
    | T_ASSDIV                  { $$.number = kind::ASSDIV; }
    | T_ASSMOD                  { $$.number = kind::ASSMOD; }
    | T_ASSMULT                 { $$.number = kind::ASSMULT; }
    | T_ASSAND                  { $$.number = kind::ASSAND; }
    | T_ASSOR                   { $$.number = kind::ASSOR; }
    | T_ASSXOR                  { $$.number = kind::ASSXOR; }
    | T_ASSLSHIFT               { $$.number = kind::ASSLSHIFT; }
    | T_ASSRSHIFT               { $$.number = kind::ASSRSHIFT; }
    ;

UnaryOp:
      T_MINUS                   { $$.number = kind::MINUS; }
    | T_PLUS                    { $$.number = kind::PLUS; }
    | T_EXCLAM                  { $$.number = kind::NOT; }
    ;

ArgList:
      %empty                    { $$.number = 0; $$.depth = 0; }
    | Expression
        { $$.number = 1; $$.depth = $1.depth; CALL(@1, @1, builder().exprArg(0)); }
    | ArgList ',' Expression
        {
            $$.number = $1.number + 1;
            $$.depth = deepest($1.depth, $3.depth);
            CALL(@3, @3, builder().exprArg($1.number));
        }
    ;

PropertyList:
      PropertyList2 Property
    ;

PropertyList2:
      %empty
    | PropertyList2 Property '\n'
    ;

Property:
      %empty
    | Quantifier Expression
        { NODE(@1, @2, $$, $2.depth, builder().property($1.number)); }
    | Expression T_LEADSTO Expression
        { NODE(@1, @3, $$, deepest($1.depth, $3.depth), builder().property(kind::LEADSTO)); }
    ;

Quantifier:
      T_EF                      { $$.number = kind::EF; }
    | T_EG                      { $$.number = kind::EG; }
    | T_AF                      { $$.number = kind::AF; }
    | T_AG                      { $$.number = kind::AG; }
    ;

/* The old syntax. */

OldModelText:
      OldDeclaration Instantiations System
    ;

OldDeclaration:
      %empty
    | OldDeclaration OldVarDecl
    | OldDeclaration OldProcDecl
    ;

OldVarDecl:
      VariableDecl
    | T_OLDCONST
        { CALL(@1, @1, builder().typeName(1, "int", 0)); }
      OldConstDeclIdList ';'
        { CALL(@1, @3, builder().declVarEnd()); }
    | T_OLDCONST error ';'
    ;

OldConstDeclIdList:
      OldConstDeclId                        { $$.number = 1; }
    | OldConstDeclIdList ',' OldConstDeclId { $$.number = $1.number + 1; }
    ;

OldConstDeclId:
      T_ID ArrayDecl Initializer            { CALL(@1, @3, builder().declVar($1.text, $2.number, true)); }
    ;

OldProcDecl:
      T_PROCESS Id OldProcParams '{'
        { CALL(@1, @4, builder().procBegin($2.text)); }
      OldProcBody '}'
        { CALL(@5, @6, builder().procEnd()); }
    | T_PROCESS Id OldProcParams error '{'
        { CALL(@1, @5, builder().procBegin($2.text)); }
      OldProcBody '}'
        { CALL(@6, @7, builder().procEnd()); }
    | T_PROCESS Id error '{'
        { CALL(@1, @4, builder().procBegin($2.text)); }
      OldProcBody '}'
        { CALL(@5, @6, builder().procEnd()); }
    | T_PROCESS error '{'
        { CALL(@1, @3, builder().procBegin("_")); }
      OldProcBody '}'
        { CALL(@4, @5, builder().procEnd()); }
    | T_PROCESS Id '{'
        { CALL(@1, @3, builder().procBegin($2.text)); }
      OldProcBody '}'
        { CALL(@4, @5, builder().procEnd()); }
    ;

OldProcParams:
      '(' ')'                               { $$.number = 0; }
    | '(' OldProcParamList ')'              { $$.number = $2.number; }
    | '(' error ')'                         { $$.number = 0; }
    ;

OldProcParamList:
      OldProcParam                          { CALL(@1, @1, builder().declParameterEnd()); }
    | OldProcConstParam                     { CALL(@1, @1, builder().declParameterEnd()); }
    | OldProcParamList ';' OldProcParam
        { $$.number = $1.number + $3.number; CALL(@1, @3, builder().declParameterEnd()); }
    | OldProcParamList ';' OldProcConstParam
        { $$.number = $1.number + $3.number; CALL(@1, @3, builder().declParameterEnd()); }
    ;

/* Old-syntax scalars are passed by reference, arrays by value. */
OldProcParam:
      Type T_ID ArrayDecl
        { CALL(@1, @3, builder().declParameter($2.text, $3.number == 0 ? 2 : 0, $3.number); $$.number = 1); }
    | OldProcParam ',' T_ID ArrayDecl
        { CALL(@1, @4, builder().declParameter($3.text, $4.number == 0 ? 2 : 0, $4.number); $$.number = $1.number + 1); }
    ;

OldProcConstParam:
      T_OLDCONST T_ID ArrayDecl
        {
            CALL(@1, @1, builder().typeName(1, "int", 0);
                 builder().markSpan(@2.start, @3.end);
                 builder().declParameter($2.text, 0, $3.number);
                 $$.number = 1);
        }
    | OldProcConstParam ',' T_ID ArrayDecl
        { CALL(@1, @4, builder().declParameter($3.text, 0, $4.number); $$.number = $1.number + 1); }
    ;

OldProcBody:
      OldVarDeclList OldStates LocFlags Init OldTransitions
    ;

OldVarDeclList:
      %empty
    | OldVarDeclList OldVarDecl
    ;

OldStates:
      T_STATE OldStateDeclList ';'
    | error ';'
    ;

OldStateDeclList:
      OldStateDecl
    | OldStateDeclList ',' OldStateDecl
    ;

OldStateDecl:
      T_ID                                  { CALL(@1, @1, builder().procState($1.text, false)); }
    | T_ID '{' OldInvariant '}'             { CALL(@1, @4, builder().procState($1.text, true)); }
    ;

/* Comma lists of conditions mean their conjunction. */
OldInvariant:
      Expression
    | Expression error ','
    | OldInvariant ',' Expression
        { NODE(@1, @3, $$, deepest($1.depth, $3.depth), builder().exprBinary(kind::AND)); }
    ;

OldTransitions:
      %empty
    | T_TRANS OldTransitionList ';'
    | T_TRANS error ';'
    ;

OldTransitionList:
      OldTransition
    | OldTransitionList ',' OldTransitionOpt
    ;

OldTransition:
      T_ID T_ARROW T_ID '{'
        { CALL(@1, @3, builder().procEdgeBegin($1.text, $3.text, true)); }
      OldGuard Sync Assign '}'
        {
            VORN::parser::lastEdgeSource = $1.text;
            CALL(@1, @8, builder().procEdgeEnd($1.text, $3.text));
        }
    ;

OldTransitionOpt:
      T_ARROW T_ID '{'
        { CALL(@1, @2, builder().procEdgeBegin(EDGE_SOURCE, $2.text, true)); }
      OldGuard Sync Assign '}'
        { CALL(@1, @7, builder().procEdgeEnd(EDGE_SOURCE, $2.text)); }
    | OldTransition
    ;

OldGuard:
      %empty
    | T_GUARD OldGuardList ';'              { CALL(@2, @2, builder().procGuard()); }
    | T_GUARD OldGuardList error ';'        { CALL(@2, @3, builder().procGuard()); }
    ;

OldGuardList:
      Expression
    | OldGuardList ',' Expression
        { NODE(@1, @3, $$, deepest($1.depth, $3.depth), builder().exprBinary(kind::AND)); }
    ;

%%

namespace {

// The message of a syntax error: the offending token and, when there are at
// most four, the tokens the parser could have taken instead.
int reportSyntaxErrorOf(const yypcontext_t* context, ParserState& state) {
    constexpr int kMaxExpected = 4;
    try {
        std::string message = "syntax error, unexpected ";
        message += VORN::parser::terminalName(yypcontext_token(context));
        yysymbol_kind_t expected[kMaxExpected];
        const int count = yypcontext_expected_tokens(context, expected, kMaxExpected);
        for (int i = 0; i < count; ++i) {
            message += i == 0 ? ", expecting " : " or ";
            message += VORN::parser::terminalName(expected[i]);
        }
        state.reportSyntaxError(message.c_str());
    } catch (const std::bad_alloc&) {
        state.reportSyntaxError("syntax error; also virtual memory exhausted");
    }
    return 0;
}

}  // namespace

static int yyreport_syntax_error(const yypcontext_t* context, ParserState& state) {
    return reportSyntaxErrorOf(context, state);
}

// The parser's own failures: only a full stack reaches here.
void vorn_error(ParserSpan*, ParserState& state, const char* message) {
    const std::string text = message;
    state.reportSyntaxError(text == "memory exhausted" ? "parser stack overflow" : message);
}

int vorn_lex(ParserValue* value, ParserSpan* span, ParserState& state) { return state.nextToken(value, span); }

namespace VORN::parser {

int terminalCount() { return YYNTOKENS; }

const char* terminalName(int symbol) {
    // The prime is named by the character in quotes, like every other
    // character token, not by its escaped form.
    if (symbol == YYTRANSLATE('\'')) return "'''";
    return yysymbol_name(static_cast<yysymbol_kind_t>(symbol));
}

int terminalOfToken(int token) { return YYTRANSLATE(token); }

}  // namespace VORN::parser
