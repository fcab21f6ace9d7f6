/* An eSpeak NG look-alike that records its arguments and answers every text with
 * phonemes spread over several clauses and messy white space. A voice named
 * "bad" is rejected with 7. */
#include <stddef.h>
#include <string.h>

static char last_data_path[4096];
static int data_path_was_null = 1;
static int initialize_calls = 0;
static int call_in_text = 0;

int espeak_Initialize(int output, int buflength, const char* path, int options) {
    (void)buflength;
    ++initialize_calls;
    if (output != 2 || options != 0x8000) return -2;
    data_path_was_null = path == NULL;
    last_data_path[0] = '\0';
    if (path) strncpy(last_data_path, path, sizeof last_data_path - 1);
    return 22050;
}

int espeak_SetVoiceByName(const char* name) { return strcmp(name, "bad") == 0 ? 7 : 0; }

const char* espeak_TextToPhonemes(const void** textptr, int textmode, int phonememode) {
    (void)textmode; (void)phonememode;
    if (call_in_text == 0) {
        call_in_text = 1;
        return "  h \t ə\n l   oʊ ";
    }
    call_in_text = 0;
    *textptr = NULL;
    return "w ɜː l d\t\t";
}

const char* stub_last_data_path(void) { return data_path_was_null ? NULL : last_data_path; }
int stub_initialize_calls(void) { return initialize_calls; }
