/* An eSpeak NG look-alike whose initialisation fails with -1. */
#include <stddef.h>

int espeak_Initialize(int output, int buflength, const char* path, int options) {
    (void)output;
    (void)buflength;
    (void)path;
    (void)options;
    return -1;
}
/* Reports success, so initialisation is the step that fails. */
int espeak_SetVoiceByName(const char* name) {
    (void)name;
    return 0;
}
/* Clearing the text pointer tells a calling loop that no text is left. */
const char* espeak_TextToPhonemes(const void** textptr, int textmode, int phonememode) {
    (void)textmode;
    (void)phonememode;
    *textptr = NULL;
    return NULL;
}
