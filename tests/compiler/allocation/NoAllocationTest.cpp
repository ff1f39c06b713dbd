// Evaluating byte code allocates nothing: a guard runs for every explored
// transition. This binary replaces the global allocation functions by
// counting ones (which is why it is a test binary of its own) and evaluates
// each benchmark program 10,000 times after one warm-up run.

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "compiler/Compiler.h"
#include "compiler/Program.h"
#include "tests/compiler/allocation/AllocationCount.h"
#include "tests/compiler/CompiledModel.h"
#include "tests/compiler/GuardPrograms.h"
#include "tests/compiler/TestModel.h"

long allocationCount = 0;

namespace {

void* countedAllocation(std::size_t size) {
    ++allocationCount;
    return std::malloc(size == 0 ? 1 : size);
}

void* countedAlignedAllocation(std::size_t size, std::align_val_t alignment) {
    ++allocationCount;
    const std::size_t align = static_cast<std::size_t>(alignment);
    // aligned_alloc wants a size that is a multiple of the alignment.
    const std::size_t rounded = (size + align - 1) / align * align;
    return std::aligned_alloc(align, rounded == 0 ? align : rounded);
}

}  // namespace

// The replacements pair malloc with free themselves; the compiler's check of
// new against free does not see through that.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
    if (void* memory = countedAllocation(size)) return memory;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return countedAllocation(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return countedAllocation(size); }
void* operator new(std::size_t size, std::align_val_t alignment) {
    if (void* memory = countedAlignedAllocation(size, alignment)) return memory;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t alignment) { return ::operator new(size, alignment); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }

#pragma GCC diagnostic pop

namespace compiler_test {
namespace {

TEST(NoAllocation, GuardProgramsEvaluateWithoutAllocating) {
    constexpr int kEvaluations = 10000;
    TestModel model;
    for (bool optimising : {false, true}) {
        base::Handle<Program> program = model.program(optimising);
        for (const GuardProgram& piece : emitGuardPrograms(*program, model)) {
            SCOPED_TRACE(piece.name + (optimising ? " optimised" : " plain"));
            base::Handle<Expression> expression(new ProgramExpression(program, piece.start));
            ASSERT_EQ(expression->evaluate(model.state), piece.expected);
            const long before = allocationCount;
            int32_t sum = 0;
            for (int k = 0; k < kEvaluations; ++k) sum += expression->evaluate(model.state);
            EXPECT_EQ(allocationCount, before);
            EXPECT_EQ(sum, piece.expected * kEvaluations);
        }
    }
}

// Evaluates the expression 10,000 times after one warm-up run: every run
// gives the warm-up's value, and none allocates.
void expectSameValuesWithoutAllocating(Expression& runnable, GlobalState* state) {
    constexpr int kEvaluations = 10000;
    const int32_t first = runnable.evaluate(state);
    const long allocationsBefore = allocationCount;
    int differing = 0;
    for (int k = 0; k < kEvaluations; ++k) differing += runnable.evaluate(state) != first ? 1 : 0;
    EXPECT_EQ(allocationCount, allocationsBefore);
    EXPECT_EQ(differing, 0);
}

TEST(NoAllocation, CompiledExpressionsEvaluateWithoutAllocating) {
    struct Piece {
        const char* text;
        bool update;
    };
    const Piece pieces[] = {
        {"n > m", false},       {"n != m", false},        {"n >= m", false},
        {"3 - 1", false},       {"a[2]", false},          {"K[1]", false},
        {"b ? n : 5", false},   {"x - y <= 3", false},    {"x == 5", false},
        {"x > true", false},    {"r1 = r2", true},        {"b = 5", true},
        {"b = (n < 3)", true},  {"forall (k : int[0,7]) a[k % 4] >= 0", false},
        {"r1 == r2", false},    {"b = c ? true : n", false},
    };
    for (bool optimising : {false, true}) {
        const bool before = Program::optimisingByDefault();
        Program::setOptimisingByDefault(optimising);
        CompiledModel compiled(kGlobals);
        compiled.layOut();
        Program::setOptimisingByDefault(before);
        for (const Piece& piece : pieces) {
            SCOPED_TRACE(std::string(piece.text) + (optimising ? " optimised" : " plain"));
            const VORN::expression_t expression = compiled.parse(piece.text);
            const ExpressionHandle runnable = piece.update
                                                  ? ExpressionHandle(compiled.compiler->makeProgramExpression(expression))
                                                  : compiled.compiler->makeExpression(expression);
            expectSameValuesWithoutAllocating(*runnable, compiled.state);
        }
    }
}

TEST(NoAllocation, CalledFunctionsRunWithoutAllocating) {
    CompiledModel compiled(
        "int n; typedef struct { int a; int b; } R;\n"
        "int sub(int a, int b) { return a - b; }\n"
        "int once() { int t; int u[3] = {1, 2, 3}; t++; return t + u[2]; }\n"
        "int upTo(int lo) { int s = lo; for (i : int[2,4]) { s += i; } return s; }\n"
        "int rd(const int &v) { return v; }\n"
        "R mk(int v) { R t = {v, v + 1}; return t; }\n"
        "int sumr(R q) { return q.a + q.b; }\n"
        "void inc(int &p) { p++; }\n"
        "int incBack() { inc(n); n--; return n; }\n");
    compiled.layOut();
    // Calls with locals, ranged iterations, reference temporaries, record
    // returns and copies, and an update through a reference.
    for (const char* text : {"sub(10, sub(2, 1))", "once()", "upTo(n)", "rd(3) + rd(rd(4))",
                             "sumr(mk(sumr(mk(1))))", "mk(4).b", "incBack()"}) {
        SCOPED_TRACE(text);
        const ExpressionHandle runnable = compiled.compiler->makeExpression(compiled.parse(text));
        expectSameValuesWithoutAllocating(*runnable, compiled.state);
    }
}

TEST(NoAllocation, TheCountingReplacementCounts) {
    static int* volatile kept = nullptr;
    const long before = allocationCount;
    kept = new int(3);
    EXPECT_EQ(allocationCount, before + 1);
    delete kept;
}

}  // namespace
}  // namespace compiler_test
