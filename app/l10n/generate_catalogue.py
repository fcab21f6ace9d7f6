#!/usr/bin/python3
"""Compiles the per-locale message files of app/l10n/catalogue into typed C++ accessors.

The English file is the base: it lists every key once with its parameters (and, for a
counted message, its plural parameter and forms). Every other locale file lists every key
too; null marks a text not yet translated, which takes the English text and is reported.
Anything else that does not fit (a key missing from a file, an unknown key, a placeholder
that names no parameter, a malformed form) fails the build with the file and the key.

The files, one entry a line, keys in alphabetical order:
  en.json  "@@locale": "en", then per key either a text ("Start now →") or an object:
           {"params": "xp:int", "text": "Next milestone: {xp} XP"}               a message
           {"params": "count:int", "plural": "count",
            "zero": …, "one": "1 crystal", "other": "{count:compact} crystals",
            "text": "Win {form}."}                                             a counted message
  xx.json  "@@locale": "xx", "@@complete": false, then per key a text, the forms of a
           counted message ({"one": …, "other": …}, "text" optional), or null.
In a text, {name} inserts a parameter (int as plain digits, text unchanged), {name:compact}
an int in the locale's compact form, {form} the chosen form of a counted message, and
{@name} a build setting given with --define (the support address, the site's origin).
The forms are zero, one, two, few, many and other; "other" is always given.

Usage: generate_catalogue.py --catalogue DIR --out DIR [--define NAME=VALUE ...] [--strict]
"""

import argparse
import json
import keyword
import os
import re
import sys

LOCALES = ["de", "en", "es", "fr", "it", "ja", "ko", "lt", "nl", "pt", "ru", "tr", "zh"]
BASE = "en"
FORMS = ["zero", "one", "two", "few", "many", "other"]
TYPES = {"int": "qint64", "text": "const QString&"}
CPP_RESERVED = set(keyword.kwlist) | {
    "and", "auto", "bool", "break", "case", "catch", "char", "class", "const", "default", "delete",
    "do", "double", "enum", "explicit", "export", "extern", "float", "for", "friend", "goto", "if",
    "inline", "int", "long", "mutable", "namespace", "new", "not", "operator", "or", "private",
    "protected", "public", "register", "return", "short", "signed", "sizeof", "static", "struct",
    "switch", "template", "this", "throw", "try", "typedef", "typename", "union", "unsigned", "using",
    "virtual", "void", "volatile", "while", "of", "localeName", "interfaceTexts", "textByName",
}
# Bytes that mark argument slots in the compiled templates; literal text never holds them.
ARG, COMPACT, FORM = "\x01", "\x02", "\x03"
PLACEHOLDER = re.compile(r"\{([^{}]*)\}")


class CatalogueError(Exception):
    pass


def fail(path, key, message):
    where = f"{path}: key \"{key}\"" if key else path
    raise CatalogueError(f"{where}: {message}")


def load(path):
    def no_duplicates(pairs):
        seen = {}
        for k, v in pairs:
            if k in seen:
                fail(path, k, "listed twice")
            seen[k] = v
        return seen

    try:
        with open(path, encoding="utf-8") as f:
            return json.load(f, object_pairs_hook=no_duplicates)
    except json.JSONDecodeError as e:
        fail(path, None, f"not valid JSON: {e}")


def parse_params(path, key, spec):
    params = []
    if spec in (None, ""):
        return params
    if not isinstance(spec, str):
        fail(path, key, "\"params\" must be a text such as \"count:int,name:text\"")
    for part in spec.split(","):
        name, _, typ = part.strip().partition(":")
        if not re.fullmatch(r"[a-z][A-Za-z0-9]*", name) or name in CPP_RESERVED or name == "form":
            fail(path, key, f"parameter name \"{name}\" is not a usable identifier")
        if typ not in TYPES:
            fail(path, key, f"parameter \"{name}\" has type \"{typ}\"; the types are int and text")
        if name in (p[0] for p in params):
            fail(path, key, f"parameter \"{name}\" is listed twice")
        params.append((name, typ))
    if len(params) > 4:
        fail(path, key, "a message takes at most four parameters")
    return params


