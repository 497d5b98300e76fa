#pragma once

// The bound form of an expression, shared by the binder and the evaluator only.

#include "report/Expression.h"

#include <vector>

namespace gk::report {

enum class Function {
    Trim, Ltrim, Rtrim, Upper, Lower, Left, Right, Substr, Len, Str, Amount, Dtoc, Empty, Round, Abs, Year, Month, Day
};

struct BoundNode {
    enum Op {
        Const, Field, Variable, Page, Pages, GroupPage, Today, Sum, Count, Neg, Not, And, Or, Add, Sub, Mul, Div, Concat,
        DatePlus, DateMinus, DateDiff, Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual, Iif, Call
    };
    Op op = Const;
    ValueType type = ValueType::Text;
    int line = 0;
    int slot = -1;        // Field, Variable: index; Sum: summed column
    engine::Value constant;
    Function function = Function::Trim;
    ValueType operandType = ValueType::Text; // comparisons
    std::vector<BoundNode> args;
};

engine::Value evaluateNode(const BoundNode& node, const Scope& scope);

} // namespace gk::report
