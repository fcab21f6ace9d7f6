// Compiled-in table data, one row per entry, in table order.
#include "data/phoneme_definition.hpp"
namespace tarvello::app {
// Builds the whole table afresh on each call; phonemeDefinitions keeps the one shared copy, and
// code that wants stable row addresses must go through it. Row order is visible to callers,
// because phonemeSymbolsForLanguage walks the rows from first to last. In each row the renderings
// stand in the order en, fr, ru, es, and the family list decides whose sound system contains the
// symbol.
QList<PhonemeDef> buildPhonemeDefinitionRows()
{
    QList<PhonemeDef> rows;
    // Matches the 179 appends below, so the list grows without reallocating. A different count
    // would still work, since reserve sets capacity and not size.
    rows.reserve(179);
    // Every family in the table except "ar" is listed. An Arabic first language therefore gets "p"
    // back from phonemesMissingInL1 when the target inventory has it, and its own symbol list
    // starts with "b".
    rows.append(PhonemeDef{QStringLiteral("p"), QStringLiteral("voiceless bilabial plosive"),
        {QStringLiteral("en"), QStringLiteral("fr"), QStringLiteral("ru"), QStringLiteral("es"), QStringLiteral("lt"), QStringLiteral("nl"), QStringLiteral("de"), QStringLiteral("it"), QStringLiteral("pt"), QStringLiteral("tr"), QStringLiteral("ja"), QStringLiteral("ko"), QStringLiteral("zh"), QStringLiteral("pl"), QStringLiteral("ro"), QStringLiteral("hu"), QStringLiteral("cs"), QStringLiteral("fi"), QStringLiteral("hr"), QStringLiteral("sk"), QStringLiteral("sl"), QStringLiteral("et"), QStringLiteral("da"), QStringLiteral("el"), QStringLiteral("lv"), QStringLiteral("nb"), QStringLiteral("sv"), QStringLiteral("uk")},
        {PhonemeTranslit{QStringLiteral("p"), std::nullopt}, PhonemeTranslit{QStringLiteral("p"), std::nullopt}, PhonemeTranslit{QStringLiteral("п"), std::nullopt}, PhonemeTranslit{QStringLiteral("p"), std::nullopt}},
        std::nullopt, std::nullopt, {}, {}, std::nullopt, {}});
    // Leaves out "ko", "zh" and "et", the same three families that the "d" and "g" rows leave out,
    // so the voiced plosives stand or fall together for these learners.
    rows.append(PhonemeDef{QStringLiteral("b"), QStringLiteral("voiced bilabial plosive"),
        {QStringLiteral("en"), QStringLiteral("fr"), QStringLiteral("ru"), QStringLiteral("es"), QStringLiteral("lt"), QStringLiteral("nl"), QStringLiteral("de"), QStringLiteral("it"), QStringLiteral("pt"), QStringLiteral("tr"), QStringLiteral("ar"), QStringLiteral("ja"), QStringLiteral("pl"), QStringLiteral("ro"), QStringLiteral("hu"), QStringLiteral("cs"), QStringLiteral("fi"), QStringLiteral("hr"), QStringLiteral("sk"), QStringLiteral("sl"), QStringLiteral("da"), QStringLiteral("el"), QStringLiteral("lv"), QStringLiteral("nb"), QStringLiteral("sv"), QStringLiteral("uk")},
        {PhonemeTranslit{QStringLiteral("b"), std::nullopt}, PhonemeTranslit{QStringLiteral("b"), std::nullopt}, PhonemeTranslit{QStringLiteral("б"), std::nullopt}, PhonemeTranslit{QStringLiteral("b"), std::nullopt}},
        std::nullopt, std::nullopt, {}, {}, std::nullopt, {}});
    // Lists all 29 families, so phonemesMissingInL1 can never report "t" for a first language that
    // has rows here. The aspirated, tense and emphatic variants are separate rows with their own
    // lists.
    rows.append(PhonemeDef{QStringLiteral("t"), QStringLiteral("voiceless alveolar plosive"),
        {QStringLiteral("en"), QStringLiteral("fr"), QStringLiteral("ru"), QStringLiteral("es"), QStringLiteral("lt"), QStringLiteral("nl"), QStringLiteral("de"), QStringLiteral("it"), QStringLiteral("pt"), QStringLiteral("tr"), QStringLiteral("ar"), QStringLiteral("ja"), QStringLiteral("ko"), QStringLiteral("zh"), QStringLiteral("pl"), QStringLiteral("ro"), QStringLiteral("hu"), QStringLiteral("cs"), QStringLiteral("fi"), QStringLiteral("hr"), QStringLiteral("sk"), QStringLiteral("sl"), QStringLiteral("et"), QStringLiteral("da"), QStringLiteral("el"), QStringLiteral("lv"), QStringLiteral("nb"), QStringLiteral("sv"), QStringLiteral("uk")},
        {PhonemeTranslit{QStringLiteral("t"), std::nullopt}, PhonemeTranslit{QStringLiteral("t"), std::nullopt}, PhonemeTranslit{QStringLiteral("т"), std::nullopt}, PhonemeTranslit{QStringLiteral("t"), std::nullopt}},
        std::nullopt, std::nullopt, {}, {}, std::nullopt, {}});
    // Has the same family list as "b". A Korean, Chinese or Estonian first language gets "d"
    // reported as missing if the target inventory contains it, even though "t" is present for all
    // three.
    rows.append(PhonemeDef{QStringLiteral("d"), QStringLiteral("voiced alveolar plosive"),
        {QStringLiteral("en"), QStringLiteral("fr"), QStringLiteral("ru"), QStringLiteral("es"), QStringLiteral("lt"), QStringLiteral("nl"), QStringLiteral("de"), QStringLiteral("it"), QStringLiteral("pt"), QStringLiteral("tr"), QStringLiteral("ar"), QStringLiteral("ja"), QStringLiteral("pl"), QStringLiteral("ro"), QStringLiteral("hu"), QStringLiteral("cs"), QStringLiteral("fi"), QStringLiteral("hr"), QStringLiteral("sk"), QStringLiteral("sl"), QStringLiteral("da"), QStringLiteral("el"), QStringLiteral("lv"), QStringLiteral("nb"), QStringLiteral("sv"), QStringLiteral("uk")},
        {PhonemeTranslit{QStringLiteral("d"), std::nullopt}, PhonemeTranslit{QStringLiteral("d"), std::nullopt}, PhonemeTranslit{QStringLiteral("д"), std::nullopt}, PhonemeTranslit{QStringLiteral("d"), std::nullopt}},
        std::nullopt, std::nullopt, {}, {}, std::nullopt, {}});
    // The French rendering is "c" while the other Latin ones are "k". Renderings are display text:
    // the symbol "c" has its own row further down for a different sound, so a label must not be
    // used as a lookup key.
    rows.append(PhonemeDef{QStringLiteral("k"), QStringLiteral("voiceless velar plosive"),
        {QStringLiteral("en"), QStringLiteral("fr"), QStringLiteral("ru"), QStringLiteral("es"), QStringLiteral("lt"), QStringLiteral("nl"), QStringLiteral("de"), QStringLiteral("it"), QStringLiteral("pt"), QStringLiteral("tr"), QStringLiteral("ar"), QStringLiteral("ja"), QStringLiteral("ko"), QStringLiteral("zh"), QStringLiteral("pl"), QStringLiteral("ro"), QStringLiteral("hu"), QStringLiteral("cs"), QStringLiteral("fi"), QStringLiteral("hr"), QStringLiteral("sk"), QStringLiteral("sl"), QStringLiteral("et"), QStringLiteral("da"), QStringLiteral("el"), QStringLiteral("lv"), QStringLiteral("nb"), QStringLiteral("sv"), QStringLiteral("uk")},
        {PhonemeTranslit{QStringLiteral("k"), std::nullopt}, PhonemeTranslit{QStringLiteral("c"), std::nullopt}, PhonemeTranslit{QStringLiteral("к"), std::nullopt}, PhonemeTranslit{QStringLiteral("k"), std::nullopt}},
        std::nullopt, std::nullopt, {}, {}, std::nullopt, {}});
    // The symbol is the plain Latin letter g. Lookups compare strings exactly, so a phone written
    // with the separate IPA script g would need a notation rule to reach this row.
    rows.append(PhonemeDef{QStringLiteral("g"), QStringLiteral("voiced velar plosive"),
        {QStringLiteral("en"), QStringLiteral("fr"), QStringLiteral("ru"), QStringLiteral("es"), QStringLiteral("lt"), QStringLiteral("nl"), QStringLiteral("de"), QStringLiteral("it"), QStringLiteral("pt"), QStringLiteral("tr"), QStringLiteral("ar"), QStringLiteral("ja"), QStringLiteral("pl"), QStringLiteral("ro"), QStringLiteral("hu"), QStringLiteral("cs"), QStringLiteral("fi"), QStringLiteral("hr"), QStringLiteral("sk"), QStringLiteral("sl"), QStringLiteral("da"), QStringLiteral("el"), QStringLiteral("lv"), QStringLiteral("nb"), QStringLiteral("sv"), QStringLiteral("uk")},
        {PhonemeTranslit{QStringLiteral("g"), std::nullopt}, PhonemeTranslit{QStringLiteral("g"), std::nullopt}, PhonemeTranslit{QStringLiteral("г"), std::nullopt}, PhonemeTranslit{QStringLiteral("g"), std::nullopt}},
        std::nullopt, std::nullopt, {}, {}, std::nullopt, {}});
    // Written without a tie bar. stripArtifacts deletes the tie bar, so a phone arriving as tied
    // "t͡ʃ" becomes "tʃ" and can match this key; a tied spelling here would not be found that way.
    rows.append(PhonemeDef{QStringLiteral("tʃ"), QStringLiteral("voiceless postalveolar affricate"),
        {QStringLiteral("en"), QStringLiteral("es"), QStringLiteral("lt"), QStringLiteral("de"), QStringLiteral("it"), QStringLiteral("pt"), QStringLiteral("tr"), QStringLiteral("ro"), QStringLiteral("hu"), QStringLiteral("cs"), QStringLiteral("hr"), QStringLiteral("sk"), QStringLiteral("sl"), QStringLiteral("da"), QStringLiteral("lv"), QStringLiteral("uk")},
        {PhonemeTranslit{QStringLiteral("ch"), std::nullopt}, PhonemeTranslit{QStringLiteral("tch"), std::nullopt}, PhonemeTranslit{QStringLiteral("ч"), std::nullopt}, PhonemeTranslit{QStringLiteral("ch"), std::nullopt}},
        std::nullopt, std::nullopt, {}, {}, std::nullopt, {}});
    // Of the four card languages just "en" is listed, so French, Russian and Spanish learners are
    // told it is missing when the target has it. The Spanish rendering "y" is an approximation,
    // shared with the "j" row.
    rows.append(PhonemeDef{QStringLiteral("dʒ"), QStringLiteral("voiced postalveolar affricate"),
        {QStringLiteral("en"), QStringLiteral("lt"), QStringLiteral("de"), QStringLiteral("it"), QStringLiteral("pt"), QStringLiteral("tr"), QStringLiteral("ar"), QStringLiteral("ro"), QStringLiteral("hu"), QStringLiteral("cs"), QStringLiteral("hr"), QStringLiteral("sk"), QStringLiteral("sl"), QStringLiteral("lv"), QStringLiteral("uk")},
        {PhonemeTranslit{QStringLiteral("j"), std::nullopt}, PhonemeTranslit{QStringLiteral("dj"), std::nullopt}, PhonemeTranslit{QStringLiteral("дж"), std::nullopt}, PhonemeTranslit{QStringLiteral("y"), std::nullopt}},
        std::nullopt, std::nullopt, {}, {}, std::nullopt, {}});
    // Russian is the one card language listed here. For an English, French or Spanish first
    // language the cluster counts as missing, although "t" and "s" are both in their lists,
    // because the contrast compares whole symbols.
    rows.append(PhonemeDef{QStringLiteral("ts"), QStringLiteral("voiceless alveolar affricate"),
        {QStringLiteral("ru"), QStringLiteral("lt"), QStringLiteral("de"), QStringLiteral("it"), QStringLiteral("ja"), QStringLiteral("zh"), QStringLiteral("pl"), QStringLiteral("ro"), QStringLiteral("hu"), QStringLiteral("cs"), QStringLiteral("hr"), QStringLiteral("sk"), QStringLiteral("sl"), QStringLiteral("el"), QStringLiteral("lv"), QStringLiteral("uk")},
        {PhonemeTranslit{QStringLiteral("ts"), std::nullopt}, PhonemeTranslit{QStringLiteral("ts"), std::nullopt}, PhonemeTranslit{QStringLiteral("ц"), std::nullopt}, PhonemeTranslit{QStringLiteral("ts"), std::nullopt}},
        std::nullopt, std::nullopt, {}, {}, std::nullopt, {}});
    // All four renderings equal those of "tʃ", so a card cannot tell the two sounds apart by
    // label. The symbol and the family list carry the difference: "ru" is listed here and not
    // there.
    rows.append(PhonemeDef{QStringLiteral("tɕ"), QStringLiteral("voiceless alveolo-palatal affricate"),
        {QStringLiteral("ru"), QStringLiteral("lt"), QStringLiteral("nl"), QStringLiteral("ja"), QStringLiteral("ko"), QStringLiteral("zh"), QStringLiteral("pl"), QStringLiteral("hr")},
        {PhonemeTranslit{QStringLiteral("ch"), std::nullopt}, PhonemeTranslit{QStringLiteral("tch"), std::nullopt}, PhonemeTranslit{QStringLiteral("ч"), std::nullopt}, PhonemeTranslit{QStringLiteral("ch"), std::nullopt}},
        std::nullopt, std::nullopt, {}, {}, std::nullopt, {}});
    // None of the four card languages is listed, so for each of them the sound is foreign. The
    // Russian label adds a soft sign to the one used for "dʒ"; the other three labels are the same
    // as there.
    rows.append(PhonemeDef{QStringLiteral("dʑ"), QStringLiteral("voiced alveolo-palatal affricate"),
        {QStringLiteral("lt"), QStringLiteral("nl"), QStringLiteral("ja"), QStringLiteral("pl"), QStringLiteral("hr")},
        {PhonemeTranslit{QStringLiteral("j"), std::nullopt}, PhonemeTranslit{QStringLiteral("dj"), std::nullopt}, PhonemeTranslit{QStringLiteral("джь"), std::nullopt}, PhonemeTranslit{QStringLiteral("y"), std::nullopt}},
        std::nullopt, std::nullopt, {}, {}, std::nullopt, {}});
    // Omits "ja" and "ko". Japanese has the bilabial "ɸ" in a later row instead, and since symbols
    // are compared exactly that row does not count as having "f".
    rows.append(PhonemeDef{QStringLiteral("f"), QStringLiteral("voiceless labiodental fricative"),
        {QStringLiteral("en"), QStringLiteral("fr"), QStringLiteral("ru"), QStringLiteral("es"), QStringLiteral("lt"), QStringLiteral("nl"), QStringLiteral("de"), QStringLiteral("it"), QStringLiteral("pt"), QStringLiteral("tr"), QStringLiteral("ar"), QStringLiteral("zh"), QStringLiteral("pl"), QStringLiteral("ro"), QStringLiteral("hu"), QStringLiteral("cs"), QStringLiteral("fi"), QStringLiteral("hr"), QStringLiteral("sk"), QStringLiteral("sl"), QStringLiteral("et"), QStringLiteral("da"), QStringLiteral("el"), QStringLiteral("lv"), QStringLiteral("nb"), QStringLiteral("sv"), QStringLiteral("uk")},
        {PhonemeTranslit{QStringLiteral("f"), std::nullopt}, PhonemeTranslit{QStringLiteral("f"), std::nullopt}, PhonemeTranslit{QStringLiteral("ф"), std::nullopt}, PhonemeTranslit{QStringLiteral("f"), std::nullopt}},
        std::nullopt, std::nullopt, {}, {}, std::nullopt, {}});
    // Omits seven families, among them "es", whose rendering falls back to "b". Danish and Latvian
    // are also absent here but appear under "ʋ", so they are treated as having the approximant and
    // not the fricative.
    rows.append(PhonemeDef{QStringLiteral("v"), QStringLiteral("voiced labiodental fricative"),
        {QStringLiteral("en"), QStringLiteral("fr"), QStringLiteral("ru"), QStringLiteral("lt"), QStringLiteral("nl"), QStringLiteral("de"), QStringLiteral("it"), QStringLiteral("pt"), QStringLiteral("tr"), QStringLiteral("pl"), QStringLiteral("ro"), QStringLiteral("hu"), QStringLiteral("cs"), QStringLiteral("fi"), QStringLiteral("hr"), QStringLiteral("sk"), QStringLiteral("sl"), QStringLiteral("et"), QStringLiteral("el"), QStringLiteral("nb"), QStringLiteral("sv"), QStringLiteral("uk")},
        {PhonemeTranslit{QStringLiteral("v"), std::nullopt}, PhonemeTranslit{QStringLiteral("v"), std::nullopt}, PhonemeTranslit{QStringLiteral("в"), std::nullopt}, PhonemeTranslit{QStringLiteral("b"), std::nullopt}},
        std::nullopt, std::nullopt, {}, {}, std::nullopt, {}});
    // Spanish alone gets a longer hint here, because its label needs explaining; the other three
    // renderings have no note. The French and Russian labels are those of plain "s", the nearest
    // sound their alphabets offer.
    rows.append(PhonemeDef{QStringLiteral("θ"), QStringLiteral("voiceless dental fricative"),
        {QStringLiteral("en"), QStringLiteral("es"), QStringLiteral("ar"), QStringLiteral("el")},
        {PhonemeTranslit{QStringLiteral("th"), std::nullopt}, PhonemeTranslit{QStringLiteral("s"), std::nullopt}, PhonemeTranslit{QStringLiteral("с"), std::nullopt}, PhonemeTranslit{QStringLiteral("z(dental)"), QStringLiteral("como z/c de España; lengua entre los dientes")}},
        std::nullopt, std::nullopt, {}, {}, std::nullopt, {}});
    // Shares the English label "th" with "θ", so that label alone does not show voicing. Spanish
    // is in the "θ" list but not in this one, and gets "ð" reported as missing when the target has
    // it.
    rows.append(PhonemeDef{QStringLiteral("ð"), QStringLiteral("voiced dental fricative"),
        {QStringLiteral("en"), QStringLiteral("ar"), QStringLiteral("da"), QStringLiteral("el")},
        {PhonemeTranslit{QStringLiteral("th"), std::nullopt}, PhonemeTranslit{QStringLiteral("z"), std::nullopt}, PhonemeTranslit{QStringLiteral("з"), std::nullopt}, PhonemeTranslit{QStringLiteral("d"), std::nullopt}},
        std::nullopt, std::nullopt, {}, {}, std::nullopt, {}});
    // All 29 families are listed, so "s" is never reported as missing for them. Each of the four
    // renderings has a note, and transliterationFor returns the label and note together.
    rows.append(PhonemeDef{QStringLiteral("s"), QStringLiteral("voiceless alveolar fricative"),
        {QStringLiteral("en"), QStringLiteral("fr"), QStringLiteral("ru"), QStringLiteral("es"), QStringLiteral("lt"), QStringLiteral("nl"), QStringLiteral("de"), QStringLiteral("it"), QStringLiteral("pt"), QStringLiteral("tr"), QStringLiteral("ar"), QStringLiteral("ja"), QStringLiteral("ko"), QStringLiteral("zh"), QStringLiteral("pl"), QStringLiteral("ro"), QStringLiteral("hu"), QStringLiteral("cs"), QStringLiteral("fi"), QStringLiteral("hr"), QStringLiteral("sk"), QStringLiteral("sl"), QStringLiteral("et"), QStringLiteral("da"), QStringLiteral("el"), QStringLiteral("lv"), QStringLiteral("nb"), QStringLiteral("sv"), QStringLiteral("uk")},
        {PhonemeTranslit{QStringLiteral("s"), QStringLiteral("as in \"see\" — long hiss")}, PhonemeTranslit{QStringLiteral("s"), QStringLiteral("comme le «s» de «si» — long sifflement")}, PhonemeTranslit{QStringLiteral("с"), QStringLiteral("как «с» в «соль»")}, PhonemeTranslit{QStringLiteral("s"), QStringLiteral("como la «s» de «sí»")}},
        std::nullopt, QStringLiteral("Tip near the ridge, narrow channel — long hiss."), {}, {}, std::nullopt, {{QStringLiteral("sip"), QStringLiteral("zip")}, {QStringLiteral("sue"), QStringLiteral("zoo")}}});
    // Spanish is not listed and its rendering is "s", the same as in the voiceless row, so a
    // Spanish label gives no hint of voicing. Korean, Chinese, Estonian, Danish, Norwegian and
    // Swedish are absent too.
    rows.append(PhonemeDef{QStringLiteral("z"), QStringLiteral("voiced alveolar fricative"),
        {QStringLiteral("en"), QStringLiteral("fr"), QStringLiteral("ru"), QStringLiteral("lt"), QStringLiteral("nl"), QStringLiteral("de"), QStringLiteral("it"), QStringLiteral("pt"), QStringLiteral("tr"), QStringLiteral("ar"), QStringLiteral("ja"), QStringLiteral("pl"), QStringLiteral("ro"), QStringLiteral("hu"), QStringLiteral("cs"), QStringLiteral("fi"), QStringLiteral("hr"), QStringLiteral("sk"), QStringLiteral("sl"), QStringLiteral("el"), QStringLiteral("lv"), QStringLiteral("uk")},
        {PhonemeTranslit{QStringLiteral("z"), std::nullopt}, PhonemeTranslit{QStringLiteral("z"), std::nullopt}, PhonemeTranslit{QStringLiteral("з"), std::nullopt}, PhonemeTranslit{QStringLiteral("s"), std::nullopt}},
        std::nullopt, std::nullopt, {}, {}, std::nullopt, {}});
    // Spanish is absent, so a Spanish first language gets this sound reported as missing when the
    // target has it, although "tʃ" is in its list. The Dutch, Japanese and Polish lists hold "ɕ"
    // instead, which is a different key.
    rows.append(PhonemeDef{QStringLiteral("ʃ"), QStringLiteral("voiceless postalveolar fricative"),
        {QStringLiteral("en"), QStringLiteral("fr"), QStringLiteral("ru"), QStringLiteral("lt"), QStringLiteral("de"), QStringLiteral("it"), QStringLiteral("pt"), QStringLiteral("tr"), QStringLiteral("ar"), QStringLiteral("ro"), QStringLiteral("hu"), QStringLiteral("cs"), QStringLiteral("fi"), QStringLiteral("hr"), QStringLiteral("sk"), QStringLiteral("sl"), QStringLiteral("et"), QStringLiteral("lv"), QStringLiteral("nb"), QStringLiteral("sv"), QStringLiteral("uk")},
        {PhonemeTranslit{QStringLiteral("sh"), QStringLiteral("\"sh\" as in \"she\"")}, PhonemeTranslit{QStringLiteral("ch"), QStringLiteral("comme le «ch» de «chat» — long")}, PhonemeTranslit{QStringLiteral("ш"), QStringLiteral("как «ш» в «шапка»")}, PhonemeTranslit{QStringLiteral("sh"), QStringLiteral("como la «ch» pero más larga")}},
        std::nullopt, QStringLiteral("Tongue bunched, lips slightly rounded — long \"sh\"."), {}, {{QStringLiteral("ru"), QStringLiteral("Не пропускайте — в окончании -tion есть «ш».")}, {QStringLiteral("es"), QStringLiteral("No te lo saltes — está en \"-tion\".")}, {QStringLiteral("fr"), QStringLiteral("Ne l'omettez pas — présent dans la finale «-tion» anglaise.")}, {QStringLiteral("en"), QStringLiteral("Don't drop the \"-tion\" — say \"shun\".")}}, QStringLiteral("You skipped this sound entirely — finish the word!"), {{QStringLiteral("ship"), QStringLiteral("sip")}, {QStringLiteral("shoe"), QStringLiteral("sue")}, {QStringLiteral("cash"), QStringLiteral("cass")}}});
    // Families with "dʒ" do not automatically have this row: "it" and "ar" are listed there but
    // not here. Each list has to be kept by hand, since nothing derives the fricative from the
    // affricate.
    rows.append(PhonemeDef{QStringLiteral("ʒ"), QStringLiteral("voiced postalveolar fricative"),
        {QStringLiteral("en"), QStringLiteral("fr"), QStringLiteral("ru"), QStringLiteral("lt"), QStringLiteral("de"), QStringLiteral("pt"), QStringLiteral("tr"), QStringLiteral("ro"), QStringLiteral("hu"), QStringLiteral("cs"), QStringLiteral("hr"), QStringLiteral("sk"), QStringLiteral("sl"), QStringLiteral("lv"), QStringLiteral("uk")},
        {PhonemeTranslit{QStringLiteral("zh"), std::nullopt}, PhonemeTranslit{QStringLiteral("j"), std::nullopt}, PhonemeTranslit{QStringLiteral("ж"), std::nullopt}, PhonemeTranslit{QStringLiteral("zh"), std::nullopt}},
        std::nullopt, std::nullopt, {}, {}, std::nullopt, {}});
    // The symbol is the Latin letter x used as IPA. Arabic is listed both here and under the
    // uvular "χ", so its symbol list holds two back fricatives and neither is reported as missing
    // for it.
    rows.append(PhonemeDef{QStringLiteral("x"), QStringLiteral("voiceless velar fricative"),
        {QStringLiteral("en"), QStringLiteral("ru"), QStringLiteral("es"), QStringLiteral("lt"), QStringLiteral("nl"), QStringLiteral("de"), QStringLiteral("pt"), QStringLiteral("ar"), QStringLiteral("zh"), QStringLiteral("pl"), QStringLiteral("cs"), QStringLiteral("hr"), QStringLiteral("sk"), QStringLiteral("sl"), QStringLiteral("el"), QStringLiteral("nb"), QStringLiteral("uk")},
        {PhonemeTranslit{QStringLiteral("kh"), std::nullopt}, PhonemeTranslit{QStringLiteral("kh"), std::nullopt}, PhonemeTranslit{QStringLiteral("х"), std::nullopt}, PhonemeTranslit{QStringLiteral("j"), std::nullopt}},
        std::nullopt, std::nullopt, {}, {}, std::nullopt, {}});
    // None of the four card languages is listed, which is why their labels are descriptions, such
    // as "r doux" for French and "g suave" for Spanish, and not plain letters.
    rows.append(PhonemeDef{QStringLiteral("ɣ"), QStringLiteral("voiced velar fricative"),
        {QStringLiteral("lt"), QStringLiteral("nl"), QStringLiteral("tr"), QStringLiteral("ar"), QStringLiteral("el")},
        {PhonemeTranslit{QStringLiteral("gh"), std::nullopt}, PhonemeTranslit{QStringLiteral("r doux"), std::nullopt}, PhonemeTranslit{QStringLiteral("г(фрик.)"), std::nullopt}, PhonemeTranslit{QStringLiteral("g suave"), std::nullopt}},
        std::nullopt, std::nullopt, {}, {}, std::nullopt, {}});
    // Its four families, "nl", "cs", "sk" and "uk", are all absent from the "h" row, so no
    // language has both. A Dutch learner thus gets plain "h" reported as missing when the target
    // inventory contains it.
    rows.append(PhonemeDef{QStringLiteral("ɦ"), QStringLiteral("voiced glottal fricative"),
        {QStringLiteral("nl"), QStringLiteral("cs"), QStringLiteral("sk"), QStringLiteral("uk")},
        {PhonemeTranslit{QStringLiteral("h voiced"), std::nullopt}, PhonemeTranslit{QStringLiteral("h voisé"), std::nullopt}, PhonemeTranslit{QStringLiteral("г(дых.)"), std::nullopt}, PhonemeTranslit{QStringLiteral("h sonora"), std::nullopt}},
        std::nullopt, std::nullopt, {}, {}, std::nullopt, {}});
    // Lists fifteen families. Together with the four under "ɦ" that leaves ten with neither sound,
    // including French, Russian and Spanish, for which an English "h" counts as missing.
    rows.append(PhonemeDef{QStringLiteral("h"), QStringLiteral("voiceless glottal fricative"),
        {QStringLiteral("en"), QStringLiteral("de"), QStringLiteral("pt"), QStringLiteral("tr"), QStringLiteral("ar"), QStringLiteral("ja"), QStringLiteral("ko"), QStringLiteral("zh"), QStringLiteral("ro"), QStringLiteral("hu"), QStringLiteral("fi"), QStringLiteral("et"), QStringLiteral("da"), QStringLiteral("nb"), QStringLiteral("sv")},
        {PhonemeTranslit{QStringLiteral("h"), QStringLiteral("as in \"hat\" — quick breath, no vibration")}, PhonemeTranslit{QStringLiteral("h(expiré)"), QStringLiteral("le «h» expiré — souffle léger, comme «hat»")}, PhonemeTranslit{QStringLiteral("ха"), QStringLiteral("как «х» в «хобби», но слабее, на выдохе")}, PhonemeTranslit{QStringLiteral("j"), QStringLiteral("como la «j» suave de «jamón»")}},
        std::nullopt, QStringLiteral("Just a quick breath — no vocal-cord vibration."), {}, {}, std::nullopt, {{QStringLiteral("hat"), QStringLiteral("at")}, {QStringLiteral("hi"), QStringLiteral("I")}, {QStringLiteral("hold"), QStringLiteral("old")}}});
    // Russian is listed here and also under "ʃ", so both count as known for it. The English and
    // French labels equal those of "ʃ" and do not show the difference between the two rows.
    rows.append(PhonemeDef{QStringLiteral("ɕ"), QStringLiteral("voiceless alveolo-palatal fricative"),
        {QStringLiteral("ru"), QStringLiteral("lt"), QStringLiteral("nl"), QStringLiteral("ja"), QStringLiteral("zh"), QStringLiteral("pl"), QStringLiteral("sv")},
        {PhonemeTranslit{QStringLiteral("sh"), std::nullopt}, PhonemeTranslit{QStringLiteral("ch"), std::nullopt}, PhonemeTranslit{QStringLiteral("щ"), std::nullopt}, PhonemeTranslit{QStringLiteral("s"), std::nullopt}},
        std::nullopt, std::nullopt, {}, {}, std::nullopt, {}});
    // All four families listed here also have the voiceless "ɕ"; the reverse is not true, as "ru",
    // "zh" and "sv" have the voiceless sound without this one.
    rows.append(PhonemeDef{QStringLiteral("ʑ"), QStringLiteral("voiced alveolo-palatal fricative"),
        {QStringLiteral("lt"), QStringLiteral("nl"), QStringLiteral("ja"), QStringLiteral("pl")},
        {PhonemeTranslit{QStringLiteral("zh"), std::nullopt}, PhonemeTranslit{QStringLiteral("j"), std::nullopt}, PhonemeTranslit{QStringLiteral("жь"), std::nullopt}, PhonemeTranslit{QStringLiteral("y"), std::nullopt}},
        std::nullopt, std::nullopt, {}, {}, std::nullopt, {}});
    // Listed for "es" alone, and all four labels equal those of "j". Spanish has both rows, so its
    // symbol list contains two entries that look the same on a card but compare as different
    // symbols.
    rows.append(PhonemeDef{QStringLiteral("ʝ"), QStringLiteral("voiced palatal fricative"),
        {QStringLiteral("es")},
        {PhonemeTranslit{QStringLiteral("y"), std::nullopt}, PhonemeTranslit{QStringLiteral("y"), std::nullopt}, PhonemeTranslit{QStringLiteral("й"), std::nullopt}, PhonemeTranslit{QStringLiteral("y"), std::nullopt}},
        std::nullopt, std::nullopt, {}, {}, std::nullopt, {}});
    // The description names French, but "de", "pt", "ar" and "da" are listed as well. French and
    // Danish do not appear under "r", so a rolled r counts as missing for those two despite this
    // row.
    rows.append(PhonemeDef{QStringLiteral("ʁ"), QStringLiteral("voiced uvular fricative · French r"),
        {QStringLiteral("fr"), QStringLiteral("de"), QStringLiteral("pt"), QStringLiteral("ar"), QStringLiteral("da")},
        {PhonemeTranslit{QStringLiteral("r(guttural)"), std::nullopt}, PhonemeTranslit{QStringLiteral("r"), std::nullopt}, PhonemeTranslit{QStringLiteral("р(горл.)"), std::nullopt}, PhonemeTranslit{QStringLiteral("j"), std::nullopt}},
        std::nullopt, std::nullopt, {}, {}, std::nullopt, {}});
    // All 29 families are listed, so the sound never shows up in a contrast. The syllabic form
    // "m̩" is a separate row, and having "m" does not count as having that one.
    rows.append(PhonemeDef{QStringLiteral("m"), QStringLiteral("bilabial nasal"),
        {QStringLiteral("en"), QStringLiteral("fr"), QStringLiteral("ru"), QStringLiteral("es"), QStringLiteral("lt"), QStringLiteral("nl"), QStringLiteral("de"), QStringLiteral("it"), QStringLiteral("pt"), QStringLiteral("tr"), QStringLiteral("ar"), QStringLiteral("ja"), QStringLiteral("ko"), QStringLiteral("zh"), QStringLiteral("pl"), QStringLiteral("ro"), QStringLiteral("hu"), QStringLiteral("cs"), QStringLiteral("fi"), QStringLiteral("hr"), QStringLiteral("sk"), QStringLiteral("sl"), QStringLiteral("et"), QStringLiteral("da"), QStringLiteral("el"), QStringLiteral("lv"), QStringLiteral("nb"), QStringLiteral("sv"), QStringLiteral("uk")},
        {PhonemeTranslit{QStringLiteral("m"), std::nullopt}, PhonemeTranslit{QStringLiteral("m"), std::nullopt}, PhonemeTranslit{QStringLiteral("м"), std::nullopt}, PhonemeTranslit{QStringLiteral("m"), std::nullopt}},
        std::nullopt, std::nullopt, {}, {}, std::nullopt, {}});
    // Another row that lists every family. The Japanese moraic "ɴ" and the retroflex "ɳ" have keys
    // of their own, so a learner who has "n" can still be told that either of them is missing.
    rows.append(PhonemeDef{QStringLiteral("n"), QStringLiteral("voiced alveolar nasal"),
        {QStringLiteral("en"), QStringLiteral("fr"), QStringLiteral("ru"), QStringLiteral("es"), QStringLiteral("lt"), QStringLiteral("nl"), QStringLiteral("de"), QStringLiteral("it"), QStringLiteral("pt"), QStringLiteral("tr"), QStringLiteral("ar"), QStringLiteral("ja"), QStringLiteral("ko"), QStringLiteral("zh"), QStringLiteral("pl"), QStringLiteral("ro"), QStringLiteral("hu"), QStringLiteral("cs"), QStringLiteral("fi"), QStringLiteral("hr"), QStringLiteral("sk"), QStringLiteral("sl"), QStringLiteral("et"), QStringLiteral("da"), QStringLiteral("el"), QStringLiteral("lv"), QStringLiteral("nb"), QStringLiteral("sv"), QStringLiteral("uk")},
        {PhonemeTranslit{QStringLiteral("n"), QStringLiteral("as in \"no\"")}, PhonemeTranslit{QStringLiteral("n"), QStringLiteral("comme le «n» de «non»")}, PhonemeTranslit{QStringLiteral("н"), QStringLiteral("как «н» в «нос»")}, PhonemeTranslit{QStringLiteral("n"), QStringLiteral("como la «n» de «no»")}},
        std::nullopt, QStringLiteral("Tip on the ridge, air through the nose, voiced."), {}, {}, std::nullopt, {{QStringLiteral("no"), QStringLiteral("dough")}, {QStringLiteral("name"), QStringLiteral("dame")}}});
    // English is the one card language listed. French, Russian and Spanish learners get it
    // reported as missing when the target has it, and their labels spell it as two letters: "ng"
    // or "нг".
    rows.append(PhonemeDef{QStringLiteral("ŋ"), QStringLiteral("velar nasal"),
        {QStringLiteral("en"), QStringLiteral("lt"), QStringLiteral("nl"), QStringLiteral("de"), QStringLiteral("ja"), QStringLiteral("ko"), QStringLiteral("zh"), QStringLiteral("pl"), QStringLiteral("hu"), QStringLiteral("cs"), QStringLiteral("fi"), QStringLiteral("sk"), QStringLiteral("sl"), QStringLiteral("et"), QStringLiteral("da"), QStringLiteral("el"), QStringLiteral("lv")},
        {PhonemeTranslit{QStringLiteral("ng"), std::nullopt}, PhonemeTranslit{QStringLiteral("ng"), std::nullopt}, PhonemeTranslit{QStringLiteral("нг"), std::nullopt}, PhonemeTranslit{QStringLiteral("ng"), std::nullopt}},
        std::nullopt, std::nullopt, {}, {}, std::nullopt, {}});
    // French and Spanish are listed and have native spellings for it, "gn" and "ñ". English and
    // Russian are not, so their labels are approximations built from two characters.
    rows.append(PhonemeDef{QStringLiteral("ɲ"), QStringLiteral("palatal nasal"),
        {QStringLiteral("fr"), QStringLiteral("es"), QStringLiteral("nl"), QStringLiteral("it"), QStringLiteral("pt"), QStringLiteral("ja"), QStringLiteral("pl"), QStringLiteral("hu"), QStringLiteral("cs"), QStringLiteral("hr"), QStringLiteral("sk"), QStringLiteral("el"), QStringLiteral("lv")},
        {PhonemeTranslit{QStringLiteral("ny"), std::nullopt}, PhonemeTranslit{QStringLiteral("gn"), std::nullopt}, PhonemeTranslit{QStringLiteral("нь"), std::nullopt}, PhonemeTranslit{QStringLiteral("ñ"), std::nullopt}},
        std::nullopt, std::nullopt, {}, {}, std::nullopt, {}});
    // Every family listed here is also in the "ɲ" list, but French, Dutch, Japanese, Polish,
    // Hungarian and Czech have just the nasal. Adding a family to one row does not add it to the
    // other.
    rows.append(PhonemeDef{QStringLiteral("ʎ"), QStringLiteral("palatal lateral approximant"),
        {QStringLiteral("es"), QStringLiteral("it"), QStringLiteral("pt"), QStringLiteral("hr"), QStringLiteral("sk"), QStringLiteral("el"), QStringLiteral("lv")},
        {PhonemeTranslit{QStringLiteral("ly"), std::nullopt}, PhonemeTranslit{QStringLiteral("ill"), std::nullopt}, PhonemeTranslit{QStringLiteral("ль"), std::nullopt}, PhonemeTranslit{QStringLiteral("ll"), std::nullopt}},
        std::nullopt, std::nullopt, {}, {}, std::nullopt, {}});
    // Lithuanian is listed here and not under plain "l", so an "l" in the target inventory counts
    // as missing for it. Portuguese, Turkish, Arabic and Ukrainian are in both lists and are
    // unaffected.
    rows.append(PhonemeDef{QStringLiteral("ɫ"), QStringLiteral("velarized alveolar lateral"),
        {QStringLiteral("lt"), QStringLiteral("pt"), QStringLiteral("tr"), QStringLiteral("ar"), QStringLiteral("uk")},
        {PhonemeTranslit{QStringLiteral("dark l"), std::nullopt}, PhonemeTranslit{QStringLiteral("l sombre"), std::nullopt}, PhonemeTranslit{QStringLiteral("л"), std::nullopt}, PhonemeTranslit{QStringLiteral("l velar"), std::nullopt}},
        std::nullopt, std::nullopt, {}, {}, std::nullopt, {}});
    // Omits "lt", which has the velarised row instead, and "ja", which has neither lateral. The
    // Russian label is the soft "ль", because the hard "л" is used for "ɫ".
    rows.append(PhonemeDef{QStringLiteral("l"), QStringLiteral("voiced alveolar lateral"),
        {QStringLiteral("en"), QStringLiteral("fr"), QStringLiteral("ru"), QStringLiteral("es"), QStringLiteral("nl"), QStringLiteral("de"), QStringLiteral("it"), QStringLiteral("pt"), QStringLiteral("tr"), QStringLiteral("ar"), QStringLiteral("ko"), QStringLiteral("zh"), QStringLiteral("pl"), QStringLiteral("ro"), QStringLiteral("hu"), QStringLiteral("cs"), QStringLiteral("fi"), QStringLiteral("hr"), QStringLiteral("sk"), QStringLiteral("sl"), QStringLiteral("et"), QStringLiteral("da"), QStringLiteral("el"), QStringLiteral("lv"), QStringLiteral("nb"), QStringLiteral("sv"), QStringLiteral("uk")},
        {PhonemeTranslit{QStringLiteral("l"), QStringLiteral("as in \"leaf\"")}, PhonemeTranslit{QStringLiteral("l"), QStringLiteral("comme le «l» de «lune»")}, PhonemeTranslit{QStringLiteral("ль"), QStringLiteral("как мягкое «ль»")}, PhonemeTranslit{QStringLiteral("l"), QStringLiteral("como la «l» de «luna»")}},
        std::nullopt, QStringLiteral("Tongue tip touches the ridge behind the teeth."), {}, {}, std::nullopt, {{QStringLiteral("light"), QStringLiteral("right")}, {QStringLiteral("leaf"), QStringLiteral("reef")}, {QStringLiteral("low"), QStringLiteral("row")}}});
    // A single character, and that matters in canonicalPhone: the English step drops a final "ɹ"
    // only from strings of two or more characters, so the bare consonant survives and still finds
    // this row.
    rows.append(PhonemeDef{QStringLiteral("ɹ"), QStringLiteral("alveolar approximant · English r"),
        {QStringLiteral("en")},
        {PhonemeTranslit{QStringLiteral("r"), std::nullopt}, PhonemeTranslit{QStringLiteral("r(angl.)"), std::nullopt}, PhonemeTranslit{QStringLiteral("р(мяг.)"), std::nullopt}, PhonemeTranslit{QStringLiteral("r"), std::nullopt}},
        std::nullopt, std::nullopt, {}, {}, std::nullopt, {}});
    // English, French, Portuguese, Japanese, Korean, Chinese and Danish are not listed. For
    // English phones the letter also serves as an ending: canonicalPhone treats a final "r" after
    // a vowel like "ɹ" and drops it.
    rows.append(PhonemeDef{QStringLiteral("r"), QStringLiteral("alveolar trill"),
        {QStringLiteral("ru"), QStringLiteral("es"), QStringLiteral("lt"), QStringLiteral("nl"), QStringLiteral("de"), QStringLiteral("it"), QStringLiteral("tr"), QStringLiteral("ar"), QStringLiteral("pl"), QStringLiteral("ro"), QStringLiteral("hu"), QStringLiteral("cs"), QStringLiteral("fi"), QStringLiteral("hr"), QStringLiteral("sk"), QStringLiteral("sl"), QStringLiteral("et"), QStringLiteral("el"), QStringLiteral("lv"), QStringLiteral("nb"), QStringLiteral("sv"), QStringLiteral("uk")},
        {PhonemeTranslit{QStringLiteral("r(rolled)"), std::nullopt}, PhonemeTranslit{QStringLiteral("r(roulé)"), std::nullopt}, PhonemeTranslit{QStringLiteral("р"), std::nullopt}, PhonemeTranslit{QStringLiteral("rr"), std::nullopt}},
        std::nullopt, std::nullopt, {}, {}, std::nullopt, {}});
    // Spanish and Turkish are listed here and under the trill, so both r sounds are known to them.
    // Portuguese, Japanese and Korean have the tap alone, and a trill in the target counts as
    // missing.
    rows.append(PhonemeDef{QStringLiteral("ɾ"), QStringLiteral("alveolar tap"),
        {QStringLiteral("es"), QStringLiteral("pt"), QStringLiteral("tr"), QStringLiteral("ja"), QStringLiteral("ko")},
        {PhonemeTranslit{QStringLiteral("tt"), std::nullopt}, PhonemeTranslit{QStringLiteral("r(battu)"), std::nullopt}, PhonemeTranslit{QStringLiteral("р(кор.)"), std::nullopt}, PhonemeTranslit{QStringLiteral("r"), std::nullopt}},
        std::nullopt, std::nullopt, {}, {}, std::nullopt, {}});
    // All 29 families are listed. The symbol is the IPA palatal glide, while the same letter
    // appears as the French label of "ʒ" and the Spanish label of "x", so symbol and label must
    // not be mixed up.
    rows.append(PhonemeDef{QStringLiteral("j"), QStringLiteral("palatal approximant"),
        {QStringLiteral("en"), QStringLiteral("fr"), QStringLiteral("ru"), QStringLiteral("es"), QStringLiteral("lt"), QStringLiteral("nl"), QStringLiteral("de"), QStringLiteral("it"), QStringLiteral("pt"), QStringLiteral("tr"), QStringLiteral("ar"), QStringLiteral("ja"), QStringLiteral("ko"), QStringLiteral("zh"), QStringLiteral("pl"), QStringLiteral("ro"), QStringLiteral("hu"), QStringLiteral("cs"), QStringLiteral("fi"), QStringLiteral("hr"), QStringLiteral("sk"), QStringLiteral("sl"), QStringLiteral("et"), QStringLiteral("da"), QStringLiteral("el"), QStringLiteral("lv"), QStringLiteral("nb"), QStringLiteral("sv"), QStringLiteral("uk")},
        {PhonemeTranslit{QStringLiteral("y"), std::nullopt}, PhonemeTranslit{QStringLiteral("y"), std::nullopt}, PhonemeTranslit{QStringLiteral("й"), std::nullopt}, PhonemeTranslit{QStringLiteral("y"), std::nullopt}},
        std::nullopt, std::nullopt, {}, {}, std::nullopt, {}});
    // Russian is not listed, and its label "у" is the vowel letter also used in the "u" row.
    // German is absent as well, so a German learner of a language with "w" gets it reported as
    // missing.
    rows.append(PhonemeDef{QStringLiteral("w"), QStringLiteral("labio-velar approximant"),
        {QStringLiteral("en"), QStringLiteral("fr"), QStringLiteral("es"), QStringLiteral("it"), QStringLiteral("pt"), QStringLiteral("ar"), QStringLiteral("ja"), QStringLiteral("ko"), QStringLiteral("zh"), QStringLiteral("pl"), QStringLiteral("ro"), QStringLiteral("sl"), QStringLiteral("da")},
        {PhonemeTranslit{QStringLiteral("w"), std::nullopt}, PhonemeTranslit{QStringLiteral("ou"), std::nullopt}, PhonemeTranslit{QStringLiteral("у"), std::nullopt}, PhonemeTranslit{QStringLiteral("u"), std::nullopt}},
        std::nullopt, std::nullopt, {}, {}, std::nullopt, {}});
    // Five of the seven families, "nl", "fi", "hr", "sk" and "sl", also have "v". For Danish and
    // Latvian this row is the sole labiodental voiced sound, and "v" itself counts as missing.
    rows.append(PhonemeDef{QStringLiteral("ʋ"), QStringLiteral("labiodental approximant"),
        {QStringLiteral("nl"), QStringLiteral("fi"), QStringLiteral("hr"), QStringLiteral("sk"), QStringLiteral("sl"), QStringLiteral("da"), QStringLiteral("lv")},
        {PhonemeTranslit{QStringLiteral("v/w"), std::nullopt}, PhonemeTranslit{QStringLiteral("v doux"), std::nullopt}, PhonemeTranslit{QStringLiteral("в(мяг.)"), std::nullopt}, PhonemeTranslit{QStringLiteral("v suave"), std::nullopt}},
        std::nullopt, std::nullopt, {}, {}, std::nullopt, {}});
    // Listed for "fr" and "zh" only. The French label "u" and the Russian "ю" are the ones used
    // for the vowel "y", so these cards show glide and vowel alike.
    rows.append(PhonemeDef{QStringLiteral("ɥ"), QStringLiteral("labio-palatal approximant"),
        {QStringLiteral("fr"), QStringLiteral("zh")},
        {PhonemeTranslit{QStringLiteral("w/y"), std::nullopt}, PhonemeTranslit{QStringLiteral("u"), std::nullopt}, PhonemeTranslit{QStringLiteral("ю"), std::nullopt}, PhonemeTranslit{QStringLiteral("u"), std::nullopt}},
        std::nullopt, std::nullopt, {}, {}, std::nullopt, {}});
    // First vowel row, and the first with a chart position: x 0.18 is near the front edge and y
    // 0.08 near the close edge. The families missing here, "lt", "de", "nb" and "sv", all have the
    // long "iː".
    rows.append(PhonemeDef{QStringLiteral("i"), QStringLiteral("close front unrounded vowel"),
        {QStringLiteral("en"), QStringLiteral("fr"), QStringLiteral("ru"), QStringLiteral("es"), QStringLiteral("nl"), QStringLiteral("it"), QStringLiteral("pt"), QStringLiteral("tr"), QStringLiteral("ar"), QStringLiteral("ja"), QStringLiteral("ko"), QStringLiteral("zh"), QStringLiteral("pl"), QStringLiteral("ro"), QStringLiteral("hu"), QStringLiteral("cs"), QStringLiteral("fi"), QStringLiteral("hr"), QStringLiteral("sk"), QStringLiteral("sl"), QStringLiteral("et"), QStringLiteral("da"), QStringLiteral("el"), QStringLiteral("lv"), QStringLiteral("uk")},
        {PhonemeTranslit{QStringLiteral("ee"), std::nullopt}, PhonemeTranslit{QStringLiteral("i"), std::nullopt}, PhonemeTranslit{QStringLiteral("и"), std::nullopt}, PhonemeTranslit{QStringLiteral("i"), std::nullopt}},
        VowelChartPosition{0.18, 0.08, false}, std::nullopt, {}, {}, std::nullopt, {}});
    // Sits on the same chart point as the short vowel, because the chart shows tongue position and
    // not length. Eight families, among them English, Arabic and Japanese, are in both lists, so
    // length alone separates two of their symbols.
    rows.append(PhonemeDef{QStringLiteral("iː"), QStringLiteral("close front unrounded vowel · long"),
        {QStringLiteral("en"), QStringLiteral("lt"), QStringLiteral("de"), QStringLiteral("ar"), QStringLiteral("ja"), QStringLiteral("hu"), QStringLiteral("cs"), QStringLiteral("fi"), QStringLiteral("sk"), QStringLiteral("et"), QStringLiteral("nb"), QStringLiteral("sv")},
        {PhonemeTranslit{QStringLiteral("ee"), std::nullopt}, PhonemeTranslit{QStringLiteral("i"), std::nullopt}, PhonemeTranslit{QStringLiteral("и-и"), std::nullopt}, PhonemeTranslit{QStringLiteral("i-i"), std::nullopt}},
        VowelChartPosition{0.18, 0.08, false}, std::nullopt, {}, {}, std::nullopt, {}});
    // Lies lower and further back than "i": y goes from 0.08 to 0.23 and x from 0.18 to 0.31.
    // French and Spanish are not listed, so both get it reported as missing when the target has
    // it.
    rows.append(PhonemeDef{QStringLiteral("ɪ"), QStringLiteral("near-close near-front vowel"),
        {QStringLiteral("en"), QStringLiteral("ru"), QStringLiteral("lt"), QStringLiteral("nl"), QStringLiteral("de"), QStringLiteral("cs"), QStringLiteral("sk"), QStringLiteral("nb"), QStringLiteral("sv"), QStringLiteral("uk")},
        {PhonemeTranslit{QStringLiteral("ih"), QStringLiteral("\"ih\" as in \"sit\" — short, lax")}, PhonemeTranslit{QStringLiteral("i"), QStringLiteral("«i» bref et relâché, entre «i» et «é»")}, PhonemeTranslit{QStringLiteral("и"), QStringLiteral("короткое «и», ближе к «ы»")}, PhonemeTranslit{QStringLiteral("i"), QStringLiteral("«i» corta, entre «i» y «e»")}},
        VowelChartPosition{0.31, 0.23, false}, QStringLiteral("Short, lax \"ih\" — don't glide into /iː/."), {{QStringLiteral("ʊ"), QStringLiteral("You rounded the lips — that turned /ɪ/ into /ʊ/.")}}, {{QStringLiteral("ru"), QStringLiteral("Не округляйте губы — это короткое «и», почти «ы».")}, {QStringLiteral("es"), QStringLiteral("No redondees los labios — es una \"i\" corta.")}, {QStringLiteral("fr"), QStringLiteral("N'arrondissez pas les lèvres — c'est un «i» bref.")}, {QStringLiteral("en"), QStringLiteral("Smile slightly — keep lips spread.")}}, std::nullopt, {{QStringLiteral("sit"), QStringLiteral("sat")}, {QStringLiteral("bit"), QStringLiteral("beat")}, {QStringLiteral("ship"), QStringLiteral("sheep")}}});
    // Drawn at the same height as "ɪ", y 0.23, with x moved slightly from 0.31 to 0.37 and the
    // rounded flag set. Without that flag the two nearly coincident points would be hard to tell
    // apart.
    rows.append(PhonemeDef{QStringLiteral("ʏ"), QStringLiteral("near-close front rounded vowel"),
        {QStringLiteral("nl"), QStringLiteral("de")},
        {PhonemeTranslit{QStringLiteral("u(round)"), std::nullopt}, PhonemeTranslit{QStringLiteral("u bref"), std::nullopt}, PhonemeTranslit{QStringLiteral("ю(кр.)"), std::nullopt}, PhonemeTranslit{QStringLiteral("u redondeada"), std::nullopt}},
        VowelChartPosition{0.37, 0.23, true}, std::nullopt, {}, {}, std::nullopt, {}});
    // English, French, Russian and Spanish are all listed, yet each rendering has a note, since
    // the label alone does not say that the vowel must not glide. German and Dutch appear only in
    // the long row that follows.
    rows.append(PhonemeDef{QStringLiteral("e"), QStringLiteral("close-mid front unrounded vowel"),
        {QStringLiteral("en"), QStringLiteral("fr"), QStringLiteral("ru"), QStringLiteral("es"), QStringLiteral("it"), QStringLiteral("pt"), QStringLiteral("tr"), QStringLiteral("ar"), QStringLiteral("ja"), QStringLiteral("ko"), QStringLiteral("zh"), QStringLiteral("ro"), QStringLiteral("fi"), QStringLiteral("hr"), QStringLiteral("sl"), QStringLiteral("et"), QStringLiteral("da"), QStringLiteral("el"), QStringLiteral("lv")},
        {PhonemeTranslit{QStringLiteral("eh"), QStringLiteral("\"eh\" as in a pure Spanish/French e — no glide")}, PhonemeTranslit{QStringLiteral("é"), QStringLiteral("«é» pur comme «été» — sans glisser vers «i»")}, PhonemeTranslit{QStringLiteral("э"), QStringLiteral("чистое короткое «э», без скольжения в «й»")}, PhonemeTranslit{QStringLiteral("e"), QStringLiteral("«e» clara, sin deslizar a «i»")}},
        VowelChartPosition{0.3, 0.39, false}, QStringLiteral("Pure close-mid /e/ — keep the tongue high-front and do not glide."), {}, {}, std::nullopt, {{QStringLiteral("été"), QStringLiteral("etait")}, {QStringLiteral("pero"), QStringLiteral("perro")}}});
    // "lt", "nl", "de", "hu", "nb" and "sv" have this long vowel without the short "e". The
    // contrast does not treat length as a variant, so a short "e" in the target counts as missing
    // for them.
    rows.append(PhonemeDef{QStringLiteral("eː"), QStringLiteral("close-mid front unrounded vowel · long"),
        {QStringLiteral("en"), QStringLiteral("lt"), QStringLiteral("nl"), QStringLiteral("de"), QStringLiteral("ar"), QStringLiteral("ja"), QStringLiteral("hu"), QStringLiteral("fi"), QStringLiteral("et"), QStringLiteral("lv"), QStringLiteral("nb"), QStringLiteral("sv")},
        {PhonemeTranslit{QStringLiteral("eh"), std::nullopt}, PhonemeTranslit{QStringLiteral("é-é"), std::nullopt}, PhonemeTranslit{QStringLiteral("э-э"), std::nullopt}, PhonemeTranslit{QStringLiteral("e-e"), std::nullopt}},
        VowelChartPosition{0.3, 0.39, false}, std::nullopt, {}, {}, std::nullopt, {}});
    // Spanish is not listed and its label is "e", the same as for the close-mid vowel, so a
    // Spanish card shows both alike. On the chart they differ clearly: y is 0.62 here against
    // 0.39.
    rows.append(PhonemeDef{QStringLiteral("ɛ"), QStringLiteral("open-mid front unrounded vowel"),
        {QStringLiteral("en"), QStringLiteral("fr"), QStringLiteral("ru"), QStringLiteral("lt"), QStringLiteral("nl"), QStringLiteral("de"), QStringLiteral("it"), QStringLiteral("pt"), QStringLiteral("ko"), QStringLiteral("zh"), QStringLiteral("pl"), QStringLiteral("hu"), QStringLiteral("cs"), QStringLiteral("sk"), QStringLiteral("sl"), QStringLiteral("da"), QStringLiteral("nb"), QStringLiteral("sv"), QStringLiteral("uk")},
        {PhonemeTranslit{QStringLiteral("eh"), std::nullopt}, PhonemeTranslit{QStringLiteral("è"), std::nullopt}, PhonemeTranslit{QStringLiteral("э"), std::nullopt}, PhonemeTranslit{QStringLiteral("e"), std::nullopt}},
        VowelChartPosition{0.38, 0.62, false}, std::nullopt, {}, {}, std::nullopt, {}});
    // All six families listed also have the short "ɛ", so this row adds a length contrast and
    // never stands alone. The position is repeated by hand, so a change to one row has to be made
    // in both.
    rows.append(PhonemeDef{QStringLiteral("ɛː"), QStringLiteral("open-mid front unrounded vowel · long"),
        {QStringLiteral("en"), QStringLiteral("lt"), QStringLiteral("de"), QStringLiteral("cs"), QStringLiteral("sk"), QStringLiteral("sv")},
        {PhonemeTranslit{QStringLiteral("air"), std::nullopt}, PhonemeTranslit{QStringLiteral("è-è"), std::nullopt}, PhonemeTranslit{QStringLiteral("э-э"), std::nullopt}, PhonemeTranslit{QStringLiteral("e-e"), std::nullopt}},
        VowelChartPosition{0.38, 0.62, false}, std::nullopt, {}, {}, std::nullopt, {}});
    // Slovak is listed here but not in the long row. French and Spanish fall back to "a" and
    // Russian to "э", labels those languages also use for other vowels in this table.
    rows.append(PhonemeDef{QStringLiteral("æ"), QStringLiteral("near-open front unrounded vowel"),
        {QStringLiteral("en"), QStringLiteral("fi"), QStringLiteral("sk"), QStringLiteral("et"), QStringLiteral("lv")},
        {PhonemeTranslit{QStringLiteral("ae"), std::nullopt}, PhonemeTranslit{QStringLiteral("a"), std::nullopt}, PhonemeTranslit{QStringLiteral("э"), std::nullopt}, PhonemeTranslit{QStringLiteral("a"), std::nullopt}},
        VowelChartPosition{0.48, 0.78, false}, std::nullopt, {}, {}, std::nullopt, {}});
    // Lithuanian has this long vowel without the short one, the opposite of Slovak. Both rows use
    // the point 0.48, 0.78, so on a chart the length mark in the symbol is the only difference.
    rows.append(PhonemeDef{QStringLiteral("æː"), QStringLiteral("near-open front unrounded vowel · long"),
        {QStringLiteral("en"), QStringLiteral("lt"), QStringLiteral("fi"), QStringLiteral("et"), QStringLiteral("lv")},
        {PhonemeTranslit{QStringLiteral("ae"), std::nullopt}, PhonemeTranslit{QStringLiteral("a-a"), std::nullopt}, PhonemeTranslit{QStringLiteral("э-э"), std::nullopt}, PhonemeTranslit{QStringLiteral("a-a"), std::nullopt}},
        VowelChartPosition{0.48, 0.78, false}, std::nullopt, {}, {}, std::nullopt, {}});
    // Missing for "lt", "nl", "hu", "fi" and "et". The first three have the long row instead,
    // while Finnish and Estonian have the back vowel "ɑ", which is a different key and does not
    // count as this one.
    rows.append(PhonemeDef{QStringLiteral("a"), QStringLiteral("open front unrounded vowel"),
        {QStringLiteral("en"), QStringLiteral("fr"), QStringLiteral("ru"), QStringLiteral("es"), QStringLiteral("de"), QStringLiteral("it"), QStringLiteral("pt"), QStringLiteral("tr"), QStringLiteral("ar"), QStringLiteral("ja"), QStringLiteral("ko"), QStringLiteral("zh"), QStringLiteral("pl"), QStringLiteral("ro"), QStringLiteral("cs"), QStringLiteral("hr"), QStringLiteral("sk"), QStringLiteral("sl"), QStringLiteral("da"), QStringLiteral("el"), QStringLiteral("lv"), QStringLiteral("nb"), QStringLiteral("sv"), QStringLiteral("uk")},
        {PhonemeTranslit{QStringLiteral("ah"), std::nullopt}, PhonemeTranslit{QStringLiteral("a"), std::nullopt}, PhonemeTranslit{QStringLiteral("а"), std::nullopt}, PhonemeTranslit{QStringLiteral("a"), std::nullopt}},
        VowelChartPosition{0.55, 0.93, false}, std::nullopt, {}, {}, std::nullopt, {}});
    // Its y of 0.93 is the largest in the table, shared with the short "a" and the back "ɑ" rows,
    // so these vowels lie along the open edge of the chart.
    rows.append(PhonemeDef{QStringLiteral("aː"), QStringLiteral("open front unrounded vowel · long"),
        {QStringLiteral("en"), QStringLiteral("lt"), QStringLiteral("nl"), QStringLiteral("de"), QStringLiteral("ar"), QStringLiteral("ja"), QStringLiteral("zh"), QStringLiteral("hu"), QStringLiteral("cs"), QStringLiteral("sk"), QStringLiteral("lv"), QStringLiteral("nb")},
        {PhonemeTranslit{QStringLiteral("ah"), std::nullopt}, PhonemeTranslit{QStringLiteral("a-a"), std::nullopt}, PhonemeTranslit{QStringLiteral("а-а"), std::nullopt}, PhonemeTranslit{QStringLiteral("a-a"), std::nullopt}},
        VowelChartPosition{0.55, 0.93, false}, std::nullopt, {}, {}, std::nullopt, {}});
    // Close to the middle of the chart at 0.55, 0.5. Russian and Spanish are not listed, so the
    // vowel counts as missing for them, and their notes describe it as short and neutral because
    // their letters suggest a full vowel.
    rows.append(PhonemeDef{QStringLiteral("ə"), QStringLiteral("mid-central vowel · schwa"),
        {QStringLiteral("en"), QStringLiteral("fr"), QStringLiteral("nl"), QStringLiteral("de"), QStringLiteral("pt"), QStringLiteral("zh"), QStringLiteral("ro"), QStringLiteral("sl"), QStringLiteral("da"), QStringLiteral("nb"), QStringLiteral("sv")},
        {PhonemeTranslit{QStringLiteral("uh"), QStringLiteral("the \"uh\" in \"sofa\" — short, neutral")}, PhonemeTranslit{QStringLiteral("e"), QStringLiteral("le «e» de «petit» — court et neutre")}, PhonemeTranslit{QStringLiteral("э"), QStringLiteral("нейтральный «э» — короткий, без напряжения")}, PhonemeTranslit{QStringLiteral("a"), QStringLiteral("una «a» muy corta y neutra")}},
        VowelChartPosition{0.55, 0.5, false}, QStringLiteral("Neutral, very short. Mouth relaxed, tongue centered."), {{QStringLiteral("ʌ"), QStringLiteral("You opened the vowel too wide — landed on /ʌ/.")}}, {{QStringLiteral("ru"), QStringLiteral("Russian speakers often stress unstressed vowels.")}, {QStringLiteral("es"), QStringLiteral("En español la «a» átona suena más abierta.")}, {QStringLiteral("fr"), QStringLiteral("En français la voyelle inaccentuée reste pleine — relâchez-la.")}, {QStringLiteral("en"), QStringLiteral("Try whispering \"sofa\" — the second vowel is /ə/.")}}, std::nullopt, {{QStringLiteral("about"), QStringLiteral("a-bout")}, {QStringLiteral("sofa"), QStringLiteral("so-fa")}, {QStringLiteral("lemon"), QStringLiteral("le-mon")}}});
    // None of the card languages is listed. It is drawn just below and beside schwa: x 0.58
    // against 0.55, and y 0.78 against 0.5. The nasal "ɐ̃" further down reuses this point.
    rows.append(PhonemeDef{QStringLiteral("ɐ"), QStringLiteral("near-open central vowel"),
        {QStringLiteral("lt"), QStringLiteral("de"), QStringLiteral("pt"), QStringLiteral("zh"), QStringLiteral("da")},
        {PhonemeTranslit{QStringLiteral("uh/a"), std::nullopt}, PhonemeTranslit{QStringLiteral("a central"), std::nullopt}, PhonemeTranslit{QStringLiteral("а(кр.)"), std::nullopt}, PhonemeTranslit{QStringLiteral("a central"), std::nullopt}},
        VowelChartPosition{0.58, 0.78, false}, std::nullopt, {}, {}, std::nullopt, {}});
    // Russian is the one card language listed, and it has the dedicated letter "ы". The height of
    // 0.08 equals that of "i", so the difference on the chart is the x move from 0.18 to 0.48.
    rows.append(PhonemeDef{QStringLiteral("ɨ"), QStringLiteral("close central unrounded vowel"),
        {QStringLiteral("ru"), QStringLiteral("pt"), QStringLiteral("pl"), QStringLiteral("ro")},
        {PhonemeTranslit{QStringLiteral("ih"), std::nullopt}, PhonemeTranslit{QStringLiteral("i"), std::nullopt}, PhonemeTranslit{QStringLiteral("ы"), std::nullopt}, PhonemeTranslit{QStringLiteral("i"), std::nullopt}},
        VowelChartPosition{0.48, 0.08, false}, std::nullopt, {}, {}, std::nullopt, {}});
    // The long vowel comes early and the short "ʉ" near the end of the table, so they are not
    // neighbours in a symbol list. Norwegian is in both, and gets this one first.
    rows.append(PhonemeDef{QStringLiteral("ʉː"), QStringLiteral("close central rounded vowel · long"),
        {QStringLiteral("en"), QStringLiteral("nb"), QStringLiteral("sv")},
        {PhonemeTranslit{QStringLiteral("oo"), std::nullopt}, PhonemeTranslit{QStringLiteral("u-u"), std::nullopt}, PhonemeTranslit{QStringLiteral("у-у"), std::nullopt}, PhonemeTranslit{QStringLiteral("u-u"), std::nullopt}},
        VowelChartPosition{0.62, 0.08, true}, std::nullopt, {}, {}, std::nullopt, {}});
    // Same height as "ɔ", y 0.62, but unrounded and a little further forward. French, Russian and
    // Spanish are not listed, and their labels are those of plain "a", which hides the contrast an
    // English card needs.
    rows.append(PhonemeDef{QStringLiteral("ʌ"), QStringLiteral("open-mid back unrounded vowel"),
        {QStringLiteral("en"), QStringLiteral("ko"), QStringLiteral("da")},
        {PhonemeTranslit{QStringLiteral("uh"), std::nullopt}, PhonemeTranslit{QStringLiteral("a"), std::nullopt}, PhonemeTranslit{QStringLiteral("а"), std::nullopt}, PhonemeTranslit{QStringLiteral("a"), std::nullopt}},
        VowelChartPosition{0.79, 0.62, false}, std::nullopt, {}, {}, std::nullopt, {}});
    // Differs from "a" on the chart in x alone, 0.78 against 0.55, as both have y 0.93. The French
    // label "â" keeps them apart; the Russian and Spanish ones do not.
    rows.append(PhonemeDef{QStringLiteral("ɑ"), QStringLiteral("open back unrounded vowel"),
        {QStringLiteral("en"), QStringLiteral("fr"), QStringLiteral("nl"), QStringLiteral("fi"), QStringLiteral("et"), QStringLiteral("da"), QStringLiteral("nb")},
        {PhonemeTranslit{QStringLiteral("ah"), std::nullopt}, PhonemeTranslit{QStringLiteral("â"), std::nullopt}, PhonemeTranslit{QStringLiteral("а"), std::nullopt}, PhonemeTranslit{QStringLiteral("a"), std::nullopt}},
        VowelChartPosition{0.78, 0.93, false}, std::nullopt, {}, {}, std::nullopt, {}});
    // Swedish has this long vowel but not the short "ɑ", while French, Dutch, Danish and Norwegian
    // have just the short one. English, Finnish and Estonian are in both lists.
    rows.append(PhonemeDef{QStringLiteral("ɑː"), QStringLiteral("open back unrounded vowel · long"),
        {QStringLiteral("en"), QStringLiteral("fi"), QStringLiteral("et"), QStringLiteral("sv")},
        {PhonemeTranslit{QStringLiteral("ah"), std::nullopt}, PhonemeTranslit{QStringLiteral("â"), std::nullopt}, PhonemeTranslit{QStringLiteral("а-а"), std::nullopt}, PhonemeTranslit{QStringLiteral("a-a"), std::nullopt}},
        VowelChartPosition{0.78, 0.93, false}, std::nullopt, {}, {}, std::nullopt, {}});
    // The Russian and Spanish labels are plain "о" and "o", the same as for the close-mid vowel,
    // and neither language is listed here. The chart separates the two by height: y 0.62 against
    // 0.39.
    rows.append(PhonemeDef{QStringLiteral("ɔ"), QStringLiteral("open-mid back rounded vowel"),
        {QStringLiteral("en"), QStringLiteral("fr"), QStringLiteral("lt"), QStringLiteral("nl"), QStringLiteral("de"), QStringLiteral("it"), QStringLiteral("pt"), QStringLiteral("zh"), QStringLiteral("pl"), QStringLiteral("sk"), QStringLiteral("sl"), QStringLiteral("nb"), QStringLiteral("sv")},
        {PhonemeTranslit{QStringLiteral("aw"), std::nullopt}, PhonemeTranslit{QStringLiteral("o"), std::nullopt}, PhonemeTranslit{QStringLiteral("о"), std::nullopt}, PhonemeTranslit{QStringLiteral("o"), std::nullopt}},
        VowelChartPosition{0.87, 0.62, true}, std::nullopt, {}, {}, std::nullopt, {}});
    // English, Hungarian and Danish are listed. English has it next to "ɔː" and "ɑː" whatever the
    // accent, because a family list carries no accent information. All four renderings have notes,
    // since the labels are those of other o vowels.
    rows.append(PhonemeDef{QStringLiteral("ɒ"), QStringLiteral("open back rounded vowel"),
        {QStringLiteral("en"), QStringLiteral("hu"), QStringLiteral("da")},
        {PhonemeTranslit{QStringLiteral("o"), QStringLiteral("the \"o\" in British \"hot\" — short and rounded")}, PhonemeTranslit{QStringLiteral("o"), QStringLiteral("le «o» bref et ouvert de «bonne»")}, PhonemeTranslit{QStringLiteral("о"), QStringLiteral("короткое «о», губы слегка округлены")}, PhonemeTranslit{QStringLiteral("o"), QStringLiteral("una «o» corta y abierta")}},
        VowelChartPosition{0.88, 0.78, true}, QStringLiteral("Short and rounded. Tongue low and back, lips lightly rounded — never held long."), {{QStringLiteral("ɔː"), QStringLiteral("You held it long — that is /ɔː/ (\"caught\"), not /ɒ/ (\"cot\").")}, {QStringLiteral("ɑː"), QStringLiteral("You lost the lip rounding — that is /ɑː/ (\"lark\"), not /ɒ/ (\"lock\").")}}, {{QStringLiteral("ru"), QStringLiteral("В русском ударное «о» длиннее и напряжённее — здесь оно короткое.")}, {QStringLiteral("fr"), QStringLiteral("Plus ouvert que le «o» de «pomme», et très bref.")}, {QStringLiteral("es"), QStringLiteral("Más abierta y más breve que la «o» española.")}, {QStringLiteral("en"), QStringLiteral("British and Australian \"hot\"; American English uses /ɑː/ here.")}}, QStringLiteral("The vowel disappeared — say a short, rounded \"o\"."), {{QStringLiteral("cot"), QStringLiteral("caught")}, {QStringLiteral("lock"), QStringLiteral("lark")}, {QStringLiteral("not"), QStringLiteral("nought")}}});
    // Listed for "en" alone, although "ɔ" has thirteen families. Since length makes a separate
    // symbol, a German or Dutch learner of English can be told that this vowel is missing while
    // having the short one.
    rows.append(PhonemeDef{QStringLiteral("ɔː"), QStringLiteral("open-mid back rounded vowel · long"),
        {QStringLiteral("en")},
        {PhonemeTranslit{QStringLiteral("aw"), std::nullopt}, PhonemeTranslit{QStringLiteral("o"), std::nullopt}, PhonemeTranslit{QStringLiteral("о-о"), std::nullopt}, PhonemeTranslit{QStringLiteral("o-o"), std::nullopt}},
        VowelChartPosition{0.87, 0.62, true}, std::nullopt, {}, {}, std::nullopt, {}});
    // English is listed here but not under the short "o" in the next row. An English learner of
    // Spanish therefore gets "o" reported as missing when the target inventory contains it.
    rows.append(PhonemeDef{QStringLiteral("oː"), QStringLiteral("close-mid back rounded vowel · long"),
        {QStringLiteral("en"), QStringLiteral("lt"), QStringLiteral("nl"), QStringLiteral("de"), QStringLiteral("ar"), QStringLiteral("ja"), QStringLiteral("hu"), QStringLiteral("cs"), QStringLiteral("fi"), QStringLiteral("sk"), QStringLiteral("et"), QStringLiteral("nb"), QStringLiteral("sv")},
        {PhonemeTranslit{QStringLiteral("aw"), std::nullopt}, PhonemeTranslit{QStringLiteral("o-o"), std::nullopt}, PhonemeTranslit{QStringLiteral("о-о"), std::nullopt}, PhonemeTranslit{QStringLiteral("o-o"), std::nullopt}},
        VowelChartPosition{0.86, 0.39, true}, std::nullopt, {}, {}, std::nullopt, {}});
    // Follows its long counterpart, the reverse of the order used for "i", "e" and "a". For
    // families with both, such as "ja" and "hu", that puts "oː" ahead of "o" in the symbol list.
    rows.append(PhonemeDef{QStringLiteral("o"), QStringLiteral("close-mid back rounded vowel"),
        {QStringLiteral("fr"), QStringLiteral("ru"), QStringLiteral("es"), QStringLiteral("it"), QStringLiteral("pt"), QStringLiteral("tr"), QStringLiteral("ar"), QStringLiteral("ja"), QStringLiteral("ko"), QStringLiteral("zh"), QStringLiteral("ro"), QStringLiteral("hu"), QStringLiteral("cs"), QStringLiteral("fi"), QStringLiteral("hr"), QStringLiteral("sl"), QStringLiteral("et"), QStringLiteral("da"), QStringLiteral("el"), QStringLiteral("uk")},
        {PhonemeTranslit{QStringLiteral("oh"), std::nullopt}, PhonemeTranslit{QStringLiteral("o"), std::nullopt}, PhonemeTranslit{QStringLiteral("о"), std::nullopt}, PhonemeTranslit{QStringLiteral("o"), std::nullopt}},
        VowelChartPosition{0.86, 0.39, true}, std::nullopt, {}, {}, std::nullopt, {}});
    // French and Spanish are not listed; their labels are those of "u", so each has a note that
    // the vowel is short. The height of 0.23 matches "ɪ" and "ʏ", with x at 0.76 near the back.
    rows.append(PhonemeDef{QStringLiteral("ʊ"), QStringLiteral("near-close near-back rounded vowel"),
        {QStringLiteral("en"), QStringLiteral("ru"), QStringLiteral("lt"), QStringLiteral("de"), QStringLiteral("zh"), QStringLiteral("nb"), QStringLiteral("sv")},
        {PhonemeTranslit{QStringLiteral("oo(short)"), QStringLiteral("\"oo\" as in \"foot\" — short, lax")}, PhonemeTranslit{QStringLiteral("ou"), QStringLiteral("«ou» bref — sans allonger")}, PhonemeTranslit{QStringLiteral("у(кр.)"), QStringLiteral("короткое «у» — без долготы")}, PhonemeTranslit{QStringLiteral("u"), QStringLiteral("«u» corta — sin alargar")}},
        VowelChartPosition{0.76, 0.23, true}, QStringLiteral("Short, lax \"oo\" — keep it brief."), {}, {}, std::nullopt, {{QStringLiteral("foot"), QStringLiteral("food")}, {QStringLiteral("pull"), QStringLiteral("pool")}}});
    // Omits "de", "nb" and "sv", which have the long row, and "ja", which has the unrounded "ɯ"
    // instead. For a Japanese learner the rounded vowel therefore counts as missing.
    rows.append(PhonemeDef{QStringLiteral("u"), QStringLiteral("close back rounded vowel"),
        {QStringLiteral("en"), QStringLiteral("fr"), QStringLiteral("ru"), QStringLiteral("es"), QStringLiteral("lt"), QStringLiteral("nl"), QStringLiteral("it"), QStringLiteral("pt"), QStringLiteral("tr"), QStringLiteral("ar"), QStringLiteral("ko"), QStringLiteral("zh"), QStringLiteral("pl"), QStringLiteral("ro"), QStringLiteral("hu"), QStringLiteral("cs"), QStringLiteral("fi"), QStringLiteral("hr"), QStringLiteral("sk"), QStringLiteral("sl"), QStringLiteral("et"), QStringLiteral("da"), QStringLiteral("el"), QStringLiteral("lv"), QStringLiteral("uk")},
        {PhonemeTranslit{QStringLiteral("oo"), std::nullopt}, PhonemeTranslit{QStringLiteral("ou"), std::nullopt}, PhonemeTranslit{QStringLiteral("у"), std::nullopt}, PhonemeTranslit{QStringLiteral("u"), std::nullopt}},
        VowelChartPosition{0.86, 0.08, true}, std::nullopt, {}, {}, std::nullopt, {}});
    // French, Russian and Spanish have the short vowel but not this one, so length is exactly what
    // the contrast reports for them. Their notes all ask for the vowel to be held.
    rows.append(PhonemeDef{QStringLiteral("uː"), QStringLiteral("close back rounded vowel · long"),
        {QStringLiteral("en"), QStringLiteral("lt"), QStringLiteral("de"), QStringLiteral("ar"), QStringLiteral("hu"), QStringLiteral("cs"), QStringLiteral("fi"), QStringLiteral("sk"), QStringLiteral("et"), QStringLiteral("lv"), QStringLiteral("nb"), QStringLiteral("sv")},
        {PhonemeTranslit{QStringLiteral("oo"), QStringLiteral("\"oo\" as in \"food\" — held long, lips round")}, PhonemeTranslit{QStringLiteral("ou"), QStringLiteral("«ou» long comme «fou» — lèvres arrondies, tenu")}, PhonemeTranslit{QStringLiteral("у-у"), QStringLiteral("долгое «у-у» — губы округлены")}, PhonemeTranslit{QStringLiteral("u-u"), QStringLiteral("«u» larga — alargada, labios redondos")}},
        VowelChartPosition{0.86, 0.08, true}, QStringLiteral("Long /uː/ — lips rounded, hold the length."), {{QStringLiteral("ɪ"), QStringLiteral("You replaced it with a short /ɪ/. Round the lips and hold longer.")}}, {{QStringLiteral("ru"), QStringLiteral("В русском нет долгих гласных — растяните в 2 раза.")}, {QStringLiteral("es"), QStringLiteral("No hay vocales largas en español — alarga la \"u\".")}, {QStringLiteral("fr"), QStringLiteral("Le français n'a pas de voyelles longues — tenez le «ou».")}, {QStringLiteral("en"), QStringLiteral("Hold the vowel as long as in \"food\".")}}, std::nullopt, {{QStringLiteral("food"), QStringLiteral("foot")}, {QStringLiteral("pool"), QStringLiteral("pull")}, {QStringLiteral("Luke"), QStringLiteral("look")}}});
    // A Latin y used as the IPA rounded front vowel. The same letter is the English label of the
    // glide "j", so looking up a label as though it were a symbol would land on the wrong row.
    rows.append(PhonemeDef{QStringLiteral("y"), QStringLiteral("close front rounded vowel"),
        {QStringLiteral("fr"), QStringLiteral("nl"), QStringLiteral("tr"), QStringLiteral("ko"), QStringLiteral("zh"), QStringLiteral("hu"), QStringLiteral("fi"), QStringLiteral("et"), QStringLiteral("da"), QStringLiteral("nb")},
        {PhonemeTranslit{QStringLiteral("ew(round)"), std::nullopt}, PhonemeTranslit{QStringLiteral("u"), std::nullopt}, PhonemeTranslit{QStringLiteral("ю"), std::nullopt}, PhonemeTranslit{QStringLiteral("u"), std::nullopt}},
        VowelChartPosition{0.25, 0.08, true}, std::nullopt, {}, {}, std::nullopt, {}});
    // Shares its height of 0.39 with "e" but is rounded and slightly further back, x 0.38 against
    // 0.3. Of the card languages only French is listed; the Spanish label borrows the French
    // spelling "eu".
    rows.append(PhonemeDef{QStringLiteral("ø"), QStringLiteral("close-mid front rounded vowel"),
        {QStringLiteral("fr"), QStringLiteral("tr"), QStringLiteral("ko"), QStringLiteral("hu"), QStringLiteral("fi"), QStringLiteral("et")},
        {PhonemeTranslit{QStringLiteral("ur"), std::nullopt}, PhonemeTranslit{QStringLiteral("eu"), std::nullopt}, PhonemeTranslit{QStringLiteral("ё"), std::nullopt}, PhonemeTranslit{QStringLiteral("eu"), std::nullopt}},
        VowelChartPosition{0.38, 0.39, true}, std::nullopt, {}, {}, std::nullopt, {}});
    // Hungarian, Finnish and Estonian have both lengths. Dutch, German, Norwegian and Swedish have
    // just this one, so a French "ø" counts as missing for them although the vowels share a chart
    // point.
    rows.append(PhonemeDef{QStringLiteral("øː"), QStringLiteral("close-mid front rounded vowel · long"),
        {QStringLiteral("nl"), QStringLiteral("de"), QStringLiteral("hu"), QStringLiteral("fi"), QStringLiteral("et"), QStringLiteral("nb"), QStringLiteral("sv")},
        {PhonemeTranslit{QStringLiteral("ur"), std::nullopt}, PhonemeTranslit{QStringLiteral("eu-eu"), std::nullopt}, PhonemeTranslit{QStringLiteral("ё-ё"), std::nullopt}, PhonemeTranslit{QStringLiteral("eu-eu"), std::nullopt}},
        VowelChartPosition{0.38, 0.39, true}, std::nullopt, {}, {}, std::nullopt, {}});
    // The more open partner of "ø": y rises from 0.39 to 0.62. English and Russian use the same
    // labels for both vowels, "ur" and "ё", so those cards depend on the symbol to tell them
    // apart.
    rows.append(PhonemeDef{QStringLiteral("œ"), QStringLiteral("open-mid front rounded vowel"),
        {QStringLiteral("fr"), QStringLiteral("de"), QStringLiteral("zh"), QStringLiteral("da"), QStringLiteral("nb"), QStringLiteral("sv")},
        {PhonemeTranslit{QStringLiteral("ur"), std::nullopt}, PhonemeTranslit{QStringLiteral("œu"), std::nullopt}, PhonemeTranslit{QStringLiteral("ё"), std::nullopt}, PhonemeTranslit{QStringLiteral("eu"), std::nullopt}},
        VowelChartPosition{0.45, 0.62, true}, std::nullopt, {}, {}, std::nullopt, {}});
    // This row and the two rhotic ones after it share the point 0.57, 0.62 and the same four
    // labels. They are told apart by symbol, and on a chart they would be drawn on top of each
    // other.
    rows.append(PhonemeDef{QStringLiteral("ɜː"), QStringLiteral("open-mid central vowel · long"),
        {QStringLiteral("en")},
        {PhonemeTranslit{QStringLiteral("er"), std::nullopt}, PhonemeTranslit{QStringLiteral("eu"), std::nullopt}, PhonemeTranslit{QStringLiteral("эр"), std::nullopt}, PhonemeTranslit{QStringLiteral("er"), std::nullopt}},
        VowelChartPosition{0.57, 0.62, false}, std::nullopt, {}, {}, std::nullopt, {}});
    // The r-colour is built into this one character, so the English step of canonicalPhone leaves
    // it alone: it looks for a final "ɹ", "r" or "ɚ", and "ɝ" is none of them.
    rows.append(PhonemeDef{QStringLiteral("ɝ"), QStringLiteral("stressed rhotic vowel"),
        {QStringLiteral("en")},
        {PhonemeTranslit{QStringLiteral("er"), std::nullopt}, PhonemeTranslit{QStringLiteral("eu"), std::nullopt}, PhonemeTranslit{QStringLiteral("эр"), std::nullopt}, PhonemeTranslit{QStringLiteral("er"), std::nullopt}},
        VowelChartPosition{0.57, 0.62, false}, std::nullopt, {}, {}, std::nullopt, {}});
    // Kept whole when it stands alone, as the English step needs at least two characters. After a
    // vowel it acts as an ending: englishRhoticParts splits "ɑɚ" into "ɑ" and "ɚ". Chinese is
    // listed too, but that split is for English locales.
    rows.append(PhonemeDef{QStringLiteral("ɚ"), QStringLiteral("unstressed rhotic vowel"),
        {QStringLiteral("en"), QStringLiteral("zh")},
        {PhonemeTranslit{QStringLiteral("er"), std::nullopt}, PhonemeTranslit{QStringLiteral("eu"), std::nullopt}, PhonemeTranslit{QStringLiteral("эр"), std::nullopt}, PhonemeTranslit{QStringLiteral("er"), std::nullopt}},
        VowelChartPosition{0.57, 0.62, false}, std::nullopt, {}, {}, std::nullopt, {}});
    // Diphthongs have no chart position, since one point cannot show a glide. The symbol is one
    // unit in lookups: having "e" and "ɪ" separately does not give a family this row.
    rows.append(PhonemeDef{QStringLiteral("eɪ"), QStringLiteral("closing diphthong"),
        {QStringLiteral("en"), QStringLiteral("pt")},
        {PhonemeTranslit{QStringLiteral("ay"), QStringLiteral("\"ay\" as in \"say\" — glides up")}, PhonemeTranslit{QStringLiteral("éï"), QStringLiteral("diphtongue «éï» — glisse de «é» vers «i»")}, PhonemeTranslit{QStringLiteral("эй"), QStringLiteral("дифтонг «эй», как в «эй!»")}, PhonemeTranslit{QStringLiteral("ei"), QStringLiteral("diptongo «ei», como en «rey»")}},
        std::nullopt, QStringLiteral("Diphthong — start at /e/, glide up to /ɪ/."), {}, {}, std::nullopt, {{QStringLiteral("say"), QStringLiteral("set")}, {QStringLiteral("pay"), QStringLiteral("pet")}, {QStringLiteral("main"), QStringLiteral("men")}}});
    // Dutch alone is listed. The second element is "i" and not "ɪ", so this never equals the
    // English "eɪ", and a Dutch learner of English can get that one reported as missing.
    rows.append(PhonemeDef{QStringLiteral("ɛi"), QStringLiteral("closing diphthong · Dutch EI/IJ"),
        {QStringLiteral("nl")},
        {PhonemeTranslit{QStringLiteral("ay"), std::nullopt}, PhonemeTranslit{QStringLiteral("èï"), std::nullopt}, PhonemeTranslit{QStringLiteral("эй"), std::nullopt}, PhonemeTranslit{QStringLiteral("ei"), std::nullopt}},
        std::nullopt, std::nullopt, {}, {}, std::nullopt, {}});
    // The French label has a hyphen to show the glide. Renderings are display text and are not
    // cleaned, whereas hyphens at the edges of a recognised phone are removed by stripArtifacts.
    rows.append(PhonemeDef{QStringLiteral("œy"), QStringLiteral("closing diphthong · Dutch UI"),
        {QStringLiteral("nl"), QStringLiteral("nb")},
        {PhonemeTranslit{QStringLiteral("ow(round)"), std::nullopt}, PhonemeTranslit{QStringLiteral("œu-u"), std::nullopt}, PhonemeTranslit{QStringLiteral("ёу"), std::nullopt}, PhonemeTranslit{QStringLiteral("eu"), std::nullopt}},
        std::nullopt, std::nullopt, {}, {}, std::nullopt, {}});
    // Shares the English label "ow" with "aʊ", so an English reader sees the same hint for both.
    // Dutch is not in the "aʊ" list and has this symbol in its place.
    rows.append(PhonemeDef{QStringLiteral("ɔu"), QStringLiteral("closing diphthong · Dutch AU/OU"),
        {QStringLiteral("nl")},
        {PhonemeTranslit{QStringLiteral("ow"), std::nullopt}, PhonemeTranslit{QStringLiteral("o-ou"), std::nullopt}, PhonemeTranslit{QStringLiteral("оу"), std::nullopt}, PhonemeTranslit{QStringLiteral("ou"), std::nullopt}},
        std::nullopt, std::nullopt, {}, {}, std::nullopt, {}});
    // Spanish is not listed although its language has a close match in the table: "ai̯" is a
    // different string, with its own row and the same four labels.
    rows.append(PhonemeDef{QStringLiteral("aɪ"), QStringLiteral("closing diphthong"),
        {QStringLiteral("en"), QStringLiteral("de"), QStringLiteral("el"), QStringLiteral("lv"), QStringLiteral("nb")},
        {PhonemeTranslit{QStringLiteral("eye"), std::nullopt}, PhonemeTranslit{QStringLiteral("aï"), std::nullopt}, PhonemeTranslit{QStringLiteral("ай"), std::nullopt}, PhonemeTranslit{QStringLiteral("ai"), std::nullopt}},
        std::nullopt, std::nullopt, {}, {}, std::nullopt, {}});
    // English alone is listed. Portuguese has the similar "oɪ" and German "ɔʏ", each as a row of
    // its own, so this one still counts as missing for both of them.
    rows.append(PhonemeDef{QStringLiteral("ɔɪ"), QStringLiteral("closing diphthong"),
        {QStringLiteral("en")},
        {PhonemeTranslit{QStringLiteral("oy"), std::nullopt}, PhonemeTranslit{QStringLiteral("oï"), std::nullopt}, PhonemeTranslit{QStringLiteral("ой"), std::nullopt}, PhonemeTranslit{QStringLiteral("oi"), std::nullopt}},
        std::nullopt, std::nullopt, {}, {}, std::nullopt, {}});
    // Its families are those of "aɪ" without Greek. Spanish and Chinese have "au̯" instead, which
    // exact comparison treats as another sound even though the labels agree.
    rows.append(PhonemeDef{QStringLiteral("aʊ"), QStringLiteral("closing diphthong"),
        {QStringLiteral("en"), QStringLiteral("de"), QStringLiteral("lv"), QStringLiteral("nb")},
        {PhonemeTranslit{QStringLiteral("ow"), std::nullopt}, PhonemeTranslit{QStringLiteral("aou"), std::nullopt}, PhonemeTranslit{QStringLiteral("ау"), std::nullopt}, PhonemeTranslit{QStringLiteral("au"), std::nullopt}},
        std::nullopt, std::nullopt, {}, {}, std::nullopt, {}});
    // Listed for the whole English family although the description names one accent.
    // languageSymbolSet for "en" thus holds this and "oʊ" together; choosing between them is left
    // to the accent's inventory.
    rows.append(PhonemeDef{QStringLiteral("əʊ"), QStringLiteral("closing diphthong · RP GOAT"),
        {QStringLiteral("en")},
        {PhonemeTranslit{QStringLiteral("oh"), std::nullopt}, PhonemeTranslit{QStringLiteral("ô"), std::nullopt}, PhonemeTranslit{QStringLiteral("оу"), std::nullopt}, PhonemeTranslit{QStringLiteral("ou"), std::nullopt}},
        std::nullopt, std::nullopt, {}, {}, std::nullopt, {}});
    // Carries the same four labels as "əʊ", so a card's rendering does not change with the accent.
    // The two remain separate symbols, and a phone recognised as one will not match the other
    // without a notation rule.
    rows.append(PhonemeDef{QStringLiteral("oʊ"), QStringLiteral("closing diphthong · GA GOAT"),
        {QStringLiteral("en")},
        {PhonemeTranslit{QStringLiteral("oh"), std::nullopt}, PhonemeTranslit{QStringLiteral("ô"), std::nullopt}, PhonemeTranslit{QStringLiteral("оу"), std::nullopt}, PhonemeTranslit{QStringLiteral("ou"), std::nullopt}},
        std::nullopt, std::nullopt, {}, {}, std::nullopt, {}});
    // The mark below the second vowel is part of the key. stripArtifacts does not delete it, so
    // "ai̯" stays distinct from both "ai" and "aɪ" when phones are compared.
    rows.append(PhonemeDef{QStringLiteral("ai̯"), QStringLiteral("closing diphthong"),
        {QStringLiteral("es"), QStringLiteral("zh")},
        {PhonemeTranslit{QStringLiteral("eye"), QStringLiteral("\"eye\" — glides from \"ah\" to \"ee\"")}, PhonemeTranslit{QStringLiteral("aï"), QStringLiteral("diphtongue «aï» — glisse de «a» vers «i»")}, PhonemeTranslit{QStringLiteral("ай"), QStringLiteral("дифтонг «ай», как в «май»")}, PhonemeTranslit{QStringLiteral("ai"), QStringLiteral("diptongo «ai», como en «aire»")}},
        std::nullopt, std::nullopt, {}, {}, std::nullopt, {}});
    // Its labels match those of "eɪ", but the family lists do not overlap: "es" and "zh" here,
    // "en" and "pt" there. A Spanish learner of English still gets "eɪ" reported when the target
    // has it.
    rows.append(PhonemeDef{QStringLiteral("ei̯"), QStringLiteral("closing diphthong"),
        {QStringLiteral("es"), QStringLiteral("zh")},
        {PhonemeTranslit{QStringLiteral("ay"), QStringLiteral("\"ay\" as in \"say\" — glides up")}, PhonemeTranslit{QStringLiteral("éï"), QStringLiteral("diphtongue «éï» — glisse de «é» vers «i»")}, PhonemeTranslit{QStringLiteral("эй"), QStringLiteral("дифтонг «эй», как в «эй!»")}, PhonemeTranslit{QStringLiteral("ei"), QStringLiteral("diptongo «ei», como en «peine»")}},
        std::nullopt, std::nullopt, {}, {}, std::nullopt, {}});
    // Listed for Spanish and Chinese. All four renderings have a note saying where the glide ends,
    // because the labels are the same as those of the English "aʊ".
    rows.append(PhonemeDef{QStringLiteral("au̯"), QStringLiteral("closing diphthong"),
        {QStringLiteral("es"), QStringLiteral("zh")},
        {PhonemeTranslit{QStringLiteral("ow"), QStringLiteral("\"ow\" as in \"now\" — glides to \"oo\"")}, PhonemeTranslit{QStringLiteral("aou"), QStringLiteral("diphtongue «aou» — glisse de «a» vers «ou»")}, PhonemeTranslit{QStringLiteral("ау"), QStringLiteral("дифтонг «ау», как в «пауза»")}, PhonemeTranslit{QStringLiteral("au"), QStringLiteral("diptongo «au», como en «causa»")}},
        std::nullopt, std::nullopt, {}, {}, std::nullopt, {}});
    // Spanish alone is listed; Chinese, which shares the previous three rows, is not. A Chinese
    // learner of Spanish therefore gets this diphthong reported as missing when the target
    // inventory holds it.
    rows.append(PhonemeDef{QStringLiteral("oi̯"), QStringLiteral("closing diphthong"),
        {QStringLiteral("es")},
        {PhonemeTranslit{QStringLiteral("oy"), QStringLiteral("\"oy\" — glides from \"o\" to \"ee\"")}, PhonemeTranslit{QStringLiteral("oï"), QStringLiteral("diphtongue «oï» — glisse de «o» vers «i»")}, PhonemeTranslit{QStringLiteral("ой"), QStringLiteral("дифтонг «ой», как в «мой»")}, PhonemeTranslit{QStringLiteral("oi"), QStringLiteral("diptongo «oi», como en «oigo»")}},
        std::nullopt, std::nullopt, {}, {}, std::nullopt, {}});
    // No English diphthong in the table corresponds to this one, so the English label is spelled
    // out as "eh-oo". The Spanish label "eu" is also used for "ø" and "œ", which are single
    // vowels.
    rows.append(PhonemeDef{QStringLiteral("eu̯"), QStringLiteral("closing diphthong"),
        {QStringLiteral("es")},
        {PhonemeTranslit{QStringLiteral("eh-oo"), QStringLiteral("glides from \"eh\" to \"oo\"")}, PhonemeTranslit{QStringLiteral("éou"), QStringLiteral("diphtongue «éou» — glisse de «é» vers «ou»")}, PhonemeTranslit{QStringLiteral("эу"), QStringLiteral("дифтонг «эу»")}, PhonemeTranslit{QStringLiteral("eu"), QStringLiteral("diptongo «eu», como en «Europa»")}},
        std::nullopt, std::nullopt, {}, {}, std::nullopt, {}});
    // Chinese alone is listed. The labels are those of "oʊ", and the notes describe the movement
    // from one vowel to the other, which the short labels leave out.
    rows.append(PhonemeDef{QStringLiteral("ou̯"), QStringLiteral("closing diphthong"),
        {QStringLiteral("zh")},
        {PhonemeTranslit{QStringLiteral("oh"), QStringLiteral("\"oh\" — glides from \"o\" to \"oo\"")}, PhonemeTranslit{QStringLiteral("ô"), QStringLiteral("diphtongue «ôou» — glisse de «o» vers «ou»")}, PhonemeTranslit{QStringLiteral("оу"), QStringLiteral("дифтонг «оу», как в «клоун»")}, PhonemeTranslit{QStringLiteral("ou"), QStringLiteral("diptongo «ou», como en «bou»")}},
        std::nullopt, std::nullopt, {}, {}, std::nullopt, {}});
    // First of the five tone rows. Its symbol is a tone letter, which stripArtifacts deletes, so a
    // tone has to be recognised with isToneSymbol on the raw text, before any phone cleaning.
    rows.append(PhonemeDef{QStringLiteral("˥"), QStringLiteral("high level tone · Mandarin tone 1"),
        {QStringLiteral("zh")},
        {PhonemeTranslit{QStringLiteral("mā (flat)"), QStringLiteral("high and flat, like mā 妈 \"mother\"")}, PhonemeTranslit{QStringLiteral("mā (plat)"), QStringLiteral("haut et plat, comme mā 妈 «maman»")}, PhonemeTranslit{QStringLiteral("mā (ровный)"), QStringLiteral("высокий ровный тон, как mā 妈 «мама»")}, PhonemeTranslit{QStringLiteral("mā (plano)"), QStringLiteral("alto y plano, como mā 妈 «mamá»")}},
        std::nullopt, QStringLiteral("Hold one high, flat pitch from start to end — like singing a note."), {}, {}, std::nullopt, {}});
    // Two tone letters form one key: mid, then high. The pair has to stay in this order, since
    // isToneSymbol compares whole strings and the reverse sequence is not in its list.
    rows.append(PhonemeDef{QStringLiteral("˧˥"), QStringLiteral("rising tone · Mandarin tone 2"),
        {QStringLiteral("zh")},
        {PhonemeTranslit{QStringLiteral("má (rising)"), QStringLiteral("rises like a question: má 麻 \"hemp\"")}, PhonemeTranslit{QStringLiteral("má (montant)"), QStringLiteral("monte comme une question: má 麻 «chanvre»")}, PhonemeTranslit{QStringLiteral("má (восходящий)"), QStringLiteral("восходящий, как вопрос: má 麻 «конопля»")}, PhonemeTranslit{QStringLiteral("má (ascendente)"), QStringLiteral("sube como una pregunta: má 麻 «cáñamo»")}},
        std::nullopt, QStringLiteral("Start mid and rise — the pitch of asking \"what?\" in surprise."), {}, {}, std::nullopt, {}});
    // Three tone letters, the longest of the tone keys, tracing low, lowest and up again. The same
    // string is repeated in isToneSymbol, so a change of notation has to be made in both places.
    rows.append(PhonemeDef{QStringLiteral("˨˩˦"), QStringLiteral("dipping tone · Mandarin tone 3"),
        {QStringLiteral("zh")},
        {PhonemeTranslit{QStringLiteral("mǎ (dip-rise)"), QStringLiteral("dips low then rises: mǎ 马 \"horse\"")}, PhonemeTranslit{QStringLiteral("mǎ (creusé)"), QStringLiteral("descend puis remonte: mǎ 马 «cheval»")}, PhonemeTranslit{QStringLiteral("mǎ (с провалом)"), QStringLiteral("нисходяще-восходящий: mǎ 马 «лошадь»")}, PhonemeTranslit{QStringLiteral("mǎ (baja-sube)"), QStringLiteral("baja y luego sube: mǎ 马 «caballo»")}},
        std::nullopt, QStringLiteral("Dip low, then rise. In fast speech the low dip alone is enough."), {}, {}, std::nullopt, {}});
    // Starts with the same letter as tone 1, so a prefix test would confuse the two. Lookups here
    // and in isToneSymbol use full equality, which keeps "˥" and "˥˩" apart.
    rows.append(PhonemeDef{QStringLiteral("˥˩"), QStringLiteral("falling tone · Mandarin tone 4"),
        {QStringLiteral("zh")},
        {PhonemeTranslit{QStringLiteral("mà (falling)"), QStringLiteral("falls sharply: mà 骂 \"to scold\"")}, PhonemeTranslit{QStringLiteral("mà (descendant)"), QStringLiteral("descend nettement: mà 骂 «gronder»")}, PhonemeTranslit{QStringLiteral("mà (нисходящий)"), QStringLiteral("резко нисходящий: mà 骂 «ругать»")}, PhonemeTranslit{QStringLiteral("mà (descendente)"), QStringLiteral("cae con firmeza: mà 骂 «regañar»")}},
        std::nullopt, QStringLiteral("Drop sharply from high to low — the pitch of a firm \"No!\"."), {}, {}, std::nullopt, {}});
    // A middle dot and not a tone letter, so unlike the other four it is not in the set of
    // characters stripArtifacts deletes. isToneSymbol names it explicitly and does not rely on a
    // character range.
    rows.append(PhonemeDef{QStringLiteral("·"), QStringLiteral("neutral tone · Mandarin tone 5"),
        {QStringLiteral("zh")},
        {PhonemeTranslit{QStringLiteral("ma (light)"), QStringLiteral("short and unstressed, like the second ma in māma 妈妈")}, PhonemeTranslit{QStringLiteral("ma (léger)"), QStringLiteral("bref et atone, comme le second ma de māma 妈妈")}, PhonemeTranslit{QStringLiteral("ma (безударный)"), QStringLiteral("краткий безударный, как второй слог в māma 妈妈")}, PhonemeTranslit{QStringLiteral("ma (átono)"), QStringLiteral("breve y átono, como el segundo ma de māma 妈妈")}},
        std::nullopt, QStringLiteral("Short and light, no pitch target of its own — it leans on the syllable before it."), {}, {}, std::nullopt, {}});
    // English is the sole family. The second element is schwa and not an r, so the English step in
    // canonicalPhone leaves it whole, while an "ɪɹ" with no rule of its own is cut to "ɪ".
    rows.append(PhonemeDef{QStringLiteral("ɪə"), QStringLiteral("centering diphthong"),
        {QStringLiteral("en")},
        {PhonemeTranslit{QStringLiteral("eer"), std::nullopt}, PhonemeTranslit{QStringLiteral("i-e"), std::nullopt}, PhonemeTranslit{QStringLiteral("иэ"), std::nullopt}, PhonemeTranslit{QStringLiteral("ie"), std::nullopt}},
        std::nullopt, std::nullopt, {}, {}, std::nullopt, {}});
    // Like the previous row it has no chart position, because it moves between two points. The
    // parts "ʊ" and "ə" have their own rows with positions, and German has both parts without
    // having this unit.
    rows.append(PhonemeDef{QStringLiteral("ʊə"), QStringLiteral("centering diphthong"),
        {QStringLiteral("en")},
        {PhonemeTranslit{QStringLiteral("oor"), std::nullopt}, PhonemeTranslit{QStringLiteral("ou-e"), std::nullopt}, PhonemeTranslit{QStringLiteral("уэ"), std::nullopt}, PhonemeTranslit{QStringLiteral("ue"), std::nullopt}},
        std::nullopt, std::nullopt, {}, {}, std::nullopt, {}});
    // An accent variant filed under plain "en". The English and Russian labels follow the "eɪ"
    // row, "ay" and "эй", while the French and Spanish ones follow the sound itself, "aï" and
    // "ai".
    rows.append(PhonemeDef{QStringLiteral("æɪ"), QStringLiteral("closing diphthong · Australian FACE"),
        {QStringLiteral("en")},
        {PhonemeTranslit{QStringLiteral("ay"), std::nullopt}, PhonemeTranslit{QStringLiteral("aï"), std::nullopt}, PhonemeTranslit{QStringLiteral("эй"), std::nullopt}, PhonemeTranslit{QStringLiteral("ai"), std::nullopt}},
        std::nullopt, std::nullopt, {}, {}, std::nullopt, {}});
    // Norwegian is listed besides English, and it is also in the "aɪ" list, so both spellings
    // count as known there. All four labels equal those of "aɪ".
    rows.append(PhonemeDef{QStringLiteral("ɑɪ"), QStringLiteral("closing diphthong · Australian PRICE"),
        {QStringLiteral("en"), QStringLiteral("nb")},
        {PhonemeTranslit{QStringLiteral("eye"), std::nullopt}, PhonemeTranslit{QStringLiteral("aï"), std::nullopt}, PhonemeTranslit{QStringLiteral("ай"), std::nullopt}, PhonemeTranslit{QStringLiteral("ai"), std::nullopt}},
        std::nullopt, std::nullopt, {}, {}, std::nullopt, {}});
    // Portuguese is listed here and not under "ɔɪ". The first vowel is the close-mid "o", so the
    // two keys differ by one character and a learner with one can lack the other.
    rows.append(PhonemeDef{QStringLiteral("oɪ"), QStringLiteral("closing diphthong · Australian CHOICE"),
        {QStringLiteral("en"), QStringLiteral("pt")},
        {PhonemeTranslit{QStringLiteral("oy"), std::nullopt}, PhonemeTranslit{QStringLiteral("oï"), std::nullopt}, PhonemeTranslit{QStringLiteral("ой"), std::nullopt}, PhonemeTranslit{QStringLiteral("oi"), std::nullopt}},
        std::nullopt, std::nullopt, {}, {}, std::nullopt, {}});
    // Both elements are open vowels, so the French, Russian and Spanish labels end in o, where
    // those of "aʊ" end in "ou" or u. The English label "ow" is the same for both.
    rows.append(PhonemeDef{QStringLiteral("æɔ"), QStringLiteral("closing diphthong · Australian MOUTH"),
        {QStringLiteral("en")},
        {PhonemeTranslit{QStringLiteral("ow"), std::nullopt}, PhonemeTranslit{QStringLiteral("a-o"), std::nullopt}, PhonemeTranslit{QStringLiteral("ао"), std::nullopt}, PhonemeTranslit{QStringLiteral("ao"), std::nullopt}},
        std::nullopt, std::nullopt, {}, {}, std::nullopt, {}});
    // The second element is the short "ʉ", which on its own is listed for Norwegian and not for
    // English. A diphthong row does not make its parts available as separate symbols for the
    // family.
    rows.append(PhonemeDef{QStringLiteral("əʉ"), QStringLiteral("closing diphthong · Australian GOAT"),
        {QStringLiteral("en")},
        {PhonemeTranslit{QStringLiteral("oh"), std::nullopt}, PhonemeTranslit{QStringLiteral("e-ou"), std::nullopt}, PhonemeTranslit{QStringLiteral("эу"), std::nullopt}, PhonemeTranslit{QStringLiteral("eu"), std::nullopt}},
        std::nullopt, std::nullopt, {}, {}, std::nullopt, {}});
    // First of ten triphthongs, each listed for English alone. Three characters form one key, so a
    // recogniser that splits the sound into "eɪ" and "ə" produces two other symbols and does not
    // match this row.
    rows.append(PhonemeDef{QStringLiteral("eɪə"), QStringLiteral("triphthong"),
        {QStringLiteral("en")},
        {PhonemeTranslit{QStringLiteral("ayer"), std::nullopt}, PhonemeTranslit{QStringLiteral("éïe"), std::nullopt}, PhonemeTranslit{QStringLiteral("эйэ"), std::nullopt}, PhonemeTranslit{QStringLiteral("eia"), std::nullopt}},
        std::nullopt, std::nullopt, {}, {}, std::nullopt, {}});
    // The labels add a final vowel to those of "aɪ" in French, Russian and Spanish, for instance
    // "ай" becomes "айэ"; English switches to the spelling "ire".
    rows.append(PhonemeDef{QStringLiteral("aɪə"), QStringLiteral("triphthong"),
        {QStringLiteral("en")},
        {PhonemeTranslit{QStringLiteral("ire"), std::nullopt}, PhonemeTranslit{QStringLiteral("aïe"), std::nullopt}, PhonemeTranslit{QStringLiteral("айэ"), std::nullopt}, PhonemeTranslit{QStringLiteral("aia"), std::nullopt}},
        std::nullopt, std::nullopt, {}, {}, std::nullopt, {}});
    // With no rule for it, an English "ɔɪəɹ" loses its final "ɹ" in canonicalPhone and arrives
    // here as "ɔɪə". The schwa itself is not an r ending and stays.
    rows.append(PhonemeDef{QStringLiteral("ɔɪə"), QStringLiteral("triphthong"),
        {QStringLiteral("en")},
        {PhonemeTranslit{QStringLiteral("oyer"), std::nullopt}, PhonemeTranslit{QStringLiteral("oïe"), std::nullopt}, PhonemeTranslit{QStringLiteral("ойэ"), std::nullopt}, PhonemeTranslit{QStringLiteral("oia"), std::nullopt}},
        std::nullopt, std::nullopt, {}, {}, std::nullopt, {}});
    // The English label "our" contains a written r, but the symbol has none, so englishRhoticParts
    // finds nothing to split in it.
    rows.append(PhonemeDef{QStringLiteral("aʊə"), QStringLiteral("triphthong"),
        {QStringLiteral("en")},
        {PhonemeTranslit{QStringLiteral("our"), std::nullopt}, PhonemeTranslit{QStringLiteral("aoue"), std::nullopt}, PhonemeTranslit{QStringLiteral("ауэ"), std::nullopt}, PhonemeTranslit{QStringLiteral("aua"), std::nullopt}},
        std::nullopt, std::nullopt, {}, {}, std::nullopt, {}});
    // Belongs to the set built on "əʊ". No row adds schwa to "oʊ", so a phone "oʊə" has no
    // definition here unless a notation rule turns it into another symbol.
    rows.append(PhonemeDef{QStringLiteral("əʊə"), QStringLiteral("triphthong"),
        {QStringLiteral("en")},
        {PhonemeTranslit{QStringLiteral("ower"), std::nullopt}, PhonemeTranslit{QStringLiteral("eoue"), std::nullopt}, PhonemeTranslit{QStringLiteral("эуэ"), std::nullopt}, PhonemeTranslit{QStringLiteral("eua"), std::nullopt}},
        std::nullopt, std::nullopt, {}, {}, std::nullopt, {}});
    // First of the five Australian triphthongs. Its labels equal those of "aɪə", so the rendering
    // stays the same across accents while the symbol changes.
    rows.append(PhonemeDef{QStringLiteral("ɑɪə"), QStringLiteral("triphthong · Australian PRICE + schwa"),
        {QStringLiteral("en")},
        {PhonemeTranslit{QStringLiteral("ire"), std::nullopt}, PhonemeTranslit{QStringLiteral("aïe"), std::nullopt}, PhonemeTranslit{QStringLiteral("айэ"), std::nullopt}, PhonemeTranslit{QStringLiteral("aia"), std::nullopt}},
        std::nullopt, std::nullopt, {}, {}, std::nullopt, {}});
    // Takes all four labels from "eɪə". That differs from the two-part "æɪ", whose French and
    // Spanish labels start with a, so the labels cannot be derived by adding an ending.
    rows.append(PhonemeDef{QStringLiteral("æɪə"), QStringLiteral("triphthong · Australian FACE + schwa"),
        {QStringLiteral("en")},
        {PhonemeTranslit{QStringLiteral("ayer"), std::nullopt}, PhonemeTranslit{QStringLiteral("éïe"), std::nullopt}, PhonemeTranslit{QStringLiteral("эйэ"), std::nullopt}, PhonemeTranslit{QStringLiteral("eia"), std::nullopt}},
        std::nullopt, std::nullopt, {}, {}, std::nullopt, {}});
    // Repeats the labels of "ɔɪə". Portuguese has the two-part "oɪ" but is not listed here, so the
    // longer unit still counts as missing for it when the target has it.
    rows.append(PhonemeDef{QStringLiteral("oɪə"), QStringLiteral("triphthong · Australian CHOICE + schwa"),
        {QStringLiteral("en")},
        {PhonemeTranslit{QStringLiteral("oyer"), std::nullopt}, PhonemeTranslit{QStringLiteral("oïe"), std::nullopt}, PhonemeTranslit{QStringLiteral("ойэ"), std::nullopt}, PhonemeTranslit{QStringLiteral("oia"), std::nullopt}},
        std::nullopt, std::nullopt, {}, {}, std::nullopt, {}});
    // Uses the labels of "aʊə", so the French one ends in "oue" although the shorter "æɔ" is
    // rendered "a-o". Each rendering is written out by hand and not built from its parts.
    rows.append(PhonemeDef{QStringLiteral("æɔə"), QStringLiteral("triphthong · Australian MOUTH + schwa"),
        {QStringLiteral("en")},
        {PhonemeTranslit{QStringLiteral("our"), std::nullopt}, PhonemeTranslit{QStringLiteral("aoue"), std::nullopt}, PhonemeTranslit{QStringLiteral("ауэ"), std::nullopt}, PhonemeTranslit{QStringLiteral("aua"), std::nullopt}},
        std::nullopt, std::nullopt, {}, {}, std::nullopt, {}});
    // Last triphthong, with the labels of "əʊə". Since accents play no part in a family's symbol
    // list, English carries all ten triphthongs at once.
    rows.append(PhonemeDef{QStringLiteral("əʉə"), QStringLiteral("triphthong · Australian GOAT + schwa"),
        {QStringLiteral("en")},
        {PhonemeTranslit{QStringLiteral("ower"), std::nullopt}, PhonemeTranslit{QStringLiteral("eoue"), std::nullopt}, PhonemeTranslit{QStringLiteral("эуэ"), std::nullopt}, PhonemeTranslit{QStringLiteral("eua"), std::nullopt}},
        std::nullopt, std::nullopt, {}, {}, std::nullopt, {}});
    // Nasal vowels repeat the chart point of their oral partner, here 0.38, 0.62 from "ɛ", as the
    // chart has no way to show nasality. French and Polish are listed.
    rows.append(PhonemeDef{QStringLiteral("ɛ̃"), QStringLiteral("open-mid front nasal vowel"),
        {QStringLiteral("fr"), QStringLiteral("pl")},
        {PhonemeTranslit{QStringLiteral("an(n)"), std::nullopt}, PhonemeTranslit{QStringLiteral("in"), std::nullopt}, PhonemeTranslit{QStringLiteral("эн"), std::nullopt}, PhonemeTranslit{QStringLiteral("en"), std::nullopt}},
        VowelChartPosition{0.38, 0.62, false}, std::nullopt, {}, {}, std::nullopt, {}});
    // French alone is listed. The English label "on(n)" is also used for "ɔ̃", so an English card
    // cannot separate the two by label; the French labels "an" and "on" do.
    rows.append(PhonemeDef{QStringLiteral("ɑ̃"), QStringLiteral("open back nasal vowel"),
        {QStringLiteral("fr")},
        {PhonemeTranslit{QStringLiteral("on(n)"), std::nullopt}, PhonemeTranslit{QStringLiteral("an"), std::nullopt}, PhonemeTranslit{QStringLiteral("ан"), std::nullopt}, PhonemeTranslit{QStringLiteral("an"), std::nullopt}},
        VowelChartPosition{0.78, 0.93, false}, std::nullopt, {}, {}, std::nullopt, {}});
    // Keeps the rounded flag of "ɔ" together with its point 0.87, 0.62. The tilde is part of the
    // key, so having "ɔ" does not count as having this vowel.
    rows.append(PhonemeDef{QStringLiteral("ɔ̃"), QStringLiteral("open-mid back nasal vowel"),
        {QStringLiteral("fr"), QStringLiteral("pl")},
        {PhonemeTranslit{QStringLiteral("on(n)"), std::nullopt}, PhonemeTranslit{QStringLiteral("on"), std::nullopt}, PhonemeTranslit{QStringLiteral("он"), std::nullopt}, PhonemeTranslit{QStringLiteral("on"), std::nullopt}},
        VowelChartPosition{0.87, 0.62, true}, std::nullopt, {}, {}, std::nullopt, {}});
    // The Russian label "эн" is the same as for "ɛ̃", which differs on the chart by its missing
    // rounding and x 0.38 against 0.45. Polish, listed for two other nasal vowels, is not listed
    // here.
    rows.append(PhonemeDef{QStringLiteral("œ̃"), QStringLiteral("open-mid front rounded nasal vowel"),
        {QStringLiteral("fr")},
        {PhonemeTranslit{QStringLiteral("un(n)"), std::nullopt}, PhonemeTranslit{QStringLiteral("un"), std::nullopt}, PhonemeTranslit{QStringLiteral("эн"), std::nullopt}, PhonemeTranslit{QStringLiteral("un"), std::nullopt}},
        VowelChartPosition{0.45, 0.62, true}, std::nullopt, {}, {}, std::nullopt, {}});
    // German alone is listed. The description covers the pair as a single affricate, and "p" plus
    // "f" in another family's list does not add up to it in the contrast.
    rows.append(PhonemeDef{QStringLiteral("pf"), QStringLiteral("voiceless labiodental affricate"),
        {QStringLiteral("de")},
        {PhonemeTranslit{QStringLiteral("pf"), std::nullopt}, PhonemeTranslit{QStringLiteral("pf"), std::nullopt}, PhonemeTranslit{QStringLiteral("пф"), std::nullopt}, PhonemeTranslit{QStringLiteral("pf"), std::nullopt}},
        std::nullopt, std::nullopt, {}, {}, std::nullopt, {}});
    // German has this long vowel but not the short "y", so a French or Turkish "y" counts as
    // missing for a German learner. Hungarian, Finnish, Estonian and Norwegian have both.
    rows.append(PhonemeDef{QStringLiteral("yː"), QStringLiteral("close front rounded vowel · long"),
        {QStringLiteral("de"), QStringLiteral("hu"), QStringLiteral("fi"), QStringLiteral("et"), QStringLiteral("nb")},
        {PhonemeTranslit{QStringLiteral("ew(long)"), std::nullopt}, PhonemeTranslit{QStringLiteral("u long"), std::nullopt}, PhonemeTranslit{QStringLiteral("ю-ю"), std::nullopt}, PhonemeTranslit{QStringLiteral("u larga"), std::nullopt}},
        VowelChartPosition{0.25, 0.08, true}, std::nullopt, {}, {}, std::nullopt, {}});
    // German alone is listed, with the labels of the English "ɔɪ". The last character is the small
    // capital "ʏ", not the letter "y", and the exact comparison depends on that difference.
    rows.append(PhonemeDef{QStringLiteral("ɔʏ"), QStringLiteral("closing diphthong · German EU/ÄU"),
        {QStringLiteral("de")},
        {PhonemeTranslit{QStringLiteral("oy"), std::nullopt}, PhonemeTranslit{QStringLiteral("oï"), std::nullopt}, PhonemeTranslit{QStringLiteral("ой"), std::nullopt}, PhonemeTranslit{QStringLiteral("oi"), std::nullopt}},
        std::nullopt, std::nullopt, {}, {}, std::nullopt, {}});
    // All eight families listed here also have the voiceless "ts". French is absent from both, and
    // Russian, German and Japanese have the voiceless one only.
    rows.append(PhonemeDef{QStringLiteral("dz"), QStringLiteral("voiced alveolar affricate"),
        {QStringLiteral("it"), QStringLiteral("pl"), QStringLiteral("hu"), QStringLiteral("cs"), QStringLiteral("sk"), QStringLiteral("sl"), QStringLiteral("lv"), QStringLiteral("uk")},
        {PhonemeTranslit{QStringLiteral("dz"), std::nullopt}, PhonemeTranslit{QStringLiteral("dz"), std::nullopt}, PhonemeTranslit{QStringLiteral("дз"), std::nullopt}, PhonemeTranslit{QStringLiteral("ds"), std::nullopt}},
        std::nullopt, std::nullopt, {}, {}, std::nullopt, {}});
    // The Russian label puts a tilde on a Cyrillic letter, something ordinary Russian spelling
    // does not use. The chart point and the missing rounding are those of the oral "ɐ".
    rows.append(PhonemeDef{QStringLiteral("ɐ̃"), QStringLiteral("near-open central nasal vowel"),
        {QStringLiteral("pt")},
        {PhonemeTranslit{QStringLiteral("ung"), std::nullopt}, PhonemeTranslit{QStringLiteral("an(nas.)"), std::nullopt}, PhonemeTranslit{QStringLiteral("а̃"), std::nullopt}, PhonemeTranslit{QStringLiteral("an(nas.)"), std::nullopt}},
        VowelChartPosition{0.58, 0.78, false}, std::nullopt, {}, {}, std::nullopt, {}});
    // String comparison in Qt does not normalise, so a tilde typed as a separate mark and a
    // ready-made accented letter are different keys. Text compared with this symbol has to use the
    // same form.
    rows.append(PhonemeDef{QStringLiteral("ẽ"), QStringLiteral("close-mid front nasal vowel"),
        {QStringLiteral("pt")},
        {PhonemeTranslit{QStringLiteral("eng"), std::nullopt}, PhonemeTranslit{QStringLiteral("in(nas.)"), std::nullopt}, PhonemeTranslit{QStringLiteral("э̃"), std::nullopt}, PhonemeTranslit{QStringLiteral("en(nas.)"), std::nullopt}},
        VowelChartPosition{0.3, 0.39, false}, std::nullopt, {}, {}, std::nullopt, {}});
    // Placed on the point of "i". Portuguese alone is listed, and the "(nas.)" added to the
    // English and French labels says what the borrowed letters cannot show.
    rows.append(PhonemeDef{QStringLiteral("ĩ"), QStringLiteral("close front nasal vowel"),
        {QStringLiteral("pt")},
        {PhonemeTranslit{QStringLiteral("ee(nas.)"), std::nullopt}, PhonemeTranslit{QStringLiteral("i(nas.)"), std::nullopt}, PhonemeTranslit{QStringLiteral("и̃"), std::nullopt}, PhonemeTranslit{QStringLiteral("in(nas.)"), std::nullopt}},
        VowelChartPosition{0.18, 0.08, false}, std::nullopt, {}, {}, std::nullopt, {}});
    // Has the point and rounding of the close-mid "o". The open-mid "ɔ̃" of French and Polish is
    // another key, so a French learner of Portuguese gets "õ" reported when the target has it.
    rows.append(PhonemeDef{QStringLiteral("õ"), QStringLiteral("close-mid back rounded nasal vowel"),
        {QStringLiteral("pt")},
        {PhonemeTranslit{QStringLiteral("ong"), std::nullopt}, PhonemeTranslit{QStringLiteral("on(nas.)"), std::nullopt}, PhonemeTranslit{QStringLiteral("о̃"), std::nullopt}, PhonemeTranslit{QStringLiteral("on(nas.)"), std::nullopt}},
        VowelChartPosition{0.86, 0.39, true}, std::nullopt, {}, {}, std::nullopt, {}});
    // Last of the five nasal vowels listed for Portuguese alone. It takes the point 0.86, 0.08 and
    // the rounding of "u", so the two coincide on a chart.
    rows.append(PhonemeDef{QStringLiteral("ũ"), QStringLiteral("close back rounded nasal vowel"),
        {QStringLiteral("pt")},
        {PhonemeTranslit{QStringLiteral("oo(nas.)"), std::nullopt}, PhonemeTranslit{QStringLiteral("ou(nas.)"), std::nullopt}, PhonemeTranslit{QStringLiteral("у̃"), std::nullopt}, PhonemeTranslit{QStringLiteral("un(nas.)"), std::nullopt}},
        VowelChartPosition{0.86, 0.08, true}, std::nullopt, {}, {}, std::nullopt, {}});
    // Both elements carry a tilde, and stripArtifacts leaves those marks in place. A phone with
    // the mark on one element only is a different string and does not reach this row.
    rows.append(PhonemeDef{QStringLiteral("ɐ̃ʊ̃"), QStringLiteral("nasal closing diphthong · Portuguese ÃO"),
        {QStringLiteral("pt")},
        {PhonemeTranslit{QStringLiteral("ow(nas.)"), std::nullopt}, PhonemeTranslit{QStringLiteral("aon"), std::nullopt}, PhonemeTranslit{QStringLiteral("ау̃"), std::nullopt}, PhonemeTranslit{QStringLiteral("aun"), std::nullopt}},
        std::nullopt, std::nullopt, {}, {}, std::nullopt, {}});
    // Like the oral diphthongs it has no chart position, even though its parts "ẽ" and "ĩ" each
    // have one. Portuguese alone is listed.
    rows.append(PhonemeDef{QStringLiteral("ẽĩ"), QStringLiteral("nasal closing diphthong · Portuguese EM/ÃE"),
        {QStringLiteral("pt")},
        {PhonemeTranslit{QStringLiteral("ayng"), std::nullopt}, PhonemeTranslit{QStringLiteral("ein"), std::nullopt}, PhonemeTranslit{QStringLiteral("эй̃"), std::nullopt}, PhonemeTranslit{QStringLiteral("eing"), std::nullopt}},
        std::nullopt, std::nullopt, {}, {}, std::nullopt, {}});
    // Its English label "oyng" and Spanish "oing" write the nasality as a final "ng", while French
    // uses "oin". None of the three card languages has the sound.
    rows.append(PhonemeDef{QStringLiteral("õĩ"), QStringLiteral("nasal closing diphthong · Portuguese ÕE"),
        {QStringLiteral("pt")},
        {PhonemeTranslit{QStringLiteral("oyng"), std::nullopt}, PhonemeTranslit{QStringLiteral("oin"), std::nullopt}, PhonemeTranslit{QStringLiteral("ой̃"), std::nullopt}, PhonemeTranslit{QStringLiteral("oing"), std::nullopt}},
        std::nullopt, std::nullopt, {}, {}, std::nullopt, {}});
    // The English label "weeng" begins with a glide, as English spelling has no letter pair for
    // this vowel sequence. It is display text and does not imply a "w" symbol.
    rows.append(PhonemeDef{QStringLiteral("ũĩ"), QStringLiteral("nasal closing diphthong · Portuguese UI"),
        {QStringLiteral("pt")},
        {PhonemeTranslit{QStringLiteral("weeng"), std::nullopt}, PhonemeTranslit{QStringLiteral("ouin"), std::nullopt}, PhonemeTranslit{QStringLiteral("уй̃"), std::nullopt}, PhonemeTranslit{QStringLiteral("uing"), std::nullopt}},
        std::nullopt, std::nullopt, {}, {}, std::nullopt, {}});
    // Differs from "u" by rounding and a small step in x, 0.82 against 0.86, at the same height.
    // Japanese has it in place of "u"; Turkish and Korean have both.
    rows.append(PhonemeDef{QStringLiteral("ɯ"), QStringLiteral("close back unrounded vowel"),
        {QStringLiteral("tr"), QStringLiteral("ja"), QStringLiteral("ko")},
        {PhonemeTranslit{QStringLiteral("oo(unr.)"), std::nullopt}, PhonemeTranslit{QStringLiteral("ou(non a.)"), std::nullopt}, PhonemeTranslit{QStringLiteral("у"), std::nullopt}, PhonemeTranslit{QStringLiteral("u(no red.)"), std::nullopt}},
        VowelChartPosition{0.82, 0.08, false}, std::nullopt, {}, {}, std::nullopt, {}});
    // The letter c here is the IPA palatal plosive. In the "k" row the same letter is the French
    // label, so the two uses meet on a card but not in a lookup.
    rows.append(PhonemeDef{QStringLiteral("c"), QStringLiteral("voiceless palatal plosive"),
        {QStringLiteral("tr"), QStringLiteral("hu"), QStringLiteral("cs"), QStringLiteral("sk"), QStringLiteral("el"), QStringLiteral("lv")},
        {PhonemeTranslit{QStringLiteral("ky"), std::nullopt}, PhonemeTranslit{QStringLiteral("qui"), std::nullopt}, PhonemeTranslit{QStringLiteral("кь"), std::nullopt}, PhonemeTranslit{QStringLiteral("qu(palatal)"), std::nullopt}},
        std::nullopt, std::nullopt, {}, {}, std::nullopt, {}});
    // Has the same six families as the voiceless "c", so the pair is present or absent together.
    // None of the card languages is among them, and each label spells the sound with two or more
    // characters.
    rows.append(PhonemeDef{QStringLiteral("ɟ"), QStringLiteral("voiced palatal plosive"),
        {QStringLiteral("tr"), QStringLiteral("hu"), QStringLiteral("cs"), QStringLiteral("sk"), QStringLiteral("el"), QStringLiteral("lv")},
        {PhonemeTranslit{QStringLiteral("gy"), std::nullopt}, PhonemeTranslit{QStringLiteral("gui"), std::nullopt}, PhonemeTranslit{QStringLiteral("гь"), std::nullopt}, PhonemeTranslit{QStringLiteral("gu(palatal)"), std::nullopt}},
        std::nullopt, std::nullopt, {}, {}, std::nullopt, {}});
    // Arabic alone is listed, although English speakers know the sound from the example in its
    // label. The contrast follows the list, so it counts as missing for English when the target
    // has it.
    rows.append(PhonemeDef{QStringLiteral("ʔ"), QStringLiteral("glottal plosive · Arabic hamza"),
        {QStringLiteral("ar")},
        {PhonemeTranslit{QStringLiteral("uh-oh"), std::nullopt}, PhonemeTranslit{QStringLiteral("glotte"), std::nullopt}, PhonemeTranslit{QStringLiteral("ъ"), std::nullopt}, PhonemeTranslit{QStringLiteral("glotal"), std::nullopt}},
        std::nullopt, std::nullopt, {}, {}, std::nullopt, {}});
    // The Russian label uses a hard sign after the letter for k, a way of marking a sound with no
    // letter of its own. Nothing else in the table uses that label.
    rows.append(PhonemeDef{QStringLiteral("q"), QStringLiteral("voiceless uvular plosive · Arabic qāf"),
        {QStringLiteral("ar")},
        {PhonemeTranslit{QStringLiteral("k(deep)"), std::nullopt}, PhonemeTranslit{QStringLiteral("q(gutt.)"), std::nullopt}, PhonemeTranslit{QStringLiteral("къ"), std::nullopt}, PhonemeTranslit{QStringLiteral("k(gutural)"), std::nullopt}},
        std::nullopt, std::nullopt, {}, {}, std::nullopt, {}});
    // The raised mark U+02E4 comes right before the tone letters that stripArtifacts deletes,
    // U+02E5 to U+02E9. Widening that range by one would turn this symbol into plain "t".
    rows.append(PhonemeDef{QStringLiteral("tˤ"), QStringLiteral("pharyngealized voiceless alveolar plosive · Arabic emphatic"),
        {QStringLiteral("ar")},
        {PhonemeTranslit{QStringLiteral("t(dark)"), std::nullopt}, PhonemeTranslit{QStringLiteral("t(emph.)"), std::nullopt}, PhonemeTranslit{QStringLiteral("т(тв.)"), std::nullopt}, PhonemeTranslit{QStringLiteral("t(enfát.)"), std::nullopt}},
        std::nullopt, std::nullopt, {}, {}, std::nullopt, {}});
    // Plain "d" is also in the Arabic list, so the family has both and the mark alone separates
    // them. The label gives the plain letter with a remark in brackets.
    rows.append(PhonemeDef{QStringLiteral("dˤ"), QStringLiteral("pharyngealized voiced alveolar plosive · Arabic emphatic"),
        {QStringLiteral("ar")},
        {PhonemeTranslit{QStringLiteral("d(dark)"), std::nullopt}, PhonemeTranslit{QStringLiteral("d(emph.)"), std::nullopt}, PhonemeTranslit{QStringLiteral("д(тв.)"), std::nullopt}, PhonemeTranslit{QStringLiteral("d(enfát.)"), std::nullopt}},
        std::nullopt, std::nullopt, {}, {}, std::nullopt, {}});
    // Arabic has three voiceless sibilants in this table: "s", "ʃ" and this one. A learner with
    // "s" still gets the emphatic one reported, since the contrast does not fall back to a base
    // letter.
    rows.append(PhonemeDef{QStringLiteral("sˤ"), QStringLiteral("pharyngealized voiceless alveolar fricative · Arabic emphatic"),
        {QStringLiteral("ar")},
        {PhonemeTranslit{QStringLiteral("s(dark)"), std::nullopt}, PhonemeTranslit{QStringLiteral("s(emph.)"), std::nullopt}, PhonemeTranslit{QStringLiteral("с(тв.)"), std::nullopt}, PhonemeTranslit{QStringLiteral("s(enfát.)"), std::nullopt}},
        std::nullopt, std::nullopt, {}, {}, std::nullopt, {}});
    // The Russian and Spanish labels equal those of the next row, "з(тв.)" and "z(enfát.)", so for
    // those readers the symbol is what separates the dental sound from the alveolar one.
    rows.append(PhonemeDef{QStringLiteral("ðˤ"), QStringLiteral("pharyngealized voiced dental fricative · Arabic emphatic"),
        {QStringLiteral("ar")},
        {PhonemeTranslit{QStringLiteral("th(dark)"), std::nullopt}, PhonemeTranslit{QStringLiteral("dh(emph.)"), std::nullopt}, PhonemeTranslit{QStringLiteral("з(тв.)"), std::nullopt}, PhonemeTranslit{QStringLiteral("z(enfát.)"), std::nullopt}},
        std::nullopt, std::nullopt, {}, {}, std::nullopt, {}});
    // A regional variant filed under plain "ar". Arabic's symbol list therefore holds this and
    // "ðˤ" together, just as English holds the vowels of several accents.
    rows.append(PhonemeDef{QStringLiteral("zˤ"), QStringLiteral("pharyngealized voiced alveolar fricative · Egyptian emphatic"),
        {QStringLiteral("ar")},
        {PhonemeTranslit{QStringLiteral("z(dark)"), std::nullopt}, PhonemeTranslit{QStringLiteral("z(emph.)"), std::nullopt}, PhonemeTranslit{QStringLiteral("з(тв.)"), std::nullopt}, PhonemeTranslit{QStringLiteral("z(enfát.)"), std::nullopt}},
        std::nullopt, std::nullopt, {}, {}, std::nullopt, {}});
    // The Greek letter chi, not the Latin x of the velar fricative. English and Russian show the
    // same label for both, and Arabic is listed under both symbols.
    rows.append(PhonemeDef{QStringLiteral("χ"), QStringLiteral("voiceless uvular fricative · Arabic khāʼ"),
        {QStringLiteral("ar")},
        {PhonemeTranslit{QStringLiteral("kh"), std::nullopt}, PhonemeTranslit{QStringLiteral("j(jota)"), std::nullopt}, PhonemeTranslit{QStringLiteral("х"), std::nullopt}, PhonemeTranslit{QStringLiteral("j(jota)"), std::nullopt}},
        std::nullopt, std::nullopt, {}, {}, std::nullopt, {}});
    // The barred letter is one character of its own. It is not "h" plus a mark, so no cleaning
    // step can reduce it to the glottal fricative by accident.
    rows.append(PhonemeDef{QStringLiteral("ħ"), QStringLiteral("voiceless pharyngeal fricative · Arabic ḥāʼ"),
        {QStringLiteral("ar")},
        {PhonemeTranslit{QStringLiteral("h(throat)"), std::nullopt}, PhonemeTranslit{QStringLiteral("h(gorge)"), std::nullopt}, PhonemeTranslit{QStringLiteral("хь(горл.)"), std::nullopt}, PhonemeTranslit{QStringLiteral("h(garg.)"), std::nullopt}},
        std::nullopt, std::nullopt, {}, {}, std::nullopt, {}});
    // Each label writes the sound with a vowel letter although the description calls it a
    // fricative. Arabic alone is listed, so it counts as missing for every other first language in
    // the table.
    rows.append(PhonemeDef{QStringLiteral("ʕ"), QStringLiteral("voiced pharyngeal fricative · Arabic ʿayn"),
        {QStringLiteral("ar")},
        {PhonemeTranslit{QStringLiteral("aa(throat)"), std::nullopt}, PhonemeTranslit{QStringLiteral("aïn"), std::nullopt}, PhonemeTranslit{QStringLiteral("аъ"), std::nullopt}, PhonemeTranslit{QStringLiteral("a(garg.)"), std::nullopt}},
        std::nullopt, std::nullopt, {}, {}, std::nullopt, {}});
    // Japanese alone is listed, while the short vowel also has Turkish and Korean. The Spanish
    // label "u larga" is the one used for "yː", so here the chart position, 0.82 against 0.25, is
    // the clearer guide.
    rows.append(PhonemeDef{QStringLiteral("ɯː"), QStringLiteral("close back unrounded vowel · long"),
        {QStringLiteral("ja")},
        {PhonemeTranslit{QStringLiteral("oo(long)"), std::nullopt}, PhonemeTranslit{QStringLiteral("ou long"), std::nullopt}, PhonemeTranslit{QStringLiteral("у-у"), std::nullopt}, PhonemeTranslit{QStringLiteral("u larga"), std::nullopt}},
        VowelChartPosition{0.82, 0.08, false}, std::nullopt, {}, {}, std::nullopt, {}});
    // Stands in for "f" in the Japanese list. Comparison is by exact symbol, so a Japanese learner
    // of English still gets "f" reported as missing when the inventory holds it.
    rows.append(PhonemeDef{QStringLiteral("ɸ"), QStringLiteral("voiceless bilabial fricative"),
        {QStringLiteral("ja")},
        {PhonemeTranslit{QStringLiteral("f(soft)"), std::nullopt}, PhonemeTranslit{QStringLiteral("f(lèvres)"), std::nullopt}, PhonemeTranslit{QStringLiteral("ф(губ.)"), std::nullopt}, PhonemeTranslit{QStringLiteral("f(bilab.)"), std::nullopt}},
        std::nullopt, std::nullopt, {}, {}, std::nullopt, {}});
    // Like the vowels with a tilde, this letter exists as one character or as "c" plus a cedilla,
    // and Qt does not treat the two as equal. The key has to match the form used by the other
    // tables.
    rows.append(PhonemeDef{QStringLiteral("ç"), QStringLiteral("voiceless palatal fricative"),
        {QStringLiteral("de"), QStringLiteral("ja"), QStringLiteral("el"), QStringLiteral("nb")},
        {PhonemeTranslit{QStringLiteral("hy"), std::nullopt}, PhonemeTranslit{QStringLiteral("ch doux"), std::nullopt}, PhonemeTranslit{QStringLiteral("хь"), std::nullopt}, PhonemeTranslit{QStringLiteral("j suave"), std::nullopt}},
        std::nullopt, std::nullopt, {}, {}, std::nullopt, {}});
    // The small capital marks a symbol distinct from "n" and "ŋ", both of which Japanese also has.
    // The English and Spanish labels are the same, "n(final)".
    rows.append(PhonemeDef{QStringLiteral("ɴ"), QStringLiteral("moraic nasal /N/ · often uvular final"),
        {QStringLiteral("ja")},
        {PhonemeTranslit{QStringLiteral("n(final)"), std::nullopt}, PhonemeTranslit{QStringLiteral("n(moraïque)"), std::nullopt}, PhonemeTranslit{QStringLiteral("н(моро)"), std::nullopt}, PhonemeTranslit{QStringLiteral("n(final)"), std::nullopt}},
        std::nullopt, std::nullopt, {}, {}, std::nullopt, {}});
    // The raised h stays attached: stripArtifacts does not delete it, and the stripPalatal option
    // removes only the raised j. An aspirated phone therefore does not collapse into plain "p"
    // during cleaning.
    rows.append(PhonemeDef{QStringLiteral("pʰ"), QStringLiteral("aspirated voiceless bilabial plosive"),
        {QStringLiteral("ko"), QStringLiteral("zh")},
        {PhonemeTranslit{QStringLiteral("p(puff)"), std::nullopt}, PhonemeTranslit{QStringLiteral("p(souf.)"), std::nullopt}, PhonemeTranslit{QStringLiteral("пх"), std::nullopt}, PhonemeTranslit{QStringLiteral("p(asp.)"), std::nullopt}},
        std::nullopt, std::nullopt, {}, {}, std::nullopt, {}});
    // Korean and Chinese list this as well as plain "t". For English, which lists the plain one
    // alone, the aspirated symbol counts as missing even though both are made at the same place.
    rows.append(PhonemeDef{QStringLiteral("tʰ"), QStringLiteral("aspirated voiceless alveolar plosive"),
        {QStringLiteral("ko"), QStringLiteral("zh")},
        {PhonemeTranslit{QStringLiteral("t(puff)"), std::nullopt}, PhonemeTranslit{QStringLiteral("t(souf.)"), std::nullopt}, PhonemeTranslit{QStringLiteral("тх"), std::nullopt}, PhonemeTranslit{QStringLiteral("t(asp.)"), std::nullopt}},
        std::nullopt, std::nullopt, {}, {}, std::nullopt, {}});
    // Chinese has four velar plosives in this table: "k", this one, and the two labialised forms
    // further down. Korean has three, counting the tense one.
    rows.append(PhonemeDef{QStringLiteral("kʰ"), QStringLiteral("aspirated voiceless velar plosive"),
        {QStringLiteral("ko"), QStringLiteral("zh")},
        {PhonemeTranslit{QStringLiteral("k(puff)"), std::nullopt}, PhonemeTranslit{QStringLiteral("k(souf.)"), std::nullopt}, PhonemeTranslit{QStringLiteral("кх"), std::nullopt}, PhonemeTranslit{QStringLiteral("k(asp.)"), std::nullopt}},
        std::nullopt, std::nullopt, {}, {}, std::nullopt, {}});
    // Aspirated partner of "tɕ", which lists eight families against two here. Russian and Polish
    // have the plain affricate alone, so this one counts as missing for both.
    rows.append(PhonemeDef{QStringLiteral("tɕʰ"), QStringLiteral("aspirated voiceless alveolo-palatal affricate"),
        {QStringLiteral("ko"), QStringLiteral("zh")},
        {PhonemeTranslit{QStringLiteral("ch(puff)"), std::nullopt}, PhonemeTranslit{QStringLiteral("tch(souf.)"), std::nullopt}, PhonemeTranslit{QStringLiteral("чх"), std::nullopt}, PhonemeTranslit{QStringLiteral("ch(asp.)"), std::nullopt}},
        std::nullopt, std::nullopt, {}, {}, std::nullopt, {}});
    // First of five tense consonants listed for Korean alone. The mark is a combining character
    // below the letter and not a tie bar, so stripArtifacts leaves it and the key stays distinct
    // from "p".
    rows.append(PhonemeDef{QStringLiteral("p͈"), QStringLiteral("tense voiceless bilabial plosive · Korean"),
        {QStringLiteral("ko")},
        {PhonemeTranslit{QStringLiteral("pp"), std::nullopt}, PhonemeTranslit{QStringLiteral("pp(tendu)"), std::nullopt}, PhonemeTranslit{QStringLiteral("пп"), std::nullopt}, PhonemeTranslit{QStringLiteral("pp(tensa)"), std::nullopt}},
        std::nullopt, std::nullopt, {}, {}, std::nullopt, {}});
    // With "t", "tʰ" and this row, Korean has three voiceless alveolar plosives. Losing the mark
    // would merge it with the first, and the three-way contrast could no longer be scored by
    // symbol.
    rows.append(PhonemeDef{QStringLiteral("t͈"), QStringLiteral("tense voiceless alveolar plosive · Korean"),
        {QStringLiteral("ko")},
        {PhonemeTranslit{QStringLiteral("tt"), std::nullopt}, PhonemeTranslit{QStringLiteral("tt(tendu)"), std::nullopt}, PhonemeTranslit{QStringLiteral("тт"), std::nullopt}, PhonemeTranslit{QStringLiteral("tt(tensa)"), std::nullopt}},
        std::nullopt, std::nullopt, {}, {}, std::nullopt, {}});
    // The doubled letters in the labels show tension and not length. The symbol has no length
    // mark, and the cleaning steps never look at labels.
    rows.append(PhonemeDef{QStringLiteral("k͈"), QStringLiteral("tense voiceless velar plosive · Korean"),
        {QStringLiteral("ko")},
        {PhonemeTranslit{QStringLiteral("kk"), std::nullopt}, PhonemeTranslit{QStringLiteral("kk(tendu)"), std::nullopt}, PhonemeTranslit{QStringLiteral("кк"), std::nullopt}, PhonemeTranslit{QStringLiteral("kk(tensa)"), std::nullopt}},
        std::nullopt, std::nullopt, {}, {}, std::nullopt, {}});
    // The mark follows the second letter, so the key is "tɕ" plus the mark. A phone with the mark
    // after the "t" would be a different string and would not find this row.
    rows.append(PhonemeDef{QStringLiteral("tɕ͈"), QStringLiteral("tense voiceless alveolo-palatal affricate · Korean"),
        {QStringLiteral("ko")},
        {PhonemeTranslit{QStringLiteral("jj"), std::nullopt}, PhonemeTranslit{QStringLiteral("tch(tendu)"), std::nullopt}, PhonemeTranslit{QStringLiteral("чч"), std::nullopt}, PhonemeTranslit{QStringLiteral("ch(tensa)"), std::nullopt}},
        std::nullopt, std::nullopt, {}, {}, std::nullopt, {}});
    // A fricative among the tense sounds. Korean has plain "s" as well but no "z" in this table,
    // so its sibilant pair differs in tension and not in voicing.
    rows.append(PhonemeDef{QStringLiteral("s͈"), QStringLiteral("tense voiceless alveolar fricative · Korean"),
        {QStringLiteral("ko")},
        {PhonemeTranslit{QStringLiteral("ss"), std::nullopt}, PhonemeTranslit{QStringLiteral("ss(tendu)"), std::nullopt}, PhonemeTranslit{QStringLiteral("сс"), std::nullopt}, PhonemeTranslit{QStringLiteral("ss(tensa)"), std::nullopt}},
        std::nullopt, std::nullopt, {}, {}, std::nullopt, {}});
    // One unit, not "k" followed by "w", although Chinese lists both of those too. Phones that
    // arrive as two separate symbols do not match it.
    rows.append(PhonemeDef{QStringLiteral("kʷ"), QStringLiteral("labialized voiceless velar plosive"),
        {QStringLiteral("zh")},
        {PhonemeTranslit{QStringLiteral("kw"), std::nullopt}, PhonemeTranslit{QStringLiteral("kou"), std::nullopt}, PhonemeTranslit{QStringLiteral("кв"), std::nullopt}, PhonemeTranslit{QStringLiteral("cu"), std::nullopt}},
        std::nullopt, std::nullopt, {}, {}, std::nullopt, {}});
    // Two raised letters in a fixed order, labialisation before aspiration. Swapping them gives
    // another string, so any source that writes them the other way needs a notation rule.
    rows.append(PhonemeDef{QStringLiteral("kʷʰ"), QStringLiteral("aspirated labialized voiceless velar plosive"),
        {QStringLiteral("zh")},
        {PhonemeTranslit{QStringLiteral("kw(puff)"), std::nullopt}, PhonemeTranslit{QStringLiteral("kou(souf.)"), std::nullopt}, PhonemeTranslit{QStringLiteral("квх"), std::nullopt}, PhonemeTranslit{QStringLiteral("cu(asp.)"), std::nullopt}},
        std::nullopt, std::nullopt, {}, {}, std::nullopt, {}});
    // Chinese alone is listed, while plain "ts" has sixteen families. A Russian or German learner
    // of Chinese can thus have the plain affricate and still get this one reported.
    rows.append(PhonemeDef{QStringLiteral("tsʰ"), QStringLiteral("aspirated voiceless alveolar affricate"),
        {QStringLiteral("zh")},
        {PhonemeTranslit{QStringLiteral("ts(puff)"), std::nullopt}, PhonemeTranslit{QStringLiteral("ts(souf.)"), std::nullopt}, PhonemeTranslit{QStringLiteral("цх"), std::nullopt}, PhonemeTranslit{QStringLiteral("ts(asp.)"), std::nullopt}},
        std::nullopt, std::nullopt, {}, {}, std::nullopt, {}});
    // Its first letter is the retroflex "ʈ" and not "t". Polish is listed here as well, but the
    // voiced Polish partner further down is written with a plain "d".
    rows.append(PhonemeDef{QStringLiteral("ʈʂ"), QStringLiteral("voiceless retroflex affricate"),
        {QStringLiteral("zh"), QStringLiteral("pl")},
        {PhonemeTranslit{QStringLiteral("jr"), std::nullopt}, PhonemeTranslit{QStringLiteral("tch(dur)"), std::nullopt}, PhonemeTranslit{QStringLiteral("чж(тв.)"), std::nullopt}, PhonemeTranslit{QStringLiteral("ch(retro.)"), std::nullopt}},
        std::nullopt, std::nullopt, {}, {}, std::nullopt, {}});
    // Polish, which shares the unaspirated affricate, is not listed, so a Polish learner of
    // Chinese has one of the pair and gets the other reported when the target holds it.
    rows.append(PhonemeDef{QStringLiteral("ʈʂʰ"), QStringLiteral("aspirated voiceless retroflex affricate"),
        {QStringLiteral("zh")},
        {PhonemeTranslit{QStringLiteral("chr"), std::nullopt}, PhonemeTranslit{QStringLiteral("tch(souf.)"), std::nullopt}, PhonemeTranslit{QStringLiteral("чх(тв.)"), std::nullopt}, PhonemeTranslit{QStringLiteral("ch(retro.a.)"), std::nullopt}},
        std::nullopt, std::nullopt, {}, {}, std::nullopt, {}});
    // Norwegian is listed besides Chinese and Polish, but Swedish is not, although the two share
    // the four retroflex rows at the end of the table. The Russian label is the plain letter used
    // for "ʃ".
    rows.append(PhonemeDef{QStringLiteral("ʂ"), QStringLiteral("voiceless retroflex fricative"),
        {QStringLiteral("zh"), QStringLiteral("pl"), QStringLiteral("nb")},
        {PhonemeTranslit{QStringLiteral("shr"), std::nullopt}, PhonemeTranslit{QStringLiteral("ch(dur)"), std::nullopt}, PhonemeTranslit{QStringLiteral("ш"), std::nullopt}, PhonemeTranslit{QStringLiteral("sh(retro.)"), std::nullopt}},
        std::nullopt, std::nullopt, {}, {}, std::nullopt, {}});
    // The labels disagree about what the sound resembles: an r for English, a j for French, and
    // both for Russian. Each one is meant for its own readers, so they should not be made uniform.
    rows.append(PhonemeDef{QStringLiteral("ʐ"), QStringLiteral("voiced retroflex fricative"),
        {QStringLiteral("zh"), QStringLiteral("pl")},
        {PhonemeTranslit{QStringLiteral("r(buzz)"), std::nullopt}, PhonemeTranslit{QStringLiteral("j(dur)"), std::nullopt}, PhonemeTranslit{QStringLiteral("ж/р"), std::nullopt}, PhonemeTranslit{QStringLiteral("rzh"), std::nullopt}},
        std::nullopt, std::nullopt, {}, {}, std::nullopt, {}});
    // Same height as "o", y 0.39, but unrounded and at x 0.8 in place of 0.86. Chinese and
    // Estonian are listed; Estonian also has the long form further down.
    rows.append(PhonemeDef{QStringLiteral("ɤ"), QStringLiteral("close-mid back unrounded vowel"),
        {QStringLiteral("zh"), QStringLiteral("et")},
        {PhonemeTranslit{QStringLiteral("uh(back)"), std::nullopt}, PhonemeTranslit{QStringLiteral("eu(non a.)"), std::nullopt}, PhonemeTranslit{QStringLiteral("ы/э"), std::nullopt}, PhonemeTranslit{QStringLiteral("u(no lab.)"), std::nullopt}},
        VowelChartPosition{0.8, 0.39, false}, std::nullopt, {}, {}, std::nullopt, {}});
    // A syllable mark follows the letter, so the string does not end in "ɹ". Even under an English
    // locale the r-colouring step would leave it alone, while the bare "ɹ" is protected by its
    // length.
    rows.append(PhonemeDef{QStringLiteral("ɹ̩"), QStringLiteral("syllabic alveolar approximant"),
        {QStringLiteral("zh")},
        {PhonemeTranslit{QStringLiteral("zzz"), std::nullopt}, PhonemeTranslit{QStringLiteral("z tenu"), std::nullopt}, PhonemeTranslit{QStringLiteral("ыз"), std::nullopt}, PhonemeTranslit{QStringLiteral("z sost."), std::nullopt}},
        std::nullopt, std::nullopt, {}, {}, std::nullopt, {}});
    // The companion of the previous row, built on the retroflex letter. The labels follow that
    // split: the English ones are "zzz" there and "rrr" here, though both symbols are written with
    // an r.
    rows.append(PhonemeDef{QStringLiteral("ɻ̩"), QStringLiteral("syllabic retroflex approximant"),
        {QStringLiteral("zh")},
        {PhonemeTranslit{QStringLiteral("rrr"), std::nullopt}, PhonemeTranslit{QStringLiteral("r tenu"), std::nullopt}, PhonemeTranslit{QStringLiteral("ыр"), std::nullopt}, PhonemeTranslit{QStringLiteral("r sost."), std::nullopt}},
        std::nullopt, std::nullopt, {}, {}, std::nullopt, {}});
    // A rounded vowel in the middle of the chart at 0.55, 0.39, straight above schwa, which has
    // the same x and y 0.5. Chinese and Swedish are listed.
    rows.append(PhonemeDef{QStringLiteral("ɵ"), QStringLiteral("close-mid central rounded vowel"),
        {QStringLiteral("zh"), QStringLiteral("sv")},
        {PhonemeTranslit{QStringLiteral("ur"), std::nullopt}, PhonemeTranslit{QStringLiteral("eu(centr.)"), std::nullopt}, PhonemeTranslit{QStringLiteral("ё(кр.)"), std::nullopt}, PhonemeTranslit{QStringLiteral("eu(centr.)"), std::nullopt}},
        VowelChartPosition{0.55, 0.39, true}, std::nullopt, {}, {}, std::nullopt, {}});
    // Chinese alone is listed. The syllable mark is part of the key, so the seventeen families
    // with plain "ŋ" do not have this sound by that fact.
    rows.append(PhonemeDef{QStringLiteral("ŋ̩"), QStringLiteral("syllabic velar nasal"),
        {QStringLiteral("zh")},
        {PhonemeTranslit{QStringLiteral("ng(hum)"), std::nullopt}, PhonemeTranslit{QStringLiteral("ng(syl.)"), std::nullopt}, PhonemeTranslit{QStringLiteral("ӈ"), std::nullopt}, PhonemeTranslit{QStringLiteral("ng(sil.)"), std::nullopt}},
        std::nullopt, std::nullopt, {}, {}, std::nullopt, {}});
    // Czech is listed as well as Chinese. Czech has the syllabic "r̩" and "l̩" too, and all of
    // them are kept as symbols apart from their plain consonants.
    rows.append(PhonemeDef{QStringLiteral("m̩"), QStringLiteral("syllabic bilabial nasal"),
        {QStringLiteral("zh"), QStringLiteral("cs")},
        {PhonemeTranslit{QStringLiteral("mm(hum)"), std::nullopt}, PhonemeTranslit{QStringLiteral("m(syl.)"), std::nullopt}, PhonemeTranslit{QStringLiteral("м(слог.)"), std::nullopt}, PhonemeTranslit{QStringLiteral("m(sil.)"), std::nullopt}},
        std::nullopt, std::nullopt, {}, {}, std::nullopt, {}});
    // Polish alone is listed. The English label "jr" is the same as for the voiceless "ʈʂ", so an
    // English reader has to rely on the symbol or description for voicing.
    rows.append(PhonemeDef{QStringLiteral("dʐ"), QStringLiteral("voiced retroflex affricate"),
        {QStringLiteral("pl")},
        {PhonemeTranslit{QStringLiteral("jr"), std::nullopt}, PhonemeTranslit{QStringLiteral("dj(dur)"), std::nullopt}, PhonemeTranslit{QStringLiteral("дж(тв.)"), std::nullopt}, PhonemeTranslit{QStringLiteral("y(retro.)"), std::nullopt}},
        std::nullopt, std::nullopt, {}, {}, std::nullopt, {}});
    // Czech alone is listed. The mark below the r keeps it separate from the trill, and because
    // the mark comes last, the string no longer ends in a plain "r".
    rows.append(PhonemeDef{QStringLiteral("r̝"), QStringLiteral("raised alveolar trill fricative · Czech ř"),
        {QStringLiteral("cs")},
        {PhonemeTranslit{QStringLiteral("rzh"), std::nullopt}, PhonemeTranslit{QStringLiteral("rj"), std::nullopt}, PhonemeTranslit{QStringLiteral("рж"), std::nullopt}, PhonemeTranslit{QStringLiteral("rzh"), std::nullopt}},
        std::nullopt, std::nullopt, {}, {}, std::nullopt, {}});
    // Czech, Croatian and Slovak are listed, and each has the plain trill as well. A Russian
    // learner of Czech, who has only the trill, gets the syllabic form reported when the target
    // includes it.
    rows.append(PhonemeDef{QStringLiteral("r̩"), QStringLiteral("syllabic alveolar trill"),
        {QStringLiteral("cs"), QStringLiteral("hr"), QStringLiteral("sk")},
        {PhonemeTranslit{QStringLiteral("r(syl.)"), std::nullopt}, PhonemeTranslit{QStringLiteral("r(syl.)"), std::nullopt}, PhonemeTranslit{QStringLiteral("р(слог.)"), std::nullopt}, PhonemeTranslit{QStringLiteral("r(sil.)"), std::nullopt}},
        std::nullopt, std::nullopt, {}, {}, std::nullopt, {}});
    // Croatian, listed in the row before, is absent here, so the two syllabic liquids have to be
    // edited separately. The English and French labels are the same.
    rows.append(PhonemeDef{QStringLiteral("l̩"), QStringLiteral("syllabic alveolar lateral"),
        {QStringLiteral("cs"), QStringLiteral("sk")},
        {PhonemeTranslit{QStringLiteral("l(syl.)"), std::nullopt}, PhonemeTranslit{QStringLiteral("l(syl.)"), std::nullopt}, PhonemeTranslit{QStringLiteral("л(слог.)"), std::nullopt}, PhonemeTranslit{QStringLiteral("l(sil.)"), std::nullopt}},
        std::nullopt, std::nullopt, {}, {}, std::nullopt, {}});
    // Estonian alone is listed and also has the short vowel, so both lengths are known for it.
    // Some labels end in a colon, a different way of showing length from the hyphens used earlier.
    rows.append(PhonemeDef{QStringLiteral("ɤː"), QStringLiteral("close-mid back unrounded vowel · long"),
        {QStringLiteral("et")},
        {PhonemeTranslit{QStringLiteral("uh(back):"), std::nullopt}, PhonemeTranslit{QStringLiteral("eu long"), std::nullopt}, PhonemeTranslit{QStringLiteral("ы:"), std::nullopt}, PhonemeTranslit{QStringLiteral("u(no lab.):"), std::nullopt}},
        VowelChartPosition{0.8, 0.39, false}, std::nullopt, {}, {}, std::nullopt, {}});
    // Short partner of "ʉː", on the same point 0.62, 0.08. English and Swedish have the long vowel
    // only, so this one counts as missing for them even though the position is identical.
    rows.append(PhonemeDef{QStringLiteral("ʉ"), QStringLiteral("close central rounded vowel · short"),
        {QStringLiteral("nb")},
        {PhonemeTranslit{QStringLiteral("oo"), std::nullopt}, PhonemeTranslit{QStringLiteral("u"), std::nullopt}, PhonemeTranslit{QStringLiteral("у"), std::nullopt}, PhonemeTranslit{QStringLiteral("u"), std::nullopt}},
        VowelChartPosition{0.62, 0.08, true}, std::nullopt, {}, {}, std::nullopt, {}});
    // Swedish alone is listed, and it also has "ɕ" and "ʃ". The three stay separate symbols, so
    // confusing them can be seen by comparing keys.
    rows.append(PhonemeDef{QStringLiteral("ɧ"), QStringLiteral("simultaneous postalveolar and velar fricative · sj-sound"),
        {QStringLiteral("sv")},
        {PhonemeTranslit{QStringLiteral("hw-sh"), std::nullopt}, PhonemeTranslit{QStringLiteral("ch(rauque)"), std::nullopt}, PhonemeTranslit{QStringLiteral("шх"), std::nullopt}, PhonemeTranslit{QStringLiteral("sh-j"), std::nullopt}},
        std::nullopt, std::nullopt, {}, {}, std::nullopt, {}});
    // First of four retroflex rows listed for Norwegian and Swedish. The letter also begins the
    // Chinese and Polish affricates, but those are longer strings, and exact lookups do not find
    // them through it.
    rows.append(PhonemeDef{QStringLiteral("ʈ"), QStringLiteral("voiceless retroflex plosive"),
        {QStringLiteral("nb"), QStringLiteral("sv")},
        {PhonemeTranslit{QStringLiteral("t(retro.)"), std::nullopt}, PhonemeTranslit{QStringLiteral("t(rétro.)"), std::nullopt}, PhonemeTranslit{QStringLiteral("т(ретр.)"), std::nullopt}, PhonemeTranslit{QStringLiteral("t(retro.)"), std::nullopt}},
        std::nullopt, std::nullopt, {}, {}, std::nullopt, {}});
    // The labels follow one pattern across these four rows: the plain letter with a remark in
    // brackets. That tells the reader which familiar sound to start from.
    rows.append(PhonemeDef{QStringLiteral("ɖ"), QStringLiteral("voiced retroflex plosive"),
        {QStringLiteral("nb"), QStringLiteral("sv")},
        {PhonemeTranslit{QStringLiteral("d(retro.)"), std::nullopt}, PhonemeTranslit{QStringLiteral("d(rétro.)"), std::nullopt}, PhonemeTranslit{QStringLiteral("д(ретр.)"), std::nullopt}, PhonemeTranslit{QStringLiteral("d(retro.)"), std::nullopt}},
        std::nullopt, std::nullopt, {}, {}, std::nullopt, {}});
    // Both languages also list "n" but not "ŋ", so for them the velar nasal counts as missing when
    // the target has it, while this rarer nasal does not.
    rows.append(PhonemeDef{QStringLiteral("ɳ"), QStringLiteral("retroflex nasal"),
        {QStringLiteral("nb"), QStringLiteral("sv")},
        {PhonemeTranslit{QStringLiteral("n(retro.)"), std::nullopt}, PhonemeTranslit{QStringLiteral("n(rétro.)"), std::nullopt}, PhonemeTranslit{QStringLiteral("н(ретр.)"), std::nullopt}, PhonemeTranslit{QStringLiteral("n(retro.)"), std::nullopt}},
        std::nullopt, std::nullopt, {}, {}, std::nullopt, {}});
    // Last row, so it comes at the end of the Norwegian and Swedish symbol lists. A row added
    // after it leaves the present order unchanged, whereas one inserted earlier moves every later
    // symbol down.
    rows.append(PhonemeDef{QStringLiteral("ɭ"), QStringLiteral("retroflex lateral approximant"),
        {QStringLiteral("nb"), QStringLiteral("sv")},
        {PhonemeTranslit{QStringLiteral("l(retro.)"), std::nullopt}, PhonemeTranslit{QStringLiteral("l(rétro.)"), std::nullopt}, PhonemeTranslit{QStringLiteral("л(ретр.)"), std::nullopt}, PhonemeTranslit{QStringLiteral("l(retro.)"), std::nullopt}},
        std::nullopt, std::nullopt, {}, {}, std::nullopt, {}});
    // Returned by value, so the caller owns the list and no shared state remains here.
    return rows;
}

}  // namespace tarvello::app