def compile_template(path, key, text, params, defines, allow_form):
    """Turns "{name}" and "{name:compact}" into argument slots; checks every placeholder."""
    if any(c in text for c in (ARG, COMPACT, FORM)):
        fail(path, key, "the text holds a control character")
    index = {name: i for i, (name, _) in enumerate(params)}
    out, pos = [], 0
    def literal(piece):
        if "{" in piece or "}" in piece:
            fail(path, key, "unbalanced brace in the text")
        out.append(piece)

    for m in PLACEHOLDER.finditer(text):
        literal(text[pos : m.start()])
        pos = m.end()
        inner = m.group(1)
        if inner.startswith("@"):
            if inner[1:] not in defines:
                fail(path, key, f"\"{{{inner}}}\" names no build setting")
            out.append(defines[inner[1:]])
            continue
        if inner == "form":
            if not allow_form:
                fail(path, key, "\"{form}\" belongs only in the text around a counted message's forms")
            out.append(FORM)
            continue
        name, _, fmt = inner.partition(":")
        if name not in index:
            known = ", ".join(p[0] for p in params) or "none"
            fail(path, key, f"placeholder \"{{{inner}}}\" names no parameter (parameters: {known})")
        if fmt not in ("", "compact"):
            fail(path, key, f"placeholder \"{{{inner}}}\" has the unknown format \"{fmt}\"")
        if fmt == "compact" and params[index[name]][1] != "int":
            fail(path, key, f"placeholder \"{{{inner}}}\": only an int parameter has a compact form")
        out.append((COMPACT if fmt else ARG) + chr(ord("0") + index[name]))
    literal(text[pos:])
    return "".join(out)


class Entry:
    def __init__(self, key, params, plural):
        self.key, self.params, self.plural = key, params, plural

    @property
    def is_message(self):
        return bool(self.params) or self.plural is not None


def read_base(path, defines):
    data = load(path)
    if data.pop("@@locale", None) != BASE:
        fail(path, None, f"\"@@locale\" must be \"{BASE}\"")
    entries, texts = [], {}
    for key, value in data.items():
        if not re.fullmatch(r"[a-z][A-Za-z0-9]*", key) or key in CPP_RESERVED:
            fail(path, key, "a key is a lower-camel-case identifier")
        if isinstance(value, str):
            entries.append(Entry(key, [], None))
            texts[key] = compile_value(path, key, value, entries[-1], defines)
            continue
        if not isinstance(value, dict):
            fail(path, key, "the base gives a text or an object with \"params\"")
        unknown = set(value) - {"params", "plural", "text"} - set(FORMS)
        if unknown:
            fail(path, key, f"unknown field(s) {sorted(unknown)}")
        params = parse_params(path, key, value.get("params"))
        plural = value.get("plural")
        if plural is not None:
            match = [i for i, (n, t) in enumerate(params) if n == plural]
            if not match or params[match[0]][1] != "int":
                fail(path, key, f"plural parameter \"{plural}\" is not an int parameter")
            plural = match[0]
        entry = Entry(key, params, plural)
        body = {k: v for k, v in value.items() if k not in ("params", "plural")}
        if plural is None and set(body) != {"text"}:
            fail(path, key, "a message without \"plural\" has exactly one \"text\"")
        entries.append(entry)
        texts[key] = compile_value(path, key, body if plural is not None else body["text"], entry, defines)
    return entries, texts


def compile_value(path, key, value, entry, defines):
    """A locale's value for one key, compiled: a template, or a dict of form → template."""
    if entry.plural is None:
        if not isinstance(value, str):
            fail(path, key, "this key takes one text, not plural forms")
        return compile_template(path, key, value, entry.params, defines, allow_form=False)
    if not isinstance(value, dict):
        fail(path, key, "this key is a counted message: give its forms (\"one\", \"other\", …)")
    unknown = set(value) - set(FORMS) - {"text"}
    if unknown:
        fail(path, key, f"unknown plural form(s) {sorted(unknown)}")
    if "other" not in value:
        fail(path, key, "a counted message always has an \"other\" form")
    out = {}
    for name, text in value.items():
        if not isinstance(text, str):
            fail(path, key, f"form \"{name}\" must be a text")
        if name == "text" and "{form}" not in text:
            fail(path, key, "the text around the forms must hold \"{form}\"")
        out[name] = compile_template(path, key, text, entry.params, defines, allow_form=(name == "text"))
    return out


def read_locale(path, locale, entries, base_texts, defines, strict):
    data = load(path)
    if data.pop("@@locale", None) != locale:
        fail(path, None, f"\"@@locale\" must be \"{locale}\"")
    complete = data.pop("@@complete", True)
    if not isinstance(complete, bool):
        fail(path, None, "\"@@complete\" is true or false")
    known = {e.key for e in entries}
    for key in data:
        if key not in known:
            fail(path, key, f"unknown key (not in the {BASE} catalogue)")
    texts, lacking = {}, []
    for e in entries:
        if e.key not in data:
            fail(path, e.key, f"missing from locale \"{locale}\" (every key is listed; null marks a text not yet translated)")
        value = data[e.key]
        if value is None:
            if complete or strict:
                fail(path, e.key, f"has no {locale} text, and this catalogue is marked complete")
            lacking.append(e.key)
            texts[e.key] = base_texts[e.key]
            continue
        texts[e.key] = compile_value(path, e.key, value, e, defines)
    return texts, lacking


