#pragma once

// Keys whose value is a function (a cost function, a list factory) carry the
// function pointer itself in the untyped value pointer, null for none. These
// two conversions are the only place that crosses between the two kinds of
// pointer.
namespace search {

template <class Function>
const void* functionAsValue(Function function) {
    return reinterpret_cast<const void*>(function);
}

template <class Function>
Function valueAsFunction(const void* value) {
    // Through void*: clang refuses to cast const void* to a function
    // pointer directly, as that casts away the const.
    return reinterpret_cast<Function>(const_cast<void*>(value));
}

}  // namespace search
