// A process-wide object that only the library's unload step destroys. It is
// owned by a std::unique_ptr whose holder has no destructor of its own: the
// runtime may run static destructors before that step, while handles and the
// trace still use the object, so the step empties the owner itself.
#pragma once

#include <memory>
#include <new>
#include <type_traits>

namespace vordo {

template <class T>
class UnloadOwned {
public:
    explicit UnloadOwned(std::unique_ptr<T> object) { new (storage_) std::unique_ptr<T>(std::move(object)); }
    UnloadOwned(const UnloadOwned&) = delete;
    UnloadOwned& operator=(const UnloadOwned&) = delete;

    std::unique_ptr<T>& Owner() { return *std::launder(reinterpret_cast<std::unique_ptr<T>*>(storage_)); }

private:
    alignas(std::unique_ptr<T>) unsigned char storage_[sizeof(std::unique_ptr<T>)];
};

}  // namespace vordo
