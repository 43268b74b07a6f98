/*
 * Builds a switch from the id list, with a case for each id that has a class, and passes the id to
 * the constructor only where the class takes one.
 */
#include "wire/element_factory.h"

#include <type_traits>

#include "wire/data_elements.h"
#include "wire/elements.h"

namespace vordo {

namespace {

template <class T>
CQElement* Make(Eid id) {
    if constexpr (std::is_constructible_v<T, Eid>)
        return new T(id);
    else
        return new T;
}

}  // namespace

CQElement* CreateElement(Eid id) {
    switch (id) {
#define VORDO_CREATE(number, name, kind) VORDO_IF_CLASS_##kind(case Eid::name : return Make<kind##Element>(id);)
        VORDO_ELEMENT_IDS(VORDO_CREATE)
#undef VORDO_CREATE
    default: return nullptr;
    }
}

}  // namespace vordo
