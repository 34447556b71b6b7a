#include "diag/ThrowTracking.h"

#include <cxxabi.h>
#include <dlfcn.h>

#include <cstdlib>
#include <typeinfo>

namespace {

struct ThrowRecord {
    const void* object = nullptr;
    const void* address = nullptr;
};

thread_local ThrowRecord lastThrow;

using ThrowFunction = void (*)(void*, std::type_info*, void (*)(void*));

ThrowFunction runtimeThrow()
{
    static const ThrowFunction next = reinterpret_cast<ThrowFunction>(dlsym(RTLD_NEXT, "__cxa_throw"));
    return next;
}

}

namespace contivo {

quintptr ThrowAddressOf(const std::exception& error)
{
    // The catch may hold a base-class subobject; the throw recorded the whole object.
    const void* object = dynamic_cast<const void*>(&error);
    if (lastThrow.object != object)
        return 0;
    return reinterpret_cast<quintptr>(lastThrow.address);
}

}

namespace __cxxabiv1 {

extern "C" void __cxa_throw(void* object, std::type_info* type, void (*destructor)(void*))
{
    lastThrow.object = object;
    // The return address lies in the throwing routine, just after its call of the run time.
    lastThrow.address = __builtin_extract_return_addr(__builtin_return_address(0));
    const ThrowFunction next = runtimeThrow();
    if (!next)
        std::abort();
    next(object, type, destructor);
    __builtin_unreachable();
}

}
