// Compiled-in table data, one row per entry, in table order.
#include "data/phoneme_family_rows.hpp"
namespace tarvello::app {
QList<QPair<QString, PhonemeFamily>> phonemeFamilyRows()
{
    return {
        {QStringLiteral("θ"), PhonemeFamily::dentalFricatives},
        {QStringLiteral("ð"), PhonemeFamily::dentalFricatives},
        {QStringLiteral("s"), PhonemeFamily::sibilants},
        {QStringLiteral("z"), PhonemeFamily::sibilants},
        {QStringLiteral("ʃ"), PhonemeFamily::sibilants},
        {QStringLiteral("ʒ"), PhonemeFamily::sibilants},
        {QStringLiteral("tʃ"), PhonemeFamily::sibilants},
        {QStringLiteral("dʒ"), PhonemeFamily::sibilants},
        {QStringLiteral("ɹ"), PhonemeFamily::rRhoticVowels},
        {QStringLiteral("r"), PhonemeFamily::rRhoticVowels},
        {QStringLiteral("ɝ"), PhonemeFamily::rRhoticVowels},
        {QStringLiteral("ɚ"), PhonemeFamily::rRhoticVowels},
        {QStringLiteral("ɪ"), PhonemeFamily::vowelLength},
        {QStringLiteral("iː"), PhonemeFamily::vowelLength},
        {QStringLiteral("ʊ"), PhonemeFamily::vowelLength},
        {QStringLiteral("uː"), PhonemeFamily::vowelLength},
        {QStringLiteral("æ"), PhonemeFamily::vowelLength},
        {QStringLiteral("ɛ"), PhonemeFamily::vowelLength},
        {QStringLiteral("t"), PhonemeFamily::finalConsonants},
        {QStringLiteral("d"), PhonemeFamily::finalConsonants},
        {QStringLiteral("k"), PhonemeFamily::finalConsonants},
        {QStringLiteral("g"), PhonemeFamily::finalConsonants},
        {QStringLiteral("um"), PhonemeFamily::paceFiller},
        {QStringLiteral("uh"), PhonemeFamily::paceFiller},
        {QStringLiteral("like"), PhonemeFamily::paceFiller},
    };
}

QList<QPair<QString, QString>> phonemeHintRows()
{
    return {
        {QStringLiteral("θ"), QStringLiteral("Tongue between teeth; tip touches upper incisors. No voicing.")},
        {QStringLiteral("ð"), QStringLiteral("Same tongue position as /θ/, but voiced through the throat.")},
        {QStringLiteral("ʃ"), QStringLiteral("Lips rounded forward, tongue blade raised — like a quiet \"shh\".")},
        {QStringLiteral("ʒ"), QStringLiteral("Voiced \"sh\". Rare initially in English (vision, measure).")},
        {QStringLiteral("tʃ"), QStringLiteral("Stop + sh, single fast motion (church, watch).")},
        {QStringLiteral("ɹ"), QStringLiteral("Tongue pulled back, no contact, lips slightly rounded.")},
        {QStringLiteral("ɝ"), QStringLiteral("Long rhotic schwa, stressed (bird, word). Jaw stays open.")},
        {QStringLiteral("ɚ"), QStringLiteral("Short rhotic schwa, unstressed (father, better).")},
        {QStringLiteral("iː"), QStringLiteral("Hold /iː/ longer; tense lips (sheep, beat).")},
        {QStringLiteral("ɪ"), QStringLiteral("Short, lax (ship, bit). Don't over-tighten.")},
        {QStringLiteral("uː"), QStringLiteral("Round lips strongly (food, pool).")},
        {QStringLiteral("ʊ"), QStringLiteral("Short, lax (foot, pull).")},
        {QStringLiteral("æ"), QStringLiteral("Drop the jaw further (bad, sat).")},
        {QStringLiteral("ɛ"), QStringLiteral("Mid-front, neutral lips (bed, set).")},
        {QStringLiteral("t"), QStringLiteral("Release the stop at phrase-end; don't swallow.")},
        {QStringLiteral("d"), QStringLiteral("Release voiced stop; don't devoice to /t/.")},
        {QStringLiteral("k"), QStringLiteral("Crisp back-of-mouth release.")},
        {QStringLiteral("g"), QStringLiteral("Voiced back stop; full release.")},
        {QStringLiteral("um"), QStringLiteral("Replace with a 0.4s silent pause.")},
        {QStringLiteral("uh"), QStringLiteral("Replace with a 0.4s silent pause.")},
        {QStringLiteral("like"), QStringLiteral("Reserve for comparisons, not as filler.")},
    };
}

QList<QPair<QString, PhonemeFamilyInfo>> phonemeFamilyInfoRows()
{
    return {
        {QStringLiteral("θ"), PhonemeFamilyInfo{QStringLiteral("dentalFricatives"), QStringLiteral("Tongue between the teeth"), QStringLiteral("Tongue tip lightly between the teeth. Blow without voicing."), {QStringLiteral("not /s/"), QStringLiteral("not /f/")}, QStringLiteral("Keep the air thin, not hissy or lip-driven."), QStringLiteral("You should feel air on the tongue tip and upper teeth.")}},
        {QStringLiteral("ð"), PhonemeFamilyInfo{QStringLiteral("voicedDentalFricatives"), QStringLiteral("Voiced tongue between teeth"), QStringLiteral("Place the tongue lightly between teeth and keep the voice on."), {QStringLiteral("not /d/"), QStringLiteral("not /z/")}, QStringLiteral("Do not tap the ridge behind your teeth."), QStringLiteral("A soft buzz should travel through the tongue tip.")}},
        {QStringLiteral("ɪ"), PhonemeFamilyInfo{QStringLiteral("nearCloseVowels"), QStringLiteral("Short relaxed i"), QStringLiteral("Relax the jaw and keep the vowel short."), {QStringLiteral("not /iː/")}, QStringLiteral("Do not stretch it into sheep."), QStringLiteral("The tongue is high but loose.")}},
        {QStringLiteral("æ"), PhonemeFamilyInfo{QStringLiteral("frontVowels"), QStringLiteral("Open front vowel"), QStringLiteral("Lower the jaw and keep the tongue forward."), {QStringLiteral("not /ɛ/")}, QStringLiteral("Do not close it into ket."), QStringLiteral("The mouth opens wider than for /ɛ/.")}},
        {QStringLiteral("ʊ"), PhonemeFamilyInfo{QStringLiteral("backVowels"), QStringLiteral("Short relaxed u"), QStringLiteral("Round lightly and keep the vowel short."), {QStringLiteral("not /uː/")}, QStringLiteral("Do not hold it like fool."), QStringLiteral("Loose lips, quick release.")}},
        {QStringLiteral("v"), PhonemeFamilyInfo{QStringLiteral("labiodentals"), QStringLiteral("Lower lip to upper teeth"), QStringLiteral("Touch the lower lip to the upper teeth and voice it."), {QStringLiteral("not /w/")}, QStringLiteral("Do not round both lips."), QStringLiteral("Buzz on the lower lip.")}},
        {QStringLiteral("ɹ"), PhonemeFamilyInfo{QStringLiteral("liquids"), QStringLiteral("English r"), QStringLiteral("Pull the tongue back without touching the roof."), {QStringLiteral("not /l/")}, QStringLiteral("Do not tap or press the tongue tip."), QStringLiteral("The centre of the tongue bunches back.")}},
        {QStringLiteral("ɹ̩"), PhonemeFamilyInfo{QStringLiteral("approximants"), QStringLiteral("Pinyin i after z, c, s"), QStringLiteral("After z, c, or s, keep the tongue blade close to the alveolar ridge and sustain /ɹ̩/ instead of adding /i/."), {QStringLiteral("not /i/"), QStringLiteral("not /ɻ̩/")}, QStringLiteral("Do not lower or spread the tongue into the vowel of yi; the sibilant shape continues through the syllable."), QStringLiteral("The tongue stays high and forward, with a voiced, z-like resonance after the initial.")}},
        {QStringLiteral("ɻ̩"), PhonemeFamilyInfo{QStringLiteral("approximants"), QStringLiteral("Pinyin i after zh, ch, sh, r"), QStringLiteral("After zh, ch, sh, or r, curl the tongue tip slightly back and sustain /ɻ̩/ instead of adding /i/."), {QStringLiteral("not /i/"), QStringLiteral("not /ɹ̩/")}, QStringLiteral("Do not flatten the tongue forward as for z, c, s; keep the retroflex shape through the syllable."), QStringLiteral("The tongue tip is raised and drawn back, with a voiced, r-like resonance after the initial.")}},
        {QStringLiteral("ɝ"), PhonemeFamilyInfo{QStringLiteral("rhoticVowels"), QStringLiteral("Stressed r-colored vowel"), QStringLiteral("Hold the vowel while shaping an English r."), {QStringLiteral("not /ə/"), QStringLiteral("not /ɔ/")}, QStringLiteral("Do not split it into two sounds."), QStringLiteral("A steady r-color through the whole vowel.")}},
        {QStringLiteral("ʃ"), PhonemeFamilyInfo{QStringLiteral("postalveolars"), QStringLiteral("Wide quiet sh"), QStringLiteral("Round slightly and spread the air over the tongue."), {QStringLiteral("not /tʃ/")}, QStringLiteral("Do not start with a hard stop."), QStringLiteral("Continuous soft friction.")}},
        {QStringLiteral("t"), PhonemeFamilyInfo{QStringLiteral("finalVoicing"), QStringLiteral("Crisp final t"), QStringLiteral("Cut the voicing before the final consonant."), {QStringLiteral("not /d/")}, QStringLiteral("Do not keep the vocal cords buzzing."), QStringLiteral("A clean unvoiced release at the end.")}},
    };
}

}  // namespace tarvello::app
