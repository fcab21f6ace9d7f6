/* An eSpeak NG look-alike that records its arguments and answers texts from a
 * script that the test defines (chunks separated by "|", one per call); any
 * other text gets phonemes spread over two calls with messy white space.
 * A voice named "bad" is rejected with 7. */
#include <stddef.h>
#include <string.h>

#define MAX_SCRIPT 16
#define MAX_TEXT 256

static char last_data_path[4096];
static int data_path_was_null = 1;
static int initialize_calls = 0;

static char script_text[MAX_SCRIPT][MAX_TEXT];
static char script_output[MAX_SCRIPT][MAX_TEXT];
static int script_size = 0;

static const char* default_chunks[] = {"  h \t ə\n l   oʊ ", "w ɜː l d\t\t"};
static char chunk[MAX_TEXT];
static int chunk_index = 0;

int espeak_Initialize(int output, int buflength, const char* path, int options) {
    (void)buflength;
    ++initialize_calls;
    if (output != 2 || options != 0x8000) return -2;
    data_path_was_null = path == NULL;
    last_data_path[0] = '\0';
    if (path) strncpy(last_data_path, path, sizeof last_data_path - 1);
    return 22050;
}

static int set_voice_calls = 0;
static int phoneme_calls = 0;

int espeak_SetVoiceByName(const char* name) {
    ++set_voice_calls;
    return strcmp(name, "bad") == 0 ? 7 : 0;
}

/* Copies chunk number `index` of a "|"-separated output; returns whether more follow. */
static int nth_chunk(const char* output, int index) {
    const char* start = output;
    for (int i = 0; i < index; ++i) start = strchr(start, '|') + 1;
    const char* end = strchr(start, '|');
    size_t length = end ? (size_t)(end - start) : strlen(start);
    if (length >= MAX_TEXT) length = MAX_TEXT - 1;
    memcpy(chunk, start, length);
    chunk[length] = '\0';
    return end != NULL;
}

const char* espeak_TextToPhonemes(const void** textptr, int textmode, int phonememode) {
    (void)textmode;
    (void)phonememode;
    ++phoneme_calls;
    const char* text = (const char*)*textptr;
    for (int i = 0; i < script_size; ++i) {
        if (strcmp(text, script_text[i]) == 0) {
            if (nth_chunk(script_output[i], chunk_index)) {
                ++chunk_index;
            } else {
                chunk_index = 0;
                *textptr = NULL;
            }
            return chunk;
        }
    }
    if (chunk_index == 0) {
        chunk_index = 1;
        return default_chunks[0];
    }
    chunk_index = 0;
    *textptr = NULL;
    return default_chunks[1];
}

void stub_define(const char* text, const char* output) {
    if (script_size == MAX_SCRIPT) return;
    strncpy(script_text[script_size], text, MAX_TEXT - 1);
    strncpy(script_output[script_size], output, MAX_TEXT - 1);
    ++script_size;
}

const char* stub_last_data_path(void) {
    return data_path_was_null ? NULL : last_data_path;
}
int stub_initialize_calls(void) {
    return initialize_calls;
}
/* Voice selections and conversion calls so far. */
int stub_set_voice_calls(void) {
    return set_voice_calls;
}
int stub_phoneme_calls(void) {
    return phoneme_calls;
}
