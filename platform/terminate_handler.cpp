// What ends the process when an exception is never caught, or leaves a
// function that may not throw: a fixed line on standard error, then abort(),
// as libstdc++'s own handler ends it (the same stream, the same signal).
// Its own handler names the exception's type, and for that alone brings the
// C++ demangler into the program, some 47 KB of code that would run only on
// the way out, the largest single piece of the binary. The line says no more
// than what the fixed text can say; it allocates nothing (standard error has
// no buffer to fill), in a process that may be ending for want of memory.
//
// Linked into timeprobe alone (and a test's probe of it), where the link
// drops what nothing reaches (cmake/lean_link.cmake): test programs keep the
// runtime's handler, and so does the Windows program, whose link keeps the
// demangler all the same.
#include <cstdio>
#include <cstdlib>
#include <exception>

#ifndef __GLIBCXX__
#error "the terminate handler is given in libstdc++'s own variable"
#endif

namespace {

[[noreturn]] void EndWithAFixedLine() noexcept {
    std::fputs(std::current_exception() ? "terminate called after throwing an exception\n"
                                        : "terminate called without an active exception\n",
               stderr);
    std::abort();
}

}  // namespace

// libstdc++ keeps the handler in this variable, and gives its first value in
// an archive member of its own, which names the verbose handler and so the
// demangler. Defined here, in an object that the program's link always
// takes, the variable is found before that member, which the linker then
// never takes: std::set_terminate would change the handler at run time but
// leave the member, and the demangler, in the program.
namespace __cxxabiv1 {
extern std::terminate_handler __terminate_handler;
std::terminate_handler __terminate_handler = EndWithAFixedLine;
}  // namespace __cxxabiv1
