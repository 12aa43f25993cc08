#include "base/out_of_memory.h"

#include <cxxabi.h>
#include <unistd.h>

#include <cstdlib>
#include <exception>
#include <new>
#include <typeinfo>

namespace {

[[noreturn]] void on_terminate() {
    const std::type_info* thrown = abi::__cxa_current_exception_type();
    if (thrown && *thrown == typeid(std::bad_alloc)) {
        // write, not stdio: nothing may be allocated on the way out.
        static const char k_line[] = "forest: out of memory\n";
        const ssize_t written = write(STDERR_FILENO, k_line, sizeof k_line - 1);
        (void)written;
        std::_Exit(1);
    }
    // The C++ library's own handling: it names the exception and aborts.
    __gnu_cxx::__verbose_terminate_handler();
    std::abort();
}

}  // namespace

void end_program_when_out_of_memory() { std::set_terminate(on_terminate); }
