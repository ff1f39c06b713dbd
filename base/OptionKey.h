#pragma once

#include <type_traits>

namespace base {

// The key of an option that components take through
// `setProperty(const char* key, const void* value)`. A receiver recognises a
// key by the address of its name, never by the text, so each key is one
// object defined in one place, and a string of the same text is another key.
//
// `Value` is the type of the option's value, and the key is the one place
// that converts between it and the untyped value pointer:
// - for an object type the value pointer points to a `Value`; a key whose
//   receivers only read the value says so with a const `Value`;
// - for a function pointer type the value pointer is the function itself,
//   null for none.
// Senders go through `setOption` (below, or the member of a pipeline
// component), so that a value of another type does not compile; receivers
// compare the key they are given with `==` and read the value with `read`.
template <class Value>
class OptionKey {
    static constexpr bool kFunction = std::is_pointer_v<Value> && std::is_function_v<std::remove_pointer_t<Value>>;

public:
    // What a sender passes and a receiver reads back.
    using Argument = std::conditional_t<kFunction, Value, Value*>;

    explicit constexpr OptionKey(const char* name) : name_(name) {}
    OptionKey(const OptionKey&) = delete;
    OptionKey& operator=(const OptionKey&) = delete;

    // The key as setProperty takes it.
    const char* name() const { return name_; }

    // The value pointer that carries `value`.
    static const void* carry(Argument value) {
        if constexpr (kFunction) {
            return reinterpret_cast<const void*>(value);
        } else {
            return value;
        }
    }

    // The value a setProperty call with this key carries.
    static Argument read(const void* value) {
        if constexpr (kFunction) {
            // Through void*: a cast from const void* straight to a function
            // pointer would cast the const away, which clang refuses.
            return reinterpret_cast<Value>(const_cast<void*>(value));
        } else {
            // The sender passed a `Value*`; setProperty only took the const
            // away for transport.
            return const_cast<Value*>(static_cast<const Value*>(value));
        }
    }

    // `key` is this key: the same address, whatever the text.
    friend bool operator==(const char* key, const OptionKey& option) { return key == option.name_; }

private:
    const char* name_;
};

// Sets an option of anything configured through
// `setProperty(const char* key, const void* value)`.
template <class Target, class Value>
void setOption(Target& target, const OptionKey<Value>& key, typename OptionKey<Value>::Argument value) {
    target.setProperty(key.name(), key.carry(value));
}

// A key kept for its name only: nothing passes it and no component reads
// it, so it has no value type and cannot be sent.
class ReservedKey {
public:
    explicit constexpr ReservedKey(const char* name) : name_(name) {}
    ReservedKey(const ReservedKey&) = delete;
    ReservedKey& operator=(const ReservedKey&) = delete;

    const char* name() const { return name_; }

private:
    const char* name_;
};

}  // namespace base
