#pragma once

#include <cstring>
#include <map>
#include <memory>

#include "base/Object.h"
#include "pipeline/Connectable.h"

namespace search {

// The registry of search components by name. Compound searches ask it for
// their members, so that the model checker can replace, alias or remove a
// member without the searches knowing. Compound filters read it only when
// they are constructed: a later change affects only filters built afterwards.
class FilterConfiguration : public base::Object {
public:
    // Makes a new component.
    using Factory = std::unique_ptr<pipeline::Connectable> (*)();

    // Registers the default factories of the search components.
    FilterConfiguration();

    // A new component from the factory registered under `name`; null when
    // the name is not registered or its factory is null.
    std::unique_ptr<pipeline::Connectable> create(const char* name) const;

    // `create`, converted to the pipeline type T: null when there is no
    // component or it is not a T (a component of another type is deleted
    // again).
    template <class T>
    std::unique_ptr<T> create(const char* name) const {
        std::unique_ptr<pipeline::Connectable> component = create(name);
        T* converted = dynamic_cast<T*>(component.get());
        if (converted == nullptr) return nullptr;
        component.release();
        return std::unique_ptr<T>(converted);
    }

    // Enters the name, or replaces its factory. The registry keeps the
    // pointer `name`, which must outlive it.
    void set(const char* name, Factory factory);
    // Removes the name; nothing happens when it is absent.
    void erase(const char* name);
    // From now on `name` creates what `target` creates. A target without an
    // entry is entered with a null factory, so both then create nothing.
    void alias(const char* name, const char* target);

    // Whether the name has an entry (with a factory or a null one).
    bool contains(const char* name) const { return factories_.count(name) != 0; }

private:
    struct TextLess {
        bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
    };
    std::map<const char*, Factory, TextLess> factories_;
};

}  // namespace search
