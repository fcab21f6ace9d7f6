#pragma once
// Ahead of every C++ object's own code (the precompiled headers hold it first; an object
// without one is given it with -include), so that it applies wherever the JSON library is
// included.
//
// The library's string literals "_json" and "_json_pointer" are inline functions whose bodies
// call the parser and the pointer's parser on a `const char*`. GCC instantiates what such a
// body uses at the end of every translation unit that includes the library, and a precompiled
// header cannot keep that work, so each such object built those parsers again, whether or not
// it parses anything: about a second per object. No code here uses either literal, so both are
// declared without their bodies (each body becomes an unused template, which nothing
// instantiates), and the global using-declarations are left out. A use of either literal fails
// to compile or to link. A literal written in code, `"{}"_json`, is one token that these macros
// never touch; they rename only the operator's own declaration (`operator "" _json`), as
// nlohmann 3.11 spells it; a version that spells it otherwise only loses the saving. The macros
// expand inside the library's header, where `std::size_t` and `nlohmann::json` are declared.

#define JSON_USE_GLOBAL_UDLS 0
#define _json                                 \
    _json(const char*, std::size_t);          \
    template <class JsonLiteralUnused = void> \
    nlohmann::json jsonLiteralBody
#define _json_pointer                                \
    _json_pointer(const char*, std::size_t);         \
    template <class JsonPointerLiteralUnused = void> \
    nlohmann::json::json_pointer jsonPointerLiteralBody
