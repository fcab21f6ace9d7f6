#pragma once
// The JSON library as the precompiled headers hold it.
//
// Its "_json" string literal is an inline function whose body calls the parser on a
// `const char*`. GCC instantiates what such a body uses at the end of every translation unit,
// and a precompiled header cannot keep that work, so each object that loads one built the
// whole JSON parser again: about a second per object, whether or not it parses anything. No
// code here uses the literal, so it is declared here without that body (its body becomes an
// unused template, which nothing instantiates). A use of the literal fails to link.
#include <cstddef>

#define JSON_USE_GLOBAL_UDLS 0
#define _json                                 \
    _json(const char*, std::size_t);          \
    template <class JsonLiteralUnused = void> \
    nlohmann::json jsonLiteralBody
#include <nlohmann/json.hpp>
#undef _json