def cpp_bytes_literal(s):
    """A narrow literal of UTF-8 bytes; non-ASCII as octal escapes so the file is ASCII."""
    if s is None:
        return "nullptr"
    out = ['"']
    for b in s.encode("utf-8"):
        if b in (0x22, 0x5C):
            out.append("\\" + chr(b))
        elif b == 0x3F:
            out.append("\\?")
        elif b < 0x20 or b >= 0x7F:
            out.append("\\%03o" % b)
        else:
            out.append(chr(b))
    out.append('"')
    return "".join(out)


def write_if_changed(path, text):
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    except FileNotFoundError:
        pass
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(tmp, path)


def class_name(locale):
    return "AppLocalizations" + locale[0].upper() + locale[1:]


def split_kinds(entries):
    return [e for e in entries if not e.is_message], [e for e in entries if e.is_message]


def emit_header(entries):
    texts, messages = split_kinds(entries)
    lines = [
        "// Generated by app/l10n/generate_catalogue.py from app/l10n/catalogue/*.json; do not edit.",
        "// The typed accessors of the interface catalogue: one per text key, one per message.",
        "#pragma once",
        "",
        '#include "l10n/app_localizations_base.hpp"',
        "",
        "namespace tarvello::app {",
        "",
        "namespace l10n {",
        f"inline constexpr int kTextKeyCount = {len(texts)};",
        f"inline constexpr int kMessageKeyCount = {len(messages)};",
        "}  // namespace l10n",
        "",
        "class AppLocalizations : public l10n::CatalogueBase {",
        "  public:",
        "    // The catalogue of the nearest localisation scope above `widget`; where there is",
        "    // none the fault is reported and English answers. Read texts from it while building a",
        "    // view and keep none of it: a change of language replaces the scope's catalogue.",
        "    static const AppLocalizations& of(const QWidget* widget);",
        "",
    ]
    for i, e in enumerate(texts):
        lines.append(f"    QString {e.key}() const {{ return text_({i}); }}")
    lines.append("")
    for i, e in enumerate(messages):
        sig = ", ".join(f"{TYPES[t]} {n}" for n, t in e.params)
        args = ", ".join(f"l10n::MessageArg({n})" for n, _ in e.params)
        lines.append(f"    QString {e.key}({sig}) const {{ return message_({i}, {{{args}}}); }}")
    lines += [
        "",
        "    // The messages other code takes as function values, bound to this catalogue's locale.",
        "    std::function<QString(qint64)> lengthMillisecondsFunction() const { return intFunction_(%d); }"
        % index_of(messages, "lengthMilliseconds"),
        "    std::function<QString(const QString&)> liaisonMadeNoteFunction() const { return textFunction_(%d); }"
        % index_of(messages, "liaisonMadeNote"),
        "    std::function<QString(const QString&)> liaisonMissedNoteFunction() const { return textFunction_(%d); }"
        % index_of(messages, "liaisonMissedNote"),
        "    std::function<QString(const QString&)> liaisonWrongNoteFunction() const { return textFunction_(%d); }"
        % index_of(messages, "liaisonWrongNote"),
        "",
        "  protected:",
        "    explicit AppLocalizations(int localeIndex) : CatalogueBase(localeIndex) {}",
        "};",
        "",
    ]
    for loc in LOCALES:
        cls = class_name(loc)
        lines.append(f"class {cls} final : public AppLocalizations {{")
        lines.append("  public:")
        lines.append(f"    {cls}() : AppLocalizations({LOCALES.index(loc)}) {{}}")
        lines.append("};")
    lines += ["", "}  // namespace tarvello::app", ""]
    return "\n".join(lines)


def index_of(messages, key):
    for i, e in enumerate(messages):
        if e.key == key:
            return i
    raise CatalogueError(f"the base catalogue lacks the function-value message \"{key}\"")


