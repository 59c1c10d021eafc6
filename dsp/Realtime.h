#pragma once

// Marks the functions the audio thread runs. Under clang's RealtimeSanitizer every lock,
// allocation or other blocking call made inside them (and in everything they call) is reported;
// elsewhere the mark costs nothing.
#if defined(__has_feature)
 #if __has_feature(realtime_sanitizer)
  #define ZEQGRIT_NONBLOCKING [[clang::nonblocking]]
 #endif
#endif

#ifndef ZEQGRIT_NONBLOCKING
 #define ZEQGRIT_NONBLOCKING
#endif
