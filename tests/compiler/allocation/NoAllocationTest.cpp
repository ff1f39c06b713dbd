// Evaluating byte code allocates nothing: a guard runs for every explored
// transition. This binary replaces the global allocation functions by
// counting ones (which is why it is a test binary of its own) and evaluates
// each benchmark program 10,000 times after one warm-up run.

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "compiler/Program.h"
#include "tests/compiler/GuardPrograms.h"
#include "tests/compiler/TestModel.h"

using namespace model;

namespace {

long allocationCount = 0;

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

TEST(NoAllocation, TheCountingReplacementCounts) {
    static int* volatile kept = nullptr;
    const long before = allocationCount;
    kept = new int(3);
    EXPECT_EQ(allocationCount, before + 1);
    delete kept;
}

}  // namespace
}  // namespace compiler_test
