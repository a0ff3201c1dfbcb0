/* expat's build settings for the Windows test host (mingw-w64, x86-64): the
   library's common defaults; entropy comes from rand_s on Windows. */
#ifndef VESK_EXPAT_CONFIG_H
#define VESK_EXPAT_CONFIG_H

#define BYTEORDER 1234
#define HAVE_MEMMOVE 1
#define XML_GE 1
#define XML_DTD 1
#define XML_NS 1
#define XML_CONTEXT_BYTES 1024

#endif
