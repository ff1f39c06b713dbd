/*
 * Builds statement trees in one nested expression, with each builder handing ownership of its
 * result to the caller. Sub-statements are moved into their parent, so a finished tree is owned by
 * its root alone.
 */
#pragma once

#include <memory>
#include <utility>

#include "lang/Statement.h"

namespace lang_test {

// Short builders for statement trees in tests.
using StatementPtr = std::unique_ptr<VORN::Statement>;

inline StatementPtr exprStatement(const VORN::expression_t& expression) {
    return std::make_unique<VORN::ExprStatement>(expression);
}

// Without an argument the statement holds an empty expression, which stands for a plain return.
inline StatementPtr returnStatement(const VORN::expression_t& value = VORN::expression_t()) {
    return std::make_unique<VORN::ReturnStatement>(value);
}

inline StatementPtr ifStatement(const VORN::expression_t& condition, StatementPtr thenStatement,
                                StatementPtr elseStatement = nullptr) {
    return std::make_unique<VORN::IfStatement>(condition, std::move(thenStatement), std::move(elseStatement));
}

// A block of the given statements (null entries included), in order.
template <class Block = VORN::BlockStatement, class... Statements>
std::unique_ptr<Block> fill(std::unique_ptr<Block> block, Statements... statements) {
    (block->push(std::move(statements)), ...);
    // Handing back the concrete block type lets a filled switch or case be used as such.
    return block;
}

// Each block gets a fresh scope without a parent, so names do not resolve outwards from it.
template <class... Statements>
std::unique_ptr<VORN::BlockStatement> block(Statements... statements) {
    return fill(std::make_unique<VORN::BlockStatement>(VORN::scope_t::create()), std::move(statements)...);
}

}  // namespace lang_test
