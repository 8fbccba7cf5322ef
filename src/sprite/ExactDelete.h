#ifndef MEADOW_SPRITE_EXACTDELETE_H
#define MEADOW_SPRITE_EXACTDELETE_H

#include <memory>
#include <utility>

// Ownership of an engine object that is destroyed as exactly the type it was made as. The engine's
// classes have virtual hooks but no virtual destructor (each object dies through its own type), so
// the deleter calls T's own destructor by name; a plain delete of a subclassable type warns.
template <class T>
struct ExactDelete {
    void operator()(T *object) const {
        object->T::~T();
        ::operator delete(object);
    }
};

template <class T>
using ExactPtr = std::unique_ptr<T, ExactDelete<T>>;

// new T(args...), owned as exactly a T.
template <class T, class... Args>
ExactPtr<T> makeExact(Args &&...args) {
    return ExactPtr<T>(new T(std::forward<Args>(args)...));
}

#endif
