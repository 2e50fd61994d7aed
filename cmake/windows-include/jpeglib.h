// Seen first by JUCE's JPEG loader on Windows. windows.h has declared
// "boolean" already, so the library's header leaves out its own, but JUCE
// includes that header inside a namespace of its own and names the type
// there. Both are unsigned char, so declaring it here changes nothing else.
#if defined(__cplusplus) && defined(__RPCNDR_H__)
typedef unsigned char boolean;
#endif

#include_next <jpeglib.h>
