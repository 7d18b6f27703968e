#include "LazyLibrary.h"

#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>

void* zentrol_lazy_resolve(struct ZentrolLazyLibrary* library, uint32_t index)
{
    void* handle = __atomic_load_n(&library->handle, __ATOMIC_ACQUIRE);
    if (!handle) {
        /* Two threads may both open it: dlopen counts, and both get the same handle. */
        handle = dlopen(library->soname, RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* why = dlerror();
            fprintf(stderr, "zentrol: %s could not be loaded: %s\n", library->soname, why ? why : "unknown error");
            abort();
        }
        __atomic_store_n(&library->handle, handle, __ATOMIC_RELEASE);
    }
    const char* name = library->names + library->offsets[index];
    void* address = dlsym(handle, name);
    if (!address) {
        fprintf(stderr, "zentrol: %s has no function %s\n", library->soname, name);
        abort();
    }
    __atomic_store_n(&library->slots[index], address, __ATOMIC_RELEASE);
    return address;
}