def emit_data(entries, compiled):
    texts, messages = split_kinds(entries)
    lines = [
        "// Generated by app/l10n/generate_catalogue.py from app/l10n/catalogue/*.json; do not edit.",
        '#include "l10n/catalogue_data.hpp"',
        "",
        "namespace tarvello::app::l10n {",
        "namespace {",
        "",
    ]
    for loc in LOCALES:
        lines.append(f"const char* const kTexts_{loc}[] = {{")
        for e in texts:
            lines.append(f"    {cpp_bytes_literal(compiled[loc][e.key])},")
        lines.append("};")
        lines.append(f"const MessageData kMessages_{loc}[] = {{")
        for e in messages:
            v = compiled[loc][e.key]
            if isinstance(v, str):
                lines.append(f"    {{{cpp_bytes_literal(v)}, {{}}}},")
            else:
                forms = ", ".join(cpp_bytes_literal(v.get(f)) for f in FORMS)
                lines.append(f"    {{{cpp_bytes_literal(v.get('text'))}, {{{forms}}}}},")
        lines.append("};")
    lines.append("const MessageShape kShapes[] = {")
    for e in messages:
        types = "".join("i" if t == "int" else "t" for _, t in e.params)
        plural = -1 if e.plural is None else e.plural
        lines.append(f'    {{{cpp_bytes_literal(e.key)}, "{types}", {plural}}},')
    lines.append("};")
    lines.append("const KeyName kNames[] = {")
    named = [(e.key, "Text", i) for i, e in enumerate(texts)] + [(e.key, "Message", i) for i, e in enumerate(messages)]
    for key, kind, i in sorted(named):  # code-point order, as the runtime's binary search compares
        lines.append(f"    {{{cpp_bytes_literal(key)}, KeyKind::{kind}, {i}}},")
    lines.append("};")
    lines += [
        "",
        "}  // namespace",
        "",
        "const LocaleData kLocales[] = {",
    ]
    for loc in LOCALES:
        lines.append(f'    {{"{loc}", kTexts_{loc}, kMessages_{loc}}},')
    lines += [
        "};",
        f"const int kLocaleCount = {len(LOCALES)};",
        f"const MessageShape* const kMessageShapes = kShapes;",
        f"const int kMessageCount = {len(messages)};",
        f"const int kTextCount = {len(texts)};",
        "const KeyName* const kKeyNames = kNames;",
        f"const int kKeyNameCount = {len(texts) + len(messages)};",
        "",
        "}  // namespace tarvello::app::l10n",
        "",
    ]
    return "\n".join(lines)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--catalogue", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--define", action="append", default=[])
    ap.add_argument("--strict", action="store_true", help="an untranslated text fails the build")
    args = ap.parse_args()
    defines = {}
    for d in args.define:
        name, _, value = d.partition("=")
        defines[name] = value
    try:
        paths = {loc: os.path.join(args.catalogue, f"{loc}.json") for loc in LOCALES}
        for loc, p in paths.items():
            if not os.path.exists(p):
                fail(p, None, f"the catalogue file of locale \"{loc}\" is missing")
        extra = sorted(set(f[:-5] for f in os.listdir(args.catalogue) if f.endswith(".json")) - set(LOCALES))
        if extra:
            fail(os.path.join(args.catalogue, extra[0] + ".json"), None, "not one of the thirteen interface locales")
        entries, base = read_base(paths[BASE], defines)
        compiled = {BASE: base}
        report = []
        for loc in LOCALES:
            if loc == BASE:
                continue
            compiled[loc], lacking = read_locale(paths[loc], loc, entries, base, defines, args.strict)
            if lacking:
                report.append((loc, lacking))
    except CatalogueError as e:
        print(f"error: {e}", file=sys.stderr)
        return 1
    os.makedirs(os.path.join(args.out, "l10n"), exist_ok=True)
    write_if_changed(os.path.join(args.out, "l10n", "app_localizations.hpp"), emit_header(entries))
    write_if_changed(os.path.join(args.out, "l10n", "catalogue_data.cpp"), emit_data(entries, compiled))
    lines = []
    for loc, lacking in report:
        lines.append(f"{loc}: {len(lacking)} of {len(entries)} keys untranslated (English used): " + ", ".join(lacking))
    write_if_changed(os.path.join(args.out, "l10n", "untranslated.txt"), "\n".join(lines) + "\n")
    for loc, lacking in report:
        shown = ", ".join(lacking[:8]) + (", …" if len(lacking) > 8 else "")
        print(f"catalogue {loc}: {len(lacking)} of {len(entries)} keys untranslated, English used: {shown}")
    if report:
        print(f"catalogue: every untranslated key is listed in {os.path.join(args.out, 'l10n', 'untranslated.txt')}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
