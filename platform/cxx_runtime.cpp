// The one piece of the C++ runtime that the plug-in's classes need: the
// handler that a call of a pure virtual function reaches (a bug, such as a
// stream used while it is being destroyed). The runtime's own handler goes
// through std::terminate, which brings the runtime's exception and
// unwinding machinery into the library; the plug-in throws nothing and
// needs none of it. This one aborts, as the runtime's does in the end.
//
// GCC and Clang name the handler __cxa_pure_virtual; Microsoft's compiler
// has its own (_purecall) in its C runtime, which needs nothing more.
#include <cstdlib>

#if defined(__GNUC__) || defined(__clang__)
extern "C" void __cxa_pure_virtual() { std::abort(); }
#endif
